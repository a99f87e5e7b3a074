// A fresh directory under the system's temporary directory, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class TempDirectory {
 public:
  TempDirectory() {
    // mkdtemp overwrites the X's in place, so it needs a writable string. If it fails, _path stays
    // empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "ck-prefs-XXXXXX").string();
    if (mkdtemp(pattern.data())) _path = pattern;
  }
  ~TempDirectory() {
    // The overload taking an error code reports failures without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  // A copy would delete the same directory a second time, perhaps while the other still uses it.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  std::filesystem::path operator/(const std::string& name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};
