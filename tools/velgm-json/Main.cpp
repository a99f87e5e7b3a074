// velgm-json: reads a file the way the client reads a server answer and prints what it understood.
//
// The output is the canonical text of the value (keys sorted, no white space, floats with a "."), or
// null when the reader found the text malformed. Exit codes: 0 read, 1 reader failure (a malformed
// \u escape), 2 usage error or unreadable file.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "gm/utils/Json.h"

namespace {

constexpr const char* kUsage =
    "Usage: velgm-json FILE\n"
    "Reads FILE (or standard input for -) with the client's JSON reader and prints the value in\n"
    "canonical form: map keys sorted, no white space, floats always with a \".\". A malformed text\n"
    "prints null.\n"
    "Exit status: 0 read, 1 the reader failed (malformed \\u escape), 2 usage error or unreadable FILE.\n";

bool ReadAll(std::istream& in, std::string& text) {
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

// Reads the named file or standard input; on failure prints why and returns false.
bool ReadInput(const std::string& name, std::string& text) {
  if (name == "-") {
    if (ReadAll(std::cin, text)) return true;
    std::cerr << "velgm-json: cannot read standard input\n";
    return false;
  }
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) {
    std::cerr << "velgm-json: cannot read " << name << ": Is a directory\n";
    return false;
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    std::cerr << "velgm-json: cannot open " << name << ": " << std::strerror(errno) << "\n";
    return false;
  }
  if (!ReadAll(file, text)) {
    std::cerr << "velgm-json: cannot read " << name << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string name = argv[1];
  std::string text;
  if (!ReadInput(name, text)) return 2;
  try {
    std::cout << ZintarUtils::Json::Serialize(ZintarUtils::Json::Deserialize(text)) << "\n";
  } catch (const ZintarUtils::JsonParseError& error) {
    std::cerr << "velgm-json: " << (name == "-" ? "standard input" : name) << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
