#include "platform/prefs/PreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/log/Log.h"

namespace platform {
namespace {

// How long SQLite keeps retrying a locked database before a call fails as busy.
constexpr int kBusyTimeoutMs = 250;
// The value column has no declared type, so SQLite stores integers, reals, blobs and NULL just as
// they are bound, without converting them.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences ("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

// The log files SQLite keeps next to a database; they travel with it when it is moved aside.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

// The file exists but cannot be read at all: no permission, or not a regular file.
bool CannotBeRead(const std::filesystem::path& path) {
  std::error_code error;
  // A failed status query also counts as not a regular file.
  if (!std::filesystem::is_regular_file(path, error)) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  // Other errors, such as running out of file descriptors, do not speak against the file.
  return errno == EACCES || errno == EPERM;
}

// Whether a failure says the file itself is bad, so that it is moved aside. A busy or locked file
// belongs to another live process, and an open that fails for want of resources says nothing about
// the file: neither is ever moved.
bool MeansUnusableFile(int code, const std::filesystem::path& path) {
  // Extended result codes carry the primary code in their low byte: SQLITE_IOERR_READ is 266, and
  // 266 & 0xff is 10, SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return true;
    // These codes can come from the file or from its surroundings, so the file is probed directly
    // before it is blamed.
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_IOERR:
      return CannotBeRead(path);
    default:
      return false;
  }
}

// UTC time in a form without colons or spaces, fit for a file name. The text takes 16 characters
// plus the terminator.
std::string TimeStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link still counts as an existing name and
  // is not chosen as a free one.
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
         !error;
}

// Appends to the file name itself; the path operator / would add a new component instead.
std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
  return std::filesystem::path(path.native() + std::string(suffix));
}

// A free name "<file>.corrupt-<time>[-n]" next to the file, free for its log files too.
std::filesystem::path AsideName(const std::filesystem::path& path) {
  const std::string base = path.native() + ".corrupt-" + TimeStamp();
  // The first try has no number; later ones end in -1, -2 and so on, as when two files are moved
  // aside within the same second.
  for (int n = 0;; ++n) {
    std::filesystem::path candidate(n == 0 ? base : base + "-" + std::to_string(n));
    bool free = !Exists(candidate);
    for (const char* suffix : kCompanionSuffixes) free = free && !Exists(WithSuffix(candidate, suffix));
    if (free) return candidate;
  }
}

int RunPragma(sqlite3* db, const char* sql, std::string* firstValue) {
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (code != SQLITE_OK) return code;
  code = sqlite3_step(statement);
  if (code == SQLITE_ROW && firstValue) {
    // The text belongs to the statement, so it is copied before the statement is finalized.
    const unsigned char* text = sqlite3_column_text(statement, 0);
    *firstValue = text ? reinterpret_cast<const char*>(text) : "";
  }
  // A row and a clean end are both success here, so callers need only compare with SQLITE_OK.
  if (code == SQLITE_ROW || code == SQLITE_DONE) code = SQLITE_OK;
  sqlite3_finalize(statement);
  return code;
}

}  // namespace

PreferenceStore::PreferenceStore() {
  OpenInMemory();
}

PreferenceStore::PreferenceStore(std::filesystem::path path, Sync sync) : _path(std::move(path)) {
  std::error_code error;
  // A failure here is not handled separately: the open that follows fails too and supplies the
  // reason.
  if (_path.has_parent_path()) std::filesystem::create_directories(_path.parent_path(), error);

  std::string reason;
  OpenResult result = TryOpen(_path, sync, reason);
  if (result == OpenResult::Unusable) {
    Log::Error("Preference store " + Quoted(_path.string()) + " is unusable (" + reason + ")");
    // The handle must be closed before the file is renamed, and TryOpen overwrites _db without
    // closing an earlier one.
    CloseDatabase();
    // Only one retry. If the move fails, result stays Unusable and the in-memory fallback below
    // takes over.
    if (MoveAside(_path)) result = TryOpen(_path, sync, reason);
  }
  // Also reached when the file is merely locked or out of reach; it then stays where it is and
  // only this run goes without it.
  if (result != OpenResult::Ok) {
    CloseDatabase();
    Log::Error("Preference store " + Quoted(_path.string()) + " cannot be used (" + reason +
               "); preferences are kept in memory only and will be lost when the game ends");
    _path.clear();
    OpenInMemory();
  }
}

// Takes no lock, so no other thread may still be using the store.
PreferenceStore::~PreferenceStore() {
  CloseDatabase();
}

PreferenceStore::OpenResult PreferenceStore::TryOpen(const std::filesystem::path& path, Sync sync,
                                                     std::string& reason) {
  const bool existed = Exists(path);
  const auto fail = [&](int code, std::string what) {
    reason = what + ": " + (_db ? sqlite3_errmsg(_db) : sqlite3_errstr(code));
    return existed && MeansUnusableFile(code, path) ? OpenResult::Unusable : OpenResult::Unavailable;
  };

  int code = sqlite3_open_v2(path.c_str(), &_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) return fail(code, "open");
  sqlite3_extended_result_codes(_db, 1);
  sqlite3_busy_timeout(_db, kBusyTimeoutMs);

  // Until the file has passed its checks nothing is written to it, and closing does not fold its log
  // into it: a bad file is moved aside as it was found.
  sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string check;
  if ((code = RunPragma(_db, "PRAGMA quick_check", &check)) != SQLITE_OK)
    return fail(code, "integrity check");
  if (check != "ok") {
    reason = "integrity check: " + check;
    return OpenResult::Unusable;
  }
  std::string tables;
  if ((code = RunPragma(_db, "SELECT count(*) FROM sqlite_master WHERE name = 'preferences'", &tables)) !=
      SQLITE_OK)
    return fail(code, "schema");
  if (tables != "0" && sqlite3_exec(_db, "SELECT key, type, value FROM preferences LIMIT 0", nullptr, nullptr,
                                    nullptr) != SQLITE_OK) {
    reason = std::string("the preferences table has another shape: ") + sqlite3_errmsg(_db);
    return OpenResult::Unusable;
  }
  sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  // A store this open creates holds nothing yet, and with normal sync no write is promised to survive
  // more than the process: making it (the switch to the write-ahead log, the table) then need not
  // wait for the disk, which was most of a first start's cost. The pages are in the system's hands
  // like any later write; the first checkpoint (at the latest when the store is closed) puts them on
  // the disk. A full-sync store keeps syncing from its first page on, so its writes survive a power
  // cut from the start.
  const bool unsyncedCreation = !existed && sync == Sync::Normal;
  if (unsyncedCreation && (code = RunPragma(_db, "PRAGMA synchronous=OFF", nullptr)) != SQLITE_OK)
    return fail(code, "synchronous mode");
  std::string mode;
  if ((code = RunPragma(_db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK)
    return fail(code, "journal mode");
  // Without a write-ahead log (a file system without shared memory) each write is still its own
  // committed transaction, only slower.
  if (mode != "wal")
    Log::Warning("Preference store " + Quoted(path.string()) +
                 " runs without a write-ahead log (journal mode " + mode + ")");
  const char* syncPragma = sync == Sync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
  if (!unsyncedCreation && (code = RunPragma(_db, syncPragma, nullptr)) != SQLITE_OK)
    return fail(code, "synchronous mode");
  if ((code = sqlite3_exec(_db, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(code, "create table");
  if (unsyncedCreation && (code = RunPragma(_db, syncPragma, nullptr)) != SQLITE_OK)
    return fail(code, "synchronous mode");
  if (!PrepareStatements(reason)) return OpenResult::Unavailable;
  return OpenResult::Ok;
}

void PreferenceStore::OpenInMemory() {
  std::string reason;
  const int code = sqlite3_open_v2(":memory:", &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  const bool ready = code == SQLITE_OK &&
                     sqlite3_exec(_db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK &&
                     PrepareStatements(reason);
  // An in-memory database only fails when memory is exhausted; nothing sensible is left to do then.
  assert(ready && "in-memory preference store");
  if (!ready) Log::Error("Preference store in memory cannot be created: " + reason);
}

// Compiles the statements used by all later calls. The table must exist already, since SQLite
// resolves its columns here. After a failure the ones already compiled stay in their fields until
// CloseDatabase frees them.
bool PreferenceStore::PrepareStatements(std::string& reason) {
  const struct {
    sqlite3_stmt** statement;
    const char* sql;
  } statements[] = {
      {&_has, "SELECT 1 FROM preferences WHERE key = ?1"},
      {&_get, "SELECT type, value FROM preferences WHERE key = ?1"},
      {&_set, "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, ?2, ?3)"},
      {&_delete, "DELETE FROM preferences WHERE key = ?1"},
      {&_deleteAll, "DELETE FROM preferences"},
  };
  for (const auto& s : statements) {
    // The persistent flag tells SQLite that the statement will be kept and reused for a long time.
    if (sqlite3_prepare_v3(_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.statement, nullptr) != SQLITE_OK) {
      reason = std::string("prepare: ") + sqlite3_errmsg(_db);
      return false;
    }
  }
  return true;
}

// Statements go before the connection they belong to. Finalizing null does nothing, so this also
// works after a partial open and when called twice.
void PreferenceStore::CloseDatabase() {
  for (sqlite3_stmt** statement : {&_has, &_get, &_set, &_delete, &_deleteAll}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  if (_db) sqlite3_close_v2(_db);
  _db = nullptr;
}

bool PreferenceStore::MoveAside(const std::filesystem::path& path) {
  const std::filesystem::path aside = AsideName(path);
  std::error_code error;
  // The database goes first: if this rename fails, nothing has been moved and the log files still
  // match it.
  std::filesystem::rename(path, aside, error);
  if (error) {
    Log::Error("Preference store " + Quoted(path.string()) + " cannot be moved aside: " + error.message());
    return false;
  }
  for (const char* suffix : kCompanionSuffixes) {
    const auto companion = WithSuffix(path, suffix);
    if (!Exists(companion)) continue;
    // The log keeps its suffix behind the new name, so SQLite still finds it when the moved
    // database is opened.
    std::filesystem::rename(companion, WithSuffix(aside, suffix), error);
    // A log file left behind would be replayed into the fresh store; remove it rather than keep it.
    if (error) std::filesystem::remove(companion, error);
  }
  _movedAside = aside;
  Log::Error("Preference store " + Quoted(path.string()) + " moved aside to " + Quoted(aside.string()) +
             "; starting with a fresh store");
  return true;
}

bool PreferenceStore::HasKey(std::string_view key) {
  std::lock_guard lock(_mutex);
  sqlite3_bind_text(_has, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  // The code is saved before the reset; a row means the key exists, whatever its type.
  const int code = sqlite3_step(_has);
  sqlite3_reset(_has);
  sqlite3_clear_bindings(_has);
  if (code != SQLITE_ROW && code != SQLITE_DONE) LogFailure("look up", key, code);
  return code == SQLITE_ROW;
}

// Steps _get to the row for key and tells whether it has the wanted type. The caller must hold
// _mutex, read the value column while the statement is still on the row, and reset _get afterwards
// whatever the result. With a float stored under "volume", GetInt("volume", 7) gets false here and
// returns 7.
bool PreferenceStore::FindRow(std::string_view key, ValueType type) {
  sqlite3_bind_text(_get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int code = sqlite3_step(_get);
  if (code == SQLITE_ROW) return sqlite3_column_int(_get, 0) == static_cast<int>(type);
  if (code != SQLITE_DONE) LogFailure("read", key, code);
  return false;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) {
  std::lock_guard lock(_mutex);
  int value = defaultValue;
  if (FindRow(key, ValueType::Int)) {
    // This store writes 32-bit values only; a wider one (another writer, a hand edit) would otherwise
    // come back as its low 32 bits, a different number altogether.
    const sqlite3_int64 stored = sqlite3_column_int64(_get, 1);
    // For example, a stored 3000000000 is read as 2147483647 and the row itself is left unchanged.
    value = static_cast<int>(
        std::clamp<sqlite3_int64>(stored, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (value != stored) {
      Log::Warning("Preference store " + Quoted(_path.string()) + ": key " + Quoted(std::string(key)) +
                   " holds " + std::to_string(stored) + ", outside the 32-bit range; read as " +
                   std::to_string(value));
    }
  }
  // Ends the read; a statement left on its row would hold the read transaction open.
  sqlite3_reset(_get);
  return value;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) {
  std::lock_guard lock(_mutex);
  float value = defaultValue;
  if (FindRow(key, ValueType::Float)) {
    // SQLite keeps a NaN as NULL; a float row without a number is that NaN.
    value = sqlite3_column_type(_get, 1) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                        : static_cast<float>(sqlite3_column_double(_get, 1));
  }
  sqlite3_reset(_get);
  return value;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) {
  std::lock_guard lock(_mutex);
  std::string value(defaultValue);
  if (FindRow(key, ValueType::String)) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(_get, 1));
    // SQLite returns a null pointer for an empty blob, and assign needs a valid one even for
    // length 0. The explicit length keeps embedded zero bytes.
    value.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(_get, 1)));
  }
  sqlite3_reset(_get);
  return value;
}

// Shared path of the typed setters: the lambda binds only the value, and this binds the key and
// type tag. Replacing a row replaces its type too, so a key can change type. Key and value are
// bound without a copy, which holds because Run executes the statement and clears the bindings
// before the caller's buffers can go away.
template <class BindValue>
bool PreferenceStore::Write(std::string_view key, ValueType type, BindValue bindValue) {
  std::lock_guard lock(_mutex);
  sqlite3_bind_text(_set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(_set, 2, static_cast<int>(type));
  bindValue(_set, 3);
  return Run(_set, key, "write");
}

bool PreferenceStore::SetInt(std::string_view key, int value) {
  return Write(key, ValueType::Int, [value](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value); });
}

bool PreferenceStore::SetFloat(std::string_view key, float value) {
  return Write(key, ValueType::Float, [value](sqlite3_stmt* s, int i) {
    // Stored as NULL on purpose, which GetFloat turns back into NaN.
    if (std::isnan(value)) {
      sqlite3_bind_null(s, i);
    } else {
      sqlite3_bind_double(s, i, static_cast<double>(value));
    }
  });
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
  return Write(key, ValueType::String, [value](sqlite3_stmt* s, int i) {
    // Bound as a blob so that any bytes, also ones that are not UTF-8, come back unchanged.
    sqlite3_bind_blob(s, i, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  });
}

bool PreferenceStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(_mutex);
  sqlite3_bind_text(_delete, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  // Deleting a key that does not exist also succeeds, as the statement completes without touching
  // a row.
  return Run(_delete, key, "delete");
}

bool PreferenceStore::DeleteAll() {
  std::lock_guard lock(_mutex);
  return Run(_deleteAll, {}, "delete every key");
}

// Executes a statement that returns no rows, with _mutex held and parameters already bound. It is
// reset and unbound on failure too, so the next call starts fresh and no pointer to the caller's
// text remains.
bool PreferenceStore::Run(sqlite3_stmt* statement, std::string_view key, const char* what) {
  const int code = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (code == SQLITE_DONE) return true;
  LogFailure(what, key, code);
  return false;
}

// Does no locking itself; its callers already hold _mutex, which keeps another call from replacing
// the connection's last error message.
void PreferenceStore::LogFailure(const char* what, std::string_view key, int code) {
  std::string text = Describe();
  text.append(": cannot ").append(what);
  // DeleteAll passes an empty key, and the message then names none.
  if (!key.empty()) text.append(" ").append(Quoted(key));
  text.append(": ").append(sqlite3_errstr(code));
  if (_db) text.append(" (").append(sqlite3_errmsg(_db)).append(")");
  Log::Error(text);
}

std::string PreferenceStore::Describe() const {
  return IsInMemory() ? std::string("Preference store in memory")
                      : "Preference store " + Quoted(_path.string());
}

}  // namespace platform
