#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/Analyzer.h"

namespace Wendril::Language {
namespace {

using Syntax::DiagnosticSeverity;

struct SpellingCase {
  const char16_t* Path;
  const char16_t* Text;
  DiagnosticSeverity Severity;
  // Where the "$" is, which the fix removes.
  int32_t Dollar;
};

TEST(SpellingsTest, ParametersWithDollarsAreErrorsInCodeAndWarningsInXml) {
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

}  // namespace
}  // namespace Wendril::Language
