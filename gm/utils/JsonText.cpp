/*
 * Passes the making, sharing and release of a text's bytes on to JsonNodeArena, which keeps the
 * reference counts, so copies share one block until the last drops it.
 */
#include "gm/utils/JsonText.h"

#include <ostream>
#include <utility>

#include "JsonNodeArena.h"

namespace ZintarUtils {

JsonText::JsonText(std::string_view text) {
  JsonText made = JsonNodeArena::MakeLoneText(text);
  Swap(made);
}

void JsonText::Share() const noexcept {
  if (_data != nullptr) JsonNodeArena::ShareBytes(_data);
}

void JsonText::Drop() noexcept {
  JsonNodeArena::DropBytes(_data);
  _data = nullptr;
  _size = 0;
}

std::ostream& operator<<(std::ostream& out, const JsonText& text) {
  return out << text.view();
}

}  // namespace ZintarUtils
