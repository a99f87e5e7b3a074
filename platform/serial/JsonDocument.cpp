/*
 * Parses JSON text into flat tables and serves read-only views of them, which can also be written
 * back out as compact text. Nodes refer to each other by 32-bit index, and strings are offset and
 * length pairs into either the kept text or a second buffer of unescaped strings. A parse clears
 * the document, takes over the text, then runs a recursive descent that fills the tables; on
 * failure the document is cleared again. Object members are stored sorted by key, and lookup
 * depends on that order. Views read the document's tables directly, so they are only meaningful
 * while it keeps its contents.
 */
#include "platform/serial/JsonDocument.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/serial/Utf8.h"

namespace platform {

namespace {

// Byte order, a prefix first (std::string's order). Keys mostly differ in their first byte.
bool KeyLess(std::string_view a, std::string_view b) {
  // Compared as unsigned so that bytes of 0x80 and up sort after ASCII even where char is signed,
  // which is also how string_view compares. SortMembers and Find must share this one order, or the
  // binary search misses keys.
  if (!a.empty() && !b.empty() && a[0] != b[0])
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  return a < b;
}

// What a string's scan stops at: the closing quote, an escape, a control character or a byte of a
// multi-byte UTF-8 sequence.
constexpr auto kStringStops = [] {
  struct Table {
    bool stops[256] = {};
  } table;
  for (int c = 0; c < 0x20; ++c) table.stops[c] = true;
  // Lead and continuation bytes stop the scan too, so that String can validate each multi-byte
  // sequence before accepting it.
  for (int c = 0x80; c < 0x100; ++c) table.stops[c] = true;
  table.stops[static_cast<unsigned char>('"')] = true;
  table.stops[static_cast<unsigned char>('\\')] = true;
  return table;
}();

// The only four characters skipped between tokens; a form feed or a no-break space there is a
// syntax error.
constexpr auto kSpaces = [] {
  struct Table {
    bool space[256] = {};
  } table;
  for (const char c : {' ', '\n', '\r', '\t'}) table.space[static_cast<unsigned char>(c)] = true;
  return table;
}();

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// One pass over the document's own copy of the text, which strings without escapes point into.
// Containers recurse (to the depth limit); the
// entries of a container being read wait on a stack and move into the document's tables, side by
// side, when it closes.
class JsonParser {
 public:
  // The cursor pointers aim into the document's own text, so that string must already be in place
  // and must not change during the parse. The initializers use one another and rely on the
  // declaration order of the fields.
  JsonParser(JsonDocument& document, int maxDepth)
      : _doc(document),
        _begin(document._chars.data()),
        _at(_begin),
        _end(_begin + document._chars.size()),
        _maxDepth(maxDepth) {}

  // Returns false with `error` filled in on failure. The tables may then be half built; ParseOwned
  // clears them.
  bool Run(std::string& error) {
    // A content file holds about one value per fourteen bytes; reserving that spares most regrowth.
    const auto bytes = static_cast<size_t>(_end - _begin);
    _doc._nodes.reserve(bytes / 12 + 1);
    _doc._members.reserve(bytes / 32 + 1);
    _doc._elements.reserve(bytes / 24 + 1);
    // A UTF-8 byte order mark is skipped by moving the cursor only; offsets still count from the
    // start of the text.
    if (_end - _at >= 3 && std::memcmp(_at, "\xEF\xBB\xBF", 3) == 0) _at += 3;
    SkipSpace();
    if (Value(0)) {
      SkipSpace();
      // A NUL byte after the value ends the text; what follows it is ignored.
      if (_at != _end && *_at != '\0') Fail("unexpected text after the value");
    }
    if (_failed) {
      // Exceeding the depth limit gets its own message without a position; other failures report
      // where they happened.
      error = _depthExceeded ? "nested deeper than " + std::to_string(_maxDepth) + " levels"
                             : Where() + ": " + _reason;
      return false;
    }
    return true;
  }

 private:
  using Node = JsonDocument::Node;
  using Member = JsonDocument::Member;
  using Type = JsonView::Type;

  // Keeps only the first failure, with the cursor position at that moment. It returns false so
  // that callers can fail and unwind in one statement.
  bool Fail(const char* reason) {
    if (!_failed) {
      _failed = true;
      _reason = reason;
      _failedAt = _at;
    }
    return false;
  }

  std::string Where() const {
    int line = 1;
    const char* lineStart = _begin;
    for (const char* p = _begin; p < _failedAt; ++p) {
      if (*p == '\n') {
        ++line;
        lineStart = p + 1;
      }
    }
    return "syntax error at line " + std::to_string(line) + ", column " +
           std::to_string(_failedAt - lineStart + 1);
  }

  void SkipSpace() {
    while (_at != _end && kSpaces.space[static_cast<unsigned char>(*_at)]) ++_at;
  }

  // The cast loses nothing, because ParseOwned refuses texts of kEscapedString bytes or more.
  std::uint32_t Offset(const char* at) const { return static_cast<std::uint32_t>(at - _begin); }

  // The reference is good only until the next node is added, since growing the table may move it.
  // Callers fill it in at once or keep the index instead.
  Node& NewNode(Type type) {
    Node& node = _doc._nodes.emplace_back();
    node.type = type;
    return node;
  }
  // The index the next NewNode will get. Parents record it just before calling Value, which works
  // because Value creates a value's own node before those of its children.
  std::uint32_t NextNode() const { return static_cast<std::uint32_t>(_doc._nodes.size()); }

  // The remaining length is tested first so the comparison cannot read past the end. What follows
  // the word is left to the caller: "truex" matches here and then fails on the x.
  bool Literal(const char* word, size_t length) {
    if (static_cast<size_t>(_end - _at) < length || std::memcmp(_at, word, length) != 0)
      return Fail("invalid literal");
    _at += length;
    return true;
  }

  // Parses the value at the cursor into a new node.
  bool Value(int depth) {
    if (_at == _end) return Fail("unexpected end of the text");
    switch (*_at) {
      case '{':
        // Depth counts open containers, so the outermost one is at depth 1. With a limit of 1, []
        // is accepted and [[]] is not.
        return Object(depth + 1);
      case '[':
        return Array(depth + 1);
      case '"': {
        std::uint32_t offset = 0, length = 0;
        // The text is read before the node is made, so a bad string adds no node.
        if (!String(offset, length)) return false;
        Node& node = NewNode(Type::String);
        node.offset = offset;
        node.size = length;
        return true;
      }
      case 't':
        if (!Literal("true", 4)) return false;
        NewNode(Type::Boolean).boolean = true;
        return true;
      case 'f':
        if (!Literal("false", 5)) return false;
        NewNode(Type::Boolean).boolean = false;
        return true;
      case 'n':
        if (!Literal("null", 4)) return false;
        NewNode(Type::Null);
        return true;
      default:
        // A number must start with a minus or a digit; "+1" and ".5" are refused here.
        if (*_at == '-' || IsDigit(*_at)) return Number();
        return Fail("unexpected character; expected a value");
    }
  }

  // Bounds the recursion through Value, Array and Object, and so the use of the call stack.
  bool EnterContainer(int depth) {
    if (depth > _maxDepth) {
      _depthExceeded = true;
      return Fail("nested too deep");
    }
    return true;
  }

  // Child indices gather on the shared stack above `first`, and nested arrays push and remove
  // theirs on top. For [1,[2,3],4] the nodes are numbered 0 to 5 in reading order; the inner array
  // closes first and stores 3,4 at offset 0, then the outer one stores 1,2,5 at offset 2. Each
  // array's entries thus end up contiguous.
  bool Array(int depth) {
    if (!EnterContainer(depth)) return false;
    const std::uint32_t node = NextNode();
    NewNode(Type::Array);
    const size_t first = _elementStack.size();
    ++_at;  // [
    SkipSpace();
    if (_at != _end && *_at == ']') {
      ++_at;
    } else {
      for (;;) {
        _elementStack.push_back(NextNode());
        if (!Value(depth)) return false;
        SkipSpace();
        if (_at == _end) return Fail("unexpected end of the text; expected ',' or ']'");
        if (*_at == ',') {
          ++_at;
          // After a comma the loop goes straight to Value, so the trailing comma in [1,] fails
          // there on the bracket.
          SkipSpace();
          continue;
        }
        if (*_at == ']') {
          ++_at;
          break;
        }
        return Fail("expected ',' or ']'");
      }
    }
    // Looked up again by index, because parsing the children may have moved the node table.
    Node& array = _doc._nodes[node];
    array.offset = static_cast<std::uint32_t>(_doc._elements.size());
    array.size = static_cast<std::uint32_t>(_elementStack.size() - first);
    _doc._elements.insert(_doc._elements.end(), _elementStack.begin() + static_cast<std::ptrdiff_t>(first),
                          _elementStack.end());
    // Drops only this array's entries; those of the enclosing arrays lie below `first`.
    _elementStack.resize(first);
    return true;
  }

  // Works like Array, but with key and value pairs, which are sorted and stripped of duplicates
  // before they move into the member table.
  bool Object(int depth) {
    if (!EnterContainer(depth)) return false;
    const std::uint32_t node = NextNode();
    NewNode(Type::Object);
    const size_t first = _memberStack.size();
    ++_at;  // {
    SkipSpace();
    if (_at != _end && *_at == '}') {
      ++_at;
    } else {
      for (;;) {
        // Reached for the first member and after each comma, so {"a":1,} is refused here.
        if (_at == _end || *_at != '"') return Fail("expected a member name in quotes");
        Member member{};
        if (!String(member.keyOffset, member.keyLength)) return false;
        SkipSpace();
        if (_at == _end || *_at != ':') return Fail("expected ':' after a member name");
        ++_at;
        SkipSpace();
        member.value = NextNode();
        // Pushed before the value is parsed: a nested object stacks its members above this one and
        // removes them when it closes.
        _memberStack.push_back(member);
        if (!Value(depth)) return false;
        SkipSpace();
        if (_at == _end) return Fail("unexpected end of the text; expected ',' or '}'");
        if (*_at == ',') {
          ++_at;
          SkipSpace();
          continue;
        }
        if (*_at == '}') {
          ++_at;
          break;
        }
        return Fail("expected ',' or '}'");
      }
    }
    // All nested objects have closed by now, so everything from `first` up belongs to this object.
    // The count can be smaller than the number of members written in the text.
    const size_t count = SortMembers(first);
    Node& object = _doc._nodes[node];
    object.offset = static_cast<std::uint32_t>(_doc._members.size());
    object.size = static_cast<std::uint32_t>(count);
    _doc._members.insert(_doc._members.end(), _memberStack.begin() + static_cast<std::ptrdiff_t>(first),
                         _memberStack.begin() + static_cast<std::ptrdiff_t>(first + count));
    _memberStack.resize(first);
    return true;
  }

  std::string_view KeyOf(const Member& member) const {
    return _doc.Chars(member.keyOffset, member.keyLength);
  }

  // Sorts the members from `first` on by key, keeping the last of equal keys; returns how many are left.
  size_t SortMembers(size_t first) {
    // For the keys b, a, b the sort gives a, b, b with the two b's in text order, and the pass
    // below keeps a and the second b. The value nodes of dropped members stay in the node table
    // with no member pointing to them.
    Member* begin = _memberStack.data() + first;
    const size_t count = _memberStack.size() - first;
    // Insertion sort: stable, and objects in content files have a few members.
    for (size_t i = 1; i < count; ++i) {
      const Member moving = begin[i];
      size_t j = i;
      // The strict comparison never moves a member past an equal key. The duplicate pass needs
      // that to tell which one came last.
      while (j > 0 && KeyLess(KeyOf(moving), KeyOf(begin[j - 1]))) {
        begin[j] = begin[j - 1];
        --j;
      }
      begin[j] = moving;
    }
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
      if (i + 1 < count && KeyOf(begin[i]) == KeyOf(begin[i + 1])) continue;  // a later one wins
      // Compacts in place; `kept` never runs ahead of `i`, so no unread member is overwritten.
      begin[kept++] = begin[i];
    }
    return kept;
  }

  // Reads four digits, most significant first, shifting four bits for each: "00e9" gives 0xE9. On
  // a bad digit the cursor stays on it, so the error points there.
  bool Hex4(std::uint32_t& code) {
    if (_end - _at < 4) return Fail("expected four hexadecimal digits after \\u");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *_at;
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return Fail("expected four hexadecimal digits after \\u");
      }
      ++_at;
    }
    return true;
  }

  // Undoes the escape at the cursor (on its backslash), appending what it stands for to `out`.
  bool Escape(std::string& out) {
    ++_at;  // the backslash
    if (_at == _end) return Fail("unexpected end of the text in an escape");
    const char c = *_at;
    char plain = 0;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        plain = c;
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      // Needs more input than one character, so it is handled after the switch.
      case 'u':
        break;
      default:
        return Fail("invalid escape");
    }
    ++_at;
    if (c != 'u') {
      out.push_back(plain);
      return true;
    }
    std::uint32_t code = 0;
    if (!Hex4(code)) return false;
    // Surrogates count only as a high and low pair. Rejecting strays here and below means that no
    // surrogate code reaches AppendUtf8.
    if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a low surrogate without a high one before it");
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (_end - _at < 2 || _at[0] != '\\' || _at[1] != 'u')
        return Fail("a high surrogate without a low one");
      _at += 2;
      if (!Hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without a low one");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, code);
    return true;
  }

  // The length of the valid UTF-8 sequence at the cursor (a lead byte of 0x80 or more), or 0.
  size_t Utf8Sequence() const {
    const auto* p = reinterpret_cast<const unsigned char*>(_at);
    const size_t left = static_cast<size_t>(_end - _at);
    const auto in = [](unsigned char c, unsigned low, unsigned high) { return c >= low && c <= high; };
    const unsigned char lead = p[0];
    // Leads 0xC0 and 0xC1 could only start overlong forms, so they fall through to 0. The length
    // test comes before any look at the following bytes.
    if (in(lead, 0xC2, 0xDF)) return left >= 2 && in(p[1], 0x80, 0xBF) ? 2 : 0;
    if (in(lead, 0xE0, 0xEF)) {
      if (left < 3) return 0;
      // The second byte is narrowed for two leads: after 0xE0 a lower one would be an overlong
      // form, and after 0xED a higher one would encode a surrogate.
      const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned high = lead == 0xED ? 0x9F : 0xBF;
      return in(p[1], low, high) && in(p[2], 0x80, 0xBF) ? 3 : 0;
    }
    if (in(lead, 0xF0, 0xF4)) {
      if (left < 4) return 0;
      // Likewise, 0xF0 with a second byte below 0x90 is overlong, and 0xF4 with one above 0x8F
      // goes past U+10FFFF.
      const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
      return in(p[1], low, high) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  // Reads the string at the cursor (on its opening quote). A string without escapes stays where it is
  // in the text; one with escapes is written out, unescaped, to the document's second buffer.
  bool String(std::uint32_t& offset, std::uint32_t& length) {
    ++_at;  // "
    const char* const start = _at;
    std::string* out = nullptr;  // set at the first escape
    size_t outStart = 0;
    for (;;) {
      // Jumps over plain characters in one run and then deals with the byte that stopped it. Once
      // an escape has been seen, each run is copied as well.
      const char* run = _at;
      while (_at != _end && !kStringStops.stops[static_cast<unsigned char>(*_at)]) ++_at;
      if (out) out->append(run, static_cast<size_t>(_at - run));
      if (_at == _end) return Fail("unexpected end of the text in a string");
      const auto c = static_cast<unsigned char>(*_at);
      if (c == '"') break;
      if (c == '\\') {
        if (!out) {
          out = &_doc._escaped;
          outStart = out->size();
          // Catches up on everything before the first escape, since the runs so far were not
          // copied. For ab\ncd this copies "ab", Escape adds the newline, and the next run adds
          // "cd".
          out->append(start, static_cast<size_t>(_at - start));
        }
        if (!Escape(*out)) return false;
      } else if (c < 0x20) {
        return Fail("a control character in a string (it must be escaped)");
      } else {
        const size_t sequence = Utf8Sequence();
        if (sequence == 0) return Fail("invalid UTF-8 in a string");
        if (out) out->append(_at, sequence);
        _at += sequence;
      }
    }
    if (out) {
      if (out->size() >= JsonDocument::kEscapedString) return Fail("too much escaped text");
      // The flag in the offset tells the two buffers apart. The check above keeps positions in the
      // second buffer below the flag, so the two cannot mix.
      offset = static_cast<std::uint32_t>(outStart) | JsonDocument::kEscapedString;
      length = static_cast<std::uint32_t>(out->size() - outStart);
    } else {
      offset = Offset(start);
      length = static_cast<std::uint32_t>(_at - start);
    }
    ++_at;  // "
    return true;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // Whole numbers that fit are kept exactly, as Unsigned, or as Integer when there is a minus
  // sign. A fraction, an exponent or a value too large for those makes a Float.
  bool Number() {
    const char* start = _at;
    const bool negative = *_at == '-';
    if (negative) ++_at;
    if (_at == _end || !IsDigit(*_at)) return Fail("expected a digit");
    // The digits as one integer (while they fit), and the power of ten that scales it.
    std::uint64_t digits = 0;
    int significant = 0;
    int scale = 0;
    bool overflow = false;
    // A leading zero stands alone: "012" ends as 0 here, and the caller then refuses the 1.
    if (*_at == '0') {
      ++_at;
    } else {
      while (_at != _end && IsDigit(*_at)) {
        const auto digit = static_cast<std::uint64_t>(*_at - '0');
        // Tests whether digits * 10 + digit would pass the 64-bit maximum, without computing it.
        // After an overflow `digits` wraps and is no longer used as the value.
        if (digits > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        digits = digits * 10 + digit;
        ++significant;
        ++_at;
      }
    }
    bool fraction = false;
    if (_at != _end && *_at == '.') {
      fraction = true;
      ++_at;
      if (_at == _end || !IsDigit(*_at)) return Fail("expected a digit after the decimal point");
      while (_at != _end && IsDigit(*_at)) {
        // Nineteen decimal digits always fit in 64 bits. Zeros ahead of the first nonzero digit do
        // not count: 0.001 gives digits 1, significant 1 and scale -3.
        if (significant < 19) {
          digits = digits * 10 + static_cast<std::uint64_t>(*_at - '0');
          if (digits != 0) ++significant;
          --scale;
        } else {
          overflow = true;
        }
        ++_at;
      }
    }
    int exponent = 0;
    if (_at != _end && (*_at == 'e' || *_at == 'E')) {
      // An exponent makes the value a Float even when it is whole, so 1e2 is stored as 100.0.
      fraction = true;
      ++_at;
      bool negativeExponent = false;
      if (_at != _end && (*_at == '+' || *_at == '-')) negativeExponent = *_at++ == '-';
      if (_at == _end || !IsDigit(*_at)) return Fail("expected a digit in the exponent");
      while (_at != _end && IsDigit(*_at)) {
        // Further digits are read but no longer added, which keeps the int from overflowing.
        if (exponent < 100000) exponent = exponent * 10 + (*_at - '0');
        ++_at;
      }
      if (negativeExponent) exponent = -exponent;
    }
    if (!fraction && !overflow) {
      if (!negative) {
        NewNode(Type::Unsigned).unsigned_ = digits;
        return true;
      }
      // This is 2^63, the magnitude of the lowest int64. That value has no positive int64 to
      // negate, so it is produced separately; anything lower falls through and becomes a Float.
      constexpr auto kLeast = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
      if (digits <= kLeast) {
        NewNode(Type::Integer).integer =
            digits == kLeast ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(digits);
        return true;
      }
    }
    // After an overflow the digits are incomplete, so a scale outside the exact powers is passed
    // to force the conversion from the text.
    const double number = ToDouble(start, _at, negative, digits, overflow ? 1000 : scale + exponent);
    // 1e999 is refused here, while 1e-999 comes back as zero and is accepted.
    if (!std::isfinite(number)) return Fail("a number beyond the range of a double");
    NewNode(Type::Float).number = number;
    return true;
  }

  // The nearest double. Digits that a double holds exactly, scaled by an exact power of ten, give it
  // with one correctly rounded operation; anything else goes to the library's conversion. Beyond the
  // range of a double it is an infinity (or zero), as strtod gives.
  static double ToDouble(const char* first, const char* last, bool negative, std::uint64_t digits,
                         int scale) {
    constexpr std::uint64_t kExactDigits = std::uint64_t{1} << 53;
    if (digits <= kExactDigits && scale >= -22 && scale <= 22) {
      auto value = static_cast<double>(digits);
      // Divides for negative scales because 0.1 and its powers are not exact in binary. 1.25
      // arrives as digits 125 and scale -2, and 125 / 100 is rounded just once.
      value = scale < 0 ? value / kExactPowersOfTen[-scale] : value * kExactPowersOfTen[scale];
      return negative ? -value : value;
    }
    double value = 0.0;
    // Reads the whole number again, minus sign included, so `negative` matters only on the path
    // above. A result out of range comes back as an error and goes on to strtod.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last) return value;
    // strtod needs a terminated string, and the number sits in the middle of the text.
    const std::string copy(first, last);
    return std::strtod(copy.c_str(), nullptr);
  }

  JsonDocument& _doc;
  const char* const _begin;
  const char* _at;
  const char* const _end;
  int _maxDepth;
  // Entries of the arrays still open, innermost on top; _memberStack does the same for objects.
  std::vector<std::uint32_t> _elementStack;
  std::vector<Member> _memberStack;
  bool _failed = false;
  bool _depthExceeded = false;
  const char* _reason = "";
  const char* _failedAt = nullptr;
};

bool JsonDocument::Parse(std::string_view text, std::string& error, int maxDepth) {
  return ParseOwned(std::string(text), error, maxDepth);
}

// Takes over the caller's string without going through Parse's copy. The text must be in _chars
// before the parser is made, because the parser points into it.
bool JsonDocument::ParseOwned(std::string&& text, std::string& error, int maxDepth) {
  Clear();
  if (text.size() >= kEscapedString) {
    error = "the text is too long (2 GiB or more)";
    return false;
  }
  _chars = std::move(text);
  JsonParser parser(*this, maxDepth);
  if (!parser.Run(error)) {
    Clear();
    return false;
  }
  return true;
}

// Nodes and characters go together, so views and string_views taken earlier must not be used
// afterwards.
void JsonDocument::Clear() {
  _nodes.clear();
  _elements.clear();
  _members.clear();
  _chars.clear();
  _escaped.clear();
}

// A wrong type asserts in debug builds and gives false otherwise, without reading the node's
// value.
bool JsonView::AsBool() const {
  assert(IsBoolean() && "AsBool of a value that is not a boolean");
  return IsBoolean() && _document->_nodes[_node].boolean;
}

// The result points into the document's buffers and is not a copy. A wrong type asserts, or gives
// an empty view when asserts are off.
std::string_view JsonView::AsString() const {
  assert(IsString() && "AsString of a value that is not a string");
  if (!IsString()) return {};
  const JsonDocument::Node& node = _document->_nodes[_node];
  return _document->Chars(node.offset, node.size);
}

// Reads the field without checking the type, as do the two getters below; the caller must have
// matched the type first.
std::int64_t JsonView::SignedBits() const {
  return _document->_nodes[_node].integer;
}
std::uint64_t JsonView::UnsignedBits() const {
  return _document->_nodes[_node].unsigned_;
}
double JsonView::FloatBits() const {
  return _document->_nodes[_node].number;
}

void JsonView::ReportNotANumber() {
  assert(false && "AsNumber of a value that is not a number");
}

// A string also keeps its byte length in the node's size, but that is not reported here: anything
// but an array or object gives 0.
std::size_t JsonView::Size() const {
  const Type type = GetType();
  return type == Type::Array || type == Type::Object ? _document->_nodes[_node].size : 0;
}

JsonView JsonView::operator[](std::size_t index) const {
  assert(IsArray() && index < Size() && "element index out of range");
  if (!IsArray() || index >= Size()) return {};
  // The node holds where its run starts in the element table, and each entry there is the index of
  // a child node.
  return JsonView(_document, _document->_elements[_document->_nodes[_node].offset + index]);
}

// Binary search over the object's run of members, relying on SortMembers having left it sorted
// with unique keys. A missing key or a value that is not an object gives a default view, with no
// assert.
JsonView JsonView::Find(std::string_view key) const {
  if (!IsObject()) return {};
  const JsonDocument::Node& node = _document->_nodes[_node];
  const JsonDocument::Member* first = _document->_members.data() + node.offset;
  const JsonDocument::Member* last = first + node.size;
  const JsonDocument* document = _document;
  const auto* found =
      std::lower_bound(first, last, key, [document](const JsonDocument::Member& m, std::string_view k) {
        return KeyLess(document->Chars(m.keyOffset, m.keyLength), k);
      });
  // lower_bound returns the first key not less than the one sought, which may be a different key,
  // so equality still has to be checked.
  if (found == last || document->Chars(found->keyOffset, found->keyLength) != key) return {};
  return JsonView(_document, found->value);
}

// Anything but an array gives an empty range, so callers can loop without testing the type;
// Members does the same for objects.
JsonView::ElementRange JsonView::Elements() const {
  if (!IsArray()) return {_document, nullptr, 0};
  const JsonDocument::Node& node = _document->_nodes[_node];
  return {_document, _document->_elements.data() + node.offset, node.size};
}

JsonView::MemberRange JsonView::Members() const {
  if (!IsObject()) return {_document, 0, 0};
  const JsonDocument::Node& node = _document->_nodes[_node];
  return {_document, node.offset, node.size};
}

const char* JsonView::TypeName() const {
  switch (GetType()) {
    case Type::Null:
      return "null";
    case Type::Boolean:
      return "boolean";
    // The three storage kinds are a detail of the parser and share one name.
    case Type::Integer:
    case Type::Unsigned:
    case Type::Float:
      return "number";
    case Type::String:
      return "string";
    case Type::Array:
      return "array";
    case Type::Object:
      return "object";
  }
  return "null";
}

namespace {

void AppendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20) {
      out.append("\\u00");
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

template <class N>
void AppendNumber(std::string& out, N value) {
  // Enough for any 64-bit integer or shortest-form double, the longest of which takes 24
  // characters, so the conversion result is not checked.
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

}  // namespace

// Appends without clearing `out`, which lets nested values write into the same string. No spaces
// are added.
void JsonView::AppendText(std::string& out) const {
  switch (GetType()) {
    case Type::Null:
      out.append("null");
      return;
    case Type::Boolean:
      out.append(AsBool() ? "true" : "false");
      return;
    case Type::Integer:
      AppendNumber(out, SignedBits());
      return;
    case Type::Unsigned:
      AppendNumber(out, UnsignedBits());
      return;
    case Type::Float: {
      const double value = FloatBits();
      if (!std::isfinite(value)) {
        out.append("null");  // JSON has no infinity
        return;
      }
      const size_t before = out.size();
      AppendNumber(out, value);
      // The shortest form of 5.0 is "5", which would be read back as Unsigned; the suffix keeps it
      // a Float. The search starts at `before` so that a point in earlier text does not count.
      if (out.find_first_of(".e", before) == std::string::npos) out.append(".0");
      return;
    }
    case Type::String:
      AppendQuoted(out, AsString());
      return;
    case Type::Array: {
      out.push_back('[');
      bool first = true;
      for (JsonView element : Elements()) {
        if (!first) out.push_back(',');
        first = false;
        element.AppendText(out);
      }
      out.push_back(']');
      return;
    }
    case Type::Object: {
      out.push_back('{');
      bool first = true;
      for (const JsonMember& member : Members()) {
        if (!first) out.push_back(',');
        first = false;
        AppendQuoted(out, member.key);
        out.push_back(':');
        member.value.AppendText(out);
      }
      out.push_back('}');
      return;
    }
  }
}

std::string JsonView::ToText() const {
  std::string text;
  AppendText(text);
  return text;
}

}  // namespace platform
