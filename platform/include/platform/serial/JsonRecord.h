// The JSON object serializer for plain records.
//
// A record lists its fields once, in a static Fields function; the same list writes and reads:
//
//   struct Settings {
//     std::string name;
//     int level = 1;
//     std::vector<double> scores;
//     template <class F> static void Fields(F& f) {
//       f("name", &Settings::name)("level", &Settings::level)("scores", &Settings::scores);
//     }
//   };
//   std::string text = platform::ToJson(settings);          // {"name":"","level":1,"scores":[]}
//   bool ok = platform::FromJson(text, settings);
//
// Writing emits the fields in the order Fields names them, under those names. Reading sets the fields
// it finds; a field missing from the text, or null there, keeps its current value (so a fresh record
// keeps its defaults). A field whose JSON does not fit its type is left as it was and logged, and
// FromJson then returns false, though the other fields are read.
//
// Field types: bool, integers (range-checked), enums (as their number), float, double, std::string,
// std::vector, std::optional (null when empty), std::map and std::unordered_map with text or integer
// keys (a JSON object), nested records, and ordered_json for free-form data.
//
// Hooks: a record may have `void OnBeforeSerialize() const` (called before it is written; fields it
// fills for storing are `mutable`) and `void OnAfterDeserialize()` (called after its fields are read).
#pragma once

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

using OrderedJson = nlohmann::ordered_json;

template <class T>
class JsonFields;

template <class T>
concept JsonRecord = std::is_class_v<T> && requires(JsonFields<T>& fields) {
  T::Fields(fields);
};

namespace json_record_detail {

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class E>
struct IsOptional<std::optional<E>> : std::true_type {};

template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};

// Logs a field that could not be read; `path` names it from the record's root ("progress.levels[2]").
void ReportMismatch(const std::string& path, const char* expected, const OrderedJson& found);
void ReportBadText(const std::string& message);

template <class V>
OrderedJson Write(const V& value);
template <class V>
bool Read(const OrderedJson& json, V& value, const std::string& path);

template <JsonRecord T>
void CallBeforeSerialize(const T& record) {
  if constexpr (requires { record.OnBeforeSerialize(); }) {
    record.OnBeforeSerialize();
  } else {
    static_assert(
        !requires(T & mutableRecord) { mutableRecord.OnBeforeSerialize(); },
        "OnBeforeSerialize must be a const member; make the fields it fills mutable");
  }
}

template <JsonRecord T>
void CallAfterDeserialize(T& record) {
  if constexpr (requires { record.OnAfterDeserialize(); }) record.OnAfterDeserialize();
}

// The double with the float's shortest digits, so 0.1f is written as 0.1 rather than as
// 0.10000000149011612; reading it back as a float gives the same float.
inline double ShortestDouble(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char digits[32];
  auto written = std::to_chars(digits, digits + sizeof(digits), value);
  double result = static_cast<double>(value);
  std::from_chars(digits, written.ptr, result);
  return result;
}

template <class K>
std::string KeyText(const K& key) {
  if constexpr (std::is_integral_v<K>) {
    return std::to_string(key);
  } else {
    return std::string(key);
  }
}

template <class K>
bool KeyFromText(const std::string& text, K& key) {
  if constexpr (std::is_integral_v<K>) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
    return ec == std::errc() && end == text.data() + text.size();
  } else {
    key = K(text);
    return true;
  }
}

}  // namespace json_record_detail

// The binder a record's Fields function receives: it writes or reads each named field in turn.
template <class T>
class JsonFields {
 public:
  static JsonFields Writer(const T& source, OrderedJson& target) {
    return JsonFields(&source, nullptr, &target);
  }
  static JsonFields Reader(T& target, const OrderedJson& source, const std::string& path, bool& ok) {
    JsonFields fields(nullptr, &target, nullptr);
    fields._source = &source;
    fields._path = &path;
    fields._ok = &ok;
    return fields;
  }

  // Binds one field; `member` may belong to a base class of T.
  template <class M, class B>
  requires std::is_base_of_v<B, T> JsonFields& operator()(const char* name, M B::*member) {
    if (_writeSource != nullptr) {
      (*_writeTarget)[name] = json_record_detail::Write(static_cast<const B&>(*_writeSource).*member);
      return *this;
    }
    auto found = _source->find(name);
    if (found == _source->end()) return *this;
    std::string path = _path->empty() ? std::string(name) : *_path + "." + name;
    if (!json_record_detail::Read(*found, static_cast<B&>(*_readTarget).*member, path)) *_ok = false;
    return *this;
  }

 private:
  JsonFields(const T* writeSource, T* readTarget, OrderedJson* writeTarget)
      : _writeSource(writeSource), _readTarget(readTarget), _writeTarget(writeTarget) {}

  const T* _writeSource;
  T* _readTarget;
  OrderedJson* _writeTarget;
  const OrderedJson* _source = nullptr;
  const std::string* _path = nullptr;
  bool* _ok = nullptr;
};

// The record as a JSON object tree (calls OnBeforeSerialize first).
template <JsonRecord T>
OrderedJson ToJsonTree(const T& record) {
  return json_record_detail::Write(record);
}

// Reads the fields of `record` from a JSON object tree; false when `json` is not an object or a field
// did not fit (see the top of this file).
template <JsonRecord T>
bool FromJsonTree(const OrderedJson& json, T& record) {
  if (!json.is_object()) {
    json_record_detail::ReportBadText(std::string("the JSON is a ") + json.type_name() + ", not an object");
    return false;
  }
  return json_record_detail::Read(json, record, std::string());
}

template <JsonRecord T>
std::string ToJson(const T& record) {
  // Text fields may hold bytes that are not UTF-8 (device names, server texts); they are written as
  // U+FFFD instead of failing the whole record.
  return ToJsonTree(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// False, with a log line, when the text is not JSON or not an object (the record is then untouched),
// or when a field did not fit.
template <JsonRecord T>
bool FromJson(std::string_view text, T& record) {
  OrderedJson json;
  try {
    json = OrderedJson::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& error) {
    json_record_detail::ReportBadText(error.what());
    return false;
  }
  return FromJsonTree(json, record);
}

namespace json_record_detail {

template <class V>
OrderedJson Write(const V& value) {
  if constexpr (JsonRecord<V>) {
    CallBeforeSerialize(value);
    OrderedJson object = OrderedJson::object();
    auto fields = JsonFields<V>::Writer(value, object);
    V::Fields(fields);
    return object;
  } else if constexpr (std::is_same_v<V, OrderedJson>) {
    return value;
  } else if constexpr (std::is_enum_v<V>) {
    return OrderedJson(static_cast<std::underlying_type_t<V>>(value));
  } else if constexpr (std::is_same_v<V, float>) {
    return OrderedJson(ShortestDouble(value));
  } else if constexpr (std::is_arithmetic_v<V> || std::is_same_v<V, std::string>) {
    return OrderedJson(value);
  } else if constexpr (IsOptional<V>::value) {
    return value ? Write(*value) : OrderedJson(nullptr);
  } else if constexpr (IsVector<V>::value) {
    OrderedJson array = OrderedJson::array();
    for (const auto& element : value)
      array.push_back(Write(static_cast<const typename V::value_type&>(element)));
    return array;
  } else if constexpr (IsMap<V>::value) {
    OrderedJson object = OrderedJson::object();
    for (const auto& [key, element] : value) object[KeyText(key)] = Write(element);
    return object;
  } else {
    static_assert(sizeof(V) == 0, "this field type has no JSON form");
  }
}

template <class I>
bool ReadInteger(const OrderedJson& json, I& value) {
  if (json.is_number_unsigned()) {
    auto number = json.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return false;
    value = static_cast<I>(number);
    return true;
  }
  if (json.is_number_integer()) {
    auto number = json.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<I>) {
      if (number < 0 || static_cast<std::uint64_t>(number) > std::numeric_limits<I>::max()) return false;
    } else {
      if (number < std::numeric_limits<I>::min() || number > std::numeric_limits<I>::max()) return false;
    }
    value = static_cast<I>(number);
    return true;
  }
  if (json.is_number_float()) {
    // Other writers may give a whole number as 3.0. Both bounds are exact powers of two as doubles.
    constexpr double lower = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double upper = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
    double number = json.get<double>();
    if (std::trunc(number) != number || number < lower || number >= upper) return false;
    value = static_cast<I>(number);
    return true;
  }
  return false;
}

template <class V>
bool Read(const OrderedJson& json, V& value, const std::string& path) {
  if constexpr (IsOptional<V>::value) {
    if (json.is_null()) {
      value.reset();
      return true;
    }
    typename V::value_type element{};
    if (!Read(json, element, path)) return false;
    value = std::move(element);
    return true;
  } else if constexpr (std::is_same_v<V, OrderedJson>) {
    value = json;
    return true;
  } else {
    if (json.is_null()) return true;
    if constexpr (JsonRecord<V>) {
      if (!json.is_object()) {
        ReportMismatch(path, "an object", json);
        return false;
      }
      bool ok = true;
      auto fields = JsonFields<V>::Reader(value, json, path, ok);
      V::Fields(fields);
      CallAfterDeserialize(value);
      return ok;
    } else if constexpr (std::is_same_v<V, bool>) {
      if (!json.is_boolean()) {
        ReportMismatch(path, "a boolean", json);
        return false;
      }
      value = json.get<bool>();
      return true;
    } else if constexpr (std::is_enum_v<V>) {
      std::underlying_type_t<V> number{};
      if (!ReadInteger(json, number)) {
        ReportMismatch(path, "an integer", json);
        return false;
      }
      value = static_cast<V>(number);
      return true;
    } else if constexpr (std::is_integral_v<V>) {
      if (!ReadInteger(json, value)) {
        ReportMismatch(path, "an integer in range", json);
        return false;
      }
      return true;
    } else if constexpr (std::is_floating_point_v<V>) {
      if (!json.is_number()) {
        ReportMismatch(path, "a number", json);
        return false;
      }
      value = json.get<V>();
      return true;
    } else if constexpr (std::is_same_v<V, std::string>) {
      if (!json.is_string()) {
        ReportMismatch(path, "a string", json);
        return false;
      }
      value = json.get<std::string>();
      return true;
    } else if constexpr (IsVector<V>::value) {
      if (!json.is_array()) {
        ReportMismatch(path, "an array", json);
        return false;
      }
      V elements;
      elements.reserve(json.size());
      bool ok = true;
      for (std::size_t i = 0; i < json.size(); ++i) {
        typename V::value_type element{};
        if (!Read(json[i], element, path + "[" + std::to_string(i) + "]")) ok = false;
        elements.push_back(std::move(element));
      }
      if (ok) value = std::move(elements);
      return ok;
    } else if constexpr (IsMap<V>::value) {
      if (!json.is_object()) {
        ReportMismatch(path, "an object", json);
        return false;
      }
      V elements;
      bool ok = true;
      for (auto it = json.begin(); it != json.end(); ++it) {
        typename V::key_type key{};
        std::string elementPath = path + "." + it.key();
        if (!KeyFromText(it.key(), key)) {
          ReportMismatch(elementPath, "a key of the map's key type", OrderedJson(it.key()));
          ok = false;
          continue;
        }
        typename V::mapped_type element{};
        if (!Read(it.value(), element, elementPath)) ok = false;
        elements[key] = std::move(element);
      }
      if (ok) value = std::move(elements);
      return ok;
    } else {
      static_assert(sizeof(V) == 0, "this field type has no JSON form");
    }
  }
}

}  // namespace json_record_detail

}  // namespace platform
