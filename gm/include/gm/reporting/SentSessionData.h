// One entry of the session outbox: its unique key (player id, "_", server-adjusted Unix seconds at
// the moment it was made), the foreground seconds it covers and the impression text of that moment
// (an impression container's JSON, or "{}"), carried as a JSON string.
//   {"k":"42_1700000000","d":41,"i":"{}"}
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ZintarGM::Models::UpdateSession {

struct SentSessionData {
  std::string k;       // Key
  std::int32_t d = 0;  // Duration
  std::string i;       // ImpressionData

  SentSessionData() = default;
  SentSessionData(std::string key, std::int32_t duration, std::string impressionData)
      : k(std::move(key)), d(duration), i(std::move(impressionData)) {}

  const std::string& Key() const { return k; }
  std::int32_t Duration() const { return d; }
  const std::string& ImpressionData() const { return i; }

  template <class F>
  static void Fields(F& fields) {
    fields("k", &SentSessionData::k)("d", &SentSessionData::d)("i", &SentSessionData::i);
  }
};

}  // namespace ZintarGM::Models::UpdateSession
