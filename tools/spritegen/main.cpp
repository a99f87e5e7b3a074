// spritegen DIRECTORY: draws every sprite of the game into DIRECTORY (content/sprites in the
// repository) together with its README.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/spritegen/SpriteWriter.h"

namespace {

constexpr const char* kUsage =
    "Usage: spritegen DIRECTORY\n"
    "Draws every sprite of the game into DIRECTORY as NAME.png, with README.md.\n";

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
  if (!spritegen::WriteAll(argv[1], error)) {
    std::fprintf(stderr, "spritegen: %s\n", error.c_str());
    return 1;
  }
  std::printf("spritegen: wrote %zu sprites to %s\n", spritegen::SpriteCatalog().size(), argv[1]);
  return 0;
}
