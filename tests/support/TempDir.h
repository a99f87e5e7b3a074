// A fresh directory under the system's temporary folder, removed with everything in it when the
// object goes away. Write() creates parent folders as needed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace ck::test {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
      _path = base / ("ck-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
      std::error_code error;
      if (std::filesystem::create_directory(_path, error)) break;
      if (error) {
        ADD_FAILURE() << "cannot create " << _path << ": " << error.message();
        break;
      }
    }
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  std::filesystem::path operator/(std::string_view relative) const { return _path / relative; }

  // Writes `text` to Path()/relative and returns the full path.
  std::filesystem::path Write(std::string_view relative, std::string_view text) const {
    auto file = _path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) ADD_FAILURE() << "cannot write " << file;
    return file;
  }

 private:
  std::filesystem::path _path;
};

}  // namespace ck::test
