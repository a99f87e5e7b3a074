/*
 * Checks that plain structs can be written as JSON text and read back. A record names its members
 * once, in a static Fields template, and that single list drives both ToJson and FromJson, so keys
 * and order are decided in one place. Filled supplies a record in which every field differs from
 * its default, so a value lost on the way shows up. Reading works field by field: one that does
 * not fit keeps its old value and makes FromJson return false, while text that is not a JSON
 * object changes nothing. Records may also have hooks that run before writing and after reading.
 */
#include "platform/serial/JsonRecord.h"

#include <gtest/gtest.h>

#include "platform/log/Log.h"

using platform::LogCapture;
using platform::LogChannel;

namespace {

// Enums are stored as their number, so the gap matters: Native is written as 4, not as its
// position.
enum class Format { None = 0, Banner = 1, Native = 4 };

struct Point {
  float x = 0;
  float y = 0;
  // Each call of f returns something callable again, which allows the chaining. Member pointers
  // rather than values let one list serve any instance.
  template <class F>
  static void Fields(F& f) {
    f("x", &Point::x)("y", &Point::y);
  }
  bool operator==(const Point&) const = default;
};

// Covers the supported kinds of member side by side; the initial values are what a missing key
// leaves in place.
struct Everything {
  bool enabled = true;
  int level = 1;
  std::int64_t playerId = 0;
  std::uint8_t small = 0;
  float ratio = 0.5f;
  double revenue = 0;
  std::string name = "default";
  Format format = Format::None;
  std::vector<int> scores;
  std::vector<Point> path;
  Point origin;
  std::optional<std::string> note;
  std::map<std::string, double> weights;
  std::unordered_map<int, std::string> labels;
  // Free-form JSON kept as it is; the ordered type preserves the order of its keys.
  platform::OrderedJson extra;

  template <class F>
  static void Fields(F& f) {
    f("enabled", &Everything::enabled)("level", &Everything::level)("playerId", &Everything::playerId);
    f("small", &Everything::small)("ratio", &Everything::ratio)("revenue", &Everything::revenue);
    f("name", &Everything::name)("format", &Everything::format)("scores", &Everything::scores);
    f("path", &Everything::path)("origin", &Everything::origin)("note", &Everything::note);
    f("weights", &Everything::weights)("labels", &Everything::labels)("extra", &Everything::extra);
  }
};

Everything Filled() {
  Everything e;
  e.enabled = false;
  e.level = -3;
  // 2^53 + 1, the first whole number a double cannot hold. Going through a double would turn the
  // final 3 into a 2.
  e.playerId = 9007199254740993;
  // The largest value the type holds; 256 is rejected further down.
  e.small = 255;
  e.ratio = 0.25f;
  e.revenue = 0.0012;
  e.name = "n\"ame";
  e.format = Format::Native;
  e.scores = {3, 1, 2};
  e.path = {{1, 2}, {3.5f, -4}};
  e.origin = {7, 8};
  e.note = "hello";
  // Given out of order on purpose: std::map sorts its keys, so "a" is written first.
  e.weights = {{"b", 2.5}, {"a", 1}};
  // Integer keys become JSON strings. A single entry keeps the expected text fixed, since an
  // unordered_map has no defined order.
  e.labels = {{2, "two"}};
  e.extra = platform::OrderedJson::parse(R"({"z":[1,{"q":null}]})");
  return e;
}

TEST(JsonRecord, WritesFieldsInDeclarationOrder) {
  EXPECT_EQ(platform::ToJson(Filled()),
            R"({"enabled":false,"level":-3,"playerId":9007199254740993,"small":255,"ratio":0.25,)"
            R"("revenue":0.0012,"name":"n\"ame","format":4,"scores":[3,1,2],"path":[{"x":1.0,"y":2.0},)"
            R"({"x":3.5,"y":-4.0}],"origin":{"x":7.0,"y":8.0},"note":"hello","weights":{"a":1.0,"b":2.5},)"
            R"("labels":{"2":"two"},"extra":{"z":[1,{"q":null}]}})");
  Everything empty;
  // An empty optional is written as null, not left out.
  EXPECT_NE(platform::ToJson(empty).find(R"("note":null)"), std::string::npos);
  // Floats keep their own shortest digits.
  Point point{0.1f, -3.4028235e38f};
  // If the float were widened to double first, 0.1f would come out as 0.10000000149011612.
  EXPECT_EQ(platform::ToJson(point), R"({"x":0.1,"y":-3.4028235e+38})");
  Point read;
  ASSERT_TRUE(platform::FromJson(platform::ToJson(point), read));
  EXPECT_EQ(read, point);
}

TEST(JsonRecord, ReadsBackWhatItWrote) {
  const Everything source = Filled();
  Everything read;
  ASSERT_TRUE(platform::FromJson(platform::ToJson(source), read));
  EXPECT_EQ(read.enabled, source.enabled);
  EXPECT_EQ(read.level, source.level);
  EXPECT_EQ(read.playerId, source.playerId);
  EXPECT_EQ(read.small, source.small);
  EXPECT_EQ(read.ratio, source.ratio);
  // 0.0012 has no exact binary form, so equality holds only if the written digits lead back to the
  // same double.
  EXPECT_EQ(read.revenue, source.revenue);
  EXPECT_EQ(read.name, source.name);
  EXPECT_EQ(read.format, source.format);
  EXPECT_EQ(read.scores, source.scores);
  EXPECT_EQ(read.path, source.path);
  EXPECT_EQ(read.origin, source.origin);
  EXPECT_EQ(read.note, source.note);
  EXPECT_EQ(read.weights, source.weights);
  EXPECT_EQ(read.labels, source.labels);
  EXPECT_EQ(read.extra, source.extra);
}

TEST(JsonRecord, MissingAndNullFieldsKeepTheirValues) {
  Everything e;
  // Unknown keys are ignored and null counts as missing, both without failing the read. The nested
  // origin merges too: y becomes 2 while x stays 0.
  ASSERT_TRUE(platform::FromJson(R"({"level":5,"name":null,"origin":{"y":2},"unknown":[1]})", e));
  EXPECT_EQ(e.level, 5);
  EXPECT_EQ(e.name, "default");
  EXPECT_TRUE(e.enabled);
  EXPECT_EQ(e.origin, (Point{0, 2}));
  EXPECT_FLOAT_EQ(e.ratio, 0.5f);

  e.note = "set";
  // For an optional, null is a real value and clears it, unlike the string above.
  ASSERT_TRUE(platform::FromJson(R"({"note":null})", e));
  EXPECT_FALSE(e.note.has_value());
  // Whole numbers written as floats by other writers still fit integer fields.
  ASSERT_TRUE(platform::FromJson(R"({"level":3.0,"revenue":2})", e));
  EXPECT_EQ(e.level, 3);
  EXPECT_EQ(e.revenue, 2.0);
}

TEST(JsonRecord, AFieldThatDoesNotFitIsLeftAndReported) {
  // The field is the quoted path expected in the warning, including the element index or map key
  // where the trouble lies.
  struct Case {
    const char* text;
    const char* field;
  };
  // The numeric cases sit just outside their types: 3000000000 exceeds a 32-bit int, 2.5 is not
  // whole, 256 and -1 miss the 0 to 255 range, and 1e19 is above the 64-bit limit of about 9.2e18.
  for (const Case& c :
       {Case{R"({"level":"5"})", "\"level\""}, Case{R"({"level":3000000000})", "\"level\""},
        Case{R"({"level":2.5})", "\"level\""}, Case{R"({"small":256})", "\"small\""},
        Case{R"({"small":-1})", "\"small\""}, Case{R"({"playerId":1e19})", "\"playerId\""},
        Case{R"({"enabled":1})", "\"enabled\""}, Case{R"({"revenue":"1"})", "\"revenue\""},
        Case{R"({"scores":[1,"x",3]})", "\"scores[1]\""}, Case{R"({"scores":{}})", "\"scores\""},
        Case{R"({"path":[{"x":"a"}]})", "\"path[0].x\""}, Case{R"({"origin":[]})", "\"origin\""},
        Case{R"({"labels":{"x":"y"}})", "\"labels.x\""}, Case{R"({"weights":{"a":true}})", "\"weights.a\""},
        Case{R"({"note":5})", "\"note\""}, Case{R"({"format":"Banner"})", "\"format\""}}) {
    SCOPED_TRACE(c.text);
    LogCapture capture;
    // Starting from filled values exposes partial writes: with [1,"x",3] the scores must remain 3,
    // 1, 2 and not begin with the 1 that was readable.
    Everything e = Filled();
    const std::string before = platform::ToJson(e);
    EXPECT_FALSE(platform::FromJson(c.text, e));
    EXPECT_EQ(platform::ToJson(e), before);
    EXPECT_TRUE(capture.Contains(LogChannel::Warning, c.field));
  }
  // The fields that fit are still read.
  LogCapture capture;
  Everything e;
  EXPECT_FALSE(platform::FromJson(R"({"level":"x","name":"kept"})", e));
  EXPECT_EQ(e.name, "kept");
  EXPECT_EQ(e.level, 1);
}

TEST(JsonRecord, BadTextLeavesTheRecordUntouched) {
  // Two groups: text that does not parse, and valid JSON whose top level is not an object.
  for (const char* text : {"", "not json", R"({"level":)", "[1,2]", "5", R"("text")", "null"}) {
    SCOPED_TRACE(text);
    LogCapture capture;
    Everything e = Filled();
    EXPECT_FALSE(platform::FromJson(text, e));
    EXPECT_EQ(platform::ToJson(e), platform::ToJson(Filled()));
    // Exactly one warning per call, not one for each field that could not be read.
    EXPECT_EQ(capture.Count(LogChannel::Warning), 1u);
  }
}

TEST(JsonRecord, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  Everything e;
  // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, so the
  // output is valid text that can be read again.
  e.name = "bad\xFF";
  const std::string text = platform::ToJson(e);
  EXPECT_NE(text.find("\"name\":\"bad\xEF\xBF\xBD\""), std::string::npos) << text;
  Everything read;
  EXPECT_TRUE(platform::FromJson(text, read));
}

// A record that keeps a derived field: it is prepared before writing and rebuilt after reading, also
// when the record sits inside another one.
struct Tagged {
  std::vector<std::string> tags;
  // Mutable because the hook that fills it runs on a const record while writing.
  mutable std::string joined;
  int afterReads = 0;

  // Clears first, so writing the same record twice does not append the tags again. Tags "a" and
  // "b" give "a,b".
  void OnBeforeSerialize() const {
    joined.clear();
    for (const std::string& tag : tags) joined += (joined.empty() ? "" : ",") + tag;
  }
  // Splits joined back into tags. For "a,b", the comma at 1 yields "a" and start moves to 2; with
  // no further comma the end, 3, is used, yielding "b", and start becomes 4, which ends the loop.
  // Empty text yields no tags.
  void OnAfterDeserialize() {
    ++afterReads;
    tags.clear();
    std::size_t start = 0;
    while (start < joined.size()) {
      std::size_t comma = joined.find(',', start);
      if (comma == std::string::npos) comma = joined.size();
      tags.push_back(joined.substr(start, comma - start));
      start = comma + 1;
    }
  }
  template <class F>
  static void Fields(F& f) {
    // Only the derived text is stored; tags has no key and exists after a read only through the
    // hook.
    f("joined", &Tagged::joined);
  }
};

struct Base {
  int id = 0;
};

// Base has no field list of its own, so Holder names the inherited member. The type of &Base::id
// is a pointer into Base, which f must accept for a Holder.
struct Holder : Base {
  Tagged one;
  std::vector<Tagged> many;
  template <class F>
  static void Fields(F& f) {
    f("id", &Base::id)("one", &Holder::one)("many", &Holder::many);
  }
};

TEST(JsonRecord, CallsTheStorageHooksOfNestedRecords) {
  Holder holder;
  holder.id = 4;
  holder.one.tags = {"a", "b"};
  // The first element keeps no tags, covering the empty string in both directions.
  holder.many.resize(2);
  holder.many[1].tags = {"c"};
  const std::string text = platform::ToJson(holder);
  EXPECT_EQ(text, R"({"id":4,"one":{"joined":"a,b"},"many":[{"joined":""},{"joined":"c"}]})");

  Holder read;
  ASSERT_TRUE(platform::FromJson(text, read));
  EXPECT_EQ(read.id, 4);
  EXPECT_EQ(read.one.tags, (std::vector<std::string>{"a", "b"}));
  // The hook must run once per record, not again when the enclosing Holder is finished.
  EXPECT_EQ(read.one.afterReads, 1);
  ASSERT_EQ(read.many.size(), 2u);
  EXPECT_TRUE(read.many[0].tags.empty());
  EXPECT_EQ(read.many[1].tags, (std::vector<std::string>{"c"}));
}

}  // namespace
