// The readable (demangled) name of a type, "ZintarGM::VelGmController" rather than its mangled form,
// as messages about components show it.
#pragma once

#include <string>
#include <typeinfo>

namespace platform {

std::string ReadableTypeName(const std::type_info& type);

}  // namespace platform
