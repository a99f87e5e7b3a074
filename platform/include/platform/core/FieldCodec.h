// Readers of one JSON field value for each supported C++ type (see ComponentRegistry.h for the list).
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/FieldBinder.h"
#include "platform/core/LoadContext.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/RecordRegistry.h"
#include "platform/core/Transform.h"
#include "platform/serial/JsonDocument.h"

namespace platform {

// Converts one JSON value into one C++ field, with the reader chosen at compile time from the
// field's type; FieldBinder::Field binds each member to the matching Read. Scalar readers check
// the JSON kind first and leave the target untouched on failure. Enums, arrays and records hand
// their contents to other codecs, so nested data recurses and the innermost error text travels
// back up. References alone finish later: they queue a callback that holds the field's address, so
// the field must stay where it is until the callback has run.
template <>
struct FieldCodec<bool> {
  static bool Read(JsonView value, bool& out, LoadContext&, std::string& error) {
    if (!value.IsBoolean()) {
      error = "expected true or false";
      return false;
    }
    out = value.AsBool();
    return true;
  }
};

// The range check comes before the cast, so nothing wraps: 300 for an 8-bit unsigned field, or -1
// for any unsigned one, ends in "integer out of range". Unsigned values are fetched as 64-bit
// unsigned, which keeps those above the signed maximum intact.
template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_integral_v<F> && !std::is_same_v<F, bool>>> {
  static bool Read(JsonView value, F& out, LoadContext&, std::string& error) {
    if (value.IsInteger()) {
      if (value.IsUnsigned()) {
        auto number = value.AsNumber<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<F>::max())) {
          out = static_cast<F>(number);
          return true;
        }
      } else {
        auto number = value.AsNumber<std::int64_t>();
        if (std::in_range<F>(number)) {
          out = static_cast<F>(number);
          return true;
        }
      }
      error = "integer out of range";
      return false;
    }
    error = "expected an integer";
    return false;
  }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static bool Read(JsonView value, F& out, LoadContext&, std::string& error) {
    if (!value.IsNumber()) {
      error = "expected a number";
      return false;
    }
    out = value.AsNumber<F>();
    return true;
  }
};

// Goes through the codec of the underlying type, so the range enforced is that type's, not the
// list of enumerators: an enum over std::uint8_t takes 0 to 255.
template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_enum_v<F>>> {
  static bool Read(JsonView value, F& out, LoadContext& context, std::string& error) {
    std::underlying_type_t<F> number{};
    if (!FieldCodec<std::underlying_type_t<F>>::Read(value, number, context, error)) return false;
    out = static_cast<F>(number);
    return true;
  }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(JsonView value, std::string& out, LoadContext&, std::string& error) {
    if (!value.IsString()) {
      error = "expected a string";
      return false;
    }
    out = value.AsString();
    return true;
  }
};

namespace detail {
bool ReadFloats(JsonView value, float* out, int count, std::string& error);
}

// The numbers land in a local array first, so a failed read leaves the vector as it was.
template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  static bool Read(JsonView value, glm::vec<N, float, glm::defaultp>& out, LoadContext&, std::string& error) {
    float numbers[N];
    if (!detail::ReadFloats(value, numbers, N, error)) return false;
    for (glm::length_t i = 0; i < N; ++i) out[i] = numbers[i];
    return true;
  }
};

// The file holds three angles in degrees, not the four quaternion components.
template <>
struct FieldCodec<Quat> {
  static bool Read(JsonView value, Quat& out, LoadContext&, std::string& error) {
    float degrees[3];
    if (!detail::ReadFloats(value, degrees, 3, error)) return false;
    out = QuatFromEulerDegrees({degrees[0], degrees[1], degrees[2]});
    return true;
  }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static bool Read(JsonView value, Ref<T>& out, LoadContext& context, std::string& error) {
    if (value.IsNull()) {
      out.Reset();
      return true;
    }
    if (!value.IsString()) {
      error = "expected an id or null";
      return false;
    }
    Ref<T>* slot = &out;
    // Runs after this Read has returned, so a type mismatch is reported through wrongType instead
    // of `error`. Until then the field keeps its earlier value.
    context.DeferReference(std::string(value.AsString()), [slot](Object& target, std::string& wrongType) {
      // The dynamic cast also accepts an object of a type derived from T.
      T* typed = dynamic_cast<T*>(&target);
      if (!typed) {
        wrongType = "refers to an object of another type";
        return false;
      }
      *slot = typed;
      return true;
    });
    return true;
  }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static bool Read(JsonView value, std::vector<E>& out, LoadContext& context, std::string& error) {
    if (!value.IsArray()) {
      error = "expected an array";
      return false;
    }
    // Sized once: deferred references point into the elements, which must not move afterwards.
    out.clear();
    // With the old elements cleared, each one starts from its defaults; otherwise a record that
    // omits a member would keep the old value, since ReadFields writes only the members present.
    out.resize(value.Size());
    size_t i = 0;
    for (JsonView each : value.Elements()) {
      bool ok;
      if constexpr (std::is_same_v<E, bool>) {  // vector<bool> hands out proxies, not bool&
        bool element = false;
        ok = FieldCodec<bool>::Read(each, element, context, error);
        out[i] = element;
      } else {
        ok = FieldCodec<E>::Read(each, out[i], context, error);
      }
      if (!ok) {
        // Indexes count from 0 and stack up when arrays nest: [[1, "x"]] read as vectors of int
        // gives "element 0: element 1: expected an integer".
        error = "element " + std::to_string(i) + ": " + error;
        return false;
      }
      ++i;
    }
    return true;
  }
};

// Marks the class templates that have a codec of their own. They are classes too, so without this
// the record codec below would match them as well; a new codec for a class template needs an entry
// here.
template <class T>
struct IsHandledByOtherCodec : std::false_type {};
template <class T>
struct IsHandledByOtherCodec<Ref<T>> : std::true_type {};
template <class T>
struct IsHandledByOtherCodec<std::vector<T>> : std::true_type {};
template <glm::length_t N>
struct IsHandledByOtherCodec<glm::vec<N, float, glm::defaultp>> : std::true_type {};

// Plain records described with RecordRegistry.
template <class R>
struct FieldCodec<R, std::enable_if_t<std::is_class_v<R> && !IsHandledByOtherCodec<R>::value &&
                                      !std::is_same_v<R, std::string> && !std::is_same_v<R, Quat>>> {
  static bool Read(JsonView value, R& out, LoadContext& context, std::string& error) {
    const FieldBinder<R>* fields = RecordRegistry::Fields<R>();
    if (!fields) {
      error = "record type not registered";
      return false;
    }
    // Members read before a failure keep their new values. No failedField is passed, because the
    // context tracks the nested path and the outer ReadFields reports it.
    return ReadFields(*fields, out, value, context, error);
  }
};

}  // namespace platform
