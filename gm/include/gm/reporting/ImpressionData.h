// One kind of advertisement impression, as the session entries carry it: which ad group, network and
// unit format, how many impressions were merged into the record and their summed revenue.
//
// The stored and sent form uses the one-letter field names, in this order:
//   {"g":"","n":"NaN","f":"","c":2,"r":0.0}
// A text the caller did not give is written as an empty string.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ZintarGM::Models::UpdateSession {

struct ImpressionData {
  std::string g;       // AdGroupType
  std::string n;       // AdNetwork
  std::string f;       // AdUnitFormat
  std::int32_t c = 0;  // WatchCount
  double r = 0.0;      // AdRevenue

  ImpressionData() = default;
  ImpressionData(std::string adGroupType, std::string adNetwork, std::string adUnitFormat,
                 std::int32_t watchCount, double adRevenue)
      : g(std::move(adGroupType)),
        n(std::move(adNetwork)),
        f(std::move(adUnitFormat)),
        c(watchCount),
        r(adRevenue) {}

  const std::string& AdGroupType() const { return g; }
  const std::string& AdNetwork() const { return n; }
  const std::string& AdUnitFormat() const { return f; }
  std::int32_t WatchCount() const { return c; }
  double AdRevenue() const { return r; }

  // The key records merge under: network, "_", unit format.
  std::string MergeKey() const { return n + "_" + f; }

  template <class F>
  static void Fields(F& fields) {
    fields("g", &ImpressionData::g)("n", &ImpressionData::n)("f", &ImpressionData::f)(
        "c", &ImpressionData::c)("r", &ImpressionData::r);
  }
};

}  // namespace ZintarGM::Models::UpdateSession
