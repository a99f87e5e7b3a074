/*
 * Reads a JSON array of exactly `count` numbers into the caller's floats. A wrong element stops it
 * midway with the earlier ones already written, so `out` counts only after true.
 */
#include "platform/core/FieldCodec.h"

namespace platform {

namespace detail {

bool ReadFloats(JsonView value, float* out, int count, std::string& error) {
  if (!value.IsArray() || value.Size() != static_cast<size_t>(count)) {
    error = "expected an array of " + std::to_string(count) + " numbers";
    return false;
  }
  int i = 0;
  for (JsonView number : value.Elements()) {
    if (!number.IsNumber()) {
      error = "expected an array of " + std::to_string(count) + " numbers";
      return false;
    }
    out[i++] = number.AsNumber<float>();
  }
  return true;
}

}  // namespace detail

}  // namespace platform
