/*
 * Keeps a tracker's received requests, the reports parsed from them, their answers and the known
 * players in one SQLite database. Open() must succeed first: it creates or upgrades the tables.
 * Record() then writes a request with its parts, report and event in one transaction and returns
 * the id that RecordAnswer() later needs. The read methods join the report tables back to
 * requests, so each row carries its request id, player and time. They share one connection, _db,
 * guarded by _mutex; the helpers that take no lock rely on their caller holding it.
 */
#include "tools/tracker-dev/TrackerStore.h"

#include <strings.h>

#include <memory>

#include "platform/log/Log.h"

namespace trackerdev {
namespace {

// These values are stored in request_parts.kind, so changing them would make existing rows load
// into the wrong list. Readers treat 0 as a field and any other value as a header.
constexpr int kFieldPart = 0;
constexpr int kHeaderPart = 1;

// The first store had only the players' ids and the raw requests; every table and column since is
// added by Migrate(), so an older data directory keeps its players and requests.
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

// Lists are keyed by request and position, so duplicates within one request are kept in order.
// Payments, performance reports and attribution events use request_id alone as the key, which
// allows one per request. Only attribution_devices has no link to a request. IF NOT EXISTS leaves
// an existing table as it is, so a column added to a definition here would not reach an older
// database.
constexpr const char* kReportSchema = R"sql(
  CREATE TABLE IF NOT EXISTS progress_steps (
    request_id INTEGER NOT NULL REFERENCES requests(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    step_name BLOB NOT NULL, step_count INTEGER NOT NULL, step_duration INTEGER NOT NULL,
    status INTEGER NOT NULL,
    PRIMARY KEY (request_id, position));
  CREATE TABLE IF NOT EXISTS session_entries (
    request_id INTEGER NOT NULL REFERENCES requests(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    entry_key BLOB NOT NULL, duration INTEGER NOT NULL, impression_text BLOB NOT NULL,
    legacy INTEGER NOT NULL,
    PRIMARY KEY (request_id, position));
  CREATE TABLE IF NOT EXISTS impressions (
    request_id INTEGER NOT NULL REFERENCES requests(id) ON DELETE CASCADE,
    entry_position INTEGER NOT NULL,
    position INTEGER NOT NULL,
    ad_group_type BLOB NOT NULL, ad_network BLOB NOT NULL, ad_unit_format BLOB NOT NULL,
    watch_count INTEGER NOT NULL, ad_revenue REAL NOT NULL,
    PRIMARY KEY (request_id, entry_position, position));
  CREATE TABLE IF NOT EXISTS confirmed_keys (
    request_id INTEGER NOT NULL REFERENCES requests(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    entry_key BLOB NOT NULL,
    PRIMARY KEY (request_id, position));
  CREATE TABLE IF NOT EXISTS payments (
    request_id INTEGER PRIMARY KEY REFERENCES requests(id) ON DELETE CASCADE,
    is_subscription INTEGER NOT NULL, receipt BLOB NOT NULL, price BLOB, currency BLOB,
    user_initiated INTEGER NOT NULL);
  CREATE TABLE IF NOT EXISTS attribute_updates (
    request_id INTEGER NOT NULL REFERENCES requests(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name BLOB NOT NULL, value BLOB NOT NULL,
    PRIMARY KEY (request_id, position));
  CREATE TABLE IF NOT EXISTS performance_reports (
    request_id INTEGER PRIMARY KEY REFERENCES requests(id) ON DELETE CASCADE,
    device_model BLOB NOT NULL, device_os BLOB NOT NULL, quality_setting INTEGER NOT NULL,
    initial_fps INTEGER NOT NULL, final_fps INTEGER NOT NULL);
  CREATE TABLE IF NOT EXISTS attribution_events (
    request_id INTEGER PRIMARY KEY REFERENCES requests(id) ON DELETE CASCADE,
    app_id BLOB NOT NULL, device_id BLOB NOT NULL, customer_user_id BLOB NOT NULL,
    event_name BLOB NOT NULL, event_values BLOB NOT NULL, event_time BLOB NOT NULL);
  CREATE TABLE IF NOT EXISTS attribution_devices (
    device_id BLOB PRIMARY KEY,
    asks INTEGER NOT NULL DEFAULT 0,
    first_asked_ms INTEGER NOT NULL DEFAULT 0,
    conversion_data BLOB);
)sql";

// These need columns from kAddedColumns and the confirmed_keys table, so Migrate() runs them last.
// The id as second column lets a filtered query read its rows already in id order.
constexpr const char* kIndexes = R"sql(
  CREATE INDEX IF NOT EXISTS requests_by_endpoint ON requests(endpoint, id);
  CREATE INDEX IF NOT EXISTS requests_by_player ON requests(player_id, id);
  CREATE INDEX IF NOT EXISTS requests_failed ON requests(failed, id);
  CREATE INDEX IF NOT EXISTS confirmed_by_key ON confirmed_keys(entry_key);
)sql";

// One column that Migrate() adds when the table lacks it. The strings are pasted into SQL, because
// identifiers cannot be bound as parameters.
struct AddedColumn {
  const char* table;
  const char* column;
  const char* definition;
};

// SQLite accepts a NOT NULL column in ADD COLUMN only with a non-null default, which the rows
// already there then take. player_id has no default and stays NULL for requests without a player.
constexpr AddedColumn kAddedColumns[] = {
    {"players", "first_seen_ms", "INTEGER NOT NULL DEFAULT 0"},
    {"players", "last_seen_ms", "INTEGER NOT NULL DEFAULT 0"},
    {"players", "platform", "BLOB NOT NULL DEFAULT ''"},
    {"players", "lang", "BLOB NOT NULL DEFAULT ''"},
    {"players", "device_model", "BLOB NOT NULL DEFAULT ''"},
    {"players", "device_os", "BLOB NOT NULL DEFAULT ''"},
    {"players", "client_version", "BLOB NOT NULL DEFAULT ''"},
    {"players", "advertiser_id", "BLOB NOT NULL DEFAULT ''"},
    {"requests", "player_id", "INTEGER"},
    {"requests", "answer_status", "INTEGER NOT NULL DEFAULT 0"},
    {"requests", "answer_body", "BLOB NOT NULL DEFAULT ''"},
    {"requests", "fault", "BLOB NOT NULL DEFAULT ''"},
    {"requests", "error", "BLOB NOT NULL DEFAULT ''"},
    {"requests", "failed", "INTEGER NOT NULL DEFAULT 0"},
};

// Lets unique_ptr release a statement on every return path.
struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// A prepared statement with positional binding (1, 2, ... in the order of the Bind calls) and
// column reading.
class Statement {
 public:
  // A failed prepare is logged and leaves the statement null, which the bool conversion reports.
  // Only the first statement of a text is compiled, so scripts with several go through Execute()
  // instead.
  Statement(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
      platform::Log::Error(std::string("tracker-dev: SQLite: ") + sqlite3_errmsg(db));
    }
    _statement.reset(statement);
  }
  explicit operator bool() const { return _statement != nullptr; }

  // Texts are bound as blobs so that any byte sequence comes back unchanged.
  Statement& Bind(std::string_view bytes) {
    // An empty view may have no data pointer, which SQLite would bind as NULL.
    static const char kEmpty = 0;
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so temporaries may be bound.
    // The counter is raised before use because parameters are numbered from 1.
    sqlite3_bind_blob(get(), ++_bound, bytes.empty() ? &kEmpty : bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(const std::string& bytes) { return Bind(std::string_view(bytes)); }
  // Without this overload a string literal would pick the bool one, since pointer to bool is a
  // built-in conversion and string_view is not.
  Statement& Bind(const char* text) { return Bind(std::string_view(text)); }
  Statement& Bind(std::int64_t value) {
    sqlite3_bind_int64(get(), ++_bound, value);
    return *this;
  }
  // Without this overload a plain int would be ambiguous between the 64-bit, bool and double
  // versions.
  Statement& Bind(int value) { return Bind(static_cast<std::int64_t>(value)); }
  Statement& Bind(bool value) { return Bind(static_cast<std::int64_t>(value ? 1 : 0)); }
  Statement& Bind(double value) {
    sqlite3_bind_double(get(), ++_bound, value);
    return *this;
  }
  // A missing value still uses up its position as NULL, so the Bind calls after it stay matched to
  // their parameters.
  Statement& Bind(const std::optional<std::int64_t>& value) {
    if (value) return Bind(*value);
    sqlite3_bind_null(get(), ++_bound);
    return *this;
  }
  Statement& Bind(const std::optional<std::string>& value) {
    if (value) return Bind(*value);
    sqlite3_bind_null(get(), ++_bound);
    return *this;
  }
  // Binds a text as TEXT, for comparisons with columns that hold TEXT.
  Statement& BindText(const std::string& text) {
    // SQLite never finds a BLOB equal to a TEXT value, so players.device_id and requests.endpoint
    // have to be both written and searched through this method. An ordinary Bind would match no
    // row.
    sqlite3_bind_text(get(), ++_bound, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }

  // Needed before a statement is run again: SQLite refuses new bindings on one that has been
  // stepped and not reset, and _bound must return to 0 so that the next Bind fills ?1.
  void Reset() {
    sqlite3_reset(get());
    sqlite3_clear_bindings(get());
    _bound = 0;
  }
  // Moves to the next row. False means the end of the rows or an error; the two are not told apart
  // here.
  bool Row() { return sqlite3_step(get()) == SQLITE_ROW; }
  // For statements that return no rows: true once the statement has run to its end, false for
  // example when a constraint rejects it.
  bool Done() { return sqlite3_step(get()) == SQLITE_DONE; }

  // Columns count from 0 here, while bound parameters count from 1. SQLite gives a null pointer
  // for an empty blob as well as for NULL, so both come back as an empty string. Taking the length
  // from SQLite keeps zero bytes inside the value.
  std::string Bytes(int column) const {
    const void* data = sqlite3_column_blob(get(), column);
    const int size = sqlite3_column_bytes(get(), column);
    return data == nullptr ? std::string()
                           : std::string(static_cast<const char*>(data), static_cast<size_t>(size));
  }
  // Checks the type first, because Bytes() alone cannot tell NULL from an empty value.
  std::optional<std::string> OptionalBytes(int column) const {
    if (sqlite3_column_type(get(), column) == SQLITE_NULL) return std::nullopt;
    return Bytes(column);
  }
  // NULL reads as 0; use OptionalInteger() where the difference matters.
  std::int64_t Integer(int column) const { return sqlite3_column_int64(get(), column); }
  std::optional<std::int64_t> OptionalInteger(int column) const {
    if (sqlite3_column_type(get(), column) == SQLITE_NULL) return std::nullopt;
    return Integer(column);
  }
  double Real(int column) const { return sqlite3_column_double(get(), column); }

  sqlite3_stmt* get() const { return _statement.get(); }

 private:
  std::unique_ptr<sqlite3_stmt, Finalize> _statement;
  int _bound = 0;
};

// Returns the first match when a name occurs more than once, or null when there is none. The
// pointer refers into `pairs` and is valid only until that vector changes or goes away.
const std::string* FindIn(const std::vector<std::pair<std::string, std::string>>& pairs,
                          std::string_view name, bool ignoreCase) {
  for (const auto& [key, value] : pairs) {
    // The sizes are compared first because strncasecmp looks at key.size() characters only:
    // without that check the key "Host" would match the name "Hostname". It also keeps the read
    // inside the view, which need not end in a zero.
    const bool same = ignoreCase
                          ? key.size() == name.size() && strncasecmp(key.data(), name.data(), key.size()) == 0
                          : key == name;
    if (same) return &value;
  }
  return nullptr;
}

// The columns every report query starts with, from `requests r`.
constexpr const char* kOriginColumns = "r.id, r.player_id, r.received_at_ms";

// Reads the three columns of kOriginColumns, so a query using it must select them first and its
// own columns start at index 3. The value is left for the caller to fill.
template <typename T>
Stored<T> OriginOf(const Statement& row) {
  Stored<T> stored;
  stored.requestId = row.Integer(0);
  stored.playerId = row.OptionalInteger(1);
  stored.receivedAtMs = row.Integer(2);
  return stored;
}

// "ORDER BY ... " for the newest `limit` rows in received order.
std::string Newest(const std::string& select, const char* order, int limit) {
  // A limit of zero or less means every row.
  if (limit <= 0) return select + " ORDER BY " + order;
  std::string descending;
  // Adds DESC after each term, recognised by the comma or the end of text that follows it: "1, 4"
  // becomes "1 DESC, 4 DESC". With a single DESC at the end, only the last term would be reversed.
  for (const char* c = order; *c != 0; ++c) {
    descending += *c;
    if (c[1] == ',' || c[1] == 0) descending += " DESC";
  }
  // The inner query picks the newest rows and the outer one turns them back to ascending. With ids
  // 1 to 5 and a limit of 2, the inner gives 5, 4 and the result is 4, 5. SELECT * keeps the
  // column order, so the same numbers work outside. The limit counts rows, not requests, so the
  // oldest request returned may show only its last positions.
  return "SELECT * FROM (" + select + " ORDER BY " + descending + " LIMIT " + std::to_string(limit) +
         ") ORDER BY " + order;
}

}  // namespace

// The name must match exactly, including case. Null means the field was not sent, which differs
// from a field with an empty value.
const std::string* ReceivedRequest::Field(std::string_view name) const {
  return FindIn(fields, name, false);
}

// Ignores case, as HTTP header names do.
const std::string* ReceivedRequest::Header(std::string_view name) const {
  return FindIn(headers, name, true);
}

TrackerStore::~TrackerStore() {
  if (_db != nullptr) sqlite3_close_v2(_db);
}

// Runs one or more statements separated by semicolons and stops at the first that fails. The
// caller holds _mutex and has checked that _db is open.
bool TrackerStore::Execute(const char* sql) const {
  char* message = nullptr;
  if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  platform::Log::Error(std::string("tracker-dev: SQLite: ") +
                       (message != nullptr ? message : "unknown error"));
  // The message is allocated by SQLite and has to go back through its own free function, which
  // accepts null.
  sqlite3_free(message);
  return false;
}

// Compares each table with kAddedColumns and adds what is missing, so running it on an up-to-date
// database changes nothing. It runs after kSchema, because the tables it alters must exist, and
// before the indexes, which use the added columns.
bool TrackerStore::Migrate() {
  for (const AddedColumn& added : kAddedColumns) {
    Statement columns(_db, (std::string("PRAGMA table_info(") + added.table + ")").c_str());
    bool present = false;
    while (columns && columns.Row()) present = present || columns.Bytes(1) == added.column;
    if (present) continue;
    const std::string alter =
        std::string("ALTER TABLE ") + added.table + " ADD COLUMN " + added.column + " " + added.definition;
    if (!Execute(alter.c_str())) return false;
  }
  return Execute(kReportSchema) && Execute(kIndexes);
}

// Closes any earlier connection first, so it can be called again to switch files. On failure _db
// is null again, and the methods that take the lock check for that before they touch the database.
// Foreign key checks and the synchronous mode belong to a connection, not to the file, and so are
// set on each Open.
bool TrackerStore::Open(const std::filesystem::path& file) {
  std::lock_guard lock(_mutex);
  if (_db != nullptr) {
    sqlite3_close_v2(_db);
    _db = nullptr;
  }
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
    // The error text belongs to the handle, so it is read before the close. SQLite can hand back a
    // handle even when opening fails, and that handle still has to be closed.
    platform::Log::Error("tracker-dev: cannot open " + file.string() + ": " + sqlite3_errmsg(_db));
    sqlite3_close_v2(_db);
    _db = nullptr;
    return false;
  }
  // Waits up to 2000 ms when another connection has the database locked, rather than failing at
  // once.
  sqlite3_busy_timeout(_db, 2000);
  // With WAL, NORMAL keeps every committed request across a killed process; only a power loss could
  // take the last ones, which a development tracker can bear for the speed.
  if (!Execute("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;") || !Execute(kSchema) || !Migrate()) {
    sqlite3_close_v2(_db);
    _db = nullptr;
    return false;
  }
  Changed();
  return true;
}

// Finds the player of a device or creates one. The UNIQUE device_id makes the insert do nothing
// for a known device, so repeated calls return the same id.
std::optional<std::int64_t> TrackerStore::PlayerIdFor(const std::string& deviceId) {
  std::lock_guard lock(_mutex);
  if (_db == nullptr) return std::nullopt;
  Statement insert(_db, "INSERT OR IGNORE INTO players (device_id) VALUES (?1)");
  Statement select(_db, "SELECT player_id FROM players WHERE device_id = ?1");
  if (!insert || !select) return std::nullopt;
  if (!insert.BindText(deviceId).Done()) {
    platform::Log::Error(std::string("tracker-dev: SQLite: ") + sqlite3_errmsg(_db));
    return std::nullopt;
  }
  // The count is 0 when the insert was ignored, so looking up a known device announces no change.
  if (sqlite3_changes(_db) > 0) Changed();
  // The id is looked up rather than taken from the last inserted row, because an ignored insert
  // leaves that value at some earlier row.
  if (!select.BindText(deviceId).Row()) return std::nullopt;
  return select.Integer(0);
}

// Replaces all stored facts with those in `device`, including empty ones. first_seen_ms is set
// only while it is still 0: calls at 500 and then 900 leave first 500 and last 900. An unknown id
// matches no row and creates none.
void TrackerStore::UpdatePlayer(std::int64_t playerId, const DeviceFacts& device, std::int64_t nowMs) {
  std::lock_guard lock(_mutex);
  if (_db == nullptr) return;
  Statement update(
      _db,
      "UPDATE players SET first_seen_ms = CASE WHEN first_seen_ms = 0 THEN ?1 ELSE first_seen_ms END,"
      " last_seen_ms = ?1, platform = ?2, lang = ?3, device_model = ?4, device_os = ?5,"
      " client_version = ?6, advertiser_id = ?7 WHERE player_id = ?8");
  // nowMs is bound once although ?1 appears twice in the SQL; the other binds follow the numbers
  // ?2 to ?8.
  if (update && update.Bind(nowMs)
                    .Bind(device.platform)
                    .Bind(device.language)
                    .Bind(device.deviceModel)
                    .Bind(device.deviceOs)
                    .Bind(device.clientVersion)
                    .Bind(device.advertiserId)
                    .Bind(playerId)
                    .Done()) {
    Changed();
  }
}

// The last-seen time is the larger of the stored one and that of the player's newest request: 500
// and 900 give 900. MAX with two arguments returns NULL if either is NULL, so IFNULL supplies 0
// for a player without requests.
std::vector<PlayerRecord> TrackerStore::Players() const {
  std::lock_guard lock(_mutex);
  std::vector<PlayerRecord> players;
  if (_db == nullptr) return players;
  // The latest request of a player may be newer than its latest initialize.
  Statement select(_db,
                   "SELECT p.player_id, p.device_id, p.first_seen_ms,"
                   " MAX(p.last_seen_ms, IFNULL((SELECT MAX(received_at_ms) FROM requests r"
                   "   WHERE r.player_id = p.player_id), 0)),"
                   " p.platform, p.lang, p.device_model, p.device_os, p.client_version, p.advertiser_id"
                   " FROM players p ORDER BY p.player_id");
  while (select && select.Row()) {
    PlayerRecord player;
    player.playerId = select.Integer(0);
    player.deviceId = select.Bytes(1);
    player.firstSeenMs = select.Integer(2);
    player.lastSeenMs = select.Integer(3);
    // Filled by position, so the selected columns 4 to 9 must stay in the order of the members of
    // DeviceFacts.
    player.device = {player.deviceId, select.Bytes(4), select.Bytes(5), select.Bytes(6),
                     select.Bytes(7), select.Bytes(8), select.Bytes(9)};
    players.push_back(std::move(player));
  }
  return players;
}

// Stores the request and everything derived from it, or nothing at all. `report` and `event` may
// be null and are then skipped. The answer columns keep their defaults until RecordAnswer() is
// called with the returned id.
std::optional<std::int64_t> TrackerStore::Record(const ReceivedRequest& request, const Report* report,
                                                 const AttributionEvent* event) {
  std::lock_guard lock(_mutex);
  // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
  // not halfway through the inserts.
  if (_db == nullptr || !Execute("BEGIN IMMEDIATE")) return std::nullopt;
  Statement insert(_db,
                   "INSERT INTO requests (endpoint, received_at_ms, body, player_id, error, failed)"
                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  Statement part(
      _db, "INSERT INTO request_parts (request_id, kind, position, name, value) VALUES (?1, ?2, ?3, ?4, ?5)");
  // From here on `ok` carries the first failure through all later steps, which then do nothing, so
  // a single rollback below covers every case.
  bool ok = insert && part;
  std::int64_t id = 0;
  if (ok) {
    ok = insert.BindText(request.endpoint)
             .Bind(request.receivedAtMs)
             .Bind(request.body)
             .Bind(request.playerId)
             .Bind(request.error)
             .Bind(!request.error.empty())
             .Done();
    // Read before the parts are inserted, because each of those inserts replaces the last row id.
    id = sqlite3_last_insert_rowid(_db);
  }
  // The index in the list becomes the stored position. It restores the order on reading and lets
  // the same name occur twice in one request.
  auto storeParts = [&](int kind, const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (size_t position = 0; ok && position < pairs.size(); ++position) {
      part.Reset();
      ok = part.Bind(id)
               .Bind(kind)
               .Bind(static_cast<std::int64_t>(position))
               .Bind(pairs[position].first)
               .Bind(pairs[position].second)
               .Done();
    }
  };
  storeParts(kFieldPart, request.fields);
  storeParts(kHeaderPart, request.headers);
  if (ok && report != nullptr) ok = StoreReport(id, *report);
  if (ok && event != nullptr) ok = StoreEvent(id, *event);
  if (!ok) {
    // Logged before the rollback, which would overwrite the connection's error text.
    platform::Log::Error(std::string("tracker-dev: SQLite: ") + sqlite3_errmsg(_db));
    Execute("ROLLBACK");
    return std::nullopt;
  }
  if (!Execute("COMMIT")) return std::nullopt;
  Changed();
  return id;
}

// Runs inside the transaction that Record() opened and under its lock; returning false makes
// Record() undo the request as well. Each part of the report is stored on its own, so one report
// may fill several tables, and an empty one fills none and still succeeds.
bool TrackerStore::StoreReport(std::int64_t id, const Report& report) {
  bool ok = true;
  if (!report.progress.empty()) {
    Statement insert(_db,
                     "INSERT INTO progress_steps (request_id, position, step_name, step_count, step_duration,"
                     " status) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // One prepared statement serves all steps and is reset before each. `i` is stored as the
    // position that ProgressSteps() later sorts by.
    for (size_t i = 0; ok && i < report.progress.size(); ++i) {
      const ProgressStep& step = report.progress[i];
      insert.Reset();
      ok = insert && insert.Bind(id)
                         .Bind(static_cast<std::int64_t>(i))
                         .Bind(step.stepName)
                         .Bind(step.stepCount)
                         .Bind(step.stepDuration)
                         .Bind(step.status)
                         .Done();
    }
  }
  if (!report.sessions.empty()) {
    Statement entry(_db,
                    "INSERT INTO session_entries (request_id, position, entry_key, duration, impression_text,"
                    " legacy) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    Statement impression(
        _db,
        "INSERT INTO impressions (request_id, entry_position, position, ad_group_type,"
        " ad_network, ad_unit_format, watch_count, ad_revenue) VALUES (?1, ?2, ?3, ?4, ?5, ?6,"
        " ?7, ?8)");
    // Each entry is written before its impressions, which name it by request id and entry
    // position.
    for (size_t i = 0; ok && i < report.sessions.size(); ++i) {
      const SessionEntry& session = report.sessions[i];
      entry.Reset();
      ok = entry && entry.Bind(id)
                        .Bind(static_cast<std::int64_t>(i))
                        .Bind(session.key)
                        .Bind(session.duration)
                        .Bind(session.impressionText)
                        .Bind(session.legacy)
                        .Done();
      // The key combines both indexes: the third impression of the second entry is stored with
      // entry_position 1 and position 2.
      for (size_t j = 0; ok && j < session.impressions.size(); ++j) {
        const Impression& item = session.impressions[j];
        impression.Reset();
        ok = impression && impression.Bind(id)
                               .Bind(static_cast<std::int64_t>(i))
                               .Bind(static_cast<std::int64_t>(j))
                               .Bind(item.adGroupType)
                               .Bind(item.adNetwork)
                               .Bind(item.adUnitFormat)
                               .Bind(item.watchCount)
                               .Bind(item.adRevenue)
                               .Done();
      }
    }
  }
  if (!report.confirmedKeys.empty()) {
    Statement insert(_db, "INSERT INTO confirmed_keys (request_id, position, entry_key) VALUES (?1, ?2, ?3)");
    for (size_t i = 0; ok && i < report.confirmedKeys.size(); ++i) {
      insert.Reset();
      ok = insert && insert.Bind(id).Bind(static_cast<std::int64_t>(i)).Bind(report.confirmedKeys[i]).Done();
    }
  }
  // A missing price or currency is stored as NULL, so Payments() can tell it from an empty one.
  if (ok && report.payment) {
    const PaymentReport& payment = *report.payment;
    Statement insert(_db,
                     "INSERT INTO payments (request_id, is_subscription, receipt, price, currency,"
                     " user_initiated) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    ok = insert && insert.Bind(id)
                       .Bind(payment.isSubscription)
                       .Bind(payment.receipt)
                       .Bind(payment.price)
                       .Bind(payment.currency)
                       .Bind(payment.userInitiated)
                       .Done();
  }
  // The endpoint is not stored with the attributes; AttributeUpdates() takes it from the request
  // row.
  if (!report.attributes.empty()) {
    Statement insert(
        _db, "INSERT INTO attribute_updates (request_id, position, name, value) VALUES (?1, ?2, ?3, ?4)");
    for (size_t i = 0; ok && i < report.attributes.size(); ++i) {
      insert.Reset();
      ok = insert && insert.Bind(id)
                         .Bind(static_cast<std::int64_t>(i))
                         .Bind(report.attributes[i].first)
                         .Bind(report.attributes[i].second)
                         .Done();
    }
  }
  if (ok && report.performance) {
    const PerformanceReport& performance = *report.performance;
    Statement insert(_db,
                     "INSERT INTO performance_reports (request_id, device_model, device_os, quality_setting,"
                     " initial_fps, final_fps) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    ok = insert && insert.Bind(id)
                       .Bind(performance.deviceModel)
                       .Bind(performance.deviceOs)
                       .Bind(performance.qualitySetting)
                       .Bind(performance.initialFps)
                       .Bind(performance.finalFps)
                       .Done();
  }
  return ok;
}

// Like StoreReport(), it works inside Record()'s transaction. request_id is the primary key, so a
// second event for the same request would be rejected.
bool TrackerStore::StoreEvent(std::int64_t id, const AttributionEvent& event) {
  Statement insert(
      _db,
      "INSERT INTO attribution_events (request_id, app_id, device_id, customer_user_id, event_name,"
      " event_values, event_time) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  return insert && insert.Bind(id)
                       .Bind(event.appId)
                       .Bind(event.deviceId)
                       .Bind(event.customerUserId)
                       .Bind(event.eventName)
                       .Bind(event.eventValues)
                       .Bind(event.eventTime)
                       .Done();
}

// Completes a request that Record() stored earlier. A repeated call replaces status, body and
// fault.
void TrackerStore::RecordAnswer(std::int64_t id, int status, const std::string& body,
                                const std::string& fault, bool failed) {
  std::lock_guard lock(_mutex);
  if (_db == nullptr) return;
  // The OR lets `failed` go from 0 to 1 but never back: a request recorded with an error stays
  // failed even when its answer is passed with failed = false.
  Statement update(_db,
                   "UPDATE requests SET answer_status = ?1, answer_body = ?2, fault = ?3,"
                   " failed = (failed OR ?4) WHERE id = ?5");
  if (update && update.Bind(status).Bind(body).Bind(fault).Bind(failed).Bind(id).Done()) Changed();
}

namespace {

// RequestOf() reads these columns by index, so the two must be changed together.
constexpr const char* kRequestColumns =
    "SELECT id, endpoint, received_at_ms, body, player_id, answer_status, answer_body, fault, error, failed"
    " FROM requests";

// Fields and headers stay empty here, since they live in request_parts and are added by the
// caller.
ReceivedRequest RequestOf(const Statement& row) {
  ReceivedRequest request;
  request.id = row.Integer(0);
  request.endpoint = row.Bytes(1);
  request.receivedAtMs = row.Integer(2);
  request.body = row.Bytes(3);
  request.playerId = row.OptionalInteger(4);
  request.answerStatus = static_cast<int>(row.Integer(5));
  request.answerBody = row.Bytes(6);
  request.fault = row.Bytes(7);
  request.error = row.Bytes(8);
  request.failed = row.Integer(9) != 0;
  return request;
}

}  // namespace

// Appends to the lists of a request that already has its id. It takes no lock, because
// FindRequests() calls it while holding _mutex.
void TrackerStore::LoadParts(ReceivedRequest& request) const {
  Statement parts(
      _db, "SELECT kind, name, value FROM request_parts WHERE request_id = ?1 ORDER BY kind, position");
  if (!parts) return;
  parts.Bind(request.id);
  while (parts.Row()) {
    auto& target = parts.Integer(0) == kFieldPart ? request.fields : request.headers;
    target.emplace_back(parts.Bytes(1), parts.Bytes(2));
  }
}

// Returns the requests of one endpoint, oldest first, or all of them when `endpoint` is empty. All
// parts come from one second query rather than one query per request.
std::vector<ReceivedRequest> TrackerStore::Requests(std::string_view endpoint) const {
  std::lock_guard lock(_mutex);
  std::vector<ReceivedRequest> requests;
  if (_db == nullptr) return requests;
  Statement select(_db,
                   (std::string(kRequestColumns) + " WHERE ?1 = '' OR endpoint = ?1 ORDER BY id").c_str());
  Statement parts(_db,
                  "SELECT request_id, kind, name, value FROM request_parts"
                  " WHERE request_id IN (SELECT id FROM requests WHERE ?1 = '' OR endpoint = ?1)"
                  " ORDER BY request_id, kind, position");
  if (!select || !parts) return requests;
  // BindText() takes a std::string. The filter must be bound as TEXT, or neither the comparison
  // with '' nor the one with the column would match.
  const std::string filter(endpoint);
  select.BindText(filter);
  while (select.Row()) requests.push_back(RequestOf(select));
  // One pass over the parts, both lists ordered by request id.
  parts.BindText(filter);
  // Index of the request that the current part belongs to. It only moves forward: for requests 3
  // and 7 and parts of 3, 3 and 7 it stays at 0 twice, then goes to 1. This depends on both
  // queries sorting by request id.
  size_t at = 0;
  while (parts.Row()) {
    const std::int64_t id = parts.Integer(0);
    while (at < requests.size() && requests[at].id < id) ++at;
    if (at == requests.size()) break;
    // The part's request is not in the list. The part is skipped while `at` stays, since later
    // parts may belong to the request it points to.
    if (requests[at].id != id) continue;
    auto& target = parts.Integer(1) == kFieldPart ? requests[at].fields : requests[at].headers;
    target.emplace_back(parts.Bytes(2), parts.Bytes(3));
  }
  return requests;
}

// Returns one page, newest first, unlike Requests(). A beforeId of 0 starts at the newest request;
// passing the smallest id of one page gives the next. The filters combine with AND, so playerId
// together with withoutPlayer matches nothing.
std::vector<ReceivedRequest> TrackerStore::FindRequests(const RequestQuery& query) const {
  std::lock_guard lock(_mutex);
  std::vector<ReceivedRequest> requests;
  if (_db == nullptr) return requests;
  std::string sql = std::string(kRequestColumns) + " WHERE (?1 = 0 OR id < ?1)";
  if (query.playerId) sql += " AND player_id = ?2";
  if (query.withoutPlayer) sql += " AND player_id IS NULL";
  if (query.failedOnly) sql += " AND failed = 1";
  // SQLite reads a negative LIMIT as no limit, so negative values are raised to 0, which returns
  // no rows.
  sql += " ORDER BY id DESC LIMIT " + std::to_string(std::max(query.limit, 0));
  Statement select(_db, sql.c_str());
  if (!select) return requests;
  select.Bind(query.beforeId);
  // ?2 is in the SQL only when playerId is set, so it is bound under the same condition.
  if (query.playerId) select.Bind(*query.playerId);
  while (select.Row()) requests.push_back(RequestOf(select));
  for (ReceivedRequest& request : requests) LoadParts(request);
  return requests;
}

// Also 0 when the store is not open or the query fails.
std::int64_t TrackerStore::RequestCount() const {
  std::lock_guard lock(_mutex);
  if (_db == nullptr) return 0;
  Statement count(_db, "SELECT COUNT(*) FROM requests");
  return count && count.Row() ? count.Integer(0) : 0;
}

std::int64_t TrackerStore::FailedCount() const {
  std::lock_guard lock(_mutex);
  if (_db == nullptr) return 0;
  Statement count(_db, "SELECT COUNT(*) FROM requests WHERE failed = 1");
  return count && count.Row() ? count.Integer(0) : 0;
}

// Deletes the rows that refer to requests before the requests themselves. Players and attribution
// devices are kept. AUTOINCREMENT does not reuse ids, so new requests continue above the deleted
// ones.
void TrackerStore::ClearRequests() {
  std::lock_guard lock(_mutex);
  if (_db == nullptr) return;
  Execute(
      "BEGIN; DELETE FROM progress_steps; DELETE FROM impressions; DELETE FROM session_entries;"
      " DELETE FROM confirmed_keys; DELETE FROM payments; DELETE FROM attribute_updates;"
      " DELETE FROM performance_reports; DELETE FROM attribution_events; DELETE FROM request_parts;"
      " DELETE FROM requests; COMMIT;");
  Changed();
}

std::vector<Stored<ProgressStep>> TrackerStore::ProgressSteps(int limit) const {
  std::lock_guard lock(_mutex);
  std::vector<Stored<ProgressStep>> rows;
  if (_db == nullptr) return rows;
  const std::string select = std::string("SELECT ") + kOriginColumns +
                             ", s.position, s.step_name, s.step_count, s.step_duration, s.status"
                             " FROM progress_steps s JOIN requests r ON r.id = s.request_id";
  // The numbers in the order are result columns counted from 1: 1 is r.id and 4 is the position.
  // The reads below count from 0, so there the position is 3 and the step's own values start at 4.
  Statement query(_db, Newest(select, "1, 4", limit).c_str());
  while (query && query.Row()) {
    auto row = OriginOf<ProgressStep>(query);
    row.value = {query.Bytes(4), query.Integer(5), query.Integer(6), query.Integer(7)};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Stored<SessionEntry>> TrackerStore::SessionEntries(int limit) const {
  std::lock_guard lock(_mutex);
  std::vector<Stored<SessionEntry>> rows;
  if (_db == nullptr) return rows;
  const std::string select = std::string("SELECT ") + kOriginColumns +
                             ", e.position, e.entry_key, e.duration, e.impression_text, e.legacy"
                             " FROM session_entries e JOIN requests r ON r.id = e.request_id";
  Statement query(_db, Newest(select, "1, 4", limit).c_str());
  // Prepared once and run again for each entry while the outer query is still being read, which
  // SQLite allows for separate statements.
  Statement impressions(
      _db,
      "SELECT ad_group_type, ad_network, ad_unit_format, watch_count, ad_revenue FROM impressions"
      " WHERE request_id = ?1 AND entry_position = ?2 ORDER BY position");
  while (query && query.Row()) {
    auto row = OriginOf<SessionEntry>(query);
    row.value.key = query.Bytes(4);
    row.value.duration = query.Integer(5);
    row.value.impressionText = query.Bytes(6);
    row.value.legacy = query.Integer(7) != 0;
    impressions.Reset();
    // Column 3 is the entry's position, the value StoreReport() saved as entry_position for its
    // impressions.
    impressions.Bind(row.requestId).Bind(query.Integer(3));
    while (impressions && impressions.Row()) {
      row.value.impressions.push_back({impressions.Bytes(0), impressions.Bytes(1), impressions.Bytes(2),
                                       impressions.Integer(3), impressions.Real(4)});
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Stored<std::string>> TrackerStore::ConfirmedKeys(int limit) const {
  std::lock_guard lock(_mutex);
  std::vector<Stored<std::string>> rows;
  if (_db == nullptr) return rows;
  const std::string select =
      std::string("SELECT ") + kOriginColumns +
      ", k.position, k.entry_key FROM confirmed_keys k JOIN requests r ON r.id = k.request_id";
  // Sorting by request and then position gives the keys in the order they were reported. A key
  // confirmed by several requests appears once for each.
  Statement query(_db, Newest(select, "1, 4", limit).c_str());
  while (query && query.Row()) {
    auto row = OriginOf<std::string>(query);
    row.value = query.Bytes(4);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Stored<PaymentReport>> TrackerStore::Payments(int limit) const {
  std::lock_guard lock(_mutex);
  std::vector<Stored<PaymentReport>> rows;
  if (_db == nullptr) return rows;
  const std::string select = std::string("SELECT ") + kOriginColumns +
                             ", p.is_subscription, p.receipt, p.price, p.currency, p.user_initiated"
                             " FROM payments p JOIN requests r ON r.id = p.request_id";
  // Sorting by request id is enough, as a request has at most one payment. With no position
  // column, the payment's own values start at index 3.
  Statement query(_db, Newest(select, "1", limit).c_str());
  while (query && query.Row()) {
    auto row = OriginOf<PaymentReport>(query);
    row.value = {query.Integer(3) != 0, query.Bytes(4), query.OptionalBytes(5), query.OptionalBytes(6),
                 query.Integer(7) != 0};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Stored<AttributeUpdateRow>> TrackerStore::AttributeUpdates(int limit) const {
  std::lock_guard lock(_mutex);
  std::vector<Stored<AttributeUpdateRow>> rows;
  if (_db == nullptr) return rows;
  const std::string select = std::string("SELECT ") + kOriginColumns +
                             ", a.position, r.endpoint, a.name, a.value"
                             " FROM attribute_updates a JOIN requests r ON r.id = a.request_id";
  Statement query(_db, Newest(select, "1, 4", limit).c_str());
  while (query && query.Row()) {
    auto row = OriginOf<AttributeUpdateRow>(query);
    // Column 4 is the endpoint of the request, which tells the caller where the update arrived;
    // the attribute's name and value follow.
    row.value = {query.Bytes(4), query.Bytes(5), query.Bytes(6)};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Stored<PerformanceReport>> TrackerStore::PerformanceReports(int limit) const {
  std::lock_guard lock(_mutex);
  std::vector<Stored<PerformanceReport>> rows;
  if (_db == nullptr) return rows;
  const std::string select = std::string("SELECT ") + kOriginColumns +
                             ", p.device_model, p.device_os, p.quality_setting, p.initial_fps, p.final_fps"
                             " FROM performance_reports p JOIN requests r ON r.id = p.request_id";
  // One report per request, so the order needs no second term and the values start at index 3.
  Statement query(_db, Newest(select, "1", limit).c_str());
  while (query && query.Row()) {
    auto row = OriginOf<PerformanceReport>(query);
    row.value = {query.Bytes(3), query.Bytes(4), query.Integer(5), query.Integer(6), query.Integer(7)};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Stored<AttributionEvent>> TrackerStore::AttributionEvents(int limit) const {
  std::lock_guard lock(_mutex);
  std::vector<Stored<AttributionEvent>> rows;
  if (_db == nullptr) return rows;
  const std::string select = std::string("SELECT ") + kOriginColumns +
                             ", e.app_id, e.device_id, e.customer_user_id, e.event_name, e.event_values,"
                             " e.event_time FROM attribution_events e JOIN requests r ON r.id = e.request_id";
  Statement query(_db, Newest(select, "1", limit).c_str());
  while (query && query.Row()) {
    auto row = OriginOf<AttributionEvent>(query);
    // The six values are assigned by position, so the order in the SELECT must follow the members
    // of AttributionEvent.
    row.value = {query.Bytes(3), query.Bytes(4), query.Bytes(5),
                 query.Bytes(6), query.Bytes(7), query.Bytes(8)};
    rows.push_back(std::move(row));
  }
  return rows;
}

// Adds up counts and durations per player, step name and status, with the time of the latest
// report. Two rows of the same group with counts 2 and 3 give one row with 5. Requests without a
// player are grouped under 0, which is no real player because generated ids start at 1.
std::vector<ProgressTotal> TrackerStore::ProgressTotals() const {
  std::lock_guard lock(_mutex);
  std::vector<ProgressTotal> rows;
  if (_db == nullptr) return rows;
  Statement query(
      _db,
      "SELECT IFNULL(r.player_id, 0), s.step_name, s.status, SUM(s.step_count), SUM(s.step_duration),"
      " MAX(r.received_at_ms) FROM progress_steps s JOIN requests r ON r.id = s.request_id"
      " GROUP BY 1, 2, 3 ORDER BY 1, 2, 3");
  while (query && query.Row()) {
    rows.push_back({query.Integer(0), query.Bytes(1), query.Integer(2), query.Integer(3), query.Integer(4),
                    query.Integer(5)});
  }
  return rows;
}

// Returns those of `keys` that some stored request has confirmed, in the order given; a key passed
// twice can come back twice.
std::vector<std::string> TrackerStore::ConfirmedAmong(const std::vector<std::string>& keys) const {
  std::lock_guard lock(_mutex);
  std::vector<std::string> confirmed;
  if (_db == nullptr) return confirmed;
  // Only existence matters, so the search stops at the first hit and uses the confirmed_by_key
  // index. The key is bound as a blob, just as StoreReport() wrote it.
  Statement query(_db, "SELECT 1 FROM confirmed_keys WHERE entry_key = ?1 LIMIT 1");
  for (const std::string& key : keys) {
    query.Reset();
    if (query && query.Bind(key).Row()) confirmed.push_back(key);
  }
  return confirmed;
}

// One point per session entry in received order, not summed: time, player (0 for none) and
// duration. The last member stays empty, as there is no step name here.
std::vector<SeriesPoint> TrackerStore::SessionSeconds() const {
  std::lock_guard lock(_mutex);
  std::vector<SeriesPoint> points;
  if (_db == nullptr) return points;
  Statement query(_db,
                  "SELECT r.received_at_ms, IFNULL(r.player_id, 0), e.duration FROM session_entries e"
                  " JOIN requests r ON r.id = e.request_id ORDER BY r.id, e.position");
  while (query && query.Row()) points.push_back({query.Integer(0), query.Integer(1), query.Integer(2), {}});
  return points;
}

// One point per stored step, with its status as the value and the step name as the last member.
// The query does not filter by status, so a caller interested in certain ones has to select them.
std::vector<SeriesPoint> TrackerStore::FinishedSteps() const {
  std::lock_guard lock(_mutex);
  std::vector<SeriesPoint> points;
  if (_db == nullptr) return points;
  Statement query(
      _db,
      "SELECT r.received_at_ms, IFNULL(r.player_id, 0), s.status, s.step_name FROM progress_steps s"
      " JOIN requests r ON r.id = s.request_id ORDER BY r.id, s.position");
  while (query && query.Row()) {
    points.push_back({query.Integer(0), query.Integer(1), query.Integer(2), query.Bytes(3)});
  }
  return points;
}

// Returns what was known about the device before this call, then counts the call. The first ask
// gives asks = 0 and the second gives 1.
AttributionDevice TrackerStore::AskConversionData(const std::string& deviceId, std::int64_t nowMs) {
  std::lock_guard lock(_mutex);
  AttributionDevice device;
  device.deviceId = deviceId;
  device.firstAskedMs = nowMs;
  if (_db == nullptr) return device;
  // Makes sure there is a row, so the select and the update below work for a new device too. The
  // id is bound as a blob here and in SetConversionData(), because this table, unlike players,
  // declares device_id as BLOB.
  Statement insert(_db, "INSERT OR IGNORE INTO attribution_devices (device_id) VALUES (?1)");
  Statement select(
      _db, "SELECT asks, first_asked_ms, conversion_data FROM attribution_devices WHERE device_id = ?1");
  Statement count(_db,
                  "UPDATE attribution_devices SET asks = asks + 1,"
                  " first_asked_ms = CASE WHEN first_asked_ms = 0 THEN ?1 ELSE first_asked_ms END"
                  " WHERE device_id = ?2");
  if (!insert || !select || !count || !insert.Bind(deviceId).Done() || !select.Bind(deviceId).Row()) {
    return device;
  }
  device.asks = select.Integer(0);
  // 0 means never asked before, and then nowMs, set above, stands. This also covers a device whose
  // row was created by SetConversionData().
  if (select.Integer(1) != 0) device.firstAskedMs = select.Integer(1);
  device.conversionData = select.OptionalBytes(2);
  // Runs after the values were read, so `asks` does not include this call. The update keeps a
  // first_asked_ms that is already set.
  count.Bind(nowMs).Bind(deviceId).Done();
  Changed();
  return device;
}

// Creates the device's row or replaces only its conversion data, so the number of asks and the
// first time are kept. Data can be set before the device has ever asked; AskConversionData() then
// returns it on the first ask. The text is stored as given, without being parsed.
void TrackerStore::SetConversionData(const std::string& deviceId, const std::string& jsonText) {
  std::lock_guard lock(_mutex);
  if (_db == nullptr) return;
  Statement upsert(_db,
                   "INSERT INTO attribution_devices (device_id, conversion_data) VALUES (?1, ?2)"
                   " ON CONFLICT(device_id) DO UPDATE SET conversion_data = excluded.conversion_data");
  if (upsert && upsert.Bind(deviceId).Bind(jsonText).Done()) Changed();
}

}  // namespace trackerdev
