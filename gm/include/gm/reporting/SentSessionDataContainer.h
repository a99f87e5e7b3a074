// The session outbox: the entries not yet accepted by the tracker, oldest first.
//   {"impressionDataList":[{"k":"42_1700000000","d":41,"i":"{}"}]}
// The empty outbox is stored as "{}", which reads as an empty list.
#pragma once

#include <vector>

#include "gm/reporting/SentSessionData.h"

namespace ZintarGM::Models::UpdateSession {

struct SentSessionDataContainer {
  std::vector<SentSessionData> impressionDataList;

  std::vector<SentSessionData>& SentImpressionDataList() { return impressionDataList; }
  const std::vector<SentSessionData>& SentImpressionDataList() const { return impressionDataList; }

  template <class F>
  static void Fields(F& fields) {
    fields("impressionDataList", &SentSessionDataContainer::impressionDataList);
  }
};

}  // namespace ZintarGM::Models::UpdateSession
