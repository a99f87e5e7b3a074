// The system language as one of the fixed English language names that the tracker understands.
//
// On this desktop the language comes from the POSIX locale variables, in the order the C library
// uses for messages: LC_ALL, then LC_MESSAGES, then LANG; a LANGUAGE priority list wins over them as
// long as the locale is not "C"/"POSIX" (the same rule gettext applies).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class SystemLanguage {
  Afrikaans,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,
  Czech,
  Danish,
  Dutch,
  English,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hungarian,
  Icelandic,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Polish,
  Portuguese,
  Romanian,
  Russian,
  SerboCroatian,
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
  ChineseSimplified,
  ChineseTraditional,
  Unknown,
};

std::string_view SystemLanguageName(SystemLanguage language);

// A locale name such as "pt_BR.UTF-8", "zh_TW", "sr@latin" or "C". The C and POSIX locales speak
// English. Anything not in the list is Unknown.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

// Reads the locale variables through `getenv` (std::getenv when empty).
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;
SystemLanguage DetectSystemLanguage(const EnvironmentReader& getenv = {});

}  // namespace platform
