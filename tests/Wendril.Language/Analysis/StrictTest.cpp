// Strict files: where `strict` may stand, what makes a file strict, and the
// declarations a strict file reports when the checker can't prove their type.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

using Syntax::DiagnosticSeverity;

class StrictTest : public AnalysisTest {
 protected:
  // Both come from one analysis, so a case can check the flag and the reports together.
  struct Result {
    bool Strict = false;
    std::vector<std::string> Reports;
  };
  // Each error as "CODE 'spanned text' message"; strict-marked ones end in " (strict)".
  Result Check(const std::u16string& text, const std::u16string& path) {
    // files_ is handed to the analysis here, so a test must add its imported or project files
    // before it calls Check.
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    Result result;
    result.Strict = analysis->IsStrict;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      // Warnings and hints are dropped, so an empty list means no errors, not no diagnostics. What
      // is a warning in other files shows up here once strict makes it an error.
      if (d.Severity != DiagnosticSeverity::Error) continue;
      result.Reports.push_back(N(d.Code) + " '" + N(text.substr(d.Span.Start, d.Span.Length)) +
                               "' " + N(d.Message) + (d.Strict ? " (strict)" : ""));
    }
    return result;
  }
};

// The two forms have their own lists because the reported text can differ: $x in code, but x in a
// name attribute. The messages can be the same.
struct Case {
  const char* Name;
  std::u16string Code;
  std::u16string Xml;
  bool Strict;
  std::vector<std::string> CodeReports;
  std::vector<std::string> XmlReports;
};

TEST_F(StrictTest, PlacementAndUnprovenTypes) {
  // The first case imports this file by a path relative to the folder of the main script.
  files_.AddFile(u"/project/lib.wendril", u"fn helper(): int => 1\n");
  const std::string kItems =
      "The checker can't tell what the items of $x are. In a strict file write the item type, "
      "such as $x: string[] = []. (strict)";
  const std::string kNoValue =
      "f() says it returns int, but it never returns a value, so every call gets null. Return "
      "one: return ..., or write int? if it may give nothing. (strict)";
  // The first "a" is the parameter's name, from fn f(a).
  const std::string kUntyped =
      "Give a a type, such as a: string or a: map, so callers and the editor know what it "
      "takes. (strict)";
  const std::string kResult =
      "The checker can't tell what f gives back. In a strict file write it: fn f(...): string. "
      "(strict)";
  // In the nested case outer has no result type and gives no report: its only return belongs to
  // inner, so it has no value to name a type for. f(a) does return $a, whose type is unknown, so
  // it is reported twice, once for the parameter and once for the result. The misplaced strict is
  // an error without the (strict) mark, and still sets the flag.
  const std::vector<Case> cases = {
      {"strict first, then an import: nothing to say",
       u"strict\nimport \"lib.wendril\"\n$x = 1\n",
       u"<wendril><strict /><import path=\"lib.wendril\" /><let name=\"x\" value=\"1\" "
       u"/></wendril>",
       true,
       {},
       {}},
      {"strict after a declaration is misplaced and still makes the file strict",
       u"$x = 1\nstrict\n",
       u"<wendril><let name=\"x\" value=\"1\" /><strict /></wendril>",
       true,
       {"WD3007 'strict' strict goes at the top of the file, before anything but imports."},
       {"WD3007 '<strict />' <strict /> goes at the top of <wendril>, before anything but "
        "<import>."}},
      {"an empty list",
       u"strict\n$x = []\n",
       u"<wendril><strict /><let name=\"x\" value=\"[]\" /></wendril>",
       true,
       {"WD5020 '$x' " + kItems},
       {"WD5020 'x' " + kItems}},
      {"a variable that starts as null",
       u"strict\n$x = null\n",
       u"<wendril><strict /><let name=\"x\" value=\"null\" /></wendril>",
       true,
       {"WD5020 '$x' $x starts as null, so the checker can't tell what it holds. In a strict file "
        "write its type: $x: string? = null. (strict)"},
       {"WD5020 'x' $x starts as null, so the checker can't tell what it holds. In a strict file "
        "write its type: $x: string? = null. (strict)"}},
      {"a written type proves it",
       u"strict\n$x: string[] = []\n",
       u"<wendril><strict /><let name=\"x\" type=\"string[]\" value=\"[]\" /></wendril>",
       true,
       {},
       {}},
      {"a function without parameter and result types: the hint for the parameter is strict",
       u"strict\nfn f(a) {\n  return $a\n}\n",
       u"<wendril><strict /><fn name=\"f\" params=\"a\"><return value=\"$a\" /></fn></wendril>",
       true,
       {"WD6007 'a' " + kUntyped, "WD5020 'f' " + kResult},
       {"WD6007 'a' " + kUntyped, "WD5020 'f' " + kResult}},
      {"a return inside a nested function is the nested one's",
       u"strict\nfn outer() {\n  fn inner(): int {\n    return 1\n  }\n  echo 'x'\n}\n",
       u"<wendril><strict /><fn name=\"outer\"><fn name=\"inner\" returns=\"int\">"
       u"<return value=\"1\" /></fn><echo>x</echo></fn></wendril>",
       true,
       {},
       {}},
      {"a type warning becomes a strict error",
       u"strict\nfn f(): int {\n  echo 'x'\n}\n",
       u"<wendril><strict /><fn name=\"f\" returns=\"int\"><echo>x</echo></fn></wendril>",
       true,
       {"WD5005 'f' " + kNoValue},
       {"WD5005 'f' " + kNoValue}},
      {"not strict: nothing reported",
       u"$x = []\n",
       u"<wendril><let name=\"x\" value=\"[]\" /></wendril>",
       false,
       {},
       {}},
  };
  for (const Case& c : cases) {
    // The path's ending goes with the form of the text: .wendril for code, .wd.xml for XML.
    Result code = Check(c.Code, u"/project/main.wendril");
    EXPECT_EQ(code.Strict, c.Strict) << c.Name;
    EXPECT_EQ(code.Reports, c.CodeReports) << c.Name;
    Result xml = Check(c.Xml, u"/project/main.wd.xml");
    EXPECT_EQ(xml.Strict, c.Strict) << c.Name;
    EXPECT_EQ(xml.Reports, c.XmlReports) << c.Name;
  }
}

TEST_F(StrictTest, TheProjectFileMakesScriptsStrict) {
  files_.AddFile(u"/project/wendril.json", u"{ \"strict\": true }");
  // The text has no strict line of its own, so the flag can only come from wendril.json, one
  // folder above the script.
  Result nested = Check(u"$x = []\n", u"/project/lib/main.wendril");
  EXPECT_TRUE(nested.Strict);
  // The one error is for the empty list, as in the case of $x = [] above.
  EXPECT_EQ(nested.Reports.size(), 1U);
  // A page is never strict.
  auto page = Analyzer::Analyze(u"<p>hi</p>", u"/project/index.html", &files_, nullptr, 1);
  // wendril.json still says strict and stands above this page too, so it is the kind of file that
  // makes the difference.
  EXPECT_FALSE(page->IsStrict);
}

}  // namespace
}  // namespace Wendril::Language::Testing
