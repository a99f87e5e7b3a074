// Recursive descent over one text with one character of look-ahead. Every Read* returns false when
// the text is malformed; the caller then gives up on everything it is building, so a broken text
// yields null at the top instead of values invented from a lost position.
#include "gm/utils/Json.h"

#include "JsonDecimal.h"
#include "JsonNodeArena.h"
#include "platform/serial/Utf8.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZintarUtils {

namespace {

enum CharFlags : std::uint8_t { kSpace = 1, kBreak = 2 };

constexpr std::array<std::uint8_t, 256> MakeCharTable() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) table[c] = kSpace | kBreak;
  for (unsigned char c : {'{', '}', '[', ']', ',', ':', '"'}) table[c] = kBreak;
  return table;
}

constexpr std::array<std::uint8_t, 256> kCharTable = MakeCharTable();

inline bool IsSpace(char c) {
  return kCharTable[static_cast<unsigned char>(c)] & kSpace;
}
inline bool IsBreak(char c) {
  return kCharTable[static_cast<unsigned char>(c)] & kBreak;
}
inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(std::uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(std::uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// -?(0|[1-9][0-9]*)([eE][+-]?[0-9]+)? : the JSON numbers without a fraction.
bool IsJsonNumberWithoutFraction(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  if (i == text.size() || !IsDigit(text[i])) return false;
  if (text[i] == '0') {
    ++i;
  } else {
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  if (i == text.size()) return true;
  if (text[i] != 'e' && text[i] != 'E') return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i == text.size();
}

bool ParseFloating(const char* begin, const char* end, double& value) {
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

class Reader {
 public:
  explicit Reader(std::string_view text)
      : _begin(text.data()), _p(text.data()), _end(text.data() + text.size()) {
    // A byte-order mark is not part of the value (some servers and editors put one first).
    if (text.starts_with("\xEF\xBB\xBF")) _p += 3;
  }

  // Hands what was read over to its root (see JsonNodeArena::Seal).
  void Seal(JsonValue& root) { _arena.Seal(root); }

  // A value where a missing one is allowed (the top level, after a colon): the end of the text and an
  // unknown word give null. In a list they make the list malformed.
  bool ReadValue(JsonValue& out, bool missingIsNull) {
    SkipSpace();
    if (_p == _end) return missingIsNull;
    switch (*_p) {
      case '{':
        return ReadObject(out);
      case '[':
        return ReadArray(out);
      case '"':
        return ReadStringValue(out);
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        ReadNumber(out);
        return true;
      case '}':
      case ']':
      case ',':
      case ':':
        return false;
      default:
        return ReadWord(out) || missingIsNull;
    }
  }

 private:
  // Indented texts have long runs of blanks: those go eight at a time.
  void SkipSpace() {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    // Every white-space character is at most ' ', and most characters met here are above it.
    while (_p != _end && static_cast<unsigned char>(*_p) <= ' ' && IsSpace(*_p)) {
      ++_p;
      while (std::endian::native == std::endian::little && _end - _p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, _p, 8);
        const std::uint64_t others = word ^ kBlanks;
        if (others != 0) {
          _p += std::countr_zero(others) >> 3;
          break;
        }
        _p += 8;
      }
    }
  }

  bool EnterContainer() {
    ++_p;
    return ++_depth <= Json::kMaxDepth;
  }

  // Members and elements are gathered on scratch stacks shared by all levels and moved into a
  // container of the exact size once it is complete, so containers never regrow while reading.
  bool ReadObject(JsonValue& out) {
    if (!EnterContainer()) return false;
    const std::size_t base = _members.size();
    for (;;) {
      SkipSpace();
      if (_p == _end) return false;
      char c = *_p;
      if (c == ',') {
        ++_p;
        continue;
      }
      if (c == '}') {
        ++_p;
        --_depth;
        out = _arena.MakeObject(_members.data() + base, _members.data() + _members.size());
        _members.resize(base);
        return true;
      }
      if (c != '"') return false;
      // The key goes straight into its scratch entry; the entry is found again by its place, as
      // nested containers grow the scratch stack.
      const std::size_t entry = _members.size();
      _members.emplace_back();
      if (!ReadString(_members.back().first)) return false;
      SkipSpace();
      if (_p == _end || *_p != ':') return false;
      ++_p;
      // Indented texts put one blank after the colon: taken here, it costs ReadValue no scan.
      if (_p != _end && *_p == ' ') ++_p;
      JsonValue value;
      if (!ReadValue(value, true)) return false;
      _members[entry].second = std::move(value);
    }
  }

  bool ReadArray(JsonValue& out) {
    if (!EnterContainer()) return false;
    const std::size_t base = _elements.size();
    for (;;) {
      SkipSpace();
      if (_p == _end) return false;
      char c = *_p;
      if (c == ',') {
        ++_p;
        continue;
      }
      if (c == ']') {
        ++_p;
        --_depth;
        out = _arena.MakeArray(_elements.data() + base, _elements.data() + _elements.size());
        _elements.resize(base);
        return true;
      }
      JsonValue element;
      if (!ReadValue(element, false)) return false;
      _elements.push_back(std::move(element));
    }
  }

  bool ReadStringValue(JsonValue& out) {
    JsonText text;
    if (!ReadString(text)) return false;
    out = _arena.MakeString(std::move(text));
    return true;
  }

  // _p is at the opening quote. False when the text ends before the closing quote.
  bool ReadString(JsonText& out) {
    const char* start = ++_p;
#if defined(__SSE2__)
    const char* stop = CopyPlainString(start, out);
    if (stop == nullptr) return true;
    if (stop == _end || *stop != '\\') stop = FindQuoteOrBackslash(stop);
#else
    const char* stop = FindQuoteOrBackslash(start);
#endif
    if (stop == _end) return false;
    if (*stop == '"') {
      out = _arena.MakeText(start, stop);
      _p = stop + 1;
      return true;
    }
    // Escapes: the decoded text is gathered on a scratch string first.
    _decoded.assign(start, stop);
    _p = stop;
    if (!ReadEscapedRest(_decoded)) return false;
    out = _arena.MakeText(_decoded.data(), _decoded.data() + _decoded.size());
    return true;
  }

#if defined(__SSE2__)
  // A text without escapes, copied sixteen bytes at a time into the arena's slab as it is scanned
  // (one pass instead of a scan and a copy): nullptr once it is placed in `out`. Otherwise nothing is
  // placed and the result says how far the scan got: at the first backslash, or short of the room in
  // the slab or of the input's last sixteen bytes (no quote or backslash before it).
  const char* CopyPlainString(const char* start, JsonText& out) {
    std::size_t room;
    char* bytes = _arena.TextRoom(room);
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i backslashes = _mm_set1_epi8('\\');
    std::size_t copied = 0;
    for (; copied + 16 <= room && _end - (start + copied) >= 16; copied += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + copied));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + copied), chunk);
      const unsigned quoteMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quotes)));
      const unsigned backslashMask =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslashes)));
      if ((quoteMask | backslashMask) == 0) continue;
      // A backslash before the first quote (or with no quote) is an escape: not a plain text.
      const unsigned firstQuote = quoteMask & (0u - quoteMask);
      if ((backslashMask & (firstQuote - 1)) != 0) return start + copied + std::countr_zero(backslashMask);
      const std::size_t size = copied + static_cast<std::size_t>(std::countr_zero(quoteMask));
      out = _arena.PlaceText(bytes, size);
      _p = start + size + 1;
      return nullptr;
    }
    return start + copied;
  }
#endif

  // The first '"' or '\\' from `from` on, or _end. Sixteen bytes at a time where SSE2 is there (every
  // x86-64 processor has it), eight at a time elsewhere.
  const char* FindQuoteOrBackslash(const char* from) const {
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i backslashes = _mm_set1_epi8('\\');
    while (_end - from >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
      if (mask != 0) return from + std::countr_zero(mask);
      from += 16;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    while (std::endian::native == std::endian::little && _end - from >= 8) {
      std::uint64_t word;
      std::memcpy(&word, from, 8);
      std::uint64_t quotes = word ^ (kOnes * '"');
      std::uint64_t backslashes = word ^ (kOnes * '\\');
      std::uint64_t hits = ((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes);
      hits &= kHighs;
      // Only the lowest flag is exact (a borrow can raise false ones above it), and it is the one taken.
      if (hits != 0) return from + (std::countr_zero(hits) >> 3);
      from += 8;
    }
    while (from != _end && *from != '"' && *from != '\\') ++from;
    return from;
  }

  bool ReadEscapedRest(std::string& out) {
    while (_p != _end) {
      char c = *_p;
      if (c == '"') {
        ++_p;
        return true;
      }
      if (c != '\\') {
        const char* run = _p;
        _p = FindQuoteOrBackslash(_p);
        out.append(run, _p);
        continue;
      }
      if (++_p == _end) return false;
      char escaped = *_p++;
      switch (escaped) {
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u':
          ReadUnicodeEscape(out);
          break;
        // \" \\ \/ and any other escaped character stand for themselves.
        default:
          out.push_back(escaped);
          break;
      }
    }
    return false;
  }

  // Reads four hexadecimal digits at `at`; -1 when they are not there.
  int ReadCodeUnit(const char* at) const {
    if (_end - at < 4) return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = HexDigit(at[i]);
      if (digit < 0) return -1;
      unit = unit * 16 + digit;
    }
    return unit;
  }

  // _p is just after "\u". A surrogate pair becomes one code point; a lone surrogate, which UTF-8
  // cannot hold, becomes U+FFFD.
  void ReadUnicodeEscape(std::string& out) {
    int unit = ReadCodeUnit(_p);
    if (unit < 0) {
      throw JsonParseError("Malformed \\u escape at offset " + std::to_string(_p - 2 - _begin),
                           static_cast<std::size_t>(_p - 2 - _begin));
    }
    _p += 4;
    std::uint32_t code = static_cast<std::uint32_t>(unit);
    if (IsHighSurrogate(code)) {
      int low = (_end - _p >= 6 && _p[0] == '\\' && _p[1] == 'u') ? ReadCodeUnit(_p + 2) : -1;
      if (low >= 0 && IsLowSurrogate(static_cast<std::uint32_t>(low))) {
        code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
        _p += 6;
      } else {
        code = kReplacementCharacter;
      }
    } else if (IsLowSurrogate(code)) {
      code = kReplacementCharacter;
    }
    platform::AppendUtf8(out, code);
  }

  void ReadNumber(JsonValue& out) {
    if (ReadPlainNumber(out)) return;
    const char* start = _p;
    bool hasDot = false;
    while (_p != _end && !IsBreak(*_p)) hasDot |= *_p++ == '.';
    const std::size_t length = static_cast<std::size_t>(_p - start);
    if (hasDot) {
      double value;
      out = JsonValue(ParseFloating(start, _p, value) ? value : 0.0);
      return;
    }
    std::int64_t integer;
    auto [ptr, ec] = std::from_chars(start, _p, integer);
    if (ec == std::errc() && ptr == _p) {
      out = JsonValue(integer);
      return;
    }
    double value;
    if (IsJsonNumberWithoutFraction(std::string_view(start, length)) && ParseFloating(start, _p, value)) {
      out = JsonValue(value);
      return;
    }
    out = JsonValue(std::int64_t{0});
  }

  // The common cases first, in one pass: a JSON number (RFC 8259 grammar) followed by a break. Up
  // to 18 digits without a fraction or an exponent are an integer; a number with a fraction is a float,
  // converted from the scanned digits when there are at most 19 of them (the general conversion takes
  // the rest and the cases the quick one cannot decide). Anything else (more integer digits, an
  // exponent without a ".", a malformed text) is left to the general reading; both give the same values.
  bool ReadPlainNumber(JsonValue& out) {
    const char* p = _p;
    const bool negative = *p == '-';
    if (negative) ++p;
    const char* digits = p;
    std::uint64_t mantissa = 0;
    while (p != _end && IsDigit(*p)) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
      ++p;
    }
    const std::ptrdiff_t integerDigits = p - digits;
    if (integerDigits == 0 || integerDigits > 18) return false;
    if (p == _end || IsBreak(*p)) {
      const auto value = static_cast<std::int64_t>(mantissa);
      out = JsonValue(negative ? -value : value);
      _p = p;
      return true;
    }
    if (*p != '.') return false;
    const char* fraction = ++p;
    while (p != _end && IsDigit(*p)) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
      ++p;
    }
    const std::ptrdiff_t fractionDigits = p - fraction;
    if (fractionDigits == 0) return false;
    int exponent = 0;
    if (p != _end && (*p == 'e' || *p == 'E')) {
      ++p;
      const bool negativeExponent = p != _end && *p == '-';
      if (p != _end && (*p == '+' || *p == '-')) ++p;
      const char* exponentDigits = p;
      while (p != _end && IsDigit(*p)) {
        // Past any double's range either way; the general conversion decides what such a text gives.
        if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        ++p;
      }
      if (p == exponentDigits) return false;
      if (negativeExponent) exponent = -exponent;
    }
    if (p != _end && !IsBreak(*p)) return false;
    double value;
    // 19 digits always fit the 64-bit mantissa (more may have wrapped it).
    const bool exact =
        integerDigits + fractionDigits <= 19 &&
        json_decimal::ToDouble(mantissa, exponent - static_cast<int>(fractionDigits), negative, value);
    if (!exact && !ParseFloating(_p, p, value)) value = 0.0;
    out = JsonValue(value);
    _p = p;
    return true;
  }

  // A bare word: true, false or null set `out`; any other word is no token (false).
  bool ReadWord(JsonValue& out) {
    const char* start = _p;
    while (_p != _end && !IsBreak(*_p)) ++_p;
    std::string_view word(start, static_cast<std::size_t>(_p - start));
    if (word == "true") {
      out = JsonValue(true);
    } else if (word == "false") {
      out = JsonValue(false);
    } else if (word == "null") {
      out = JsonValue();
    } else {
      out = JsonValue();
      return false;
    }
    return true;
  }

  const char* _begin;
  const char* _p;
  const char* _end;
  int _depth = 0;
  std::vector<JsonObject::Member> _members;
  std::vector<JsonValue> _elements;
  std::string _decoded;
  JsonNodeArena _arena;
};

}  // namespace

JsonValue Json::Deserialize(std::optional<std::string_view> text) {
  if (!text) return JsonValue();
  Reader reader(*text);
  JsonValue value;
  if (!reader.ReadValue(value, true)) return JsonValue();
  reader.Seal(value);
  return value;
}

JsonValue Json::Deserialize(const char* text) {
  if (text == nullptr) return JsonValue();
  return Deserialize(std::optional<std::string_view>(std::string_view(text)));
}

bool Json::TryDeserialize(std::optional<std::string_view> text, JsonValue& value, std::string& error) {
  try {
    value = Deserialize(text);
    error.clear();
    return true;
  } catch (const JsonParseError& failure) {
    value = JsonValue();
    error = failure.what();
    return false;
  }
}

bool Json::TryDeserialize(const char* text, JsonValue& value, std::string& error) {
  return TryDeserialize(text == nullptr ? std::nullopt : std::optional<std::string_view>(text), value, error);
}

}  // namespace ZintarUtils
