/*
 * Checks how a dictionary passes through JSON as two arrays, where the same index in each belongs
 * to one entry, and how it behaves as a plain map in between. ToJson and FromJson do the
 * conversion, for a bare map and for one held in a record whose values are records too. A load
 * whose arrays cannot be paired keeps the old entries, yet an array it did read stays in the
 * object and can take part in the next load.
 */
#include "gm/utils/SerializableDictionary.h"

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/serial/JsonRecord.h"

using ZintarUtils::SerializableDictionary;

namespace {

using Map = SerializableDictionary<std::string, int>;

std::map<std::string, int> Entries(const Map& map) {
  return {map.begin(), map.end()};
}

TEST(SerializableDictionary, StoredFormIsTwoParallelArrays) {
  Map map;
  map.Set("b", 2);
  map["a"] = 1;
  // "b" was set before "a", so this text pins key order, not insertion order.
  EXPECT_EQ(platform::ToJson(map), R"({"m_keys":["a","b"],"m_values":[1,2]})");
  EXPECT_EQ(platform::ToJson(Map()), R"({"m_keys":[],"m_values":[]})");
  // Storing leaves the live map as it was.
  EXPECT_EQ(Entries(map), (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
}

TEST(SerializableDictionary, Loading) {
  struct Case {
    const char* name;
    const char* text;
    std::map<std::string, int> expected;  // starting from the map {"old": 7}
    bool readable;
  };
  const std::map<std::string, int> old{{"old", 7}};
  for (const Case& c : {
           Case{"replaces the content",
                R"({"m_keys":["a","b"],"m_values":[1,2]})",
                {{"a", 1}, {"b", 2}},
                true},
           Case{"empty arrays empty the map", R"({"m_keys":[],"m_values":[]})", {}, true},
           Case{"a repeated key keeps the later value",
                R"({"m_keys":["a","a"],"m_values":[1,2]})",
                {{"a", 2}},
                true},
           Case{"lengths differ", R"({"m_keys":["a","b"],"m_values":[1,2,3]})", old, true},
           Case{"values missing", R"({"m_keys":["a"]})", old, true},
           Case{"keys null", R"({"m_keys":null,"m_values":[1]})", old, true},
           Case{"nothing stored", R"({})", old, true},
           Case{"a value of the wrong type", R"({"m_keys":["a"],"m_values":["x"]})", old, false},
       }) {
    SCOPED_TRACE(c.name);
    platform::LogCapture capture;
    Map map;
    map["old"] = 7;
    // The return value tells whether the text could be read, not whether it was applied: arrays of
    // unequal length give true and still leave {"old": 7}. Only the value of the wrong type gives
    // false.
    EXPECT_EQ(platform::FromJson(c.text, map), c.readable);
    EXPECT_EQ(Entries(map), c.expected);
  }
}

TEST(SerializableDictionary, ArraysLeftByAFailedLoadAreReplacedByTheNextLoad) {
  Map map;
  ASSERT_TRUE(platform::FromJson(R"({"m_keys":["a","b"]})", map));
  EXPECT_EQ(map.Count(), 0u);
  // This text has no keys. The ones read by the previous load are still held, so they pair by
  // index with the new values: "a" with 5, "b" with 6.
  ASSERT_TRUE(platform::FromJson(R"({"m_values":[5,6]})", map));
  EXPECT_EQ(Entries(map), (std::map<std::string, int>{{"a", 5}, {"b", 6}}));
}

struct Step {
  int level = 0;
  double duration = 0;
  template <class F>
  static void Fields(F& f) {
    // The order of the fields here is their order in the stored text, which the test compares
    // literally.
    f("level", &Step::level)("duration", &Step::duration);
  }
  bool operator==(const Step&) const = default;
};

struct Progress {
  std::string player;
  SerializableDictionary<int, Step> results;
  template <class F>
  static void Fields(F& f) {
    f("player", &Progress::player)("results", &Progress::results);
  }
};

TEST(SerializableDictionary, StoresInsideARecordWithRecordValues) {
  Progress progress;
  progress.player = "p1";
  progress.results.Set(3, Step{3, 1.5});
  progress.results.Set(1, Step{1, 20.25});
  const std::string text = platform::ToJson(progress);
  EXPECT_EQ(text, R"({"player":"p1","results":{"m_keys":[1,3],"m_values":[{"level":1,"duration":20.25},)"
                  R"({"level":3,"duration":1.5}]}})");

  Progress loaded;
  ASSERT_TRUE(platform::FromJson(text, loaded));
  EXPECT_EQ(loaded.player, "p1");
  ASSERT_EQ(loaded.results.Count(), 2u);
  EXPECT_EQ(loaded.results.At(1), (Step{1, 20.25}));
  EXPECT_EQ(loaded.results.At(3), (Step{3, 1.5}));
}

TEST(SerializableDictionary, MapOperations) {
  Map map;
  EXPECT_TRUE(map.Add("a", 1));
  EXPECT_FALSE(map.Add("a", 2));
  EXPECT_EQ(map.At("a"), 1);
  map.Set("a", 3);
  map["b"] = 4;
  int value = 0;
  EXPECT_TRUE(map.TryGetValue("a", value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(map.TryGetValue("z", value));
  // A failed lookup leaves the output argument alone, so it still holds the 3 found for "a".
  EXPECT_EQ(value, 3);
  EXPECT_THROW(map.At("z"), std::out_of_range);
  EXPECT_EQ(map.Values(), (std::vector<int>{3, 4}));

  std::vector<std::pair<std::string, int>> array{{"keep", 0}};
  // Index 1 equals the array's size, so the copy has to grow the array; the element before the
  // index stays.
  map.CopyTo(array, 1);
  EXPECT_EQ(array, (std::vector<std::pair<std::string, int>>{{"keep", 0}, {"a", 3}, {"b", 4}}));

  EXPECT_TRUE(map.Remove("a"));
  EXPECT_FALSE(map.Remove("a"));
  EXPECT_FALSE(map.ContainsKey("a"));
  map.Clear();
  EXPECT_EQ(map.Count(), 0u);
}

}  // namespace
