// The impressions collected since the last session report, as stored and sent:
//   {"impressionDataList":[{"g":"","n":"NaN","f":"","c":2,"r":0.0}]}
#pragma once

#include <vector>

#include "gm/reporting/ImpressionData.h"

namespace ZintarGM::Models::UpdateSession {

struct ImpressionDataContainer {
  std::vector<ImpressionData> impressionDataList;

  template <class F>
  static void Fields(F& fields) {
    fields("impressionDataList", &ImpressionDataContainer::impressionDataList);
  }
};

}  // namespace ZintarGM::Models::UpdateSession
