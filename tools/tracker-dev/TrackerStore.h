// The local tracker's SQLite file: the players it has registered (one id per device id, kept across
// restarts, with what their last initialize said about the device), every request it has received
// (form fields in posted order, headers, the answer it gave and the fault it injected), and the
// reports read out of those requests: progress steps, session entries and their impressions,
// confirmed session keys, payments, attribute updates, performance reports and attribution events.
// A report row belongs to its request and goes when the requests are cleared.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/tracker-dev/RequestReader.h"

namespace trackerdev {

struct ReceivedRequest {
  std::int64_t id = 0;
  std::string endpoint;
  std::int64_t receivedAtMs = 0;                             // Unix time
  std::vector<std::pair<std::string, std::string>> fields;   // decoded, in posted order
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;                                          // the raw request body
  std::optional<std::int64_t> playerId;                      // whose request it is, when known
  int answerStatus = 0;    // the HTTP status answered; 0 before the answer and when none was sent
  std::string answerBody;  // what was answered (or began to be)
  std::string fault;       // the injected fault, described; empty when none
  std::string error;       // why the request's own fields could not be read; empty when they could
  bool failed = false;     // not a plain success: an error status, a fault, an unreadable report or a
                           // ServerReturnCode other than 0

  // The first value of the field, or nullptr.
  const std::string* Field(std::string_view name) const;
  // The first value of the header (name compared without case), or nullptr.
  const std::string* Header(std::string_view name) const;
};

struct PlayerRecord {
  std::int64_t playerId = 0;
  std::string deviceId;
  std::int64_t firstSeenMs = 0;  // the first initialize (0 for players of an older store)
  std::int64_t lastSeenMs = 0;   // the latest request of the player
  DeviceFacts device;            // as the latest initialize gave them
};

// A report row with the request it came in.
template <typename T>
struct Stored {
  std::int64_t requestId = 0;
  std::optional<std::int64_t> playerId;
  std::int64_t receivedAtMs = 0;
  T value;
};

struct AttributeUpdateRow {
  std::string endpoint;
  std::string name;
  std::string value;
};

// One line of the progress table: every stored step of a player with this name and status.
struct ProgressTotal {
  std::int64_t playerId = 0;
  std::string stepName;
  std::int64_t status = 0;
  std::int64_t stepCount = 0;  // summed
  std::int64_t seconds = 0;    // summed
  std::int64_t lastAtMs = 0;
};

struct RequestQuery {
  std::optional<std::int64_t> playerId;  // only this player's requests
  bool withoutPlayer = false;            // only requests of no known player
  std::int64_t beforeId = 0;             // only requests older than this id (0: no bound)
  bool failedOnly = false;
  int limit = 50;  // newest first
};

// A point of a plot: when, whose, and a value (seconds, or a step's status with its name as label).
struct SeriesPoint {
  std::int64_t atMs = 0;
  std::int64_t playerId = 0;
  std::int64_t value = 0;
  std::string label;
};

// What the attribution service knows of one of its devices.
struct AttributionDevice {
  std::string deviceId;
  std::int64_t asks = 0;                      // conversion-data asks answered before this one
  std::int64_t firstAskedMs = 0;              // becomes the install time
  std::optional<std::string> conversionData;  // a JSON object text set for the device, when set
};

class TrackerStore {
 public:
  TrackerStore() = default;
  ~TrackerStore();
  TrackerStore(const TrackerStore&) = delete;
  TrackerStore& operator=(const TrackerStore&) = delete;

  // Opens (creating or bringing up to date when needed) the database file. False and an Error line on
  // failure.
  bool Open(const std::filesystem::path& file);

  // The player id of the device, made on its first request.
  std::optional<std::int64_t> PlayerIdFor(const std::string& deviceId);
  // Keeps what an initialize said about the player's device.
  void UpdatePlayer(std::int64_t playerId, const DeviceFacts& device, std::int64_t nowMs);
  std::vector<PlayerRecord> Players() const;

  // Stores the request with the reports read from it; returns its id.
  std::optional<std::int64_t> Record(const ReceivedRequest& request, const Report* report = nullptr,
                                     const AttributionEvent* event = nullptr);
  // Adds the answer given to a stored request.
  void RecordAnswer(std::int64_t id, int status, const std::string& body, const std::string& fault,
                    bool failed);

  // Requests in the order received; all of them when `endpoint` is empty.
  std::vector<ReceivedRequest> Requests(std::string_view endpoint = {}) const;
  // Newest first, as the query bounds them.
  std::vector<ReceivedRequest> FindRequests(const RequestQuery& query) const;
  std::int64_t RequestCount() const;
  std::int64_t FailedCount() const;
  void ClearRequests();

  // Report rows in the order received (and posted within a request). `limit` keeps the newest rows
  // only (still in order); 0 keeps all.
  std::vector<Stored<ProgressStep>> ProgressSteps(int limit = 0) const;
  std::vector<Stored<SessionEntry>> SessionEntries(int limit = 0) const;
  std::vector<Stored<std::string>> ConfirmedKeys(int limit = 0) const;
  std::vector<Stored<PaymentReport>> Payments(int limit = 0) const;
  std::vector<Stored<AttributeUpdateRow>> AttributeUpdates(int limit = 0) const;
  std::vector<Stored<PerformanceReport>> PerformanceReports(int limit = 0) const;
  std::vector<Stored<AttributionEvent>> AttributionEvents(int limit = 0) const;
  std::vector<ProgressTotal> ProgressTotals() const;
  // The keys among `keys` that some updateSessionDataSuccess request confirmed.
  std::vector<std::string> ConfirmedAmong(const std::vector<std::string>& keys) const;
  // In the order received: every session entry's seconds, and every progress step's status (with
  // the step's name as label).
  std::vector<SeriesPoint> SessionSeconds() const;
  std::vector<SeriesPoint> FinishedSteps() const;

  // The attribution service's view of a device as a conversion-data ask finds it; the ask is
  // counted.
  AttributionDevice AskConversionData(const std::string& deviceId, std::int64_t nowMs);
  void SetConversionData(const std::string& deviceId, const std::string& jsonText);

  // Grows with every change to what the store holds; a page that saw the same value is up to date.
  std::uint64_t Version() const { return _version.load(); }

 private:
  bool Execute(const char* sql) const;
  bool Migrate();
  bool StoreReport(std::int64_t id, const Report& report);
  bool StoreEvent(std::int64_t id, const AttributionEvent& event);
  void LoadParts(ReceivedRequest& request) const;
  void Changed() { ++_version; }

  sqlite3* _db = nullptr;
  mutable std::mutex _mutex;
  std::atomic<std::uint64_t> _version{1};
};

}  // namespace trackerdev
