/*
 * Turns JSON reading problems into log warnings and returns nothing, leaving the caller to carry
 * on after a mismatched field or unreadable text.
 */
#include "platform/serial/JsonRecord.h"

#include "platform/log/Log.h"

namespace platform::json_record_detail {

void ReportMismatch(const std::string& path, const char* expected, const OrderedJson& found) {
  Log::Warning("JSON field \"" + path + "\" expects " + expected + ", found " + found.type_name() +
               "; the field keeps its value");
}

void ReportBadText(const std::string& message) {
  Log::Warning("Cannot read a JSON record: " + message);
}

}  // namespace platform::json_record_detail
