/*
 * Parses a server reply, hands it out through result and returns true only when ServerReturnCode
 * is the integer 0. On failure result is overwritten too: it is a default JsonValue if the text is
 * no JSON object, otherwise the reply itself.
 */
#include "gm/core/VelGmHelper.h"

#include <string>

#include "gm/core/NumberText.h"
#include "gm/utils/Json.h"

namespace ZintarGM {

bool VelGmHelper::GetServerResult(std::string_view text, ZintarUtils::JsonValue& result) {
  ZintarUtils::JsonValue parsed;
  std::string error;
  if (!ZintarUtils::Json::TryDeserialize(text, parsed, error)) {
    Log.Error("Response CAN NOT be parsed: " + std::string(text));
    result = ZintarUtils::JsonValue();
    return false;
  }
  result = parsed.IsObject() ? std::move(parsed) : ZintarUtils::JsonValue();

  // The log shows -1 for an absent code and 0 for one that is not an integer, so success has to
  // test parsedCode as well.
  std::int32_t code = -1;
  const ZintarUtils::JsonValue* codeValue = result.Find("ServerReturnCode");
  if (codeValue != nullptr) {
    const std::optional<std::int32_t> parsedCode = NumberText::ParseInt32(codeValue->TextForm());
    code = parsedCode.value_or(0);
    if (parsedCode && code == 0) return true;
  }
  std::string line = "Server Error! ServerReturnCode: " + std::to_string(code);
  if (codeValue != nullptr) line += " result[\"ServerReturnCode\"] = " + codeValue->TextForm();
  Log.Error(line);
  return false;
}

}  // namespace ZintarGM
