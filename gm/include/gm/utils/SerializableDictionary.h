// A key/value map that the JSON record serializer (platform/serial/JsonRecord.h) can store.
//
// The serializer writes records field by field, and a map of arbitrary keys is not a record, so the
// map turns itself into two parallel arrays just before it is written (OnBeforeSerialize) and back into
// a map just after it is read (OnAfterDeserialize). The stored form is therefore
// {"m_keys":[k0,k1,...],"m_values":[v0,v1,...]}, entry i of m_values belonging to entry i of m_keys;
// it is kept in preference-store data, so it must not change.
//
// The arrays exist only around storing and loading. They are mutable because storing reads the map
// as const; GetValue and SetValue translate between a value and its stored form.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ZintarUtils {

template <class TKey, class TValue, class TValueStorage>
class SerializableDictionaryBase {
 public:
  using Map = std::map<TKey, TValue>;
  using const_iterator = typename Map::const_iterator;
  using iterator = typename Map::iterator;

  virtual ~SerializableDictionaryBase() = default;

  std::size_t Count() const { return m_dict.size(); }

  // Item access: the value of `key`, added as a default value when missing.
  TValue& operator[](const TKey& key) { return m_dict[key]; }
  // The value of `key`; throws std::out_of_range when missing.
  const TValue& At(const TKey& key) const { return m_dict.at(key); }
  // Adds the entry or replaces the value of an existing key.
  void Set(const TKey& key, TValue value) { m_dict.insert_or_assign(key, std::move(value)); }
  // Adds the entry; false, leaving the map as it was, when the key is already there.
  bool Add(const TKey& key, TValue value) { return m_dict.emplace(key, std::move(value)).second; }
  bool ContainsKey(const TKey& key) const { return m_dict.find(key) != m_dict.end(); }
  bool Remove(const TKey& key) { return m_dict.erase(key) > 0; }
  bool TryGetValue(const TKey& key, TValue& value) const {
    auto found = m_dict.find(key);
    if (found == m_dict.end()) return false;
    value = found->second;
    return true;
  }
  void Clear() { m_dict.clear(); }

  const_iterator begin() const { return m_dict.begin(); }
  const_iterator end() const { return m_dict.end(); }
  iterator begin() { return m_dict.begin(); }
  iterator end() { return m_dict.end(); }

  std::vector<TValue> Values() const {
    std::vector<TValue> values;
    values.reserve(m_dict.size());
    for (const auto& entry : m_dict) values.push_back(entry.second);
    return values;
  }

  // Copies the entries, in enumeration order, into `array` from `index` on, growing it when needed.
  void CopyTo(std::vector<std::pair<TKey, TValue>>& array, std::size_t index) const {
    if (array.size() < index + m_dict.size()) array.resize(index + m_dict.size());
    for (const auto& entry : m_dict) array[index++] = entry;
  }

  // Storage hooks, called by the serializer.
  void OnBeforeSerialize() const {
    m_keys.emplace(m_dict.size());
    m_values.emplace(m_dict.size());
    std::size_t i = 0;
    for (const auto& [key, value] : m_dict) {
      (*m_keys)[i] = key;
      SetValue(*m_values, i, value);
      ++i;
    }
  }

  // Rebuilds the map from the arrays when both were read and agree in length (a repeated key keeps
  // its later value); otherwise the map keeps its content and the arrays stay for inspection.
  void OnAfterDeserialize() {
    if (!m_keys || !m_values || m_keys->size() != m_values->size()) return;
    m_dict.clear();
    for (std::size_t i = 0; i < m_keys->size(); ++i)
      m_dict.insert_or_assign((*m_keys)[i], GetValue(*m_values, i));
    m_keys.reset();
    m_values.reset();
  }

  template <class F>
  static void Fields(F& fields) {
    fields("m_keys", &SerializableDictionaryBase::m_keys)("m_values", &SerializableDictionaryBase::m_values);
  }

 protected:
  virtual TValue GetValue(const std::vector<TValueStorage>& storage, std::size_t index) const = 0;
  virtual void SetValue(std::vector<TValueStorage>& storage, std::size_t index,
                        const TValue& value) const = 0;

  Map m_dict;
  mutable std::optional<std::vector<TKey>> m_keys;
  mutable std::optional<std::vector<TValueStorage>> m_values;
};

// The plain map: values are stored as they are.
template <class TKey, class TValue>
class SerializableDictionary : public SerializableDictionaryBase<TKey, TValue, TValue> {
 protected:
  TValue GetValue(const std::vector<TValue>& storage, std::size_t index) const override {
    return storage[index];
  }
  void SetValue(std::vector<TValue>& storage, std::size_t index, const TValue& value) const override {
    storage[index] = value;
  }
};

}  // namespace ZintarUtils
