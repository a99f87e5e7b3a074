/*
 * Reads a JSON array of a given length into a plain float array.
 */
#include "platform/core/FieldCodec.h"

namespace platform {

namespace detail {

// Elements are written as they are checked: [1, 2, "x"] with count 3 fails after out[0] and out[1]
// have changed.
bool ReadFloats(const nlohmann::json& value, float* out, int count, std::string& error) {
  if (!value.is_array() || value.size() != static_cast<size_t>(count)) {
    error = "expected an array of " + std::to_string(count) + " numbers";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!value[static_cast<size_t>(i)].is_number()) {
      error = "expected an array of " + std::to_string(count) + " numbers";
      return false;
    }
    out[i] = value[static_cast<size_t>(i)].get<float>();
  }
  return true;
}

}  // namespace detail

}  // namespace platform
