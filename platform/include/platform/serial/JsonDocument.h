// A read-only JSON document for content files, parsed in one pass into a few flat arrays.
//
//   JsonDocument document;
//   std::string error;
//   if (!document.Parse(text, error)) ...;               // "syntax error at line 3, column 7: ..."
//   JsonView objects = document.Root().Find("objects");  // no value (false) when missing
//   for (JsonView each : objects.Elements()) ...
//   for (const JsonMember& member : each.Members()) ...  // member.key, member.value
//
// Design: every value is a 16-byte node; a string points into the document's copy of the text (or,
// when it has escapes, into a second buffer of unescaped strings), an array's element indexes and an object's
// members go to two shared tables, each container's entries side by side. So a scene template of half a
// megabyte is a handful of allocations instead of one or more per value, and freeing it is as cheap.
//
// What it reads is strict JSON (RFC 8259): no comments, no trailing commas, strings of valid UTF-8
// (escapes included: a surrogate pair must be whole), a byte order mark at the start skipped, the
// text ending at a NUL byte after the value (as files written with a terminator expect). A
// number with neither fraction nor exponent is an integer when it fits 64 bits (a signed one when
// written with a minus sign, else an unsigned one), otherwise a double; one beyond a double's range
// is an error (one too small for it is zero). An object's members are kept
// sorted by key (byte order); of a key written twice, the last value counts. Nesting deeper than the
// limit given to Parse is an error, never a deep recursion.
//
// A view is a pointer and an index: copy it freely, but not past the document's life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class JsonDocument;
struct JsonMember;

class JsonView {
 public:
  enum class Type : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

  // No value: what Find gives for a missing member.
  JsonView() = default;
  explicit operator bool() const { return _document != nullptr; }

  Type GetType() const;
  bool IsNull() const { return GetType() == Type::Null; }
  bool IsBoolean() const { return GetType() == Type::Boolean; }
  // Any number; IsInteger is true for the signed and the unsigned kind.
  bool IsNumber() const {
    const Type type = GetType();
    return type == Type::Integer || type == Type::Unsigned || type == Type::Float;
  }
  bool IsInteger() const { return GetType() == Type::Integer || GetType() == Type::Unsigned; }
  bool IsUnsigned() const { return GetType() == Type::Unsigned; }
  bool IsFloat() const { return GetType() == Type::Float; }
  bool IsString() const { return GetType() == Type::String; }
  bool IsArray() const { return GetType() == Type::Array; }
  bool IsObject() const { return GetType() == Type::Object; }

  // The value as the type asked for; the caller checks the kind first (a mismatch asserts in debug
  // builds and gives false, zero or an empty text otherwise). A number converts from what was stored
  // as a static_cast would.
  bool AsBool() const;
  std::string_view AsString() const;
  template <class N>
  N AsNumber() const {
    static_assert(std::is_arithmetic_v<N>, "AsNumber gives a number");
    switch (GetType()) {
      case Type::Integer:
        return static_cast<N>(SignedBits());
      case Type::Unsigned:
        return static_cast<N>(UnsignedBits());
      case Type::Float:
        return static_cast<N>(FloatBits());
      default:
        return NotANumber<N>();
    }
  }

  // Elements of an array or members of an object; zero for anything else.
  std::size_t Size() const;
  // Element `index` of an array (asserts that there is one).
  JsonView operator[](std::size_t index) const;
  // The member named `key` of an object; no value when there is none or this is not an object.
  JsonView Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return static_cast<bool>(Find(key)); }

  class ElementRange;
  class MemberRange;
  // Empty for a value of another kind.
  ElementRange Elements() const;
  MemberRange Members() const;

  // "null", "boolean", "number", "string", "array" or "object", for messages.
  const char* TypeName() const;
  // Compact JSON text of the value, for messages.
  std::string ToText() const;

  // Is the same JSON string.
  bool operator==(std::string_view text) const { return IsString() && AsString() == text; }

 private:
  friend class JsonDocument;
  JsonView(const JsonDocument* document, std::uint32_t node) : _document(document), _node(node) {}

  std::int64_t SignedBits() const;
  std::uint64_t UnsignedBits() const;
  double FloatBits() const;
  template <class N>
  static N NotANumber() {
    ReportNotANumber();
    return N{};
  }
  static void ReportNotANumber();
  void AppendText(std::string& out) const;

  const JsonDocument* _document = nullptr;
  std::uint32_t _node = 0;
};

struct JsonMember {
  std::string_view key;
  JsonView value;
};

class JsonView::ElementRange {
 public:
  class Iterator {
   public:
    JsonView operator*() const;
    Iterator& operator++() {
      ++_at;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return _at != other._at; }

   private:
    friend class ElementRange;
    Iterator(const JsonDocument* document, const std::uint32_t* at) : _document(document), _at(at) {}
    const JsonDocument* _document;
    const std::uint32_t* _at;
  };
  Iterator begin() const { return {_document, _first}; }
  Iterator end() const { return {_document, _first + _count}; }

 private:
  friend class JsonView;
  ElementRange(const JsonDocument* document, const std::uint32_t* first, std::size_t count)
      : _document(document), _first(first), _count(count) {}
  const JsonDocument* _document;
  const std::uint32_t* _first;
  std::size_t _count;
};

class JsonView::MemberRange {
 public:
  class Iterator;
  Iterator begin() const;
  Iterator end() const;
  std::size_t size() const { return _count; }

 private:
  friend class JsonView;
  MemberRange(const JsonDocument* document, std::uint32_t first, std::size_t count)
      : _document(document), _first(first), _count(count) {}
  const JsonDocument* _document;
  std::uint32_t _first;
  std::size_t _count;
};

class JsonDocument {
 public:
  static constexpr int kDefaultMaxDepth = 1024;

  JsonDocument() = default;
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;
  JsonDocument(JsonDocument&&) = default;
  JsonDocument& operator=(JsonDocument&&) = default;

  // Replaces the document with `text`. False, with the reason and where it was found in `error`
  // (the document is then empty), when the text is not JSON or nests arrays and objects deeper than
  // `maxDepth` levels.
  bool Parse(std::string_view text, std::string& error, int maxDepth = kDefaultMaxDepth);
  // The same, keeping `text` itself rather than a copy.
  bool ParseOwned(std::string&& text, std::string& error, int maxDepth = kDefaultMaxDepth);

  // The top value; no value while the document is empty.
  JsonView Root() const { return _nodes.empty() ? JsonView() : JsonView(this, 0); }

 private:
  friend class JsonView;
  friend class JsonParser;
  struct Node {
    JsonView::Type type = JsonView::Type::Null;
    std::uint32_t size = 0;  // a string's bytes, an array's elements, an object's members
    union {
      bool boolean;
      std::int64_t integer;
      std::uint64_t unsigned_;
      double number;
      std::uint32_t offset;  // into _chars (a string) or _elements / _members (a container)
    };
    Node() : integer(0) {}
  };
  struct Member {
    std::uint32_t keyOffset;
    std::uint32_t keyLength;
    std::uint32_t value;
  };

  void Clear();
  // Marks a string offset into _escaped rather than _chars.
  static constexpr std::uint32_t kEscapedString = std::uint32_t{1} << 31;
  std::string_view Chars(std::uint32_t offset, std::uint32_t length) const {
    if (offset & kEscapedString) return {_escaped.data() + (offset & ~kEscapedString), length};
    return {_chars.data() + offset, length};
  }

  std::vector<Node> _nodes;
  std::vector<std::uint32_t> _elements;
  std::vector<Member> _members;
  std::string _chars;    // the text
  std::string _escaped;  // strings with escapes, unescaped
};

class JsonView::MemberRange::Iterator {
 public:
  JsonMember operator*() const {
    const JsonDocument::Member& member = _document->_members[_at];
    return {_document->Chars(member.keyOffset, member.keyLength), JsonView(_document, member.value)};
  }
  Iterator& operator++() {
    ++_at;
    return *this;
  }
  bool operator!=(const Iterator& other) const { return _at != other._at; }

 private:
  friend class MemberRange;
  Iterator(const JsonDocument* document, std::uint32_t at) : _document(document), _at(at) {}
  const JsonDocument* _document;
  std::uint32_t _at;
};

inline JsonView::MemberRange::Iterator JsonView::MemberRange::begin() const {
  return {_document, _first};
}
inline JsonView::MemberRange::Iterator JsonView::MemberRange::end() const {
  return {_document, static_cast<std::uint32_t>(_first + _count)};
}

inline JsonView JsonView::ElementRange::Iterator::operator*() const {
  return JsonView(_document, *_at);
}

inline JsonView::Type JsonView::GetType() const {
  return _document ? _document->_nodes[_node].type : Type::Null;
}

}  // namespace platform
