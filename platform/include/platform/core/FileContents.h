// Whole-file reads for content and user files (scenes, replays, fonts).
//
// A stream read of a directory or of a file that fails mid-way throws from inside the standard
// library's buffer; this reads with the system calls instead, so every failure comes back as a
// reason ("Is a directory", "Permission denied", ...) for the caller's one error line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The bytes of `path`, or nullopt with `reason` set to why they could not be read.
std::optional<std::string> ReadFileContents(const std::filesystem::path& path, std::string& reason);

}  // namespace platform
