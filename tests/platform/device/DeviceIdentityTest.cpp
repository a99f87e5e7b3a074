/*
 * Checks how a device id is derived from a machine id and what takes its place when no machine id
 * can be used. FromMachineId is tested on plain strings, while Resolve walks a list of candidate
 * files and ends at a random id stored in the data directory. LoadOrCreateStoredId is then driven
 * directly with a bad stored file, no directory and an unusable one. The file-based tests work
 * inside their own TempDir, and the warnings are read back through a LogCapture.
 */
#include "platform/device/DeviceIdentity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/log/Log.h"
#include "tests/support/TempDir.h"

using platform::DeviceIdentity;

namespace {

constexpr const char* kMachineId = "5f0c2a9e81b34d7c9e6a1b2c3d4e5f60";

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

TEST(DeviceIdentity, MachineIdGivesAStablePerApplicationIdThatHidesIt) {
  const auto first = DeviceIdentity::FromMachineId(kMachineId, "com.example.a");
  ASSERT_TRUE(first);
  // Pinned: changing the derivation would give every reinstalled copy a new device id.
  EXPECT_EQ(*first, "d0f3d013ab59650fedc80e3e5e42d8bd");
  // Machine id files end in a newline, so the id with and without it must give the same result.
  EXPECT_EQ(DeviceIdentity::FromMachineId(std::string(kMachineId) + "\n", "com.example.a"), first);
  EXPECT_NE(*first, kMachineId);
  EXPECT_NE(DeviceIdentity::FromMachineId(kMachineId, "com.example.b"), first);
  // The two machine ids differ in their last digit alone, which must already change the derived
  // id.
  EXPECT_NE(DeviceIdentity::FromMachineId("5f0c2a9e81b34d7c9e6a1b2c3d4e5f61", "com.example.a"), first);
  // Upper-case digits are the same machine id.
  EXPECT_EQ(DeviceIdentity::FromMachineId("5F0C2A9E81B34D7C9E6A1B2C3D4E5F60", "com.example.a"), first);
}

TEST(DeviceIdentity, InvalidMachineIdsAreRejected) {
  // Besides the empty, placeholder and all-zero texts, the list has 31 digits (one short), 32
  // characters ending in a non-hex z, and 34 digits (two too many).
  for (const char* text :
       {"", "uninitialized\n", "00000000000000000000000000000000", "5f0c2a9e81b34d7c9e6a1b2c3d4e5f6",
        "5f0c2a9e81b34d7c9e6a1b2c3d4e5f6z", "5f0c2a9e81b34d7c9e6a1b2c3d4e5f60ff"}) {
    EXPECT_FALSE(DeviceIdentity::FromMachineId(text, "app")) << text;
  }
}

TEST(DeviceIdentity, ResolveTakesTheFirstValidMachineIdFile) {
  ck::test::TempDir dir;
  WriteFile(dir.Path() / "first", "uninitialized\n");
  WriteFile(dir.Path() / "second", std::string(kMachineId) + "\n");
  // The candidates are tried in list order: a file that does not exist and one with invalid text
  // are both passed over, so the id comes from the third.
  const std::string id = DeviceIdentity::Resolve(
      {dir.Path() / "missing", dir.Path() / "first", dir.Path() / "second"}, dir.Path() / "data", "app");
  EXPECT_EQ(id, DeviceIdentity::FromMachineId(kMachineId, "app"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "data")) << "nothing is stored when a machine id exists";
}

TEST(DeviceIdentity, WithoutMachineIdARandomIdIsKeptInTheDataDirectory) {
  ck::test::TempDir dir;
  // Neither directory level exists yet, so storing the id has to create both.
  const auto data = dir.Path() / "nested" / "data";
  const std::string first = DeviceIdentity::Resolve({dir.Path() / "missing"}, data, "app");
  EXPECT_TRUE(DeviceIdentity::IsWellFormedId(first));
  const auto file = data / DeviceIdentity::kStoredIdFileName;
  EXPECT_EQ(ReadFile(file), first + "\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the id file is readable by its owner only";

  // A second call with the same data directory must read the file back; a newly drawn id would
  // differ, as the next line shows.
  EXPECT_EQ(DeviceIdentity::Resolve({dir.Path() / "missing"}, data, "app"), first);
  EXPECT_NE(DeviceIdentity::RandomId(), DeviceIdentity::RandomId());
}

TEST(DeviceIdentity, MalformedStoredIdIsReplacedAndReported) {
  ck::test::TempDir dir;
  WriteFile(dir.Path() / DeviceIdentity::kStoredIdFileName, "not an id\n");
  platform::LogCapture capture;
  const std::string id = DeviceIdentity::LoadOrCreateStoredId(dir.Path());
  EXPECT_TRUE(DeviceIdentity::IsWellFormedId(id));
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Warning, "malformed"));
  // The replacement was written over the bad file, so the second call returns the same id.
  EXPECT_EQ(DeviceIdentity::LoadOrCreateStoredId(dir.Path()), id);
}

TEST(DeviceIdentity, UnusableDataDirectoryStillGivesAnIdForTheRun) {
  platform::LogCapture capture;
  EXPECT_TRUE(DeviceIdentity::IsWellFormedId(DeviceIdentity::LoadOrCreateStoredId(std::nullopt)));
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Warning, "this run only"));

  // A data directory that is really a file cannot hold the id (this holds for root too).
  ck::test::TempDir dir;
  // The x is there just to make the path an ordinary file.
  WriteFile(dir.Path() / "plain-file", "x");
  capture.Clear();
  EXPECT_TRUE(
      DeviceIdentity::IsWellFormedId(DeviceIdentity::LoadOrCreateStoredId(dir.Path() / "plain-file")));
  EXPECT_TRUE(capture.Contains(platform::LogChannel::Warning, "Cannot store the device id"));
}
