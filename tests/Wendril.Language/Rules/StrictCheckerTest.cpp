/*
 * Checks which diagnostics of an analysed script count as strict problems. The test starts with a
 * script that has errors but isn't strict, then sets the strict flag and puts in hand-made
 * diagnostics to try the filter and the order.
 */
#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Rules/StrictChecker.h"

namespace Wendril::Language {
namespace {

using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;

// The message follows from the start, so the result shows that offset and message stay together.
Diagnostic Marked(int32_t start, std::u16string code, DiagnosticSeverity severity, bool strict) {
  Diagnostic d({start, 1}, severity, std::move(code), start == 2 ? u"two" : u"nine");
  d.Strict = strict;
  return d;
}

TEST(StrictCheckerTest, OnlyStrictMarkedErrorsOfAStrictFileCountInOffsetOrder) {
  auto analysis = Analyzer::Analyze(u"fn f(a, a) {\n}\n", u"/p/a.wendril", nullptr, nullptr);
  ASSERT_FALSE(analysis->Diagnostics.empty());
  // Not strict: nothing, though the file has errors.
  EXPECT_TRUE(StrictChecker::ProblemsOf(*analysis).empty());
  EXPECT_TRUE(StrictChecker::Check(u"/p/a.wendril", u"fn f(a, a) {\n}\n").empty());

  analysis->IsStrict = true;
  // Two of the four remain: the one at 1 has no strict mark and the one at 0 is a hint. The others
  // come back sorted, 2 before 9.
  analysis->Diagnostics = {Marked(9, u"WD5005", DiagnosticSeverity::Error, true),
                           Marked(2, u"WD5003", DiagnosticSeverity::Error, true),
                           Marked(1, u"WD4004", DiagnosticSeverity::Error, false),
                           Marked(0, u"WD5010", DiagnosticSeverity::Hint, true)};
  EXPECT_EQ(StrictChecker::ProblemsOf(*analysis),
            (std::vector<Core::StrictProblem>{{2, u"WD5003", u"two"}, {9, u"WD5005", u"nine"}}));
}

}  // namespace
}  // namespace Wendril::Language
