/*
 * Checks that the preference store keeps typed values in a SQLite file, and that it copes with
 * files it cannot use. The usual pattern is to write through one store, let its scope end so that
 * the file is closed, and read through a second one, which proves the values came from disk. Bad
 * files are made with raw bytes or direct SQL, and the store is then expected to move them aside,
 * start afresh and report an error. A locked file or an impossible path leads to a store in memory
 * instead. A log capture has to exist before the call whose messages it should hold.
 */
#include "platform/prefs/PreferenceStore.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "tests/platform/prefs/TempDirectory.h"

namespace {

using platform::LogCapture;
using platform::LogChannel;
using platform::PreferenceStore;

// A file that is missing or cannot be opened reads as an empty string, so callers that depend on
// its content have to check for that.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the bytes are flushed and the file closed by the end of the
// statement, before anything reopens it.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs one or more statements over a connection of its own, going round the store. A failed ASSERT
// here leaves only this function; the calling test goes on.
void ExecSql(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::string ThreadKey(int thread, int i) {
  std::string key = std::to_string(thread);
  key.append("-").append(std::to_string(i));
  return key;
}

class PreferenceStoreTest : public ::testing::Test {
 protected:
  TempDirectory dir;
  // Built from dir, so it has to stay declared after it.
  std::filesystem::path file = dir / "preferences.sqlite";
};

TEST_F(PreferenceStoreTest, ValuesSurviveReopeningTheFile) {
  // Pasted into SQL text, this key would end the statement and drop the table. It must be treated
  // as plain data.
  const std::string hostileKey = "k'); DROP TABLE preferences; --";
  // The length is given because a plain C string would end at the NUL, after one byte.
  const std::string bytes("a\0b\xff\xfe", 5);  // embedded NUL and bytes that are not UTF-8
  const float denormal = std::numeric_limits<float>::denorm_min();
  {
    PreferenceStore store(file);
    ASSERT_FALSE(store.IsInMemory());
    EXPECT_TRUE(store.SetInt("min", std::numeric_limits<int>::min()));
    EXPECT_TRUE(store.SetInt("max", std::numeric_limits<int>::max()));
    EXPECT_TRUE(store.SetFloat("pi", 3.14159274f));
    EXPECT_TRUE(store.SetFloat("denormal", denormal));
    EXPECT_TRUE(store.SetFloat("negzero", -0.0f));
    EXPECT_TRUE(store.SetFloat("inf", -std::numeric_limits<float>::infinity()));
    // SQLite turns a NaN bound as a REAL into NULL, so this value needs its own check that a NaN
    // comes back.
    EXPECT_TRUE(store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(store.SetString("empty", ""));
    EXPECT_TRUE(store.SetString("bytes", bytes));
    EXPECT_TRUE(store.SetString("unicode", "Gól ⚽ 試合"));
    EXPECT_TRUE(store.SetString(hostileKey, "v"));
    EXPECT_TRUE(store.SetInt("", 7));
  }
  PreferenceStore store(file);
  EXPECT_EQ(store.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(store.GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(store.GetFloat("pi"), 3.14159274f);
  EXPECT_EQ(store.GetFloat("denormal"), denormal);
  // -0.0f == 0.0f holds, so only the sign bit tells them apart. The default of 1.0f makes a lost
  // key fail as well, as it does for the NaN below.
  EXPECT_TRUE(std::signbit(store.GetFloat("negzero", 1.0f)));
  EXPECT_EQ(store.GetFloat("inf"), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(store.GetFloat("nan", 1.0f)));
  EXPECT_TRUE(store.HasKey("empty"));
  // A default that is not empty tells a stored empty string from a missing key.
  EXPECT_EQ(store.GetString("empty", "default"), "");
  EXPECT_EQ(store.GetString("bytes"), bytes);
  EXPECT_EQ(store.GetString("unicode"), "Gól ⚽ 試合");
  EXPECT_EQ(store.GetString(hostileKey), "v");
  EXPECT_EQ(store.GetInt(""), 7);
  EXPECT_EQ(store.GetInt("min"), std::numeric_limits<int>::min()) << "the table survived the hostile key";
}

// Values are not converted between types: the integer 5 read as a float gives the default, not
// 5.0.
TEST_F(PreferenceStoreTest, GettersOfAnotherTypeOrMissingKeysGiveTheDefault) {
  PreferenceStore store(file);
  store.SetInt("i", 5);
  store.SetFloat("f", 2.5f);
  store.SetString("s", "text");
  EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("i", "d"), "d");
  EXPECT_EQ(store.GetInt("f", -1), -1);
  EXPECT_EQ(store.GetInt("s", -1), -1);
  EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
  EXPECT_EQ(store.GetInt("missing", 42), 42);
  EXPECT_EQ(store.GetString("missing", "d"), "d");
  EXPECT_FALSE(store.HasKey("missing"));

  // A write of another type replaces the value and its type.
  store.SetString("i", "now text");
  EXPECT_EQ(store.GetInt("i", -1), -1);
  EXPECT_EQ(store.GetString("i"), "now text");
}

// Each store is closed before the next opens, so a deletion counts only if it reached the file.
// Deleting a key that does not exist is still a success.
TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllLast) {
  {
    PreferenceStore store(file);
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    EXPECT_TRUE(store.DeleteKey("a"));
    EXPECT_TRUE(store.DeleteKey("never there"));
  }
  {
    PreferenceStore store(file);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("b"), 2);
    EXPECT_TRUE(store.DeleteAll());
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_TRUE(store.SetInt("after", 3));  // the store stays usable after a wipe
  }
  PreferenceStore store(file);
  EXPECT_FALSE(store.HasKey("b"));
  EXPECT_EQ(store.GetInt("after"), 3);
}

// A child process writes, telling the parent after each completed write, and is killed with SIGKILL
// in the middle of its writing. Every write it reported must be in the file.
TEST_F(PreferenceStoreTest, KilledWriterKeepsEveryCompletedWrite) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    // Opened after the fork, in the process that uses it, because an SQLite connection must not be
    // carried across a fork.
    PreferenceStore store(file);
    for (int i = 0;; ++i) {
      const std::string key = "key" + std::to_string(i);
      // Both values depend on i, so a mixed-up row shows: i = 27 stores 81 and a hundred times
      // 'b'. _exit skips the test framework's cleanup in the child, and its code appears in the
      // parent's failure message.
      if (!store.SetInt(key, i * 3) || !store.SetString(key + "s", std::string(100, 'a' + i % 26))) _exit(3);
      // Sent only after both writes returned true, so a number in the pipe vouches for the integer
      // and the string of that index.
      if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(4);
    }
  }
  // The parent must give up its writing end. While it is open, the pipe never reports its end, and
  // the draining loop below would wait forever after the child's death.
  close(pipeFds[1]);
  int reported = -1;
  // Waits until index 300 is reported, so the kill lands on a writer that is well under way. If
  // the child ends early, read returns 0 and the loop stops.
  for (int i; reported < 300 && read(pipeFds[0], &i, sizeof i) == sizeof i;) reported = i;
  ASSERT_EQ(kill(child, SIGKILL), 0);
  // Drain what the child reported before it died: those writes completed too.
  for (int i; read(pipeFds[0], &i, sizeof i) == sizeof i;) reported = i;
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own: " << status;
  ASSERT_GE(reported, 300);

  // Captures from before the opening: recovering from the kill must be silent, with nothing moved
  // aside and no error logged.
  LogCapture capture;
  PreferenceStore store(file);
  EXPECT_FALSE(store.MovedAsidePath().has_value());
  for (int i = 0; i <= reported; ++i) {
    const std::string key = "key" + std::to_string(i);
    ASSERT_EQ(store.GetInt(key, -1), i * 3) << key;
    ASSERT_EQ(store.GetString(key + "s"), std::string(100, 'a' + i % 26)) << key;
  }
  EXPECT_EQ(capture.Count(LogChannel::Error), 0u);
}

// Ways a file at the store's path can be unusable; each is moved aside and replaced.
struct BadFile {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  void (*make)(const std::filesystem::path& file);
};

void MakeGarbage(const std::filesystem::path& file) {
  // Lacks the header that starts an SQLite file, so it is not recognised as a database at all.
  WriteFile(file,
            std::string("this is not a database, only text written over it\n") + std::string(4096, '\x5a'));
}

void MakeDamagedDatabase(const std::filesystem::path& file) {
  {
    PreferenceStore store(file);
    for (int i = 0; i < 500; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'x'));
  }
  ExecSql(file, "PRAGMA journal_mode=DELETE");  // fold the log into the file, then damage the pages
  std::string bytes = ReadFile(file);
  ASSERT_GT(bytes.size(), 16384u);
  // Leaves the first 4096 bytes alone, including the header, so the file still looks like a
  // database and the damage lies in later pages. The size check above keeps these writes inside
  // the string.
  for (size_t i = 4096; i < 16384; ++i) bytes[i] = static_cast<char>(i * 7);
  WriteFile(file, bytes);
}

void MakeForeignTable(const std::filesystem::path& file) {
  // A healthy database whose table has the store's table name but other columns, so only its
  // layout makes it unusable.
  ExecSql(file,
          "CREATE TABLE preferences (name TEXT, payload BLOB); INSERT INTO preferences VALUES ('a', x'01')");
}

void MakeDirectory(const std::filesystem::path& file) {
  std::filesystem::create_directory(file);
}

class UnusableFileTest : public PreferenceStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UnusableFileTest, IsReportedMovedAsideAndReplaced) {
  GetParam().make(file);
  // Noted before the store is made, because afterwards the path holds the replacement.
  const bool wasDirectory = std::filesystem::is_directory(file);
  const std::string original = wasDirectory ? "" : ReadFile(file);
  {
    LogCapture capture;
    PreferenceStore store(file);
    ASSERT_FALSE(store.IsInMemory());
    EXPECT_TRUE(capture.Contains(LogChannel::Error, file.string())) << "the report names the file";
    ASSERT_TRUE(store.MovedAsidePath().has_value());
    const auto aside = *store.MovedAsidePath();
    EXPECT_EQ(aside.parent_path(), file.parent_path());
    EXPECT_TRUE(capture.Contains(LogChannel::Error, aside.string()));
    if (wasDirectory) {
      EXPECT_TRUE(std::filesystem::is_directory(aside));
    } else {
      // Compared inside EXPECT_TRUE, so a mismatch does not print the whole content of both files.
      EXPECT_TRUE(ReadFile(aside) == original) << "the bad file is kept unchanged for inspection";
    }
    // The damaged database did hold this key. The replacement starts empty and takes over no rows
    // from it.
    EXPECT_FALSE(store.HasKey("key1"));
    EXPECT_TRUE(store.SetInt("fresh", 1));
  }
  LogCapture capture;
  PreferenceStore reopened(file);
  EXPECT_FALSE(reopened.MovedAsidePath().has_value());
  EXPECT_EQ(reopened.GetInt("fresh"), 1);
  EXPECT_EQ(capture.Count(LogChannel::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableFileTest,
                         ::testing::Values(BadFile{"Garbage", MakeGarbage},
                                           BadFile{"Damaged", MakeDamagedDatabase},
                                           BadFile{"ForeignTable", MakeForeignTable},
                                           BadFile{"Directory", MakeDirectory}),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged database in WAL mode: its log holds committed rows and must leave with it, not be
// replayed into the fresh store.
TEST_F(PreferenceStoreTest, LogFileTravelsWithTheMovedFile) {
  {
    PreferenceStore store(file);
    for (int i = 0; i < 500; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'x'));
  }
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
  // Closing the last connection normally copies the log into the database and deletes it. With
  // this set, the new row stays in the -wal file.
  sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(sqlite3_exec(writer, "INSERT OR REPLACE INTO preferences VALUES ('inLog', 0, 1)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(writer);
  std::string bytes = ReadFile(file);
  for (size_t i = 8192; i < 24576; ++i) bytes[i] = static_cast<char>(i * 7);
  WriteFile(file, bytes);
  // Read before the store opens, since opening moves the log. It must not be empty: ReadFile gives
  // an empty string for a missing file, and the comparison below would then hold with no log at
  // all.
  const std::string log = ReadFile(file.string() + "-wal");
  ASSERT_FALSE(log.empty());

  PreferenceStore store(file);
  ASSERT_TRUE(store.MovedAsidePath().has_value());
  EXPECT_TRUE(ReadFile(store.MovedAsidePath()->string() + "-wal") == log);
  EXPECT_FALSE(store.HasKey("inLog"));
  EXPECT_TRUE(store.SetInt("fresh", 1));
}

// Runs `check` in a child process that, when this one is the superuser (as in CI), first hands
// `directory` to an unprivileged user and becomes that user, so that permissions hold it back too.
// The child's exit code is the number of failed checks.
int RunUnprivileged(const std::filesystem::path& directory, const std::function<int()>& check) {
  constexpr uid_t kNobody = 65534;
  const pid_t child = fork();
  if (child == 0) {
    // The superuser is not bound by permission bits, so a test about an unreadable file would
    // prove nothing without this change of user.
    if (geteuid() == 0) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) _exit(100);
      }
      // The order matters: groups are dropped before the user, because after setuid the process no
      // longer has the right to change them. The last test confirms that the privileges are gone.
      if (chown(directory.c_str(), kNobody, kNobody) != 0 || setgroups(0, nullptr) != 0 ||
          setgid(kNobody) != 0 || setuid(kNobody) != 0 || geteuid() == 0) {
        _exit(101);
      }
    }
    _exit(check());
  }
  int status = 0;
  // A failed fork or wait, or a child killed by a signal, gives -1, which no exit code can equal,
  // so the caller's comparison with 0 fails.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(PreferenceStoreTest, FileThatCannotBeReadIsMovedAside) {
  { PreferenceStore(file).SetInt("k", 1); }
  // The file cannot be opened by its owner either, but it can still be renamed, since that needs
  // write permission on the directory and not on the file.
  std::filesystem::permissions(file, std::filesystem::perms::none);
  // Failures are added up and returned as the exit code, because an EXPECT that failed in the
  // child would not reach the parent's results.
  const int failures = RunUnprivileged(dir.Path(), [this] {
    int failed = 0;
    LogCapture capture;
    PreferenceStore store(file);
    failed += store.IsInMemory();
    failed += !store.MovedAsidePath().has_value();
    failed += !capture.Contains(LogChannel::Error, file.string());
    failed += !store.SetInt("fresh", 1);
    return failed;
  });
  EXPECT_EQ(failures, 0) << "100 and up: the child could not become an unprivileged user";
}

TEST_F(PreferenceStoreTest, AStoredIntegerWiderThan32BitsReadsAsTheNearestAndIsNamed) {
  { PreferenceStore(file).SetInt("k", 1); }
  ExecSql(file,
          "INSERT INTO preferences VALUES ('wide', 0, 99999999999999), ('low', 0, -99999999999999),"
          " ('top', 0, 2147483647)");
  PreferenceStore store(file);
  // Started after the opening, so it holds just what the reads log. The value 2147483647 fits
  // exactly and gives no warning, which leaves two, in the order of the reads.
  LogCapture capture;
  EXPECT_EQ(store.GetInt("wide"), std::numeric_limits<int>::max()) << "it used to read as 276447231";
  EXPECT_EQ(store.GetInt("low"), std::numeric_limits<int>::min());
  EXPECT_EQ(store.GetInt("top"), std::numeric_limits<int>::max());
  const auto warnings = capture.Texts(LogChannel::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("\"wide\" holds 99999999999999"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("\"low\""), std::string::npos) << warnings[1];
}

TEST_F(PreferenceStoreTest, SecondBadFileIsMovedToAnotherName) {
  MakeGarbage(file);
  // The temporary store closes at the end of the statement, so its fresh file can be overwritten
  // with garbage for the second round.
  std::filesystem::path first;
  { first = *PreferenceStore(file).MovedAsidePath(); }
  MakeGarbage(file);
  PreferenceStore store(file);
  ASSERT_TRUE(store.MovedAsidePath().has_value());
  EXPECT_NE(*store.MovedAsidePath(), first);
  EXPECT_TRUE(std::filesystem::exists(first));
}

// A lock means that the file is in use, not that it is bad, so moving it would take it from under
// its holder. The store works in memory instead and leaves the file for a later opening.
TEST_F(PreferenceStoreTest, FileLockedByAnotherProcessIsNotMovedAside) {
  { PreferenceStore(file).SetInt("kept", 9); }
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  {
    LogCapture capture;
    PreferenceStore store(file);
    EXPECT_TRUE(store.IsInMemory());
    EXPECT_FALSE(store.MovedAsidePath().has_value());
    EXPECT_TRUE(capture.Contains(LogChannel::Error, file.string()));
    EXPECT_TRUE(store.SetInt("memory", 1));
  }
  // Ends the transaction and then the connection, which releases the lock so that the store below
  // can open the file.
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  PreferenceStore store(file);
  EXPECT_EQ(store.GetInt("kept"), 9);
}

TEST_F(PreferenceStoreTest, NoUsablePlaceFallsBackToMemory) {
  WriteFile(dir / "plain-file", "x");
  LogCapture capture;
  PreferenceStore store(dir / "plain-file" / "preferences.sqlite");  // its parent cannot be a directory
  EXPECT_TRUE(store.IsInMemory());
  EXPECT_TRUE(capture.Contains(LogChannel::Error, "plain-file"));
  EXPECT_TRUE(store.SetString("k", "v"));
  EXPECT_EQ(store.GetString("k"), "v");
  // The file blocking the path is not the store's own, so it has to stay as it was.
  EXPECT_EQ(ReadFile(dir / "plain-file"), "x");
}

TEST_F(PreferenceStoreTest, CreatesMissingParentDirectories) {
  const auto nested = dir / "a" / "b" / "preferences.sqlite";
  { PreferenceStore(nested).SetInt("k", 1); }
  // A second store reads the value, which rules out that the first one fell back to memory.
  EXPECT_EQ(PreferenceStore(nested).GetInt("k"), 1);
}

// Four threads share one store and use separate keys such as "2-17", so no write replaces another
// and all 400 values must be there. They are read only after every thread has been joined.
TEST_F(PreferenceStoreTest, ConcurrentWritersLoseNothing) {
  PreferenceStore store(file);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&store, t] {
      for (int i = 0; i < 100; ++i) store.SetInt(ThreadKey(t, i), i);
    });
  }
  for (auto& writer : writers) writer.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 100; ++i) ASSERT_EQ(store.GetInt(ThreadKey(t, i), -1), i);
}

// Without a path the store lives in memory, and this is the chosen mode rather than a fallback.
TEST(PreferenceStoreMemoryTest, KeepsValuesWhileItLives) {
  PreferenceStore store;
  EXPECT_TRUE(store.IsInMemory());
  EXPECT_TRUE(store.SetFloat("f", 1.5f));
  EXPECT_EQ(store.GetFloat("f"), 1.5f);
  EXPECT_TRUE(store.DeleteAll());
  EXPECT_FALSE(store.HasKey("f"));
}

}  // namespace
