#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"

namespace Wendril::Language {
namespace {

TEST(ValueFormsTest, DurationAsWritten) {
  const std::pair<const char16_t*, std::optional<std::u16string>> cases[] = {
      {u"30", u"30s"},        {u" 1.5 ", u"1.5s"}, {u"1h30m", u"1h30m"},    {u"0", std::nullopt},
      {u"0.0", std::nullopt}, {u"", std::nullopt}, {u"soon", std::nullopt}, {u"1e3", std::nullopt},
  };
  for (const auto& [text, form] : cases) EXPECT_EQ(Analyzer::DurationAsWritten(text), form);
}

struct FormCase {
  const char16_t* Path;
  const char16_t* Text;
  // The codes reported, with the replacement of each one's fix.
  std::vector<std::pair<std::u16string, std::u16string>> Found;
};

// A catalogue with the core package's elements, made for these tests alone.
const Catalog::LanguageCatalog& CoreCatalog() {
  static const Catalog::LanguageCatalog* catalog = [] {
    Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
    return new Catalog::LanguageCatalog(Core::PackageRegistry::Shared());
  }();
  return *catalog;
}

TEST(ValueFormsTest, UnitsAndQuotesAreReportedWithTheirFixes) {
  const FormCase cases[] = {
      {u"/p/a.wendril", u"wait(duration: 30)\n", {{u"WD6018", u"30s"}}},
      {u"/p/a.wendril", u"wait(duration: '30s')\n", {{u"WD6018", u"30s"}}},
      {u"/p/a.wendril", u"wait(duration: 30s)\nwait(duration: 0)\n", {}},
      {u"/p/a.wd.xml",
       u"<wendril>\n  <wait duration=\"90\" />\n  <wait duration=\"2h\" />\n</wendril>\n",
       {{u"WD6018", u"90s"}}},
      {u"/p/a.wendril", u"echo \"Hello\"\n", {{u"WD6020", u"'Hello'"}}},
      {u"/p/a.wendril", u"$x = \"x\"\n", {{u"WD6020", u"'x'"}}},
      // Filled in, an apostrophe, a trailing backslash: double quotes are right.
      {u"/p/a.wendril", u"$n = 1\necho \"Hi {$n}\"\necho \"it's\"\n$y = \"a\\\\\"\n", {}},
      // Several in one expression beside retired spellings: the quotes are reported before
      // any spelling, each expression's last first, as the checks always listed them.
      {u"/p/a.wendril",
       u"$x = [\"a\", \"b\"]\n$ok = $x[0] gt \"c\" || \"d\" lt $x[1]\necho \"e\"\n",
       {{u"WD6020", u"'e'"},
        {u"WD6020", u"'b'"},
        {u"WD6020", u"'a'"},
        {u"WD6020", u"'d'"},
        {u"WD6020", u"'c'"},
        {u"WD6012", u">"},
        {u"WD6012", u"<"}}},
  };
  for (const FormCase& c : cases) {
    auto analysis = Analyzer::Analyze(c.Text, std::u16string(c.Path), nullptr, &CoreCatalog());
    std::vector<std::pair<std::u16string, std::u16string>> found;
    for (const auto& d : analysis->Diagnostics) {
      if (d.Code != u"WD6018" && d.Code != u"WD6020" && d.Code != u"WD6012") continue;
      ASSERT_EQ(d.Fixes.size(), 1u);
      ASSERT_EQ(d.Fixes[0].Changes.size(), 1u);
      found.emplace_back(d.Code, d.Fixes[0].Changes[0].NewText);
    }
    EXPECT_EQ(found, c.Found) << static_cast<int>(&c - cases);
  }
}

}  // namespace
}  // namespace Wendril::Language
