/*
 * Checks how a locale name or the process environment becomes one of a fixed list of languages,
 * and how those languages are spelled. The mapping is tested on plain strings, and the detection
 * takes a lookup function in place of the real environment, so the tests neither read nor change
 * the variables of the process.
 */
#include "platform/device/SystemLanguage.h"

#include <gtest/gtest.h>

#include <map>

using platform::DetectSystemLanguage;
using platform::SystemLanguage;
using platform::SystemLanguageFromLocale;
using platform::SystemLanguageName;

TEST(SystemLanguage, LocaleNamesMapToTheLanguageList) {
  // Region, encoding and modifier are ignored for most languages. Chinese is the exception: the
  // region or script picks simplified or traditional, and a bare zh stays plain Chinese. Some
  // codes share a result, such as nb and nn for Norwegian, and iw is the older code for Hebrew.
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "English"},
      {"de_DE@euro", "German"},
      {"pt_BR.utf8", "Portuguese"},
      {"nb_NO.UTF-8", "Norwegian"},
      {"nn_NO", "Norwegian"},
      {"sr_RS@latin", "SerboCroatian"},
      {"hr_HR.UTF-8", "SerboCroatian"},
      {"iw_IL", "Hebrew"},
      {"eu_ES", "Basque"},
      {"fo_FO", "Faroese"},
      {"zh", "Chinese"},
      {"zh_CN.UTF-8", "ChineseSimplified"},
      {"zh_SG", "ChineseSimplified"},
      {"zh_TW.UTF-8", "ChineseTraditional"},
      {"zh_HK", "ChineseTraditional"},
      {"zh-Hant-TW", "ChineseTraditional"},
      {"zh-Hans", "ChineseSimplified"},
      {"C", "English"},
      {"C.UTF-8", "English"},
      {"POSIX", "English"},
      {"tlh_XX", "Unknown"},  // not in the list
      {"", "Unknown"},
  };
  for (const auto& [locale, expected] : cases) {
    EXPECT_EQ(SystemLanguageName(SystemLanguageFromLocale(locale)), expected) << locale;
  }
}

TEST(SystemLanguage, EnvironmentPrecedenceFollowsTheCLibrary) {
  using Env = std::map<std::string, std::string>;
  // Turns a map into the lookup that the detection expects. An absent name gives nullopt while a
  // present but empty one gives an empty string, so the two cases can be told apart.
  auto detect = [](const Env& env) {
    return DetectSystemLanguage([&](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    });
  };
  EXPECT_EQ(detect({{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}}),
            SystemLanguage::French);
  // An empty LC_ALL counts as unset, so the search goes on to LC_MESSAGES, which still wins over
  // LANG.
  EXPECT_EQ(detect({{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "es_ES"}}), SystemLanguage::German);
  EXPECT_EQ(detect({{"LANG", "es_ES.UTF-8"}}), SystemLanguage::Spanish);
  // A LANGUAGE priority list wins over the locale, except under the C locale.
  EXPECT_EQ(detect({{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "tr:en"}}), SystemLanguage::Turkish);
  EXPECT_EQ(detect({{"LANG", "C.UTF-8"}, {"LANGUAGE", "tr:en"}}), SystemLanguage::English);
  // With no variable set at all the result is English, as for the C locale, and not Unknown.
  EXPECT_EQ(detect({}), SystemLanguage::English);
}

TEST(SystemLanguage, NamesAreTheTrackerSpellings) {
  EXPECT_EQ(SystemLanguageName(SystemLanguage::Afrikaans), "Afrikaans");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::Vietnamese), "Vietnamese");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::SerboCroatian), "SerboCroatian");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::ChineseTraditional), "ChineseTraditional");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::Unknown), "Unknown");
  // Pins the numeric value as well: adding or removing a language before Unknown would shift it.
  EXPECT_EQ(static_cast<int>(SystemLanguage::Unknown), 42);
}
