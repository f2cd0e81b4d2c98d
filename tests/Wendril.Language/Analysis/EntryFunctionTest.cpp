// The script's entry function runs by itself after the top-level code: a call of it there runs
// it twice and is warned of, in both forms, with a fix that removes a statement that is only
// the call; calls that run later (in functions, in function literals) are not.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class EntryFunctionTest : public AnalysisTest {
 protected:
  std::vector<std::string> Calls(const std::u16string& text, const std::u16string& path) {
    return ReportsOf("WD5019", text, path);
  }
  // The text after the first fix of the first WD5019.
  std::u16string Fixed(const std::u16string& text, const std::u16string& path) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      if (d.Code != u"WD5019" || d.Fixes.empty()) continue;
      std::u16string out = text;
      const Syntax::TextChange& change = d.Fixes[0].Changes.at(0);
      out.replace(change.Span.Start, change.Span.Length, change.NewText);
      return out;
    }
    return u"(no fix)";
  }
};

constexpr const char* kTwice =
    " runs by itself once the script's top-level code has run, so calling it here runs it "
    "twice. Remove this call.";

TEST_F(EntryFunctionTest, CallsInTopLevelCodeInBothForms) {
  const std::u16string code_main = u"fn main() {\n  echo 'x'\n}\n";
  const std::u16string xml_main = u"<fn name=\"main\"><echo>x</echo></fn>";
  const std::string fixed =
      std::string("WD5019 w 'main' main") + kTwice + " [Remove the call to main: ]";
  const std::vector<FormsCase> cases = {
      {"a statement that is the call",
       code_main + u"@main()\n",
       xml_main + u"<call fn=\"main\"/>",
       {fixed}},
      {"a call inside a statement that does more: no fix",
       code_main + u"echo main()\n",
       xml_main + u"<echo value=\"@main()\"/>",
       {std::string("WD5019 w 'main' main") + kTwice}},
      {"a call inside a function runs when that function does",
       code_main + u"fn again() {\n  @main()\n}\n@again()\n",
       xml_main + u"<fn name=\"again\"><call fn=\"main\"/></fn><call fn=\"again\"/>",
       {}},
      {"a call inside a function literal runs when the literal is called",
       code_main + u"$later = fn() => main()\n",
       xml_main + u"<let name=\"later\" value=\"fn() => @main()\"/>",
       {}},
      {"another function's call",
       code_main + u"fn other() {\n}\n@other()\n",
       xml_main + u"<fn name=\"other\"/><call fn=\"other\"/>",
       {}},
  };
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) { return Calls(text, path); },
      true);
}

TEST_F(EntryFunctionTest, OnlyTheScriptsOwnTopLevelEntryFunction) {
  // A test file runs no entry function.
  EXPECT_TRUE(Calls(u"fn main() {\n}\n@main()\n", u"/project/main.test.wendril").empty());
  // A function named main inside a type is a method.
  EXPECT_TRUE(Calls(u"type T {\n  x: int\n  fn main() => 1\n}\n$t = T(x: 1)\necho $t->main()\n",
                    u"/project/main.wendril")
                  .empty());
  // The project names another entry function.
  files_.AddFile(u"/project/wendril.json", u"{ \"app\": { \"main_function\": \"start\" } }");
  EXPECT_EQ(
      Calls(u"fn start() {\n}\nfn main() {\n}\n@start()\n@main()\n", u"/project/main.wendril"),
      std::vector<std::string>{std::string("WD5019 w 'start' start") + kTwice +
                               " [Remove the call to start: ]"});
}

// The fix removes the statement with its doc comment and the lines they stood on.
TEST_F(EntryFunctionTest, TheFixRemovesTheWholeStatement) {
  EXPECT_EQ(
      Fixed(u"fn main() {\n}\n/// Runs it now.\n@main()\necho 'after'\n", u"/project/main.wendril"),
      u"fn main() {\n}\necho 'after'\n");
  EXPECT_EQ(Fixed(u"<wendril>\n  <fn name=\"main\"/>\n  <!--- Runs it now. -->\n  <call "
                  u"fn=\"main\"/>\n  <echo>after</echo>\n</wendril>",
                  u"/project/main.wd.xml"),
            u"<wendril>\n  <fn name=\"main\"/>\n  <echo>after</echo>\n</wendril>");
  // Something else on the statement's line stays, and so does the line.
  EXPECT_EQ(Fixed(u"<wendril><fn name=\"main\"/><call fn=\"main\"/><echo>after</echo></wendril>",
                  u"/project/main.wd.xml"),
            u"<wendril><fn name=\"main\"/><echo>after</echo></wendril>");
}

}  // namespace
}  // namespace Wendril::Language::Testing
