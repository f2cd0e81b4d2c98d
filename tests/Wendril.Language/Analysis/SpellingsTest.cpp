#include <algorithm>
#include <string>
#include <utility>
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

// The code form's values are read for comparisons written as words and lambdas whose
// parameters carry a $, among values that hold no mark of either (whose trees are passed
// over). A value is looked through in pairs of units, eight a step, and a longer one ends with
// a step that overlaps the one before: the words stand in a short value, at a step's end, and in
// the overlapping last step, beside spaces and brackets, and a word inside a name is none.
TEST_F(SpellingsTest, CodeValuesAreReadWhereTheySpellAnOldForm) {
  const std::u16string text =
      u"$a = 1\n$b = 2\n$legend = 3\n"
      u"if $a lt $b {\n  echo 'a'\n}\n"
      u"if $legend ge $b {\n  echo 'b'\n}\n"
      u"if ($legend + $legend) ne($b) {\n  echo 'c'\n}\n"
      u"if $legend > $b {\n  echo 'd'\n}\n"
      u"echo [1]->map(fn($q) { return $q })\n";
  auto analysis = Analyzer::Analyze(text, std::u16string(u"/p/a.wendril"), nullptr, nullptr);
  std::vector<std::pair<std::u16string, int32_t>> found;
  for (const auto& d : analysis->Diagnostics) {
    if (d.Code == u"WD6012" || d.Code == u"WD6010") found.emplace_back(d.Code, d.Span.Start);
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  auto at = [&](std::u16string_view written) { return static_cast<int32_t>(text.find(written)); };
  EXPECT_EQ(found, (std::vector<std::pair<std::u16string, int32_t>>{{u"WD6012", at(u"lt $b")},
                                                                    {u"WD6012", at(u"ge $b")},
                                                                    {u"WD6012", at(u"ne($b)")},
                                                                    {u"WD6010", at(u"$q)")}}));
}

}  // namespace
}  // namespace Wendril::Language
