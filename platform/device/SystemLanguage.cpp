/*
 * Works out the user's language from the locale environment variables and maps it to the language
 * list. Detection picks one locale string, by the precedence of the variables, and passes it to
 * the parser, which strips it to a language code and looks that up. Chinese takes a separate path,
 * since its variant depends on what follows the code. The environment is read through a
 * replaceable function, so detection can run on given values.
 */
#include "platform/device/SystemLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

// Indexed by the enum's numeric value, so the names must stand in the enum's order, with Unknown
// last. A name left out would shift those after it and leave an empty one at the end.
constexpr std::array<std::string_view, static_cast<size_t>(SystemLanguage::Unknown) + 1> kNames = {
    "Afrikaans",
    "Arabic",
    "Basque",
    "Belarusian",
    "Bulgarian",
    "Catalan",
    "Chinese",
    "Czech",
    "Danish",
    "Dutch",
    "English",
    "Estonian",
    "Faroese",
    "Finnish",
    "French",
    "German",
    "Greek",
    "Hebrew",
    "Hungarian",
    "Icelandic",
    "Indonesian",
    "Italian",
    "Japanese",
    "Korean",
    "Latvian",
    "Lithuanian",
    "Norwegian",
    "Polish",
    "Portuguese",
    "Romanian",
    "Russian",
    "SerboCroatian",
    "Slovak",
    "Slovenian",
    "Spanish",
    "Swedish",
    "Thai",
    "Turkish",
    "Ukrainian",
    "Vietnamese",
    "ChineseSimplified",
    "ChineseTraditional",
    "Unknown"};

// ISO 639 codes (with the retired ones some systems still use) to the language list.
constexpr std::pair<std::string_view, SystemLanguage> kCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
    {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
    {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian},    {"no", SystemLanguage::Norwegian},
    {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
    {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
    {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
};

std::string Lowercase(std::string_view text) {
  std::string result(text);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char may hold.
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

bool IsCLocale(std::string_view locale) {
  // Cuts the codeset, so "C.UTF-8" counts as the C locale. Without a dot, find returns npos and
  // substr keeps the whole text.
  const std::string_view base = locale.substr(0, locale.find('.'));
  return base == "C" || base == "POSIX";
}

// Chinese is told apart by territory or script: Simplified in the mainland and Singapore,
// Traditional in Taiwan, Hong Kong and Macau.
SystemLanguage ChineseVariant(std::string_view territoryAndScript) {
  const std::string rest = Lowercase(territoryAndScript);
  // The script is searched for anywhere, since a territory may follow it: "Hant-TW" matches on
  // "hant". A territory must be the whole rest. The script also outranks the territory, so
  // "Hans-HK" is Simplified although "hk" alone means Traditional.
  if (rest.find("hant") != std::string::npos || rest == "tw" || rest == "hk" || rest == "mo") {
    return SystemLanguage::ChineseTraditional;
  }
  if (rest.find("hans") != std::string::npos || rest == "cn" || rest == "sg") {
    return SystemLanguage::ChineseSimplified;
  }
  // A bare "zh" or another territory leaves the variant open.
  return SystemLanguage::Chinese;
}

std::optional<std::string> ReadStdEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // Keeps an unset variable apart from an empty one; std::string must not be built from a null
  // pointer.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
  const auto index = static_cast<size_t>(language);
  // A value outside the enum falls back to the last name, "Unknown".
  return index < kNames.size() ? kNames[index] : kNames.back();
}

SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
  if (locale.empty()) return SystemLanguage::Unknown;
  // Must come before the table lookup, which has no entry for "c" or "posix" and would give
  // Unknown.
  if (IsCLocale(locale)) return SystemLanguage::English;
  // language[_territory][.codeset][@modifier]; BCP 47 tags ("zh-Hant-TW") use '-' instead of '_'.
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  // The codeset is already cut off here, so the hyphen of "en.UTF-8" is not taken for a separator.
  // "pt_BR.UTF-8" has become "pt_BR", splits into "pt" and "BR", and gives Portuguese.
  const size_t separator = name.find_first_of("_-");
  const std::string code = Lowercase(name.substr(0, separator));
  const std::string_view rest =
      separator == std::string_view::npos ? std::string_view{} : name.substr(separator + 1);
  // The code table has no "zh" entry, so Chinese has to be handled before the search.
  if (code == "zh") return ChineseVariant(rest);
  for (const auto& [known, language] : kCodes) {
    if (code == known) return language;
  }
  return SystemLanguage::Unknown;
}

SystemLanguage DetectSystemLanguage(const EnvironmentReader& getenv) {
  // An empty function selects the process environment.
  const EnvironmentReader read = getenv ? getenv : EnvironmentReader(&ReadStdEnvironment);
  std::string locale;
  // The order is the precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. An empty
  // value counts as unset and lets the next one decide.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = read(name); value && !value->empty()) {
      locale = *value;
      break;
    }
  }
  // LANGUAGE counts only once a real locale is set; under the C locale, or with none, it is
  // ignored.
  if (!locale.empty() && !IsCLocale(locale)) {
    if (auto priorities = read("LANGUAGE"); priorities && !priorities->empty()) {
      // The list is separated by colons, and only its first entry is used: "de:en" gives "de". If
      // it starts with a colon, that entry is empty and the locale decides.
      const std::string first = priorities->substr(0, priorities->find(':'));
      if (!first.empty()) return SystemLanguageFromLocale(first);
    }
  }
  // The parser would turn an empty string into Unknown, so this case is answered here.
  if (locale.empty()) return SystemLanguage::English;  // no locale set at all is the C locale
  return SystemLanguageFromLocale(locale);
}

}  // namespace platform
