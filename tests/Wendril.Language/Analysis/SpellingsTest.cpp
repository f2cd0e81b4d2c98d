#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnalysisFixture.h"
#include "Wendril.Language/Analysis/Analyzer.h"

namespace Wendril::Language {
namespace {

using Syntax::DiagnosticSeverity;

// The core package installed, as the XML form's values are regions only where its elements
// say so: without it the tests would lean on one run before them.
class SpellingsTest : public Testing::AnalysisTest {};

struct SpellingCase {
  const char16_t* Path;
  const char16_t* Text;
  DiagnosticSeverity Severity;
  // Where the "$" is, which the fix removes.
  int32_t Dollar;
};

TEST_F(SpellingsTest, ParametersWithDollarsAreErrorsInCodeAndWarningsInXml) {
  const SpellingCase cases[] = {
      {u"/p/a.wendril", u"fn double($n) {\n  return $n * 2\n}\n", DiagnosticSeverity::Error, 10},
      {u"/p/a.wd.xml",
       u"<wendril>\n  <fn name=\"double\" params=\"$n\">\n    <return value=\"$n * 2\" />\n  "
       u"</fn>\n</wendril>\n",
       DiagnosticSeverity::Warning, 38},
  };
  for (const SpellingCase& c : cases) {
    auto analysis = Analyzer::Analyze(c.Text, std::u16string(c.Path), nullptr, nullptr);
    std::vector<Syntax::Diagnostic> found;
    for (const auto& d : analysis->Diagnostics) {
      if (d.Code == u"WD6010") found.push_back(d);
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Severity, c.Severity);
    EXPECT_EQ(found[0].Span.Start, c.Dollar);
    ASSERT_EQ(found[0].Fixes.size(), 1u);
    EXPECT_EQ(found[0].Fixes[0].Changes, (std::vector<Syntax::TextChange>{{{c.Dollar, 1}, u""}}));
  }
}

// The XML form's values are read for the retired spellings in lambdas, bare assignment targets
// and texts filled in inside quotes (found at the quoted text), among values that hold none
// (whose trees are passed over). The values are looked through eight units a step: the last
// one's fn, the only mark it holds, stands across two steps.
TEST_F(SpellingsTest, XmlValuesAreReadWhereTheySpellAnOldForm) {
  const std::u16string text =
      u"<wendril>\n"
      u"  <let name=\"n\" value=\"[1, 2]\"/>\n"
      u"  <let name=\"f\" value=\"fn($x) => $x + $n\"/>\n"
      u"  <do>total = 3</do>\n"
      u"  <echo>{ fn($y) => $y }</echo>\n"
      u"  <let name=\"g\" value=\"$n->map(fn(v) => &quot;a { fn($z) => $z }&quot;)\"/>\n"
      u"  <let name=\"h\" value=\"       fn($w) { return $w }\"/>\n"
      u"</wendril>\n";
  auto analysis = Analyzer::Analyze(text, std::u16string(u"/p/a.wd.xml"), nullptr, nullptr);
  std::vector<int32_t> starts;
  for (const auto& d : analysis->Diagnostics) {
    if (d.Code != u"WD6010") continue;
    EXPECT_EQ(d.Severity, DiagnosticSeverity::Warning);
    starts.push_back(d.Span.Start);
  }
  auto at = [&](std::u16string_view written) { return static_cast<int32_t>(text.find(written)); };
  EXPECT_EQ(starts, (std::vector<int32_t>{at(u"$x)"), at(u"total"), at(u"$y)"), at(u"&quot;a"),
                                          at(u"$w)")}));
}

}  // namespace
}  // namespace Wendril::Language
