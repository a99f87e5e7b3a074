/*
 * Renders the tracker's store and its active faults as HTML tables and as plot data. Sections()
 * builds each table as a separate fragment under a name; Page() sets the fragments into a whole
 * document, and Data() returns the same fragments as JSON when the caller's version is out of
 * date. Both take the version before they read the store, so a change in between shows up as a
 * newer version next time. Text from requests goes through Html::Text() or Cell(), which escape
 * it, while Raw() takes markup built here.
 */
#include "tools/tracker-dev/Dashboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "tools/tracker-dev/RequestReader.h"
#include "tools/tracker-dev/TrackerServer.h"

namespace trackerdev {
namespace {

using Json = nlohmann::ordered_json;

// Both limits count bytes of the original text; the note that Shortened() appends comes on top of
// them.
constexpr size_t kShownValueBytes = 300;
constexpr size_t kShownAnswerBytes = 200;

// UTC with the milliseconds dropped: 90061999 becomes 90061 seconds, which is one day, one hour,
// one minute and one second after the epoch. Zero and negative times count as unset and give "-".
std::string TimeText(std::int64_t unixMs) {
  if (unixMs <= 0) return "-";
  const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // Wide enough for any values: six ints of at most 11 characters, five separators and the
  // terminator make 72 bytes.
  char text[96];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// A long value cut for the table; the whole request stays in /dev/requests.
std::string Shortened(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // Cut at a character boundary, never inside a UTF-8 sequence.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // The size given is that of the whole text. With a limit of 300 and 1000 bytes whose byte 300 is
  // the second of a two-byte character, the cut moves back to 299 and the note says 1000 bytes.
  return std::string(text.substr(0, cut)) + "… (" + std::to_string(text.size()) + " bytes)";
}

// Six significant digits, so 0.01234567 becomes 0.0123457 and 1234567 becomes 1.23457e+06.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof(text), "%.6g", value);
  return text;
}

std::string PlayerText(const std::optional<std::int64_t>& playerId) {
  return playerId ? std::to_string(*playerId) : std::string("-");
}

// Builds HTML: Text() escapes, Raw() does not (only for markup made here).
class Html {
 public:
  Html& Raw(std::string_view markup) {
    _out += markup;
    return *this;
  }
  Html& Text(std::string_view text) {
    _out += EscapeHtml(text);
    return *this;
  }
  // Only the text is escaped; `cssClass` goes into the attribute as it is, so pass literals.
  Html& Cell(std::string_view text, const char* cssClass = nullptr) {
    _out += cssClass != nullptr ? std::string("<td class=\"") + cssClass + "\">" : std::string("<td>");
    Text(text);
    _out += "</td>";
    return *this;
  }
  // Leaves the tbody open: the caller adds the rows and then closes both the tbody and the table.
  // The names are not escaped.
  Html& Head(std::initializer_list<const char*> names) {
    _out += "<thead><tr>";
    for (const char* name : names) _out += std::string("<th>") + name + "</th>";
    _out += "</tr></thead><tbody>";
    return *this;
  }
  // `columns` has to equal the number of names given to Head(), or the message does not span the
  // table. Callers use it for an empty list, so that the table still has a row.
  Html& Empty(int columns, const char* text) {
    _out += "<tr><td class=\"empty\" colspan=\"" + std::to_string(columns) + "\">" + text + "</td></tr>";
    return *this;
  }
  // Moves the markup out, so this is the last call on a builder.
  std::string Take() { return std::move(_out); }

 private:
  std::string _out;
};

// The player count is passed in rather than asked for again, so it agrees with the players table
// built from the same list.
std::string Overview(const TrackerStore& store, size_t players) {
  Html html;
  html.Raw("<p class=\"counts\"><span><b>")
      .Text(std::to_string(players))
      .Raw("</b> players</span> <span><b>");
  html.Text(std::to_string(store.RequestCount()))
      .Raw("</b> requests</span> <span class=\"failed-count\"><b>");
  html.Text(std::to_string(store.FailedCount())).Raw("</b> failed</span></p>");
  return html.Take();
}

std::string Players(const std::vector<PlayerRecord>& players) {
  Html html;
  html.Raw("<table id=\"players-table\">")
      .Head({"player id", "device id", "first seen", "last seen", "platform", "language", "model", "OS",
             "client version"});
  for (const PlayerRecord& player : players) {
    html.Raw("<tr data-player=\"").Text(std::to_string(player.playerId)).Raw("\">");
    html.Cell(std::to_string(player.playerId), "player-id")
        .Cell(player.deviceId)
        .Cell(TimeText(player.firstSeenMs));
    html.Cell(TimeText(player.lastSeenMs)).Cell(player.device.platform).Cell(player.device.language);
    html.Cell(player.device.deviceModel).Cell(player.device.deviceOs).Cell(player.device.clientVersion);
    html.Raw("</tr>");
  }
  if (players.empty()) html.Empty(9, "No player has registered yet.");
  html.Raw("</tbody></table>");
  return html.Take();
}

std::string Progress(const std::vector<ProgressTotal>& totals) {
  Html html;
  html.Raw("<table id=\"progress-table\">")
      .Head({"player", "step", "status", "stepCount", "total seconds", "last report"});
  for (const ProgressTotal& total : totals) {
    // Status 1 alone counts as success; any other number is shown as failed, both in the row's
    // class and in the status cell, where 0 reads "0 failed".
    html.Raw("<tr class=\"").Raw(total.status == 1 ? "succeeded" : "not-succeeded").Raw("\">");
    html.Cell(std::to_string(total.playerId)).Cell(total.stepName, "step-name");
    html.Cell(std::to_string(total.status) + (total.status == 1 ? " succeeded" : " failed"));
    html.Cell(std::to_string(total.stepCount), "step-count")
        .Cell(std::to_string(total.seconds), "step-seconds");
    html.Cell(TimeText(total.lastAtMs)).Raw("</tr>");
  }
  if (totals.empty()) html.Empty(6, "No progress reported yet.");
  html.Raw("</tbody></table>");
  return html.Take();
}

// One phrase per impression, joined by "; ". Network "net", format "banner", group "A", 3 watches
// and revenue 0.5 give "net banner [A] ×3, revenue 0.5". An empty network or group is left out, an
// empty format is named as missing, and a session without impressions reads "none".
std::string ImpressionsText(const SessionEntry& entry) {
  std::string text;
  for (const Impression& impression : entry.impressions) {
    if (!text.empty()) text += "; ";
    if (!impression.adNetwork.empty()) text += impression.adNetwork + " ";
    text += impression.adUnitFormat.empty() ? "(no format)" : impression.adUnitFormat;
    if (!impression.adGroupType.empty()) text += " [" + impression.adGroupType + "]";
    text += " ×" + std::to_string(impression.watchCount) + ", revenue " + Number(impression.adRevenue);
  }
  return text.empty() ? "none" : text;
}

// Asks the store twice: first for the latest entries, then for which of their keys are confirmed,
// so only keys that can appear in the table are looked up. Entries without a key are left out of
// the second question.
std::string Sessions(const TrackerStore& store) {
  const auto entries = store.SessionEntries(Dashboard::kTableRows);
  std::vector<std::string> keys;
  for (const auto& entry : entries) {
    if (!entry.value.key.empty()) keys.push_back(entry.value.key);
  }
  const auto confirmedList = store.ConfirmedAmong(keys);
  // A set, so that each row's test is a lookup and not a walk through the list.
  const std::set<std::string> confirmed(confirmedList.begin(), confirmedList.end());
  Html html;
  html.Raw("<table id=\"sessions-table\">")
      .Head({"received", "player", "key", "seconds", "impressions", "confirmed"});
  // The rows are written in the reverse of the order in which the store returns them, as in the
  // other tables fed by a list of received reports.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    const SessionEntry& session = entry->value;
    html.Raw("<tr>").Cell(TimeText(entry->receivedAtMs)).Cell(PlayerText(entry->playerId));
    html.Cell(session.legacy ? "(legacy session)" : session.key, "session-key");
    html.Cell(std::to_string(session.duration), "session-seconds").Cell(ImpressionsText(session));
    // A legacy session has no key to confirm, so it shows "-"; the others show whether their key
    // is in the set.
    html.Cell(session.legacy ? "-" : confirmed.count(session.key) != 0 ? "yes" : "not yet").Raw("</tr>");
  }
  if (entries.empty()) html.Empty(6, "No session reported yet.");
  html.Raw("</tbody></table>");
  return html.Take();
}

std::string Payments(const TrackerStore& store) {
  const auto payments = store.Payments(Dashboard::kTableRows);
  Html html;
  html.Raw("<table id=\"payments-table\">")
      .Head({"received", "player", "subscription", "receipt", "price", "currency", "user initiated"});
  for (auto row = payments.rbegin(); row != payments.rend(); ++row) {
    const PaymentReport& payment = row->value;
    html.Raw("<tr>").Cell(TimeText(row->receivedAtMs)).Cell(PlayerText(row->playerId));
    html.Cell(payment.isSubscription ? "yes" : "no").Cell(Shortened(payment.receipt, kShownValueBytes));
    // Price and currency are optional in a report; "-" marks one that was not given, while an
    // empty one that was given stays an empty cell.
    html.Cell(payment.price.value_or("-")).Cell(payment.currency.value_or("-"));
    html.Cell(payment.userInitiated ? "yes" : "no").Raw("</tr>");
  }
  if (payments.empty()) html.Empty(7, "No payment reported yet.");
  html.Raw("</tbody></table>");
  return html.Take();
}

std::string Attributes(const TrackerStore& store) {
  const auto updates = store.AttributeUpdates(Dashboard::kTableRows);
  Html html;
  html.Raw("<table id=\"attributes-table\">").Head({"received", "player", "endpoint", "attribute", "value"});
  for (auto row = updates.rbegin(); row != updates.rend(); ++row) {
    // The mask is chosen by the attribute's name and replaces the whole value, so not even its
    // length shows, as it would in the note from Shortened().
    const bool secret = IsSecretFieldName(row->value.name);
    html.Raw("<tr>")
        .Cell(TimeText(row->receivedAtMs))
        .Cell(PlayerText(row->playerId))
        .Cell(row->value.endpoint);
    html.Cell(row->value.name).Cell(secret ? kMaskedValue : Shortened(row->value.value, kShownValueBytes));
    html.Raw("</tr>");
  }
  if (updates.empty()) html.Empty(5, "No attribute update yet.");
  html.Raw("</tbody></table>");
  return html.Take();
}

std::string Performance(const TrackerStore& store) {
  const auto reports = store.PerformanceReports(Dashboard::kTableRows);
  Html html;
  html.Raw("<table id=\"performance-table\">")
      .Head({"received", "player", "model", "OS", "quality setting", "initial fps", "final fps"});
  for (auto row = reports.rbegin(); row != reports.rend(); ++row) {
    const PerformanceReport& report = row->value;
    html.Raw("<tr>")
        .Cell(TimeText(row->receivedAtMs))
        .Cell(PlayerText(row->playerId))
        .Cell(report.deviceModel);
    html.Cell(report.deviceOs)
        .Cell(std::to_string(report.qualitySetting))
        .Cell(std::to_string(report.initialFps));
    html.Cell(std::to_string(report.finalFps)).Raw("</tr>");
  }
  if (reports.empty()) html.Empty(7, "No performance report yet.");
  html.Raw("</tbody></table>");
  return html.Take();
}

// These events carry no player id, so the table identifies the sender by device and customer user
// instead.
std::string Attribution(const TrackerStore& store) {
  const auto events = store.AttributionEvents(Dashboard::kTableRows);
  Html html;
  html.Raw("<table id=\"attribution-table\">")
      .Head({"received", "event", "values", "event time", "app", "device", "customer user"});
  for (auto row = events.rbegin(); row != events.rend(); ++row) {
    const AttributionEvent& event = row->value;
    html.Raw("<tr>").Cell(TimeText(row->receivedAtMs)).Cell(event.eventName, "event-name");
    html.Cell(Shortened(event.eventValues, kShownValueBytes)).Cell(event.eventTime).Cell(event.appId);
    html.Cell(event.deviceId).Cell(event.customerUserId).Raw("</tr>");
  }
  if (events.empty()) html.Empty(7, "No attribution event yet.");
  html.Raw("</tbody></table>");
  return html.Take();
}

// Status 0 stands for a request that got no answer. Otherwise the status and the start of the body
// share one cell, such as "200" followed by up to 200 bytes of the answer.
std::string Outcome(const ReceivedRequest& request) {
  if (request.answerStatus == 0) return "no answer";
  return std::to_string(request.answerStatus) + " " + Shortened(request.answerBody, kShownAnswerBytes);
}

// Writes one row per request in the order given. `withPlayer` adds a cell, so it must be the same
// value that RequestTable() used to choose the heading.
void RequestRows(Html& html, const std::vector<ReceivedRequest>& requests, bool withPlayer) {
  for (const ReceivedRequest& request : requests) {
    html.Raw("<tr class=\"request").Raw(request.failed ? " failed" : "").Raw("\" data-request=\"");
    html.Text(std::to_string(request.id)).Raw("\">");
    html.Cell(TimeText(request.receivedAtMs));
    if (withPlayer) html.Cell(PlayerText(request.playerId));
    html.Cell(request.endpoint, "endpoint");
    html.Raw("<td class=\"fields\">");
    for (const auto& [name, value] : request.fields) {
      html.Raw("<span class=\"field\"><span class=\"name\">")
          .Text(name)
          .Raw("</span>=<span class=\"value\">");
      // The value is cut first and escaped afterwards by Text(), so a cut never falls inside an
      // entity such as the one for an ampersand.
      html.Text(IsSecretFieldName(name) ? kMaskedValue : Shortened(value, kShownValueBytes))
          .Raw("</span></span> ");
    }
    for (const auto& [name, value] : request.headers) {
      // The attribution service's key travels as a header: shown as sent, never its value.
      if (!IsSecretHeaderName(name)) continue;
      html.Raw("<span class=\"field header\"><span class=\"name\">").Text(name).Raw("</span>: ");
      html.Raw("<span class=\"value\">").Text(kMaskedValue).Raw("</span></span> ");
    }
    // The raw body is shown only when no form fields were found and the type begins with
    // application/json; the prefix test also accepts a type with a charset after it. A request
    // with fields already shows its content above.
    if (request.fields.empty() && !request.body.empty() && request.Header("Content-Type") != nullptr &&
        request.Header("Content-Type")->rfind("application/json", 0) == 0) {
      html.Raw("<span class=\"field body\">").Text(Shortened(request.body, kShownValueBytes)).Raw("</span>");
    }
    html.Raw("</td>");
    html.Cell(Outcome(request), "answer");
    // Fault and error share the last cell: with both set it reads "fault: X; Y", with one only
    // that one, and with neither it stays empty.
    std::string why = request.fault.empty() ? std::string() : "fault: " + request.fault;
    if (!request.error.empty()) why += (why.empty() ? "" : "; ") + request.error;
    html.Cell(why, "why").Raw("</tr>");
  }
}

std::string RequestTable(const std::vector<ReceivedRequest>& requests, bool withPlayer,
                         const char* emptyText) {
  Html html;
  html.Raw("<table class=\"requests\">");
  if (withPlayer) {
    html.Head({"received", "player", "endpoint", "form fields", "answer", "fault or error"});
  } else {
    html.Head({"received", "endpoint", "form fields", "answer", "fault or error"});
  }
  RequestRows(html, requests, withPlayer);
  // The column counts follow the two headings above: six with the player, five without. Change
  // them together.
  if (requests.empty()) html.Empty(withPlayer ? 6 : 5, emptyText);
  html.Raw("</tbody></table>");
  return html.Take();
}

std::string Failures(const TrackerStore& store) {
  RequestQuery query;
  query.failedOnly = true;
  query.limit = Dashboard::kTableRows;
  return RequestTable(store.FindRequests(query), true, "No request has failed.");
}

// Adds one foldable table of requests. `key` names the block in its data-timeline attribute: the
// player id as text, or "none" for requests without a player. `query.limit` must be above zero,
// because a full table reads its last row below.
void Timeline(Html& html, const TrackerStore& store, const std::string& title, const std::string& key,
              RequestQuery query) {
  const auto requests = store.FindRequests(query);
  html.Raw("<details open class=\"timeline\" data-timeline=\"").Text(key).Raw("\"><summary>").Text(title);
  html.Raw("</summary>").Raw(RequestTable(requests, false, "No request."));
  // As many rows as the limit means there may be older ones, so a link asks for those before the
  // last row's id. With a limit of 50, 50 rows and a last id of 812, player 7's link ends in
  // before=812; 49 rows get no link. The link depends on the last row being the oldest. A query
  // without a player has no page to link to.
  if (static_cast<int>(requests.size()) == query.limit && query.playerId) {
    html.Raw("<p><a href=\"/?player=").Text(std::to_string(*query.playerId)).Raw("&amp;before=");
    html.Text(std::to_string(requests.back().id)).Raw("\">Older requests</a></p>");
  }
  html.Raw("</details>");
}

std::string Timelines(const TrackerStore& store, const std::vector<PlayerRecord>& players,
                      const DashboardView& view) {
  Html html;
  // Player 0 means that none was chosen. A chosen player gets a single, paged timeline in place of
  // all the others, and `beforeId` carries the position taken from the link in Timeline().
  if (view.player != 0) {
    RequestQuery query;
    query.playerId = view.player;
    query.beforeId = view.beforeId;
    query.limit = Dashboard::kPagedTimelineRows;
    Timeline(html, store, "Player " + std::to_string(view.player) + ", older requests",
             std::to_string(view.player), query);
    html.Raw("<p><a href=\"/\">Back to the newest</a></p>");
    return html.Take();
  }
  for (const PlayerRecord& player : players) {
    RequestQuery query;
    query.playerId = player.playerId;
    query.limit = Dashboard::kTimelineRows;
    Timeline(html, store, "Player " + std::to_string(player.playerId) + " (" + player.deviceId + ")",
             std::to_string(player.playerId), query);
  }
  // Requests that belong to no player would show in none of the timelines above, so they get one
  // of their own at the end.
  RequestQuery others;
  others.withoutPlayer = true;
  others.limit = Dashboard::kTimelineRows;
  Timeline(html, store, "Requests of no known player (attribution service, unknown player ids)", "none",
           others);
  return html.Take();
}

std::vector<std::string> FaultableEndpoints() {
  std::vector<std::string> endpoints = TrackerServer::Endpoints();
  for (const std::string& endpoint : TrackerServer::AttributionEndpoints()) endpoints.push_back(endpoint);
  return endpoints;
}

std::string Faults(const DashboardView& view) {
  Html html;
  html.Raw("<table id=\"faults-table\">").Head({"endpoint", "fault", "applies to", ""});
  for (const auto& [endpoint, fault] : view.faults) {
    html.Raw("<tr>").Cell(endpoint, "endpoint").Cell(DescribeFault(fault));
    // A negative count means that the fault has no end; a count of 3 reads "3 more requests".
    html.Cell(fault.count < 0 ? "every request" : std::to_string(fault.count) + " more requests");
    html.Raw("<td><button type=\"button\" class=\"clear-fault\" data-endpoint=\"").Text(endpoint);
    html.Raw("\">Clear</button></td></tr>");
  }
  if (view.faults.empty()) html.Empty(4, "No fault is set: every endpoint answers normally.");
  html.Raw("</tbody></table>");
  return html.Take();
}

// The fault form never changes, so it is not among the refreshed sections (what a person is typing
// stays).
std::string FaultForm() {
  Html html;
  // With novalidate the browser does not hold back a submit, so the min, max and step values below
  // only guide the inputs.
  html.Raw("<form id=\"fault-form\" novalidate><label>Endpoint <select name=\"endpoint\">");
  for (const std::string& endpoint : FaultableEndpoints()) {
    html.Raw("<option>").Text(endpoint).Raw("</option>");
  }
  html.Raw("</select></label>");
  struct Input {
    const char* name;
    const char* label;
    const char* attributes;
  };
  // step="any" admits fractions such as 0.5. The maximum is cut to a whole number of seconds for
  // the attribute.
  const std::string seconds = "type=\"number\" min=\"0\" max=\"" +
                              std::to_string(static_cast<int>(kMaxFaultSeconds)) + "\" step=\"any\"";
  const std::string status = "type=\"number\" min=\"" + std::to_string(kMinFaultStatus) + "\" max=\"" +
                             std::to_string(kMaxFaultStatus) + "\"";
  // The entries point into `seconds` and `status`, so both strings must stay alive and unchanged
  // until the loop below has written the inputs.
  const Input inputs[] = {
      {"httpStatus", "HTTP status", status.c_str()},
      {"serverReturnCode", "ServerReturnCode", "type=\"number\""},
      {"delaySeconds", "Delay (s)", seconds.c_str()},
      {"stallSeconds", "Stall after headers (s)", seconds.c_str()},
      {"cutBodyAfter", "Cut body after (bytes)", "type=\"number\" min=\"0\""},
      {"count", "Requests (empty: all)", "type=\"number\" min=\"1\""},
      {"contentType", "Content-Type", "type=\"text\" placeholder=\"application/json\""},
  };
  for (const Input& input : inputs) {
    html.Raw("<label>")
        .Raw(input.label)
        .Raw(" <input name=\"")
        .Raw(input.name)
        .Raw("\" ")
        .Raw(input.attributes);
    html.Raw("></label>");
  }
  html.Raw(
      "<label class=\"wide\">Body instead of the answer <textarea name=\"body\" "
      "rows=\"2\"></textarea></label>");
  // An empty text area alone cannot tell "leave the answer alone" from "answer with an empty
  // body"; this box makes the difference.
  html.Raw(
      "<label><input type=\"checkbox\" name=\"useBody\"> send this body (empty for an empty body)</label>");
  html.Raw("<label><input type=\"checkbox\" name=\"dropConnection\"> drop the connection</label>");
  html.Raw("<label><input type=\"checkbox\" name=\"resetConnection\"> reset the connection</label>");
  html.Raw("<button type=\"submit\">Set fault</button> <button type=\"button\" id=\"clear-all-faults\">");
  html.Raw("Clear all faults</button><p id=\"fault-message\" role=\"alert\"></p></form>");
  return html.Take();
}

// The names are shared: Page() looks each fragment up by name and Data() sends them as keys. A
// name changed only here would leave an empty section on the page, because looking up an unknown
// key in the map creates an empty string. The players are read once, for the count, the table and
// the timelines.
std::map<std::string, std::string> Sections(const TrackerStore& store, const DashboardView& view) {
  const std::vector<PlayerRecord> players = store.Players();
  std::map<std::string, std::string> sections;
  sections["overview"] = Overview(store, players.size());
  sections["players"] = Players(players);
  sections["progress"] = Progress(store.ProgressTotals());
  sections["sessions"] = Sessions(store);
  sections["payments"] = Payments(store);
  sections["attributes"] = Attributes(store);
  sections["performance"] = Performance(store);
  sections["attribution"] = Attribution(store);
  sections["failures"] = Failures(store);
  sections["timelines"] = Timelines(store, players, view);
  sections["faults"] = Faults(view);
  return sections;
}

// Keeps at most `limit` points, evenly spread, always with the last one.
template <typename T>
std::vector<T> Thinned(std::vector<T> points, size_t limit) {
  // A limit below 2 returns the points untouched, since the step would otherwise divide by zero
  // for a limit of 1.
  if (points.size() <= limit || limit < 2) return points;
  std::vector<T> kept;
  kept.reserve(limit);
  // The step spreads the indexes from the first point to the last: 11 points with a limit of 4
  // give 10/3, and rounding picks 0, 3, 7 and 10. As there are more points than the limit, the
  // step is above 1 and no point is taken twice.
  const double step = static_cast<double>(points.size() - 1) / static_cast<double>(limit - 1);
  for (size_t i = 0; i < limit; ++i) kept.push_back(points[static_cast<size_t>(std::llround(step * i))]);
  return kept;
}

// The level number of a step name ("L012" gives 12), or 0.
int LevelOf(const std::string& stepName) {
  if (stepName.size() < 2 || stepName[0] != 'L') return 0;
  int level = 0;
  for (size_t i = 1; i < stepName.size(); ++i) {
    // Anything but digits after the L gives 0, so "L12b" is no level. The bound is tested before
    // the multiplication: from at most 100000000 one more digit reaches at most 1000000009, which
    // still fits in an int.
    if (stepName[i] < '0' || stepName[i] > '9' || level > 100000000) return 0;
    level = level * 10 + (stepName[i] - '0');
  }
  return level;
}

// Per player: the session seconds summed as entries arrived, and every finished level step
// (level, succeeded or not) as it arrived.
Json Plot(const TrackerStore& store) {
  struct Series {
    std::vector<std::pair<std::int64_t, std::int64_t>> seconds;
    std::vector<std::array<std::int64_t, 3>> steps;  // time, level, status
    std::int64_t total = 0;
  };
  std::map<std::int64_t, Series> byPlayer;
  for (const SeriesPoint& point : store.SessionSeconds()) {
    Series& series = byPlayer[point.playerId];
    // A running total, so the curve depends on the order of the points: values of 30, 45 and 15
    // are plotted as 30, 75 and 90.
    series.total += point.value;
    series.seconds.emplace_back(point.atMs, series.total);
  }
  for (const SeriesPoint& point : store.FinishedSteps()) {
    const int level = LevelOf(point.label);
    // Steps without a level number are left out, and the test comes before byPlayer[] so that such
    // a step alone does not create an empty series.
    if (level > 0) byPlayer[point.playerId].steps.push_back({point.atMs, level, point.value});
  }
  Json players = Json::array();
  for (auto& [playerId, series] : byPlayer) {
    Json seconds = Json::array();
    // Thinning comes after the summing, so each point that is kept still holds the full total up
    // to its time. The series are moved out because the map is not used again.
    for (const auto& [at, total] : Thinned(std::move(series.seconds), Dashboard::kPlotPoints)) {
      seconds.push_back({at, total});
    }
    Json steps = Json::array();
    for (const auto& step : Thinned(std::move(series.steps), Dashboard::kPlotPoints)) {
      steps.push_back({step[0], step[1], step[2]});
    }
    // One player looks like {"player": 7, "seconds": [[time, total]], "steps": [[time, level,
    // status]]}, with the times in the store's own unit.
    players.push_back({{"player", playerId}, {"seconds", seconds}, {"steps", steps}});
  }
  return Json{{"players", players}};
}

// JSON for a <script type="application/json"> block: "<" written as \u003c, so that no text inside
// can end the block.
std::string ScriptSafeJson(const Json& value) {
  // Text from requests may hold invalid UTF-8, for which dump() would throw by default; the
  // replace handler writes a replacement character instead.
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string safe;
  safe.reserve(text.size());
  for (char c : text) {
    // In JSON this character can occur only inside a string, where the escape means the same, so a
    // parser gets the original text back.
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe += c;
    }
  }
  return safe;
}

// Nothing is escaped here: `content` has to be finished markup, and `id` is the fragment's name in
// Sections().
void Section(Html& html, const char* id, const char* title, const std::string& content) {
  html.Raw("<section><h2>").Raw(title).Raw("</h2><div class=\"live\" id=\"").Raw(id).Raw("\">");
  html.Raw(content).Raw("</div></section>");
}

}  // namespace

// Covers text as well as attribute values in either kind of quote. Each input byte is looked at
// once, so the ampersand of an entity just written is not escaped again, and the bytes of
// multi-byte UTF-8 characters pass through unchanged.
std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Changes when either the store or the faults change. The dot keeps the two numbers apart: 1 and
// 23 give "1.23", 12 and 3 give "12.3".
std::string Dashboard::Version(const DashboardView& view) const {
  return std::to_string(_store.Version()) + "." + std::to_string(view.faultVersion);
}

std::string Dashboard::Page(const DashboardView& view) const {
  // Taken before the sections are built. A request that arrives meanwhile may already be in the
  // tables under the old version, which costs one extra refresh; taken afterwards, the version
  // could cover a change that the tables lack.
  const std::string version = Version(view);
  auto sections = Sections(_store, view);
  Html html;
  html.Raw("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">");
  html.Raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  html.Raw("<title>tracker-dev dashboard</title><link rel=\"stylesheet\" href=\"/dashboard.css\"></head>");
  html.Raw("<body data-version=\"").Text(version).Raw("\"");
  if (view.player != 0) html.Raw(" data-paged=\"1\"");
  html.Raw("><header><h1>tracker-dev</h1><span id=\"live-state\">live</span></header><main>");
  Section(html, "overview", "Overview", sections["overview"]);
  html.Raw("<section><h2>Session seconds and level progress</h2><div id=\"plot\"></div>");
  // Entities are not decoded inside a script block, so the plot data needs ScriptSafeJson() and
  // not EscapeHtml().
  html.Raw("<script type=\"application/json\" id=\"plot-data\">").Raw(ScriptSafeJson(Plot(_store)));
  html.Raw("</script></section>");
  Section(html, "players", "Players", sections["players"]);
  Section(html, "progress", "Progress", sections["progress"]);
  Section(html, "sessions", "Sessions", sections["sessions"]);
  Section(html, "payments", "Payments", sections["payments"]);
  Section(html, "attributes", "Attribute updates", sections["attributes"]);
  Section(html, "performance", "Performance reports", sections["performance"]);
  Section(html, "attribution", "Attribution events", sections["attribution"]);
  Section(html, "failures", "Failed requests", sections["failures"]);
  Section(html, "timelines", "Requests per player", sections["timelines"]);
  // Written out instead of calling Section(), which would close the section before the form; the
  // form has to stay outside the live block.
  html.Raw("<section><h2>Faults</h2><div class=\"live\" id=\"faults\">")
      .Raw(sections["faults"])
      .Raw("</div>");
  html.Raw(FaultForm()).Raw("</section>");
  html.Raw("</main><script src=\"/dashboard.js\"></script></body></html>");
  return html.Take();
}

// With the current version the answer is only the version and "changed": false. The versions are
// compared for equality, not order, so any other text, an empty one included, gets all the
// fragments and the plot.
std::string Dashboard::Data(const DashboardView& view, std::string_view knownVersion) const {
  const std::string version = Version(view);
  Json data = {{"version", version}, {"changed", version != knownVersion}};
  if (version != knownVersion) {
    Json sections = Json::object();
    for (auto& [name, html] : Sections(_store, view)) sections[name] = std::move(html);
    data["sections"] = std::move(sections);
    data["plot"] = Plot(_store);
  }
  // Returned as plain JSON and not set inside a script block, so invalid UTF-8 is replaced as in
  // ScriptSafeJson() but "<" stays as it is.
  return data.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace trackerdev
