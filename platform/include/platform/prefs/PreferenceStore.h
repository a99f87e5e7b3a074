// A preference store: string keys mapped to 32-bit integers, 32-bit floats or strings, kept in one
// SQLite file across runs.
//
// Design: one row per key with its value type, so a getter of another type returns its default
// instead of reinterpreting the value. Every write is its own transaction in WAL mode: when the call
// returns, the row is in the write-ahead log in the operating system's hands, so a killed process
// keeps it. `Sync::Full` also flushes the log to the disk on every write (survives a power cut, at the
// price of a disk flush per write). Keys and values only ever reach SQL as bound parameters.
//
// A file that is not a database, fails its integrity check, holds a preferences table of another
// shape or cannot be read (no permission, not a regular file) is reported with its path, moved aside
// unchanged (with its log files) and replaced by a fresh store. A file another process holds locked is
// never moved, nor is one whose open fails for a reason outside the file. When no file can be used at
// all the store keeps its values in memory and says so in the log; it never throws.
//
// The store is safe to call from several threads (one lock around the connection).
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class PreferenceStore {
 public:
  enum class Sync { Normal, Full };

  // Opens (or creates) the store at `path`; see the design note for a file that cannot be used.
  // The parent directory is created when missing.
  explicit PreferenceStore(std::filesystem::path path, Sync sync = Sync::Normal);
  // A store that lives in memory only (nothing is kept after it is destroyed).
  PreferenceStore();
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  bool HasKey(std::string_view key);
  // A missing key, or a key holding a value of another type, yields the default.
  int GetInt(std::string_view key, int defaultValue = 0);
  float GetFloat(std::string_view key, float defaultValue = 0.0f);
  std::string GetString(std::string_view key, std::string_view defaultValue = {});

  // Writes replace any value of the key, whatever its type. They return false (after logging the
  // path, the key and the reason; never the value) when the value could not be stored.
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);
  // Deleting a key that does not exist succeeds.
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  // The file in use; empty when the store lives in memory.
  const std::filesystem::path& Path() const { return _path; }
  bool IsInMemory() const { return _path.empty(); }
  // Where an unusable file was moved when this store was opened, if it was.
  const std::optional<std::filesystem::path>& MovedAsidePath() const { return _movedAside; }

 private:
  enum class ValueType : int { Int = 0, Float = 1, String = 2 };
  enum class OpenResult { Ok, Unusable, Unavailable };

  OpenResult TryOpen(const std::filesystem::path& path, Sync sync, std::string& reason);
  void OpenInMemory();
  void CloseDatabase();
  bool MoveAside(const std::filesystem::path& path);
  bool PrepareStatements(std::string& reason);

  // Leaves `_get` on the row of `key` when it holds a value of `type`; the caller resets `_get`.
  bool FindRow(std::string_view key, ValueType type);
  template <class BindValue>
  bool Write(std::string_view key, ValueType type, BindValue bindValue);
  bool Run(sqlite3_stmt* statement, std::string_view key, const char* what);
  void LogFailure(const char* what, std::string_view key, int code);
  std::string Describe() const;

  std::mutex _mutex;
  std::filesystem::path _path;
  std::optional<std::filesystem::path> _movedAside;
  sqlite3* _db = nullptr;
  sqlite3_stmt* _has = nullptr;
  sqlite3_stmt* _get = nullptr;
  sqlite3_stmt* _set = nullptr;
  sqlite3_stmt* _delete = nullptr;
  sqlite3_stmt* _deleteAll = nullptr;
};

}  // namespace platform
