#include "gm/utils/Json.h"

#include <gtest/gtest.h>

#include "tests/gm/utils/CollidingKeys.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

using ZintarUtils::Json;
using ZintarUtils::JsonArray;
using ZintarUtils::JsonKind;
using ZintarUtils::JsonObject;
using ZintarUtils::JsonParseError;
using ZintarUtils::JsonValue;

namespace {

// The writer sorts the keys of a map and gives floats a ".", so equal strings here mean equal
// values and equal number kinds. The order in which members appeared is lost, and tests that care
// about it must look at the map itself.
std::string Canonical(std::string_view text) {
  return Json::Serialize(Json::Deserialize(text));
}

struct ReadCase {
  const char* text;
  const char* canonical;  // the expected tree, in canonical form (floats carry a ".")
};

// Test names carry the text; keep control characters out of them.
void PrintTo(const ReadCase& c, std::ostream* os) {
  // GoogleTest finds this function through the namespace of its argument, so it must stay beside
  // ReadCase. A tab, for example, is shown as \x9.
  for (const char* p = c.text; *p != '\0'; ++p) {
    // Without the cast, bytes from 0x80 up, such as the 0xEF of a byte-order mark, would be
    // negative where char is signed and would be printed as control characters.
    if (static_cast<unsigned char>(*p) < 0x20) {
      *os << "\\x" << std::hex << static_cast<int>(*p) << std::dec;
    } else {
      *os << *p;
    }
  }
}

// One test body serves every table below; each table adds a named group of cases to it.
class JsonReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(JsonReadTable, GivesTheExpectedTree) {
  EXPECT_EQ(Canonical(GetParam().text), GetParam().canonical);
}

// The last value of a repeated key wins, as in {"a":1,"b":2,"a":3}, which gives a = 3. Reading
// stops after the first complete value, so "[1] [2]" gives [1] and what follows is ignored. Both
// ends of the 64-bit integer range must survive exactly.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, JsonReadTable,
    testing::Values(ReadCase{R"({"a":1,"b":2.5,"c":"x","d":[true,null],"e":{}})",
                             R"({"a":1,"b":2.5,"c":"x","d":[true,null],"e":{}})"},
                    ReadCase{" \t\r\n[ 1 , -2 , 3.25 , \"\" , false ] ", R"([1,-2,3.25,"",false])"},
                    ReadCase{"-0", "0"}, ReadCase{"1.0", "1.0"}, ReadCase{"-0.5", "-0.5"},
                    ReadCase{"9223372036854775807", "9223372036854775807"},
                    ReadCase{"-9223372036854775808", "-9223372036854775808"},
                    ReadCase{R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
                    ReadCase{R"({"k":[1,{"n":[[]]}]})", R"({"k":[1,{"n":[[]]}]})"},
                    ReadCase{"[1] [2]", "[1]"}, ReadCase{"true false", "true"}, ReadCase{"\"x\"y", "\"x\""}));

// A number that cannot be read becomes zero and does not break its surroundings. Its kind follows
// the way it was written: with a "." it is the float 0.0, as for "1.2.3", and without one the
// integer 0, as for "12abc" or "-1e400". A colon inside a list is a fault of structure, so "[3:4]"
// is null as a whole.
INSTANTIATE_TEST_SUITE_P(
    Numbers, JsonReadTable,
    testing::Values(ReadCase{"12abc", "0"}, ReadCase{"1.2.3", "0.0"}, ReadCase{"1.5x", "0.0"},
                    ReadCase{"-", "0"}, ReadCase{"--1", "0"}, ReadCase{"[1.5e400]", "[0.0]"},
                    ReadCase{"2.5E+3", "2500.0"},
                    // Valid numbers an integer cannot hold are read as floats, not lost as 0.
                    ReadCase{"1e5", "1.0e+05"}, ReadCase{"1E-05", "1.0e-05"},
                    ReadCase{"99999999999999999999", "1.0e+20"}, ReadCase{"-1e400", "0"},
                    ReadCase{"[5,-7]", "[5,-7]"}, ReadCase{"[3:4]", "null"}));

// An unknown escape loses its backslash, so \q reads as q, and a raw tab is accepted but written
// back as \t. The expected text with U+FFFD before an A is split into two literals because A is a
// hex digit and would otherwise be taken into the \xBD before it.
INSTANTIATE_TEST_SUITE_P(Strings, JsonReadTable,
                         testing::Values(ReadCase{R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\b\f\n\r\t")"},
                                         ReadCase{R"("\u0041\u00e9\u20ac")", "\"A\xC3\xA9\xE2\x82\xAC\""},
                                         ReadCase{R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
                                         // Lone surrogates cannot be UTF-8: each becomes U+FFFD.
                                         ReadCase{R"("\ud83dx")", "\"\xEF\xBF\xBDx\""},
                                         ReadCase{R"("\ude00")", "\"\xEF\xBF\xBD\""},
                                         ReadCase{R"("\ud83d\u0041")",
                                                  "\"\xEF\xBF\xBD"
                                                  "A\""},
                                         ReadCase{R"("\u0000")", R"("\u0000")"},
                                         ReadCase{R"("\q")", R"("q")"},
                                         ReadCase{"\"raw\ttab\"", R"("raw\ttab")"},
                                         ReadCase{R"({"\u0041":1})", R"({"A":1})"}));

// A leading byte-order mark is not part of the value; anywhere else it is an unknown word.
INSTANTIATE_TEST_SUITE_P(ByteOrderMark, JsonReadTable,
                         testing::Values(ReadCase{"\xEF\xBB\xBF{\"a\":[1]}", R"({"a":[1]})"},
                                         ReadCase{"\xEF\xBB\xBF \"x\"", R"("x")"},
                                         ReadCase{"\xEF\xBB\xBF", "null"},
                                         ReadCase{"\xEF\xBB\xBF\xEF\xBB\xBF{}", "null"},
                                         ReadCase{"[\xEF\xBB\xBF"
                                                  "1]",
                                                  "null"}));

// Separators are optional and repeated ones skipped; a word the reader does not know is null after a
// colon, but breaks a list.
INSTANTIATE_TEST_SUITE_P(Forgiving, JsonReadTable,
                         testing::Values(ReadCase{"[1,,2,]", "[1,2]"}, ReadCase{"[1 2]", "[1,2]"},
                                         ReadCase{R"({,"a":1,,"b":2,})", R"({"a":1,"b":2})"},
                                         ReadCase{R"({"a":1 "b":2})", R"({"a":1,"b":2})"},
                                         ReadCase{R"({"a":xyz})", R"({"a":null})"},
                                         ReadCase{R"({"a":nul})", R"({"a":null})"}));

// A fault of structure gives null for the whole text and does not throw. A word must match to its
// end, so "truex" and "True" are unknown. After a colon there must be some word or value:
// {"a":xyz} is accepted with null, but a comma or a closing brace in that place breaks the map.
INSTANTIATE_TEST_SUITE_P(
    Malformed, JsonReadTable,
    testing::Values(ReadCase{R"({"a" 1})", "null"}, ReadCase{"[1,2", "null"}, ReadCase{"", "null"},
                    ReadCase{"   ", "null"}, ReadCase{"truex", "null"}, ReadCase{"[xyz]", "null"},
                    ReadCase{"[True]", "null"}, ReadCase{R"({"a":})", "null"},
                    ReadCase{R"({"a":,"b":1})", "null"}, ReadCase{R"({"a":1)", "null"},
                    ReadCase{R"({"a":)", "null"}, ReadCase{R"({1:2})", "null"},
                    ReadCase{R"({true:2})", "null"}, ReadCase{R"({"a")", "null"},
                    ReadCase{R"(["abc)", "null"}, ReadCase{R"("abc)", "null"}, ReadCase{R"("abc\)", "null"},
                    ReadCase{"}", "null"}, ReadCase{"]", "null"}, ReadCase{",", "null"},
                    ReadCase{"[}]", "null"},
                    // A broken member breaks everything around it: the position in the text is lost.
                    ReadCase{R"([1,{"a" 1},2])", "null"}, ReadCase{R"({"x":[1,}],"y":2})", "null"},
                    ReadCase{R"({"a":{"b":[1,2}})", "null"}));

// Floats with a fraction are the double nearest to their digits, the same answer std::from_chars gives
// (and 0.0 where it reports the text out of range): random digits at every exponent, and the texts
// where rounding is hardest (halfway between two doubles, the ends of the normal range, subnormals).
double ReferenceFloat(const std::string& text) {
  // The start value is also the answer for texts out of range, as std::from_chars leaves it
  // untouched when it reports an error.
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The pointer check makes sure the whole text was used; a conversion that stopped early would
  // otherwise pass as a reference value.
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(value) ? value : 0.0;
}

TEST(Json, FloatsAreTheNearestDoubleToTheirDigits) {
  // The first entry is 2^53 + 1, exactly halfway between two doubles, and must round to the even
  // one, 9007199254740992. Near the upper end, 1.7976931348623158e308 still rounds down to the
  // largest double, while the same digits ending in 9 overflow and must read as 0.0.
  std::vector<std::string> texts = {"9007199254740993.0",
                                    "9007199254740992.5",
                                    "9007199254740994.999",
                                    "0.1",
                                    "2.2250738585072014e-308",
                                    "2.2250738585072011e-308",
                                    "4.9406564584124654e-324",
                                    "1.0e-323",
                                    "1.7976931348623157e308",
                                    "1.7976931348623158e308",
                                    "1.7976931348623159e308",
                                    "1.0e-400",
                                    "7.2057594037927933e16",
                                    "4.9e-324",
                                    "-0.0",
                                    "0.000",
                                    "123456789012345678.9",
                                    "1.2345678901234567891",
                                    "0.9999999999999999999e1",
                                    "3.0e+0022",
                                    "-65.613616999999977",
                                    "8.98846567431158e307",
                                    "1.00000000000000011102230246251565e0"};
  // The seed is fixed, and the standard defines the sequence of this generator, so a failing text
  // comes up again on the next run.
  std::mt19937_64 random(17);
  for (int i = 0; i < 200000; ++i) {
    // One to twenty digits: twenty can exceed what 64 bits hold, so the reader also has to cope
    // with more digits than fit an integer.
    const int digitCount = 1 + static_cast<int>(random() % 20);
    std::string digits;
    for (int d = 0; d < digitCount; ++d) digits.push_back(static_cast<char>('0' + random() % 10));
    // The dot falls after the first digit at the earliest and after the last at the latest. In the
    // latter case a "0" is added, so "123" with dot = 3 becomes "123.0" and the text keeps a digit
    // on both sides.
    const std::size_t dot = 1 + random() % digits.size();
    std::string text = (random() & 1 ? "-" : "") + digits.substr(0, dot) + "." +
                       (dot < digits.size() ? digits.substr(dot) : std::string("0"));
    // Three of four texts get an exponent, from -340 to 319. That reaches past both ends of the
    // range of a double, so underflow and overflow are hit as well.
    if (random() % 4 != 0) text += "e" + std::to_string(static_cast<int>(random() % 660) - 340);
    texts.push_back(std::move(text));
  }
  int wrong = 0;
  for (const std::string& text : texts) {
    const JsonValue value = Json::Deserialize(text);
    ASSERT_TRUE(value.IsFloating()) << text;
    const double expected = ReferenceFloat(text);
    // The bits are compared because == would take -0.0 for 0.0. The counter stands in the
    // condition so that every mismatch is counted but only the first ten are reported.
    if (std::bit_cast<std::uint64_t>(value.AsFloating()) != std::bit_cast<std::uint64_t>(expected) &&
        ++wrong <= 10) {
      ADD_FAILURE() << text << " read as " << value.AsFloating() << ", nearest is " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Texts are copied as they are scanned, sixteen bytes at a time, into whatever room the current slab
// has left: every length, an escape anywhere in it, a text ending right at the end of the input and
// texts that cross from one slab into the next must all read back exactly.
TEST(Json, TextsOfEveryLengthAndEscapeReadBack) {
  // The loops make 40 * 71 * 4 = 11360 texts. They are read back as one long list, so that their
  // starts fall at many different places in the reader's memory.
  std::vector<std::string> expected;
  std::string list = "[";
  for (int repeat = 0; repeat < 40; ++repeat) {
    for (std::size_t length = 0; length <= 70; ++length) {
      // An escape position equal to the length means no escape, since the loop below stops before
      // reaching it. The others put it at the start, in the middle and before the last character.
      for (std::size_t escapeAt : {length, std::size_t{0}, length / 2, length > 0 ? length - 1 : 0}) {
        std::string plain, written;
        for (std::size_t i = 0; i < length; ++i) {
          if (i == escapeAt && escapeAt != length) {
            // Two escapes in a row are put in front of the character: the decoded text grows by
            // two characters and the written one by four.
            plain += "\"\n";
            written += "\\\"\\n";
          }
          // The letters shift with each repeat, so texts of equal length from neighbouring repeats
          // differ and bytes taken from the wrong one would show.
          plain += static_cast<char>('a' + (i + repeat) % 26);
          written += plain.back();
        }
        // Alone in the input, the closing quote is the very last byte, so a scan in blocks meets
        // the end of the input right behind the text. Without that quote the result must be null.
        // One round is enough, as later repeats change only the letters.
        if (repeat == 0) {
          const JsonValue alone = Json::Deserialize("\"" + written + "\"");
          ASSERT_TRUE(alone.IsString()) << written;
          EXPECT_EQ(alone.AsString(), plain);
          EXPECT_TRUE(Json::Deserialize("\"" + written).IsNull()) << written;
        }
        // The comma depends on whether a text has been recorded yet, so this line must come before
        // the push_back.
        list += (expected.empty() ? "\"" : ",\"") + written + "\"";
        expected.push_back(plain);
      }
    }
  }
  const JsonValue read = Json::Deserialize(list + "]");
  ASSERT_TRUE(read.IsArray());
  ASSERT_EQ(read.AsArray().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(read.AsArray()[i].AsString(), expected[i]) << i;
    ASSERT_STREQ(read.AsArray()[i].AsString().c_str(), expected[i].c_str()) << i;  // ends in '\0'
  }
}

TEST(Json, NullTextGivesNull) {
  EXPECT_TRUE(Json::Deserialize(std::nullopt).IsNull());
  EXPECT_TRUE(Json::Deserialize(static_cast<const char*>(nullptr)).IsNull());
  // The value starts as 7 so that the checks below prove it was overwritten. An absent text counts
  // as success with a null value, not as a failure.
  JsonValue value(7);
  std::string error;
  EXPECT_TRUE(Json::TryDeserialize(std::nullopt, value, error));
  EXPECT_TRUE(value.IsNull());
  value = JsonValue(7);
  EXPECT_TRUE(Json::TryDeserialize(static_cast<const char*>(nullptr), value, error));
  EXPECT_TRUE(value.IsNull());
}

TEST(Json, GivesTheKindsOfTheDataModel) {
  JsonValue value = Json::Deserialize(R"({"a":1,"b":2.5,"c":"x","d":[true,null],"e":{}})");
  ASSERT_TRUE(value.IsObject());
  EXPECT_EQ(value.AsObject().size(), 5u);
  EXPECT_EQ(value.Find("a")->Kind(), JsonKind::Integer);
  EXPECT_EQ(value.Find("a")->AsInteger(), 1);
  EXPECT_EQ(value.Find("b")->Kind(), JsonKind::Floating);
  EXPECT_DOUBLE_EQ(value.Find("b")->AsFloating(), 2.5);
  EXPECT_EQ(value.Find("c")->AsString(), "x");
  const JsonArray& d = value.Find("d")->AsArray();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_TRUE(d[0].AsBoolean());
  EXPECT_TRUE(d[1].IsNull());
  EXPECT_TRUE(value.Find("e")->AsObject().empty());
  EXPECT_EQ(value.Find("missing"), nullptr);
  // Looking up a key in something that is not a map gives a null pointer; here the integer 1 is
  // asked for a member.
  EXPECT_EQ(value.Find("a")->Find("a"), nullptr);

  // The kind is checked apart from the value because malformed numbers keep it too: "1.2.3" is a
  // floating zero and "12abc" an integer zero.
  EXPECT_EQ(Json::Deserialize("-0").Kind(), JsonKind::Integer);
  EXPECT_EQ(Json::Deserialize("1.0").Kind(), JsonKind::Floating);
  EXPECT_EQ(Json::Deserialize("1.2.3").Kind(), JsonKind::Floating);
  EXPECT_EQ(Json::Deserialize("12abc").Kind(), JsonKind::Integer);
}

TEST(Json, MalformedUnicodeEscapeIsAReaderFailure) {
  for (const char* text : {R"("\u12")", R"("\u12G4")", R"("\u)", R"({"a":"\uZZZZ"})", R"({"\u00":1})",
                           R"([1,"ok","\u-123"])", R"("\ud83d\u12")"}) {
    SCOPED_TRACE(text);
    // Both ways of reading are tried on the same text: Deserialize throws, while TryDeserialize
    // returns false, resets the value from 1 to null and names the escape in its message.
    EXPECT_THROW(Json::Deserialize(text), JsonParseError);
    JsonValue value(1);
    std::string error;
    EXPECT_FALSE(Json::TryDeserialize(text, value, error));
    EXPECT_TRUE(value.IsNull());
    EXPECT_NE(error.find("\\u"), std::string::npos) << error;
  }
  try {
    Json::Deserialize(R"(["abc","\uXYZW"])");
    FAIL();
  } catch (const JsonParseError& error) {
    // The offset is that of the backslash: the bracket is at 0, "abc" with its quotes takes 1 to
    // 5, the comma is at 6 and the opening quote at 7.
    EXPECT_EQ(error.Offset(), 8u);
  }
}

std::string Repeat(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(Json, NestingIsLimited) {
  // Exactly the limit must be read and also written again; one level more gives null, for lists
  // and maps alike.
  const std::size_t limit = Json::kMaxDepth;
  JsonValue deepest = Json::Deserialize(Repeat("[", limit) + Repeat("]", limit));
  ASSERT_TRUE(deepest.IsArray());
  EXPECT_EQ(Json::Serialize(deepest), Repeat("[", limit) + Repeat("]", limit));
  EXPECT_TRUE(Json::Deserialize(Repeat("[", limit + 1) + Repeat("]", limit + 1)).IsNull());
  EXPECT_TRUE(Json::Deserialize(Repeat(R"({"a":)", limit + 1) + "1" + Repeat("}", limit + 1)).IsNull());
  // The limit counts open containers, not all of them: many shallow siblings are fine.
  EXPECT_TRUE(Json::Deserialize("[" + Repeat("[[]],", 100000) + "1]").IsArray());
}

TEST(Json, AMillionOpeningBracketsGiveNullWithoutCrashing) {
  // The first text would be null anyway for want of closing brackets; the balanced one below is
  // null only because of its depth. A reader that recursed without a limit would run out of stack
  // on either.
  EXPECT_TRUE(Json::Deserialize(Repeat("[", 1000000)).IsNull());
  EXPECT_TRUE(Json::Deserialize(Repeat("[", 1000000) + Repeat("]", 1000000)).IsNull());
  EXPECT_TRUE(Json::Deserialize(Repeat(R"({"k":)", 1000000)).IsNull());
  EXPECT_TRUE(Json::Deserialize(Repeat(R"([{"k":)", 500000)).IsNull());
}

TEST(Json, LargeObjectsKeepKeysUniqueAndFindable) {
  std::string text = "{";
  // The comma after the last member is left in place so that the two duplicates can follow. They
  // replace k5 and k1999, which keeps the size at 2000.
  for (int i = 0; i < 2000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k5":-5,"k1999":-1999})";
  JsonValue value = Json::Deserialize(text);
  ASSERT_TRUE(value.IsObject());
  JsonObject& object = value.AsObject();
  ASSERT_EQ(object.size(), 2000u);
  for (int i = 0; i < 2000; ++i) {
    const JsonValue* member = object.Find("k" + std::to_string(i));
    ASSERT_NE(member, nullptr) << i;
    EXPECT_EQ(member->AsInteger(), i == 5 ? -5 : i == 1999 ? -1999 : i);
  }
  // The first-appearance order holds for a replaced key.
  EXPECT_EQ(object.begin()[5].first, "k5");

  // Remove tells whether the key was there. A lookup from the middle follows, because an index
  // that still held the old positions would now give a wrong member or none.
  EXPECT_TRUE(object.Remove("k0"));
  EXPECT_FALSE(object.Remove("k0"));
  EXPECT_EQ(object.Find("k0"), nullptr);
  EXPECT_EQ(object.Find("k1000")->AsInteger(), 1000);
  // The operator adds the removed key again, while Set replaces a key that is present, so the size
  // returns from 1999 to 2000.
  object["k0"] = JsonValue("back");
  object.Set("k1", JsonValue(false));
  EXPECT_EQ(object.size(), 2000u);
  EXPECT_EQ(object.Find("k0")->AsString(), "back");
  EXPECT_FALSE(object.Find("k1")->AsBoolean());
}

// Small maps search their members, large ones an index: the switch must not lose a key at any size.
TEST(Json, DuplicateKeysReplaceAtEverySize) {
  for (int size = 1; size <= 70; ++size) {
    SCOPED_TRACE(size);
    std::string text = "{";
    for (int i = 0; i < size; ++i) text += "\"key" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // At size 1 both duplicates are key0, first -1 and then -2. The last must win, which is why
    // the expectation below tests for the last index before it tests for 0.
    text += "\"key0\":-1,\"key" + std::to_string(size - 1) + "\":-2}";
    JsonValue value = Json::Deserialize(text);
    ASSERT_TRUE(value.IsObject());
    ASSERT_EQ(value.AsObject().size(), static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
      const JsonValue* member = value.Find("key" + std::to_string(i));
      ASSERT_NE(member, nullptr) << i;
      EXPECT_EQ(member->AsInteger(), i == size - 1 ? -2 : i == 0 ? -1 : i) << i;
    }
  }
}

// Keys chosen to collide under the unkeyed hash, by someone who knows it and this process's seed: the
// map moves to the keyed index and still finds every key and replaces duplicates. Keys that would
// have collided under the old fixed hash no longer collide at all.
TEST(Json, KeysBuiltToCollideStillMakeAWorkingMap) {
  // The seed has to be asked for at run time: keys computed for another seed would not collide in
  // this process.
  const std::vector<std::string> keys =
      colliding_keys::Build(3000, colliding_keys::Hash::Seeded, JsonObject::HashSeed());
  std::string text = colliding_keys::ObjectText(keys);
  // The closing brace is turned into a comma so that a second value for key 7 can be added, which
  // tests replacement among colliding keys.
  text.back() = ',';
  text += "\"" + keys[7] + "\":-7}";
  JsonValue value = Json::Deserialize(text);
  ASSERT_TRUE(value.IsObject());
  const JsonObject& object = value.AsObject();
  EXPECT_TRUE(object.UsesKeyedIndex());
  ASSERT_EQ(object.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const JsonValue* member = object.Find(keys[i]);
    ASSERT_NE(member, nullptr) << i;
    EXPECT_EQ(member->AsInteger(), i == 7 ? -7 : static_cast<std::int64_t>(i)) << i;
  }
  EXPECT_EQ(object.Find("absent"), nullptr);

  // Built one member at a time, the map takes the same way.
  JsonObject built;
  // The value for key 7 is the replaced one from the start, so this map must equal the one read
  // with a duplicate.
  for (std::size_t i = 0; i < keys.size(); ++i)
    built.Set(keys[i], JsonValue(i == 7 ? -7 : static_cast<int>(i)));
  EXPECT_TRUE(built.UsesKeyedIndex());
  EXPECT_TRUE(built == object);

  // These keys do not depend on the seed argument, so 0 will do. They must spread normally under
  // the present hash and leave the map on its ordinary index.
  const JsonValue old = Json::Deserialize(
      colliding_keys::ObjectText(colliding_keys::Build(3000, colliding_keys::Hash::OldUnseeded, 0)));
  ASSERT_TRUE(old.IsObject());
  EXPECT_FALSE(old.AsObject().UsesKeyedIndex());
  EXPECT_EQ(old.AsObject().size(), 3000u);
}

TEST(JsonValue, CopiesAreDeepAndMovesMayComeFromTheOwnTree) {
  JsonValue original = Json::Deserialize(R"({"list":[1,"two",{"three":3.0}],"flag":true})");
  JsonValue copy = original;
  // Two levels down, so a copy that shared its inner list with the original would be noticed.
  copy.Find("list")->AsArray()[1].AsString() = "changed";
  EXPECT_EQ(original.Find("list")->AsArray()[1].AsString(), "two");
  EXPECT_FALSE(copy == original);

  copy = original;
  EXPECT_TRUE(copy == original);
  // Self-assignment through a reference; the value must not be released before it has been copied.
  const JsonValue& alias = copy;
  copy = alias;
  EXPECT_TRUE(copy == original);

  // Replacing a value by one of its own members must not free the member first.
  JsonValue list = std::move(*original.Find("list"));
  // The source lives inside the list being replaced, so it has to be taken out before the old list
  // is freed. The copy assignment below meets the same problem with element 0.
  list = std::move(list.AsArray()[2]);
  EXPECT_EQ(Json::Serialize(list), R"({"three":3.0})");
  JsonValue self = Json::Deserialize(R"([[["deep"]]])");
  self = self.AsArray()[0];
  EXPECT_EQ(Json::Serialize(self), R"([["deep"]])");
}

// Texts and keys share their bytes with the document they were read from: every piece taken out of a
// document (a copied key, a moved or copied text, a short or a long one, copies released on other
// threads) stays valid and unchanged after the document and the other pieces are gone.
TEST(JsonValue, TextsAndKeysOutliveTheirDocument) {
  const std::string longText(20000, 'x');
  std::vector<ZintarUtils::JsonText> kept;
  JsonValue moved;
  {
    JsonValue document =
        Json::Deserialize(R"({"short":"a","escaped":"\u00e9\n","long":")" + longText + R"(","":""})");
    ASSERT_TRUE(document.IsObject());
    // Each of the four members gives its key and then its text, in document order, which makes the
    // eight entries expected below. The empty key is an ordinary one.
    for (const JsonObject::Member& member : document.AsObject()) {
      kept.push_back(member.first);
      kept.push_back(member.second.AsString());
    }
    // Moved only after the loop has copied the same text, so that one copy and one moved text of
    // it both outlive the document.
    moved = std::move(*document.Find("long"));
    // A changed copy must not write through to the bytes it shares with the original, so both
    // sides are read afterwards.
    JsonValue replaced = document;
    replaced.Find("short")->AsString() = "b";
    EXPECT_EQ(document.Find("short")->AsString(), "a");
    EXPECT_EQ(replaced.Find("short")->AsString(), "b");
  }
  const std::vector<std::string> expected = {"short", "a", "escaped", "\xC3\xA9\n", "long", longText, "", ""};
  ASSERT_EQ(kept.size(), expected.size());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], expected[i]) << i;
  EXPECT_EQ(moved.AsString(), longText);
  EXPECT_STREQ(kept[1].c_str(), "a");

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread owns 1000 copies of the same key and overwrites them with empty texts, so four
    // threads give up their shares of the same bytes at once. An unguarded count could free the
    // bytes too early and spoil kept[0], which is read after the joins.
    threads.emplace_back([copies = std::vector<ZintarUtils::JsonText>(1000, kept[0])]() mutable {
      for (auto& copy : copies) copy = ZintarUtils::JsonText();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(kept[0], "short");
}

// Lists and maps read from a document keep their buffers in the document's slabs; taken out of it they
// still grow, shrink, copy and mix with containers built by hand after the document is gone.
TEST(JsonValue, ListsAndMapsReadFromADocumentGrowAndOutliveIt) {
  JsonArray list;
  JsonObject map;
  {
    std::string text = R"({"list":[1,2,3],"map":{"a":1,"b":[true]},"big":[0)";
    for (int i = 1; i < 10000; ++i) text += ",0";  // a buffer larger than a slab
    JsonValue document = Json::Deserialize(text + "]}");
    ASSERT_TRUE(document.IsObject());
    // The list is moved out while the map is copied, so both ways of leaving the document are
    // covered.
    list = std::move(document.Find("list")->AsArray());
    map = document.Find("map")->AsObject();
    EXPECT_EQ(document.Find("big")->AsArray().size(), 10000u);
  }
  // Three elements and 97 more make 100; removing the first leaves 99, running from 2 to 100.
  for (int i = 4; i <= 100; ++i) list.push_back(JsonValue(i));
  list.erase(list.begin());
  ASSERT_EQ(list.size(), 99u);
  EXPECT_EQ(list.front().AsInteger(), 2);
  EXPECT_EQ(list.back().AsInteger(), 100);
  // The swap exchanges a buffer that began in the document with one made by hand, so each must
  // still be released in its own way afterwards.
  JsonArray handmade{JsonValue("x")};
  handmade.swap(list);
  EXPECT_EQ(handmade.size(), 99u);
  EXPECT_EQ(list.size(), 1u);

  // Two members and forty new ones, less the removed "a", make 41.
  for (int i = 0; i < 40; ++i) map.Set("k" + std::to_string(i), JsonValue(i));
  EXPECT_TRUE(map.Remove("a"));
  ASSERT_NE(map.Find("b"), nullptr);
  EXPECT_EQ(map.Find("b")->AsArray().size(), 1u);
  EXPECT_EQ(map.Find("k39")->AsInteger(), 39);
  EXPECT_EQ(map.size(), 41u);
}

// A document read and left unchanged goes in one step; one reached for change (moves out, values
// moved in, cleared parts, other documents inside it or it inside another) goes node by node. Either
// way what was taken out stays valid after the document is gone, and nothing is lost (asan and lsan
// check the memory).
TEST(JsonValue, DocumentsGoWholeOrNodeByNodeAsTheyWereUsed) {
  const std::string longText(20000, 'x');
  std::string text = R"({"long":")" + longText + R"(","items":[)";
  for (int i = 0; i < 3000; ++i) {
    text += (i == 0 ? R"({"id":)" : R"(,{"id":)") + std::to_string(i) + R"(,"name":"item )" +
            std::to_string(i) + "\"}";
  }
  text += "]}";
  // Holds what a use takes out of the document, so that it can be checked once the document is
  // gone.
  struct Kept {
    ZintarUtils::JsonText name, longText;
    JsonValue value;
    JsonArray list;
  };
  // One way of using a document: the first function works on the living document, the second
  // checks what was kept after its end.
  struct Use {
    const char* name;
    std::function<void(JsonValue&, Kept&)> use;
    std::function<void(const Kept&)> check;
  };
  const auto item = [](const JsonValue& list, std::size_t i) {
    return Json::Serialize(list.AsArray().at(i));
  };
  const std::vector<Use> uses = {
      {"read only",
       [](JsonValue& document, Kept& kept) {
         // The const reference selects the const forms of Find and AsArray. Through the plain
         // reference they would hand out members that can be changed, and the case would no longer
         // be a pure read.
         const JsonValue& read = document;
         kept.name = read.Find("items")->AsArray()[7].Find("name")->AsString();
         kept.longText = read.Find("long")->AsString();
         kept.value = read.Find("items")->AsArray()[9];
       },
       [&](const Kept& kept) {
         EXPECT_EQ(kept.name, "item 7");
         EXPECT_EQ(kept.longText, longText);
         EXPECT_EQ(Json::Serialize(kept.value), R"({"id":9,"name":"item 9"})");
       }},
      {"moved into a list",
       [](JsonValue& document, Kept& kept) {
         kept.list.push_back(JsonValue(1));
         // The whole document changes owner, so destroying the local variable must leave the tree
         // in the list intact.
         kept.list.push_back(std::move(document));
       },
       [&](const Kept& kept) {
         ASSERT_EQ(kept.list.size(), 2u);
         EXPECT_EQ(item(*kept.list[1].Find("items"), 2999), R"({"id":2999,"name":"item 2999"})");
       }},
      {"an item moved out",
       [](JsonValue& document, Kept& kept) { kept.value = std::move(document.Find("items")->AsArray()[7]); },
       [](const Kept& kept) { EXPECT_EQ(Json::Serialize(kept.value), R"({"id":7,"name":"item 7"})"); }},
      {"a text moved out",
       [](JsonValue& document, Kept& kept) { kept.longText = std::move(document.Find("long")->AsString()); },
       [&](const Kept& kept) { EXPECT_EQ(kept.longText, longText); }},
      {"items cleared",
       [](JsonValue& document, Kept& kept) {
         document.Find("items")->AsArray().clear();
         kept.value = *document.Find("items");
       },
       [](const Kept& kept) { EXPECT_EQ(Json::Serialize(kept.value), "[]"); }},
      {"values moved in",
       [&](JsonValue& document, Kept&) {
         // A small list made by hand and a long text go into the tree read from the text. Nothing
         // is kept, so this case is only about releasing both kinds of memory together.
         document.Find("items")->AsArray().push_back(JsonValue(JsonArray{JsonValue("hand-made")}));
         document.AsObject().Set("more", JsonValue(std::string(20000, 'y')));
       },
       [](const Kept&) {}},
      {"a document inside it",
       [](JsonValue& document, Kept& kept) {
         // The inner document was read separately and brings its own memory. The copy taken of it
         // must outlive both documents.
         document.Find("items")->AsArray().push_back(Json::Deserialize(R"(["nested",{"a":"b"}])"));
         kept.value = document.Find("items")->AsArray().back();
       },
       [](const Kept& kept) { EXPECT_EQ(Json::Serialize(kept.value), R"(["nested",{"a":"b"}])"); }},
      {"inside another document",
       [](JsonValue& document, Kept& kept) {
         // The reverse case: the large document becomes a member of a small one. The check reads
         // from both, and the first member of item 5 is its id, as maps keep the order of the
         // text.
         kept.value = Json::Deserialize(R"({"outer":["x"]})");
         kept.value.AsObject().Set("inner", std::move(document));
       },
       [](const Kept& kept) {
         EXPECT_EQ(Json::Serialize(*kept.value.Find("outer")), R"(["x"])");
         EXPECT_EQ(Json::Serialize(
                       kept.value.Find("inner")->Find("items")->AsArray()[5].AsObject().begin()->second),
                   "5");
       }},
  };
  for (const Use& use : uses) {
    SCOPED_TRACE(use.name);
    // Declared outside the inner block so that the document is destroyed before the check runs;
    // moving it inside would make the test prove nothing about lifetimes.
    Kept kept;
    {
      JsonValue document = Json::Deserialize(text);
      ASSERT_TRUE(document.IsObject());
      use.use(document, kept);
    }
    use.check(kept);
  }
}

TEST(JsonValue, TextForm) {
  struct Case {
    const char* text;
    const char* form;
  };
  // A string gives its bare characters without quotes or escapes, and null gives an empty text, so
  // "0" as a string and 0 as a number look the same. A map gives its canonical text with sorted
  // keys.
  for (const Case& c : {Case{R"("0")", "0"}, Case{"0", "0"}, Case{"-12", "-12"}, Case{"2.5", "2.5"},
                        Case{"1.0", "1.0"}, Case{"true", "true"}, Case{"null", ""}, Case{R"("a\"b")", "a\"b"},
                        Case{R"({"b":1,"a":[]})", R"({"a":[],"b":1})"}}) {
    EXPECT_EQ(Json::Deserialize(c.text).TextForm(), c.form) << c.text;
  }
}

TEST(JsonSerialize, WritesCanonicalText) {
  JsonObject object;
  // The keys are set with b before a, and the result must still be sorted. Floats with whole
  // values keep a fraction, so -2.0 does not come back as an integer, and NaN and infinity, which
  // JSON cannot express, are written as null.
  object.Set("b", JsonValue(JsonArray{JsonValue(1), JsonValue(0.1), JsonValue(1e300), JsonValue(-2.0)}));
  object.Set("a", JsonValue(std::string("q\"\\\x01\x1f/\xC3\xA9")));
  object.Set("c", JsonValue(std::numeric_limits<double>::quiet_NaN()));
  object.Set("d", JsonValue(-std::numeric_limits<double>::infinity()));
  EXPECT_EQ(Json::Serialize(JsonValue(std::move(object))),
            "{\"a\":\"q\\\"\\\\\\u0001\\u001f/\xC3\xA9\",\"b\":[1,0.1,1.0e+300,-2.0],\"c\":null,\"d\":null}");
}

// Differential check on real documents: for valid JSON the reader must build the same tree as an
// independent parser, and the canonical text must read back to the same tree.
JsonValue FromReference(const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::null:
      return JsonValue();
    case nlohmann::json::value_t::boolean:
      return JsonValue(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return JsonValue(json.get<std::int64_t>());
    // The reference parser stores integers without a minus sign as unsigned. Up to
    // 9223372036854775807 they become integers here; from 9223372036854775808 on they become
    // floats, as the reader under test does with integers it cannot hold.
    case nlohmann::json::value_t::number_unsigned: {
      auto number = json.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return JsonValue(static_cast<std::int64_t>(number));
      }
      return JsonValue(static_cast<double>(number));
    }
    case nlohmann::json::value_t::number_float:
      return JsonValue(json.get<double>());
    case nlohmann::json::value_t::string:
      return JsonValue(json.get<std::string>());
    case nlohmann::json::value_t::array: {
      JsonArray array;
      for (const auto& element : json) array.push_back(FromReference(element));
      return JsonValue(std::move(array));
    }
    case nlohmann::json::value_t::object: {
      JsonObject object;
      // The reference parser hands out its members sorted by key, not in file order, so the
      // comparison with the tree read here relies on an equality that ignores the order of
      // members.
      for (auto it = json.begin(); it != json.end(); ++it) object.Set(it.key(), FromReference(it.value()));
      return JsonValue(std::move(object));
    }
    default:
      return JsonValue();
  }
}

TEST(Json, AgreesWithAReferenceParserOnRealDocuments) {
  const std::string dir = std::string(CK_BENCH_DATA_DIR) + "/json/";
  int read = 0;
  for (const char* name : {"twitter.json", "citm_catalog.json", "canada.json"}) {
    std::ifstream file(dir + name, std::ios::binary);
    // A document that cannot be opened is passed over; the test is reported as skipped only if
    // none could be read.
    if (!file) continue;
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    SCOPED_TRACE(name);
    JsonValue ours = Json::Deserialize(text);
    ASSERT_TRUE(ours.IsObject());
    EXPECT_TRUE(ours == FromReference(nlohmann::json::parse(text)));
    const std::string canonical = Json::Serialize(ours);
    EXPECT_TRUE(Json::Deserialize(canonical) == ours);
    // Writing the tree read from canonical text must give the same bytes again, which catches
    // numbers or escapes that change on each pass.
    EXPECT_EQ(Json::Serialize(Json::Deserialize(canonical)), canonical);
    ++read;
  }
  if (read == 0) GTEST_SKIP() << "no documents in " << dir;
}

}  // namespace
