// What the shipped game's reporting tests use around real processes: a tracker-dev child with its
// listings and faults reached over its own HTTPS, the game's preference file read while the game is
// stopped (or running: SQLite readers do not disturb its writer), and replay files that play levels.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/gmclient/ChildProcess.h"

namespace ck::test {

using Json = nlohmann::json;

class TrackerChild {
 public:
  TrackerChild(const std::filesystem::path& dir) {
    _process =
        std::make_unique<ChildProcess>(dir, "tracker",
                                       std::vector<std::string>{CK_TRACKER_DEV_BINARY, "--port", "0",
                                                                "--data-dir", (dir / "tracker").string()});
    if (!_process->WaitFor("tracker-dev: CA file ", false, std::chrono::seconds(30))) {
      ADD_FAILURE() << "tracker-dev did not start: " << _process->Err();
      return;
    }
    const std::string out = _process->Out();
    std::smatch match;
    if (std::regex_search(out, match, std::regex("serving (https://127\\.0\\.0\\.1:(\\d+)/tracker)"))) {
      url = match[1];
      port = std::stoi(match[2]);
    }
    if (std::regex_search(out, match, std::regex("CA file (\\S+)"))) ca = match[1];
    EXPECT_FALSE(url.empty()) << out;
  }

  Json Get(const std::string& path) {
    auto client = Client();
    auto response = client->Get(path);
    if (!response || response->status != 200) {
      ADD_FAILURE() << "no answer from the tracker for " << path;
      return Json();
    }
    return Json::parse(response->body);
  }
  Json Requests(const std::string& endpoint = {}) {
    Json listing = Get(endpoint.empty() ? "/dev/requests" : "/dev/requests?endpoint=" + endpoint);
    return listing.is_object() ? listing.value("requests", Json::array()) : listing;
  }
  Json Reports() { return Get("/dev/reports"); }

  void SetFault(const std::string& endpoint, const Json& fault) {
    auto client = Client();
    auto response = client->Post("/dev/faults/" + endpoint, fault.dump(), "application/json");
    EXPECT_TRUE(response && response->status == 200) << "fault " << fault.dump() << " on " << endpoint << ": "
                                                     << (response ? response->body : "no answer");
  }
  void ClearFaults() {
    auto client = Client();
    auto response = client->Delete("/dev/faults");
    EXPECT_TRUE(response && response->status == 200);
  }

  std::string url;
  std::string ca;
  int port = 0;

 private:
  std::unique_ptr<httplib::SSLClient> Client() {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(ca.c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(30, 0);
    return client;
  }

  std::unique_ptr<ChildProcess> _process;
};

// The game's preference store, read directly from its file.
class StoredPreferences {
 public:
  explicit StoredPreferences(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(_db);
      _db = nullptr;
    }
  }
  ~StoredPreferences() { sqlite3_close(_db); }
  StoredPreferences(const StoredPreferences&) = delete;
  StoredPreferences& operator=(const StoredPreferences&) = delete;

  std::optional<std::string> String(const std::string& key) const {
    std::optional<std::string> value;
    sqlite3_stmt* statement = Select(key);
    if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 2) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
      value = text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 1))) : "";
    }
    sqlite3_finalize(statement);
    return value;
  }
  std::optional<int> Int(const std::string& key) const {
    std::optional<int> value;
    sqlite3_stmt* statement = Select(key);
    if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 0)
      value = sqlite3_column_int(statement, 1);
    sqlite3_finalize(statement);
    return value;
  }

 private:
  sqlite3_stmt* Select(const std::string& key) const {
    if (_db == nullptr) return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(_db, "SELECT type, value FROM preferences WHERE key = ?1", -1, &statement,
                           nullptr) != SQLITE_OK)
      return nullptr;
    sqlite3_bind_text(statement, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return statement;
  }

  sqlite3* _db = nullptr;
};

// A replay of `cycles` shots, each followed by a tap where the level-end panel's button is (claim
// after a win, restart after a miss), aimed in turn at the goal and beside it, so the run keeps
// finishing levels either way.
inline void WriteLevelLoopReplay(const std::filesystem::path& file, int cycles) {
  std::ofstream out(file);
  out << "curvekick-replay 1 540x960 0.016666666666666666\n";
  const double targets[][2] = {{40, 600}, {306, 625}, {285, 560}, {500, 600}, {270, 640}};
  long frame = 40;
  for (int i = 0; i < cycles; ++i) {
    const double tx = targets[i % 5][0];
    const double ty = targets[i % 5][1];
    out << frame << " down 270 265\n";
    for (int k = 1; k < 14; ++k)
      out << frame + k << " move " << 270 + (tx - 270) * k / 13 << " " << 265 + (ty - 265) * k / 13 << "\n";
    out << frame + 14 << " up " << tx << " " << ty << "\n";
    out << frame + 400 << " down 270 150\n" << frame + 402 << " up 270 150\n";
    frame += 700;
  }
  out << frame << " end\n";
}

// The value of a named field of a listed request.
inline std::string FieldOf(const Json& request, const std::string& name) {
  for (const Json& field : request["fields"])
    if (field["name"] == name) return field["value"];
  return "<absent>";
}

}  // namespace ck::test
