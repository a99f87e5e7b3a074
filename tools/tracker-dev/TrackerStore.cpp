#include "tools/tracker-dev/TrackerStore.h"

#include <strings.h>

#include <memory>

#include "platform/log/Log.h"

namespace trackerdev {
namespace {

constexpr int kFieldPart = 0;
constexpr int kHeaderPart = 1;

constexpr const char* kSchema = R"sql(
  PRAGMA journal_mode = WAL;
  CREATE TABLE IF NOT EXISTS players (
    player_id INTEGER PRIMARY KEY AUTOINCREMENT,
    device_id TEXT NOT NULL UNIQUE);
  CREATE TABLE IF NOT EXISTS requests (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    endpoint TEXT NOT NULL,
    received_at_ms INTEGER NOT NULL,
    body BLOB NOT NULL);
  CREATE TABLE IF NOT EXISTS request_parts (
    request_id INTEGER NOT NULL REFERENCES requests(id) ON DELETE CASCADE,
    kind INTEGER NOT NULL,
    position INTEGER NOT NULL,
    name BLOB NOT NULL,
    value BLOB NOT NULL,
    PRIMARY KEY (request_id, kind, position));
)sql";

struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    platform::Log::Error(std::string("tracker-dev: SQLite: ") + sqlite3_errmsg(db));
    return nullptr;
  }
  return Statement(statement);
}

// Texts are bound as blobs so that any byte sequence comes back unchanged.
void BindBytes(sqlite3_stmt* statement, int index, std::string_view bytes) {
  sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
  const void* data = sqlite3_column_blob(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  return data == nullptr ? std::string()
                         : std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

const std::string* FindIn(const std::vector<std::pair<std::string, std::string>>& pairs,
                          std::string_view name, bool ignoreCase) {
  for (const auto& [key, value] : pairs) {
    const bool same = ignoreCase
                          ? key.size() == name.size() && strncasecmp(key.data(), name.data(), key.size()) == 0
                          : key == name;
    if (same) return &value;
  }
  return nullptr;
}

}  // namespace

const std::string* ReceivedRequest::Field(std::string_view name) const {
  return FindIn(fields, name, false);
}

const std::string* ReceivedRequest::Header(std::string_view name) const {
  return FindIn(headers, name, true);
}

TrackerStore::~TrackerStore() {
  if (_db != nullptr) sqlite3_close_v2(_db);
}

bool TrackerStore::Execute(const char* sql) const {
  char* message = nullptr;
  if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  platform::Log::Error(std::string("tracker-dev: SQLite: ") +
                       (message != nullptr ? message : "unknown error"));
  sqlite3_free(message);
  return false;
}

bool TrackerStore::Open(const std::filesystem::path& file) {
  std::lock_guard lock(_mutex);
  if (_db != nullptr) {
    sqlite3_close_v2(_db);
    _db = nullptr;
  }
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
    platform::Log::Error("tracker-dev: cannot open " + file.string() + ": " + sqlite3_errmsg(_db));
    sqlite3_close_v2(_db);
    _db = nullptr;
    return false;
  }
  sqlite3_busy_timeout(_db, 2000);
  if (!Execute("PRAGMA foreign_keys = ON;") || !Execute(kSchema)) {
    sqlite3_close_v2(_db);
    _db = nullptr;
    return false;
  }
  return true;
}

std::optional<std::int64_t> TrackerStore::PlayerIdFor(const std::string& deviceId) {
  std::lock_guard lock(_mutex);
  if (_db == nullptr) return std::nullopt;
  Statement insert = Prepare(_db, "INSERT OR IGNORE INTO players (device_id) VALUES (?1)");
  Statement select = Prepare(_db, "SELECT player_id FROM players WHERE device_id = ?1");
  if (!insert || !select) return std::nullopt;
  sqlite3_bind_text(insert.get(), 1, deviceId.data(), static_cast<int>(deviceId.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(insert.get()) != SQLITE_DONE) {
    platform::Log::Error(std::string("tracker-dev: SQLite: ") + sqlite3_errmsg(_db));
    return std::nullopt;
  }
  sqlite3_bind_text(select.get(), 1, deviceId.data(), static_cast<int>(deviceId.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(select.get()) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(select.get(), 0);
}

std::optional<std::int64_t> TrackerStore::Record(const ReceivedRequest& request) {
  std::lock_guard lock(_mutex);
  if (_db == nullptr || !Execute("BEGIN IMMEDIATE")) return std::nullopt;
  Statement insert =
      Prepare(_db, "INSERT INTO requests (endpoint, received_at_ms, body) VALUES (?1, ?2, ?3)");
  Statement part = Prepare(
      _db, "INSERT INTO request_parts (request_id, kind, position, name, value) VALUES (?1, ?2, ?3, ?4, ?5)");
  bool ok = insert && part;
  std::int64_t id = 0;
  if (ok) {
    sqlite3_bind_text(insert.get(), 1, request.endpoint.data(), static_cast<int>(request.endpoint.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.get(), 2, request.receivedAtMs);
    BindBytes(insert.get(), 3, request.body);
    ok = sqlite3_step(insert.get()) == SQLITE_DONE;
    id = sqlite3_last_insert_rowid(_db);
  }
  auto storeParts = [&](int kind, const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (size_t position = 0; ok && position < pairs.size(); ++position) {
      sqlite3_reset(part.get());
      sqlite3_bind_int64(part.get(), 1, id);
      sqlite3_bind_int(part.get(), 2, kind);
      sqlite3_bind_int64(part.get(), 3, static_cast<sqlite3_int64>(position));
      BindBytes(part.get(), 4, pairs[position].first);
      BindBytes(part.get(), 5, pairs[position].second);
      ok = sqlite3_step(part.get()) == SQLITE_DONE;
    }
  };
  storeParts(kFieldPart, request.fields);
  storeParts(kHeaderPart, request.headers);
  if (!ok) {
    platform::Log::Error(std::string("tracker-dev: SQLite: ") + sqlite3_errmsg(_db));
    Execute("ROLLBACK");
    return std::nullopt;
  }
  if (!Execute("COMMIT")) return std::nullopt;
  return id;
}

std::vector<ReceivedRequest> TrackerStore::Requests(std::string_view endpoint) const {
  std::lock_guard lock(_mutex);
  std::vector<ReceivedRequest> requests;
  if (_db == nullptr) return requests;
  Statement select = Prepare(_db,
                             "SELECT id, endpoint, received_at_ms, body FROM requests "
                             "WHERE ?1 = '' OR endpoint = ?1 ORDER BY id");
  Statement parts = Prepare(_db,
                            "SELECT kind, name, value FROM request_parts WHERE request_id = ?1 "
                            "ORDER BY kind, position");
  if (!select || !parts) return requests;
  // An empty view may have no data pointer, which SQLite would bind as NULL.
  const std::string filter(endpoint);
  sqlite3_bind_text(select.get(), 1, filter.c_str(), static_cast<int>(filter.size()), SQLITE_TRANSIENT);
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    ReceivedRequest request;
    request.id = sqlite3_column_int64(select.get(), 0);
    request.endpoint = ColumnBytes(select.get(), 1);
    request.receivedAtMs = sqlite3_column_int64(select.get(), 2);
    request.body = ColumnBytes(select.get(), 3);
    sqlite3_reset(parts.get());
    sqlite3_bind_int64(parts.get(), 1, request.id);
    while (sqlite3_step(parts.get()) == SQLITE_ROW) {
      auto& target = sqlite3_column_int(parts.get(), 0) == kFieldPart ? request.fields : request.headers;
      target.emplace_back(ColumnBytes(parts.get(), 1), ColumnBytes(parts.get(), 2));
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

void TrackerStore::ClearRequests() {
  std::lock_guard lock(_mutex);
  if (_db != nullptr) Execute("DELETE FROM request_parts; DELETE FROM requests;");
}

}  // namespace trackerdev
