// The replay reader on any bytes: it never crashes, and a replay it reads is written and read back
// unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "app/ReplayFile.h"
#include "fuzz/FuzzCheck.h"

using curvekick::Replay;
using curvekick::ReplayError;
using curvekick::ReplayFile;

// Parses the fuzzer's bytes as a replay and, when that succeeds, formats the result, parses it
// again and compares the two field by field; a refused input must carry a message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = ReplayFile::Parse(text, "fuzz.replay");
  // Null when the variant holds the error instead, which is what makes the std::get below valid.
  const Replay* replay = std::get_if<Replay>(&read);
  if (!replay) {
    ck::fuzz::Check(!std::get<ReplayError>(read).message.empty(), "an error says why");
    return 0;
  }
  const std::string written = ReplayFile::Format(*replay);
  auto reread = ReplayFile::Parse(written, "written.replay");
  const Replay* again = std::get_if<Replay>(&reread);
  // Has to come before the comparison, which dereferences the pointer; Check does not return on
  // failure.
  ck::fuzz::Check(again != nullptr, "a written replay reads back");
  ck::fuzz::Check(again->picture == replay->picture && again->frameSeconds == replay->frameSeconds &&
                      again->events == replay->events && again->endFrame == replay->endFrame,
                  "a replay written and read back is unchanged");
  ck::fuzz::Check(again->FrameCount() >= 0, "the frame count is never negative");
  return 0;
}
