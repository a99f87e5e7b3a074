/*
 * Parses short texts with the JSON reader and checks the values it gives, then holds it against
 * nlohmann's parser. A document is parsed into, its root is a view, and Find, indexing, Elements
 * and Members lead from there to the inner values. One Difference overload parses a text with both
 * readers and hands the two trees to the other, which walks them side by side. Views are read
 * before their document parses its next text.
 */
#include "platform/serial/JsonDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using platform::JsonDocument;
using platform::JsonView;

namespace {

// The document belongs to the caller, so that it lives on while the returned view is read. A
// failed parse marks the test as failed but doesn't stop it; the view returned is then the empty
// root.
JsonView ParseOrFail(JsonDocument& document, std::string_view text) {
  std::string error;
  EXPECT_TRUE(document.Parse(text, error)) << text << ": " << error;
  return document.Root();
}

TEST(JsonDocument, ReadsEveryKindOfValueWithItsNumberKind) {
  JsonDocument document;
  const JsonView root = ParseOrFail(document, R"( {"list": [true, false, null, "text", 12, -3, 0.5, {}, []],
      "nested": {"deeper": {"value": 7}}} )");
  ASSERT_TRUE(root.IsObject());
  const JsonView list = root.Find("list");
  // Stops the test on a wrong size, as the indexes below go up to 8.
  ASSERT_EQ(list.Size(), 9u);
  EXPECT_TRUE(list[0].AsBool());
  EXPECT_FALSE(list[1].AsBool());
  EXPECT_TRUE(list[2].IsNull());
  EXPECT_EQ(list[3].AsString(), "text");
  // The spelling decides the kind: 12 has no minus and is unsigned, -3 is an integer but not
  // unsigned, 0.5 is a float.
  EXPECT_TRUE(list[4].IsUnsigned());
  EXPECT_EQ(list[4].AsNumber<int>(), 12);
  EXPECT_TRUE(list[5].IsInteger());
  EXPECT_FALSE(list[5].IsUnsigned());
  EXPECT_EQ(list[5].AsNumber<int>(), -3);
  EXPECT_TRUE(list[6].IsFloat());
  EXPECT_FALSE(list[6].IsInteger());
  EXPECT_EQ(list[6].AsNumber<float>(), 0.5f);
  EXPECT_TRUE(list[7].IsObject());
  EXPECT_EQ(list[7].Size(), 0u);
  EXPECT_TRUE(list[8].IsArray());
  EXPECT_EQ(root.Find("nested").Find("deeper").Find("value").AsNumber<int>(), 7);
  // A failed lookup gives a view that tests false, whether the key is absent or the value has no
  // members at all.
  EXPECT_FALSE(root.Find("missing"));
  EXPECT_FALSE(list.Find("list")) << "an array has no members";
  // Size counts elements or members; for a string it is 0, not the length of 4.
  EXPECT_EQ(list[3].Size(), 0u);

  std::vector<std::string> kinds;
  // TypeName doesn't tell the number kinds apart: 12, -3 and 0.5 are all "number".
  for (JsonView each : list.Elements()) kinds.emplace_back(each.TypeName());
  EXPECT_EQ(kinds, (std::vector<std::string>{"boolean", "boolean", "null", "string", "number", "number",
                                             "number", "object", "array"}));
}

TEST(JsonDocument, NumbersAtTheEdgesOfTheirKinds) {
  JsonDocument document;
  const JsonView n = ParseOrFail(
      document,
      "[-9223372036854775808, 18446744073709551615, 18446744073709551616, -9223372036854775809, -0, 0,"
      " 1e2, 1.5E-3, 123456789.125, 1e-400, 0.1, 2.2250738585072014e-308]");
  // The first two values are the exact limits of the signed and the unsigned 64-bit range; the two
  // after them lie one step outside.
  EXPECT_TRUE(n[0].IsInteger());
  EXPECT_EQ(n[0].AsNumber<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(n[1].IsUnsigned());
  EXPECT_EQ(n[1].AsNumber<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  // Beyond 64 bits an integer becomes a double.
  EXPECT_TRUE(n[2].IsFloat());
  EXPECT_EQ(n[2].AsNumber<double>(), 18446744073709551616.0);
  EXPECT_TRUE(n[3].IsFloat());
  // No double holds this value: both the literal here and the parsed text round to
  // -9223372036854775808.
  EXPECT_EQ(n[3].AsNumber<double>(), -9223372036854775809.0);
  // The minus alone makes -0 a signed integer, although its value equals that of the unsigned 0
  // after it.
  EXPECT_TRUE(n[4].IsInteger() && !n[4].IsUnsigned());
  EXPECT_EQ(n[4].AsNumber<int>(), 0);
  EXPECT_TRUE(n[5].IsUnsigned());
  // An exponent makes a float even where the value is whole, as in 1e2.
  EXPECT_TRUE(n[6].IsFloat());
  EXPECT_EQ(n[6].AsNumber<double>(), 100.0);
  EXPECT_EQ(n[7].AsNumber<double>(), 0.0015);
  EXPECT_EQ(n[8].AsNumber<double>(), 123456789.125);
  // Too small for a double, 1e-400 becomes 0 and is accepted, while the too large 1e400 is refused
  // further down.
  EXPECT_EQ(n[9].AsNumber<double>(), 0.0);
  EXPECT_EQ(n[10].AsNumber<double>(), 0.1);
  EXPECT_EQ(n[10].AsNumber<float>(), 0.1f);
  EXPECT_EQ(n[11].AsNumber<double>(), 2.2250738585072014e-308);
}

TEST(JsonDocument, StringsAreUnescapedAndCheckedAsUtf8) {
  JsonDocument document;
  const JsonView s =
      ParseOrFail(document, R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "\u0000x", "é€😀"])");
  EXPECT_EQ(s[0].AsString(), "a\"b\\c/d\b\f\n\r\t");
  // The last two escapes are a surrogate pair for one character: 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600, four bytes in UTF-8.
  EXPECT_EQ(s[1].AsString(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // The length is given because a view made from the bare literal would end at its leading NUL.
  EXPECT_EQ(s[2].AsString(), std::string_view("\0x", 2));
  EXPECT_EQ(s[3].AsString(), s[1].AsString());
  EXPECT_TRUE(s[3] == "é€😀");

  const JsonView keys = ParseOrFail(document, R"({"plain": 1, "with\tescape": 2, "z\u00e9": 3})");
  // Keys are unescaped like values, so the lookup uses a real tab and not a backslash and a t.
  EXPECT_EQ(keys.Find("with\tescape").AsNumber<int>(), 2);
  EXPECT_EQ(keys.Find("z\xC3\xA9").AsNumber<int>(), 3);
  EXPECT_EQ(keys.Find("plain").AsNumber<int>(), 1);
}

TEST(JsonDocument, MembersComeSortedByKeyAndTheLastOfARepeatedKeyCounts) {
  JsonDocument document;
  const JsonView root = ParseOrFail(document, R"({"b": 1, "a": 2, "b": 3, "ab": 4, "B": 5, "": 6})");
  std::vector<std::string> keys;
  for (const auto& member : root.Members()) keys.emplace_back(member.key);
  // Keys sort by their bytes: the empty key first, "B" (0x42) before "a" (0x61), and "a" before
  // the longer "ab".
  EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b"}));
  // Six members are written, but "b" occurs twice and counts once, with its later value 3.
  EXPECT_EQ(root.Size(), 5u);
  EXPECT_EQ(root.Find("b").AsNumber<int>(), 3);
  EXPECT_EQ(root.Find("").AsNumber<int>(), 6);
  EXPECT_TRUE(root.Contains("ab"));
  EXPECT_FALSE(root.Contains("c"));
}

TEST(JsonDocument, RejectsWhatIsNotStrictJsonAndSaysWhere) {
  const char* const cases[] = {
      "",
      "   ",
      "{",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "[1 2]",
      "01",
      "1.",
      ".5",
      "-",
      "1e",
      "+1",
      "tru",
      "nul",
      "NaN",
      "[1] [2]",
      "\"unterminated",
      "\"tab\there\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\udc00\"",
      "\"\\ud800\"",
      "\"\\ud800\\u0041\"",
      "\"\xC3\"",              // a cut sequence
      "\"\xC0\xAF\"",          // an overlong form
      "\"\xED\xA0\x80\"",      // a surrogate in UTF-8
      "\"\xF4\x90\x80\x80\"",  // beyond U+10FFFF
      "/* comment */ 1",
      "1e400",
      "[-1e309]",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    JsonDocument document;
    std::string error;
    EXPECT_FALSE(document.Parse(text, error));
    EXPECT_NE(error.find("syntax error at line 1"), std::string::npos) << error;
    EXPECT_FALSE(document.Root()) << "a failed parse leaves the document empty";
  }
  JsonDocument document;
  std::string error;
  // The explicit length makes the NUL part of the text; a plain literal would end before it.
  EXPECT_TRUE(document.Parse(std::string_view("[1] \0[", 5), error)) << "a NUL byte ends the text";
  EXPECT_FALSE(document.Parse(std::string_view("[1,\0]", 5), error)) << "but not inside the value";
  EXPECT_FALSE(document.Parse("{\n  \"a\": [1,\n  2,, 3]}", error));
  // Lines and columns count from 1. In "  2,, 3]}" the second comma, where a value should stand,
  // is column 5.
  EXPECT_NE(error.find("line 3, column 5"), std::string::npos) << error;
  EXPECT_FALSE(document.Parse("{\"a\\nb\": \"\\n\\n\",\n \"c\": x}", error))
      << "escaped newlines are no lines";
  // The \n escapes in the strings don't advance the line count, so the x is in the second line, at
  // column 7.
  EXPECT_NE(error.find("line 2, column 7"), std::string::npos) << error;
}

TEST(JsonDocument, ABomIsSkippedAndNestingIsBounded) {
  JsonDocument document;
  EXPECT_EQ(ParseOrFail(document, "\xEF\xBB\xBF[1]").Size(), 1u);

  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  std::string error;
  // The limit is inclusive: 64 levels pass and 65 fail.
  EXPECT_TRUE(document.Parse(nested(64), error, 64)) << error;
  EXPECT_FALSE(document.Parse(nested(65), error, 64));
  EXPECT_EQ(error, "nested deeper than 64 levels");
  // Far deeper than any stack would take: refused at the limit, without recursing further.
  EXPECT_FALSE(document.Parse(std::string(1'000'000, '['), error));
  // That call passed no limit, so the default of 1024 applies. The brackets are never closed
  // either, yet the depth is what gets reported.
  EXPECT_EQ(error, "nested deeper than 1024 levels");
}

TEST(JsonDocument, TextOfAValueIsCompactJson) {
  JsonDocument document;
  const JsonView root = ParseOrFail(document, R"({"z": [1, -2, 2.5, 3.0, "q\"\n", null, true], "a": {}})");
  EXPECT_EQ(root.ToText(), R"({"a":{},"z":[1,-2,2.5,3.0,"q\"\u000a",null,true]})");
  EXPECT_EQ(root.Find("z")[4].ToText(), R"("q\"\u000a")");
}

// The scene loader read its files with nlohmann's reader before; whatever that accepted, and every
// value's kind and content, must come out the same.
std::string Difference(JsonView ours, const nlohmann::json& theirs, const std::string& path) {
  using Kind = nlohmann::json::value_t;
  // An empty result means no difference. Otherwise the first one found is returned behind its
  // path, such as "$.a[3]: not null".
  const auto differs = [&](const std::string& what) { return path + ": " + what; };
  switch (theirs.type()) {
    case Kind::null:
      return ours.IsNull() ? "" : differs("not null");
    case Kind::boolean:
      return ours.IsBoolean() && ours.AsBool() == theirs.get<bool>() ? "" : differs("boolean");
    case Kind::number_unsigned:
      return ours.IsUnsigned() && ours.AsNumber<std::uint64_t>() == theirs.get<std::uint64_t>()
                 ? ""
                 : differs("unsigned " + theirs.dump() + " read as " + ours.ToText());
    case Kind::number_integer:
      // Equal values aren't enough: a -0 read as an unsigned 0 would have the same value but the
      // wrong kind.
      return ours.IsInteger() && !ours.IsUnsigned() &&
                     ours.AsNumber<std::int64_t>() == theirs.get<std::int64_t>()
                 ? ""
                 : differs("integer " + theirs.dump() + " read as " + ours.ToText());
    case Kind::number_float: {
      const double expected = theirs.get<double>();
      // The signs are compared apart, since == takes -0.0 and 0.0 as equal.
      const bool same = ours.IsFloat() && ours.AsNumber<double>() == expected &&
                        std::signbit(ours.AsNumber<double>()) == std::signbit(expected);
      return same ? "" : differs("float " + theirs.dump() + " read as " + ours.ToText());
    }
    case Kind::string:
      return ours.IsString() && ours.AsString() == theirs.get<std::string>() ? "" : differs("string");
    case Kind::array: {
      // Sizes come first, so that the loop indexes both arrays within their bounds.
      if (!ours.IsArray() || ours.Size() != theirs.size()) return differs("array size");
      for (size_t i = 0; i < theirs.size(); ++i) {
        std::string inner = Difference(ours[i], theirs[i], path + "[" + std::to_string(i) + "]");
        if (!inner.empty()) return inner;
      }
      return "";
    }
    case Kind::object: {
      if (!ours.IsObject() || ours.Size() != theirs.size()) return differs("object size");
      // Both sides are walked in step. nlohmann keeps its members sorted by key, so this holds if
      // ours are sorted too, and the equal sizes keep theirMember from running past the end.
      auto theirMember = theirs.items().begin();
      for (const auto& member : ours.Members()) {
        if (member.key != theirMember.key()) return differs("member order: " + std::string(member.key));
        std::string inner =
            Difference(member.value, theirMember.value(), path + "." + std::string(member.key));
        if (!inner.empty()) return inner;
        ++theirMember;
      }
      return "";
    }
    default:
      return differs("unexpected kind");
  }
}

std::string Difference(std::string_view text) {
  JsonDocument document;
  std::string error;
  const bool ours = document.Parse(text, error);
  // Without exceptions a refused text comes back as a discarded value, which is what the next line
  // asks about.
  const nlohmann::json theirs = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  const bool accepted = !theirs.is_discarded();
  // Both readers must first agree on accepting the text; the values are compared when both took
  // it.
  if (ours != accepted) return ours ? "accepted alone" : "rejected alone (" + error + ")";
  return ours ? Difference(document.Root(), theirs, "$") : "";
}

TEST(JsonDocument, ReadsWhatTheFormerReaderReadAndRejectsWhatItRejected) {
  // No expected results are listed, as nlohmann's reader supplies them. For instance,
  // 9007199254740993 stays exact as an integer, while with .0 it rounds to 9007199254740992.
  const char* const cases[] = {
      R"({"b": 1, "a": [1, -1, 1.0, -0, -0.0, 1e5, 1E+2, 1e-2, 0.1, 3.14159265358979323846]})",
      R"([18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])",
      R"([1e308, 1e309, -1e400, 4.9e-324, 2e-324, 1e-400, 123456789012345678901234567890])",
      R"([0.30000000000000004, 9007199254740993, 9007199254740993.0, 1.7976931348623157e308])",
      R"([0.000001234, 1234567.0000001, 12345678901234567890.5, 0.1e-5, 10e20, 1e22, 1e23])",
      R"(["\u0041\u00e9\u4e2d\ud834\udd1e", "\"\\\/\b\f\n\r\t", "\u0000", "ascii"])",
      R"({"k": 1, "k": 2, "K": 3, "kk": 4, "": 5, "k\u0000": 6})",
      "\xEF\xBB\xBF{}",
      " [ ] ",
      "\"\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA9\"",
      "\"\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF\"",
      "\"\xED\xA0\x80\"",
      "\"\xC1\xBF\"",
      "\"\xE0\x9F\xBF\"",
      "\"\xF0\x8F\xBF\xBF\"",
      "\"\x7F\x01\"",
      "[1,2",
      "[01]",
      "[-]",
      "[1.e5]",
      "[.5]",
      "[1e]",
      "{\"a\":}",
      R"(["\ud800\udbff"])",
      R"(["\uDFFF"])",
      R"(["\u00G0"])",
      "[true false]",
      "nulll",
      "[1]]",
      "{} {}",
      "[-01]",
      "[+1]",
      "[Infinity]",
      "[1.5e+]",
  };
  for (const char* text : cases) EXPECT_EQ(Difference(text), "") << text;

  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CK_CONTENT_DIR)) {
    if (entry.path().extension() != ".json") continue;
    // Binary mode hands both readers the bytes as they are on disk, line ends included.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(Difference(text.str()), "") << entry.path();
    ++files;
  }
  // Guards against a content folder with next to nothing in it, where the loop would pass without
  // comparing much.
  EXPECT_GT(files, 20u);
}

}  // namespace
