// The local tracker's dashboard: one page that shows what the game sent while it plays.
//
// The page is rendered here, whole, as HTML: the players, the progress table, sessions with their
// impressions, payments, attribute updates, performance reports, attribution events, the failed
// requests, a timeline of every request per player (newest first, paged), and the fault controls.
// Every value from a request is escaped on the way in; secrets are masked (RequestReader.h).
//
// Live updates: the page's script polls Data() with the version it holds; when the store or the
// faults changed, the answer carries every section's HTML, made by the same functions as the page,
// and the plot's points, which the script draws as an SVG of its own. Nothing is loaded from
// elsewhere: the script and the style are served by the tracker itself.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "tools/tracker-dev/EndpointFault.h"
#include "tools/tracker-dev/TrackerStore.h"

namespace trackerdev {

struct DashboardView {
  std::map<std::string, EndpointFault> faults;
  std::uint64_t faultVersion = 0;
  std::int64_t player = 0;    // not 0: only this player's timeline, older than `beforeId`
  std::int64_t beforeId = 0;  // 0: from the newest
};

class Dashboard {
 public:
  explicit Dashboard(const TrackerStore& store) : _store(store) {}

  std::string Page(const DashboardView& view) const;
  // {"version":"..","changed":false} when `knownVersion` is current; else also "sections" (name to
  // HTML) and "plot".
  std::string Data(const DashboardView& view, std::string_view knownVersion) const;

  // Requests shown per player timeline, and rows per report table.
  static constexpr int kTimelineRows = 25;
  static constexpr int kPagedTimelineRows = 100;
  static constexpr int kTableRows = 50;
  static constexpr int kPlotPoints = 400;

  static std::string_view Script();
  static std::string_view Style();

 private:
  std::string Version(const DashboardView& view) const;

  const TrackerStore& _store;
};

// Text as HTML text or attribute value: & < > " ' escaped.
std::string EscapeHtml(std::string_view text);

}  // namespace trackerdev
