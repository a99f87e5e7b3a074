// The stored form of a key/value map ({"m_keys":[...],"m_values":[...]}) as the preference data
// holds it, on any bytes: loading never crashes, and a loaded map is stored and loaded back unchanged.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "gm/utils/SerializableDictionary.h"
#include "platform/serial/JsonRecord.h"

namespace {

template <class Key, class Value>
void RoundTrip(const platform::OrderedJson& tree) {
  using Map = ZintarUtils::SerializableDictionary<Key, Value>;
  Map loaded;
  platform::FromJsonTree(tree, loaded);
  const std::string stored = platform::ToJson(loaded);
  Map reloaded;
  ck::fuzz::Check(platform::FromJson(stored, reloaded), "a stored map loads");
  ck::fuzz::Check(std::map<Key, Value>(loaded.begin(), loaded.end()) ==
                      std::map<Key, Value>(reloaded.begin(), reloaded.end()),
                  "a map stored and loaded back is unchanged");
  ck::fuzz::Check(platform::ToJson(reloaded) == stored, "storing it again gives the same text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ck::fuzz::SilenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // One parse for the three kinds of map; a text that is not JSON still goes the whole way once.
  const auto tree = platform::OrderedJson::parse(text.begin(), text.end(), nullptr, false);
  if (tree.is_discarded()) {
    ZintarUtils::SerializableDictionary<std::string, int> untouched;
    untouched["kept"] = 1;
    ck::fuzz::Check(!platform::FromJson(text, untouched) && untouched.Count() == 1,
                    "a text that is not JSON leaves the map as it was");
    return 0;
  }
  RoundTrip<std::string, std::string>(tree);
  RoundTrip<std::string, int>(tree);
  RoundTrip<int, double>(tree);
  return 0;
}
