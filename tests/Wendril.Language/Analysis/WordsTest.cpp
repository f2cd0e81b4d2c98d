// Bare words where a value is expected, in both forms: names written without
// their `$` or `@` and unquoted text in arithmetic, and the places the run
// reads words otherwise (call arguments, types, money, handled faults).
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Narrows the reports to one code, WD2004, so these scripts may give other reports without
// upsetting the expected lists.
class WordsTest : public AnalysisTest {
 protected:
  // Hides the inherited Reports. Described writes the strings without a severity letter, so
  // expected texts here begin "WD2004 'y'" and can't be shared with WalkTest, where an e or w
  // follows the code.
  std::vector<std::string> Reports(const std::u16string& text, const std::u16string& path) {
    auto analysis = Analyzer::Analyze(text, path, &files_, nullptr);
    std::vector<std::string> out;
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      // A row with an empty list therefore says that no word was reported, not that the script had
      // no reports at all.
      if (d.Code == u"WD2004") out.push_back(Described(text, d));
    }
    return out;
  }
};

using Case = FormsCase;

// Each row gives one script in both forms and a single expected list, so the two forms must agree
// on the words, the text pointed at and the fixes.
TEST_F(WordsTest, BothForms) {
  // In a list just the word is reported and quoted, but in arithmetic the whole expression is: red
  // + 1 becomes 'red + 1'. A word used twice is named once, so red - green - red speaks of "red
  // and green".
  const std::vector<Case> cases = {
      {"a variable and a function without their marks",
       u"$y = 1\nfn greet() => 1\necho y\necho greet\n",
       u"<wendril><let name=\"y\" value=\"1\" /><fn name=\"greet\" value=\"1\" /><echo>{ y "
       u"}</echo><echo>{ greet }</echo></wendril>",
       {"WD2004 'y' 'y' isn't a value. Did you mean $y? [Change to $y: $y]",
        "WD2004 'greet' 'greet' isn't a value. To pass the function, write @greet. [Change to "
        "@greet: @greet]"}},
      {"an unknown word in a list, and a lambda's words a query may read as SQL",
       u"echo [red, 2]\n$f = fn($u) => $u.role in [editor, admin]\n",
       u"<wendril><echo>{ [red, 2] }</echo><let name=\"f\" value=\"fn($u) => $u.role in [editor, "
       u"admin]\" /></wendril>",
       {"WD2004 'red' 'red' isn't a value. Variables start with $ ($red), and text needs quotes "
        "('red'). [Quote as 'red': 'red']"}},
      {"unquoted text worked out",
       u"echo red + 1\necho red - green - red\n",
       u"<wendril><echo>{ red + 1 }</echo><echo>{ red - green - red }</echo></wendril>",
       {"WD2004 'red + 1' red + 1 isn't a value: red isn't a variable, so it can't be worked out. "
        "Text needs quotes ('red + 1'). [Quote as 'red + 1': 'red + 1']",
        "WD2004 'red - green - red' red - green - red isn't a value: red and green aren't "
        "variables, so it can't be worked out. Text needs quotes ('red - green - red'). [Quote as "
        "'red - green - red': 'red - green - red']"}},
      {"words the run reads otherwise",
       u"type P {\n  n: number\n}\necho P\necho GBP9.50\necho @format_list(['a'], or)\necho (red "
       u"catch => 1)\necho match 3 {\n  _ => 1\n}\n",
       u"<wendril><type name=\"P\"><field name=\"n\" type=\"number\" /></type><echo>{ P "
       u"}</echo><echo>{ GBP9.50 }</echo><echo>{ @format_list(['a'], or) }</echo><echo>{ (red "
       u"catch => 1) }</echo><echo>{ match 3 { _ => 1 } }</echo></wendril>",
       {}},
  };
  // The lambda hands over this fixture's Reports, so the filter for the one code applies to both
  // forms.
  ExpectBothForms(cases, [this](const std::u16string& text, const std::u16string& path) {
    return Reports(text, path);
  });
}

// A date pattern written without quotes: the sentence in both forms, and in
// the code form a fix that types the variable it is assigned to.
TEST_F(WordsTest, DatePatterns) {
  // Common to the checks below: the echoed pattern and the XML let give exactly this text, and the
  // assignment in code adds one more fix to its end.
  const std::string pattern =
      "WD2004 'dd-MM-yyyy' dd-MM-yyyy isn't a value: dd, MM and yyyy aren't variables, so it "
      "can't be worked out. Text needs quotes ('dd-MM-yyyy'). For a date pattern, give the "
      "variable the date_format type. [Quote as 'dd-MM-yyyy': 'dd-MM-yyyy']";
  ExpectBothForms({{"echoed",
                    u"echo dd-MM-yyyy\n",
                    u"<wendril><echo>{ dd-MM-yyyy }</echo></wendril>",
                    {pattern}}},
                  [this](const std::u16string& text, const std::u16string& path) {
                    return Reports(text, path);
                  });
  // An assignment in code has a variable that can be given the date_format type, so it gets a
  // second fix; an echo has none.
  EXPECT_EQ(
      Reports(u"$fmt = dd-MM-yyyy\n", u"/project/main.wendril"),
      std::vector<std::string>{pattern + " [Make it a date_format: : date_format dd-MM-yyyy]"});
  // The let names a variable too, but the XML form gets the quoting fix alone.
  EXPECT_EQ(Reports(u"<wendril><let name=\"fmt\" value=\"dd-MM-yyyy\" /></wendril>",
                    u"/project/main.wd.xml"),
            std::vector<std::string>{pattern});
  // Letters outside the pattern's make plain unquoted text.
  EXPECT_EQ(Reports(u"$x = dd-MM-yyyy-q\n", u"/project/main.wendril").size(), 1u);
  // The script is still reported once. The added -q is enough to drop the sentence about date
  // patterns from the message.
  EXPECT_EQ(Reports(u"$x = dd-MM-yyyy-q\n", u"/project/main.wendril")[0].find("date pattern"),
            std::string::npos);
}

}  // namespace
}  // namespace Wendril::Language::Testing
