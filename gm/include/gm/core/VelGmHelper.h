// The answer check every exchange with the tracker shares.
#pragma once

#include <string_view>

#include "gm/log/VelLog.h"
#include "gm/utils/JsonValue.h"

namespace ZintarGM {

class VelGmHelper {
 public:
  // Reads `text` as a JSON answer into `result` (the map, or null when the text is not one) and
  // tells whether it reports success: a "ServerReturnCode" whose text form is the integer 0.
  // Every other answer is logged as an Error line and is false:
  //   "Server Error! ServerReturnCode: N" (-1 without the key), plus
  //   " result["ServerReturnCode"] = V" when the key is there;
  //   "Response CAN NOT be parsed: TEXT" when the reader fails (result is then null).
  static bool GetServerResult(std::string_view text, ZintarUtils::JsonValue& result);

  static inline ZintarLog::VelLog Log{"VelGmHelper", ZintarLog::DebugLevels::Debug};
};

}  // namespace ZintarGM
