// The client's JSON reader on any bytes: it never crashes, and what it reads survives writing and
// reading again (parse, write, parse gives the same value; writing that again gives the same text).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "gm/utils/Json.h"

using ZintarUtils::Json;
using ZintarUtils::JsonKind;
using ZintarUtils::JsonValue;

namespace {

// Equal, except that a float that is not finite is written (and so read back) as null.
bool SameAfterWriting(const JsonValue& read, const JsonValue& reread) {
  if (read.IsFloating() && !std::isfinite(read.AsFloating())) return reread.IsNull();
  if (read.Kind() != reread.Kind()) return false;
  switch (read.Kind()) {
    case JsonKind::Array: {
      const auto& a = read.AsArray();
      const auto& b = reread.AsArray();
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameAfterWriting(a[i], b[i])) return false;
      }
      return true;
    }
    case JsonKind::Object: {
      const auto& a = read.AsObject();
      const auto& b = reread.AsObject();
      if (a.size() != b.size()) return false;
      for (const auto& [key, value] : a) {
        const JsonValue* other = b.Find(key);
        if (!other || !SameAfterWriting(value, *other)) return false;
      }
      return true;
    }
    default:
      return read == reread;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  JsonValue value;
  std::string error;
  if (!Json::TryDeserialize(text, value, error)) return 0;
  const std::string written = Json::Serialize(value);
  JsonValue reread;
  ck::fuzz::Check(Json::TryDeserialize(written, reread, error), "the written text reads back");
  ck::fuzz::Check(SameAfterWriting(value, reread), "parse, write, parse gives the same value");
  ck::fuzz::Check(Json::Serialize(reread) == written, "writing the value read back gives the same text");
  return 0;
}
