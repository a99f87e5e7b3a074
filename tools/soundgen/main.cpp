// soundgen DIRECTORY: synthesises every sound of the game into DIRECTORY (content/sounds in the
// repository) together with its README.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/soundgen/SoundWriter.h"

namespace {

constexpr const char* kUsage =
    "Usage: soundgen DIRECTORY\n"
    "Synthesises every sound of the game into DIRECTORY as NAME.wav, with README.md.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  if (!soundgen::WriteAll(argv[1], error)) {
    std::fprintf(stderr, "soundgen: %s\n", error.c_str());
    return 1;
  }
  std::printf("soundgen: wrote %zu sounds to %s\n", soundgen::SoundCatalog().size(), argv[1]);
  return 0;
}
