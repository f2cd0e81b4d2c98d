// Names that nothing declares, written bare or called without @, in both
// forms: a type the script lacks (and where another file declares it), a
// command or method called like a function, and a function nobody wrote.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class UnknownNamesTest : public AnalysisTest {
 protected:
  std::vector<std::string> Named(const std::u16string& text, const std::u16string& path) {
    std::vector<std::string> out;
    for (const char* code : {"WD4001", "WD5001", "WD5003"}) {
      for (std::string& line : ReportsOf(code, text, path)) out.push_back(std::move(line));
    }
    return out;
  }
};

TEST_F(UnknownNamesTest, BareNamesAndCallsInBothForms) {
  struct Case {
    const char* Name;
    std::u16string Written;
    std::vector<std::string> Code;
    std::vector<std::string> Xml;
  };
  const std::vector<Case> cases = {
      {"a type nobody declares",
       u"echo [Foo]",
       {"WD4001 e 'Foo' No type named Foo is declared or imported here. Text needs quotes "
        "('Foo'). [Quote as 'Foo': 'Foo']"},
       {"WD4001 e 'Foo' No type named Foo is declared or imported here. Text needs quotes "
        "('Foo'). [Quote as 'Foo': 'Foo']"}},
      {"an error type and a declared type are values", u"echo [Error, Point]", {}, {}},
      {"a function nobody declares",
       u"echo nosuch(1)",
       {"WD5001 e 'nosuch' Unknown function 'nosuch'. Declare it with fn nosuch() { }."},
       {"WD5001 e 'nosuch' Unknown function 'nosuch'. Declare it with <fn name=\"nosuch\">."}},
      {"a method called like a function",
       u"echo upper('x')",
       {"WD5003 e 'upper' upper() is a method: call it on a value ($x->upper()) or pipe into it "
        "($x |> upper())."},
       {"WD5003 e 'upper' upper() is a method: call it on a value ($x->upper()) or pipe into it "
        "($x |> upper())."}},
      {"a command without its @",
       u"echo now()",
       {"WD5001 e 'now' Commands start with @: @now(...). [Change to @now: @]"},
       {"WD5001 e 'now' Commands start with @: @now(...). [Change to @now: @]"}},
      {"the script's own function, called bare", u"echo twice(2)", {}, {}},
  };
  for (const Case& c : cases) {
    const std::u16string code =
        u"type Point {\n  x: int\n}\nfn twice(n) => $n * 2\n" + c.Written + u"\n";
    const std::u16string written = c.Written.substr(5);
    const std::u16string xml =
        u"<wendril><type name=\"Point\"><field name=\"x\" type=\"int\"/></type>"
        u"<fn name=\"twice\" params=\"n\" value=\"$n * 2\"/><echo value=\"" +
        written + u"\"/></wendril>";
    EXPECT_EQ(Named(code, u"/project/main.wendril"), c.Code) << c.Name;
    EXPECT_EQ(Named(xml, u"/project/main.wd.xml"), c.Xml) << c.Name << " (XML form)";
  }
}

TEST_F(UnknownNamesTest, ATypeInsideAnImportedComponent) {
  files_.AddFile(u"/project/wendril.json", u"{}");
  files_.AddFile(u"/project/card.wendril",
                 u"type Card extends Component {\n  title: string\n  type Badge {\n    label: "
                 u"string\n  }\n  fn render() => ```html\n<p>{ $title }</p>\n```\n}\n");
  const std::string nested =
      " Badge is declared inside the component Card, so only that file can use it. To share "
      "it, move it to its own file and import that.";
  auto reports = Named(u"import \"card.wendril\"\necho [Badge]\necho Badge(label: 'x')\n",
                       u"/project/main.wendril");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].rfind("WD4001 e 'Badge' No type named Badge is declared or imported here." +
                                 nested + " [Move Badge to types/badge.wendril:",
                             0),
            0u)
      << reports[0];
  EXPECT_EQ(reports[1].rfind("WD5001 e 'Badge' No type named Badge is declared or imported here." +
                                 nested + " [Move Badge to types/badge.wendril:",
                             0),
            0u)
      << reports[1];
}

}  // namespace
}  // namespace Wendril::Language::Testing
