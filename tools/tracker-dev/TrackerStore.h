// The local tracker's SQLite file: the players it has registered (one id per device id, kept across
// restarts) and every request it has received, with its form fields in the order they were posted.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trackerdev {

struct ReceivedRequest {
  std::int64_t id = 0;
  std::string endpoint;
  std::int64_t receivedAtMs = 0;                             // Unix time
  std::vector<std::pair<std::string, std::string>> fields;   // decoded, in posted order
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;                                          // the raw request body

  // The first value of the field, or nullptr.
  const std::string* Field(std::string_view name) const;
  // The first value of the header (name compared without case), or nullptr.
  const std::string* Header(std::string_view name) const;
};

class TrackerStore {
 public:
  TrackerStore() = default;
  ~TrackerStore();
  TrackerStore(const TrackerStore&) = delete;
  TrackerStore& operator=(const TrackerStore&) = delete;

  // Opens (creating when needed) the database file. False and an Error line on failure.
  bool Open(const std::filesystem::path& file);

  // The player id of the device, made on its first request.
  std::optional<std::int64_t> PlayerIdFor(const std::string& deviceId);
  // Stores the request; returns its id.
  std::optional<std::int64_t> Record(const ReceivedRequest& request);
  // Requests in the order received; all of them when `endpoint` is empty.
  std::vector<ReceivedRequest> Requests(std::string_view endpoint = {}) const;
  void ClearRequests();

 private:
  bool Execute(const char* sql) const;

  sqlite3* _db = nullptr;
  mutable std::mutex _mutex;
};

}  // namespace trackerdev
