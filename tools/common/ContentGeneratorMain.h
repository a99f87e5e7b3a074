// The command shell the content generators share: `NAME DIRECTORY` writes every item of the
// generator's catalogue into DIRECTORY; --help prints the usage; anything else is a usage error.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace tools {

struct ContentGenerator {
  const char* name;       // the program's name, first word of every message
  const char* usage;      // the whole usage text, ending in a newline
  const char* itemsNoun;  // "sounds", "sprites": what the success line counts
  bool (*writeAll)(const std::filesystem::path& directory, std::string& error);
  std::size_t (*itemCount)();
};

inline int RunContentGenerator(const ContentGenerator& generator, int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(generator.usage, stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(generator.usage, stderr);
    return 2;
  }
  std::string error;
  if (!generator.writeAll(argv[1], error)) {
    std::fprintf(stderr, "%s: %s\n", generator.name, error.c_str());
    return 1;
  }
  std::printf("%s: wrote %zu %s to %s\n", generator.name, generator.itemCount(), generator.itemsNoun,
              argv[1]);
  return 0;
}

}  // namespace tools
