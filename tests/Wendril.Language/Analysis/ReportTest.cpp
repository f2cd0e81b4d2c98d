/*
 * Checks how an analyzer keeps its list of diagnostics: repeats are refused as they are reported,
 * and OneReportPerMistake then thins out reports that stem from the same mistake. Most tests build
 * an analyzer with Over, feed it invented reports through Add and compare what remains, often
 * through Left. The texts are mostly filler, since the codes, spans and severities decide the
 * outcome. The list has an index beside it, so code that edits the list directly must call
 * ReindexDiagnostics before it reports again. The last tests cover severity in the two forms and
 * the wording of suggested fixes.
 */
#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;
using Syntax::TextSpan;

class ReportTest : public AnalysisTest {
 protected:
  // An analyzer over the text (one run), with its own diagnostics only.
  std::unique_ptr<Analyzer> Over(std::u16string text, bool code_form = false) {
    // The path's ending goes with the form of the text: .wendril for code, .wd.xml for XML.
    auto analyzer = std::make_unique<Analyzer>(
        std::make_shared<const Syntax::SourceText>(std::move(text)),
        code_form ? u"/p/a.wendril" : u"/p/a.wd.xml", 0, &files_, nullptr);
    // Running comes first so that whatever the run reports about the filler text is in the list
    // before it is cleared.
    analyzer->Run();
    analyzer->Analysis().Diagnostics.clear();
    // The index must forget the cleared reports as well; otherwise an added report with the code
    // and span of one of them could be refused as a repeat.
    analyzer->Analysis().ReindexDiagnostics();
    return analyzer;
  }
  // Goes through Report, so the refusal of repeats and any change of severity apply to added
  // reports too.
  static void Add(Analyzer& analyzer, std::u16string code, TextSpan span,
                  DiagnosticSeverity severity = DiagnosticSeverity::Error,
                  std::u16string message = u"m") {
    analyzer.Report(span, severity, code, Syntax::Wording(message));
  }
  // Writes each report as code@start+length in list order, for example WD1001@5+2. Severity and
  // message are not shown, so tests that care about them read the list itself.
  static std::vector<std::string> Left(Analyzer& analyzer) {
    std::vector<std::string> out;
    for (const Diagnostic& d : analyzer.Analysis().Diagnostics) {
      out.push_back(N(d.Code) + "@" + std::to_string(d.Span.Start) + "+" +
                    std::to_string(d.Span.Length));
    }
    return out;
  }
};

TEST_F(ReportTest, OneReportPerCodeAndSpan) {
  auto a = Over(u"<wendril></wendril>");
  Add(*a, u"WD4001", {1, 3}, DiagnosticSeverity::Error, u"first");
  // Same code and span as the report before, so it is dropped, and the first message and severity
  // stay. The next two differ in code or in length alone, and both are kept, which makes three.
  Add(*a, u"WD4001", {1, 3}, DiagnosticSeverity::Warning, u"second");
  Add(*a, u"WD4005", {1, 3});
  Add(*a, u"WD4001", {1, 4});
  ASSERT_EQ(a->Analysis().Diagnostics.size(), 3u);
  EXPECT_EQ(N(a->Analysis().Diagnostics[0].Message), "first");
  EXPECT_EQ(a->Analysis().Diagnostics[0].Severity, DiagnosticSeverity::Error);
}

// The index reads its keys from the list: once the list is filtered and reindexed, a report
// taken out can be made again and those kept are still known, wherever they moved to.
TEST_F(ReportTest, AReindexedListKnowsWhatItKept) {
  auto a = Over(u"<wendril></wendril>");
  for (int i = 0; i < 100; ++i) Add(*a, u"WD4001", {i, 1});
  auto& list = a->Analysis().Diagnostics;
  // Takes out the reports at 0 to 49, so those at 50 to 99 move down to the front of the list.
  list.erase(list.begin(), list.begin() + 50);
  a->Analysis().ReindexDiagnostics();
  // Of these hundred, only 0 to 49 are new to the index. They are appended after the kept ones, so
  // list[50] starts at 0 and list[99] at 49.
  for (int i = 0; i < 100; ++i) Add(*a, u"WD4001", {i, 1});
  ASSERT_EQ(list.size(), 100u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(list[i].Span.Start, 50 + i);
  for (int i = 50; i < 100; ++i) EXPECT_EQ(list[i].Span.Start, i - 50);
}

// N reports at N places cost N.
TEST_F(ReportTest, ReportsStayLinear) {
  for (int n : {2000, 8000}) {
    auto a = Over(u"<wendril></wendril>");
    const int64_t before = a->Analysis().Steps;
    for (int i = 0; i < n; ++i) {
      Add(*a, u"WD4001", {i, 1});
      Add(*a, u"WD4001", {i, 1});
    }
    EXPECT_EQ(a->Analysis().Diagnostics.size(), static_cast<size_t>(n));
    // Each pass makes two reports, one new and one repeat, so the bound allows one step per
    // report: 4000 steps for n = 2000 and 16000 for n = 8000. Steps that grew with the length of
    // the list would soon exceed it.
    EXPECT_LE(a->Analysis().Steps - before, int64_t{n} * 2);
  }
}

TEST_F(ReportTest, OneReportPerMistakeTable) {
  struct Case {
    const char* Name;
    std::u16string Text;
    // Given in the order they are made. Position decides the first rows: WD3005 at 5+7 yields to
    // WD1001 at 5+2 because they start together, though their lengths differ. The empty WD3005 at
    // 20 removes the one at 10 on the same line, but not when the line feed at offset 17 lies
    // between them.
    std::vector<std::tuple<std::u16string, TextSpan, DiagnosticSeverity>> Reports;
    // The value rows need the exact span: beside WD4001 at 2+3, WD2004 at 2+3 goes and the one at
    // 2+4 stays. The WD6005 rows depend on code and severity instead, since the report that
    // removes it lies elsewhere in the text.
    std::vector<std::string> Left;
  } cases[] = {
      {"missing attribute where the syntax is wrong",
       u"0123456789012345678901234567890",
       {{u"WD1001", {5, 2}, DiagnosticSeverity::Error},
        {u"WD3005", {5, 7}, DiagnosticSeverity::Error}},
       {"WD1001@5+2"}},
      {"missing attribute of a misplaced element",
       u"0123456789012345678901234567890",
       {{u"WD3007", {3, 1}, DiagnosticSeverity::Error},
        {u"WD3005", {3, 0}, DiagnosticSeverity::Error}},
       {"WD3007@3+1"}},
      {"an empty WD3005 later on the line wins",
       u"0123456789012345678901234567890",
       {{u"WD3005", {10, 4}, DiagnosticSeverity::Error},
        {u"WD3005", {20, 0}, DiagnosticSeverity::Error}},
       {"WD3005@20+0"}},
      {"a line feed between keeps both",
       u"01234567890123456\n890123456789",
       {{u"WD3005", {10, 4}, DiagnosticSeverity::Error},
        {u"WD3005", {20, 0}, DiagnosticSeverity::Error}},
       {"WD3005@10+4", "WD3005@20+0"}},
      {"a value warning at an error's span goes",
       u"0123456789012345678901234567890",
       {{u"WD4001", {2, 3}, DiagnosticSeverity::Error},
        {u"WD2004", {2, 3}, DiagnosticSeverity::Warning},
        {u"WD2004", {2, 4}, DiagnosticSeverity::Warning}},
       {"WD4001@2+3", "WD2004@2+4"}},
      {"two value reports at one span stay",
       u"0123456789012345678901234567890",
       {{u"WD2001", {2, 3}, DiagnosticSeverity::Error},
        {u"WD2004", {2, 3}, DiagnosticSeverity::Warning}},
       {"WD2001@2+3", "WD2004@2+3"}},
      {"a value error removes the unnecessary-code hints",
       u"0123456789012345678901234567890",
       {{u"WD2001", {2, 3}, DiagnosticSeverity::Error},
        {u"WD6005", {8, 3}, DiagnosticSeverity::Hint}},
       {"WD2001@2+3"}},
      {"value warnings keep the hints",
       u"0123456789012345678901234567890",
       {{u"WD2004", {2, 3}, DiagnosticSeverity::Warning},
        {u"WD6005", {8, 3}, DiagnosticSeverity::Hint}},
       {"WD2004@2+3", "WD6005@8+3"}},
      {"an unknown function hides the unused-import hint",
       u"0123456789012345678901234567890",
       {{u"WD4005", {2, 3}, DiagnosticSeverity::Error},
        {u"WD6005", {8, 3}, DiagnosticSeverity::Warning}},
       {"WD4005@2+3"}},
      {"an unknown variable does not",
       u"0123456789012345678901234567890",
       {{u"WD4001", {2, 3}, DiagnosticSeverity::Error},
        {u"WD6005", {8, 3}, DiagnosticSeverity::Warning}},
       {"WD4001@2+3", "WD6005@8+3"}},
  };
  for (const Case& c : cases) {
    auto a = Over(c.Text);
    for (const auto& [code, span, severity] : c.Reports) Add(*a, code, span, severity);
    // Called once all reports are in, because a later report can remove an earlier one.
    a->OneReportPerMistake();
    EXPECT_EQ(Left(*a), c.Left) << c.Name;
  }
}

TEST_F(ReportTest, AMissingImportHidesUnknownNamesButNotVariables) {
  auto a = Over(u"0123456789012345678901234567890");
  // Set by hand before the pass, since the filler text imports nothing.
  a->MissingImport = true;
  Add(*a, u"WD4005", {1, 2});
  Add(*a, u"WD5001", {4, 2});
  Add(*a, u"WD4001", {8, 2});
  Add(*a, u"WD3006", {12, 2}, DiagnosticSeverity::Error, u"Unknown type 'Post'.");
  Add(*a, u"WD6005", {20, 2}, DiagnosticSeverity::Warning);
  a->OneReportPerMistake();
  // WD4005, WD5001 and the unknown type are gone. WD6005 stays, although in the table above a
  // WD4005 takes it away: here the WD4005 is itself hidden.
  EXPECT_EQ(Left(*a), (std::vector<std::string>{"WD4001@8+2", "WD6005@20+2"}));
}

TEST_F(ReportTest, RetiredSpellingsAreErrorsInTheCodeForm) {
  std::u16string retired;
  // Takes a code from the OldSpellings table instead of fixing one here; if several match, the
  // last is used. The assertion after the loop stops the test when none does.
  for (std::u16string code : {u"WD3002", u"WD4006", u"WD6010", u"WD6021"}) {
    if (Syntax::OldSpellings::IsOldSpelling(code)) retired = code;
  }
  ASSERT_FALSE(retired.empty());
  auto code = Over(u"$x = 1\n", true);
  // Both analyzers get the same code, span and Warning, so the form alone accounts for the Error
  // in the first and the unchanged Warning in the second.
  Add(*code, retired, {0, 1}, DiagnosticSeverity::Warning);
  EXPECT_EQ(code->Analysis().Diagnostics.back().Severity, DiagnosticSeverity::Error);
  auto xml = Over(u"<wendril></wendril>");
  Add(*xml, retired, {0, 1}, DiagnosticSeverity::Warning);
  EXPECT_EQ(xml->Analysis().Diagnostics.back().Severity, DiagnosticSeverity::Warning);
}

TEST_F(ReportTest, FixTitlesAndSuggestions) {
  EXPECT_EQ(N(Analyzer::FixTitle({})), "Take out the option");
  EXPECT_EQ(N(Analyzer::FixTitle({u"SoftDeletes", u"Timestamps"})),
            "Extend SoftDeletes and Timestamps");
  auto a = Over(u"<wendril></wendril>");
  // totl is one letter short of total, so total is proposed and other is not the first choice.
  // zzzzzz is close to nothing in its list, and the result is then empty, which is why the first
  // one is asserted before its title is read.
  auto fix = a->SuggestFix({1, 5}, u"totl", {u"total", u"other"});
  ASSERT_TRUE(fix);
  EXPECT_EQ(N((*fix)[0].Title), "Change to total");
  EXPECT_FALSE(a->SuggestFix({1, 5}, u"zzzzzz", {u"total"}));
}

}  // namespace
}  // namespace Wendril::Language::Testing
