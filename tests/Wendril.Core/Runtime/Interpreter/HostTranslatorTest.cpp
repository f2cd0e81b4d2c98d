// A host's translator takes its first locale from the page request it
// serves, matched against the project's translation files, before the
// project's setting, WENDRIL_LOCALE and the system's language.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Wendril.Core/Runtime/Interpreter/HostTranslator.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/Translator.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace fs = std::filesystem;
using Syntax::Utf8::Encode;

// A project folder with the given files (path, content).
class Project {
 public:
  explicit Project(std::initializer_list<std::pair<const char*, const char*>> files) {
    root_ = fs::temp_directory_path() / ("wendril-host-translator-" + std::to_string(++made_) +
                                         "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const auto& [path, text] : files) {
      fs::create_directories((root_ / path).parent_path());
      std::ofstream(root_ / path) << text;
    }
  }
  ~Project() { fs::remove_all(root_); }
  std::u16string Folder() const { return Syntax::Utf8::Decode(root_.string()); }

 private:
  static inline int made_ = 0;
  fs::path root_;
};

// The first locale of a new host's translator, serving `request` (none: no request).
std::string FirstLocale(const Project& project, const char16_t* request) {
  auto host = WendrilHost::Text();
  host->SetWorkingFolder(project.Folder());
  if (request) HostTranslator::SetRequest(*host, Values::ParseJson(request));
  return Encode(HostTranslator::For(*host, project.Folder()).Locale());
}

TEST(HostTranslator, ChoosesFromTheRequestFirst) {
  ::unsetenv("WENDRIL_LOCALE");
  const Project both({{"locales/en.json", "{}"}, {"locales/fr-CA.yaml", "a: b\n"}});
  struct Case {
    const char* name;
    const char16_t* request;
    std::string locale;
  } cases[] = {
      {"a language matches a regional file", uR"({ "query": { "lang": "fr" } })", "fr-CA"},
      {"the path's locale comes first", uR"({ "locale": "en", "query": { "lang": "fr" } })", "en"},
      {"a cookie", uR"({ "cookies": { "lang": "FR_ca" } })", "fr-CA"},
      {"the header's best tag that has files",
       uR"({ "headers": { "accept-language": "de, fr;q=0.5" } })", "fr-CA"},
      {"wishes that are no locale are skipped",
       uR"({ "query": { "lang": "fr!" }, "cookies": { "lang": "fr" } })", "fr-CA"},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLocale(both, c.request), c.locale) << c.name;

  // With no file for the wish, the project's setting decides.
  const Project english(
      {{"locales/en.json", "{}"},
       {"wendril.json",
        "{ \"config\": { \"i18n\": { \"locale\": \"de\", \"default\": \"en\" } } }"}});
  EXPECT_EQ(FirstLocale(english, uR"({ "query": { "lang": "fr" } })"), "de");
  EXPECT_EQ(FirstLocale(english, nullptr), "de");
  ::setenv("WENDRIL_LOCALE", "it", 1);
  const Project plain({{"locales/en.json", "{}"}});
  EXPECT_EQ(FirstLocale(plain, uR"({ "query": { "lang": "fr" } })"), "it");
  ::unsetenv("WENDRIL_LOCALE");
  // Without a request, setting or variable, the system's language, when it has files.
  const icu::Locale system = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("fr_BE"), status);
  EXPECT_EQ(FirstLocale(both, nullptr), "fr-CA");
  EXPECT_EQ(FirstLocale(plain, nullptr), "en");
  icu::Locale::setDefault(system, status);
  // Without files nothing matches the system's language: the default locale.
  const Project bare(
      {{"wendril.json", "{ \"config\": { \"i18n\": { \"default\": \"pt_br\" } } }"}});
  EXPECT_EQ(FirstLocale(bare, uR"({ "query": { "lang": "fr" } })"), "pt-BR");
}

TEST(HostTranslator, ChosenOnNeverMakesATranslator) {
  const Project project({{"locales/en.json", "{}"}});
  auto host = WendrilHost::Text();
  host->SetWorkingFolder(project.Folder());
  EXPECT_EQ(HostTranslator::ChosenOn(*host), std::nullopt);
  EXPECT_FALSE(host->Item(u"Translator"));
  Translator& translator = HostTranslator::For(*host, project.Folder());
  EXPECT_EQ(HostTranslator::ChosenOn(*host), std::nullopt);
  translator.Choose(u"fr_FR");
  EXPECT_EQ(HostTranslator::ChosenOn(*host), std::optional<std::u16string>(u"fr-FR"));
}

}  // namespace
}  // namespace Wendril::Core
