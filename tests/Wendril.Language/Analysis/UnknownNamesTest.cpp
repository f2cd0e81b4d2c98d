// Names that nothing declares, written bare or called without @, in both
// forms: a type the script lacks (and where another file declares it), a
// command or method called like a function, and a function nobody wrote.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Gathers the three codes for unknown names. The result is ordered by code and then as ReportsOf
// gives them, which is why a WD4001 line comes before a WD5001 line whatever their places in the
// text.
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
  // The two forms have their own expected lists because advice is worded in the form's syntax: the
  // unknown function is to be declared with fn nosuch() { } in one and with <fn name="nosuch"> in
  // the other.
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
    // Point and twice are declared ahead of every case, so naming the type as a value or calling
    // the function bare gives no report.
    const std::u16string code =
        u"type Point {\n  x: int\n}\nfn twice(n) => $n * 2\n" + c.Written + u"\n";
    // Drops the five characters of "echo ", because the XML echo takes only the expression: "echo
    // [Foo]" becomes "[Foo]". A new case must therefore start with that word.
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
  // The files have to be in place before Named runs, since the analysis looks up the import among
  // them.
  files_.AddFile(u"/project/wendril.json", u"{}");
  // Badge is declared inside Card, so importing the file brings in Card but doesn't make Badge
  // usable by its name.
  files_.AddFile(u"/project/card.wendril",
                 u"type Card extends Component {\n  title: string\n  type Badge {\n    label: "
                 u"string\n  }\n  fn render() => ```html\n<p>{ $title }</p>\n```\n}\n");
  const std::string nested =
      " Badge is declared inside the component Card, so only that file can use it. To share "
      "it, move it to its own file and import that.";
  // Uses Badge once as a bare name and once as a call. The codes differ, WD4001 and WD5001, but
  // both reports carry the same explanation and offer the same move.
  auto reports = Named(u"import \"card.wendril\"\necho [Badge]\necho Badge(label: 'x')\n",
                       u"/project/main.wendril");
  // Stops the test unless there are exactly two reports, as both are indexed below.
  ASSERT_EQ(reports.size(), 2u);
  // Searching backwards from position 0 can only match at the start, so this asks whether the
  // report begins with the text. The rest of the offered change is not compared.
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

// Inside a declaration's body the names a run knows are its fields, `this` (the value, for a
// type made from another, beside `value`), what the body declares and the script's functions;
// any other `$name` is reported as it is anywhere, reading or writing.
TEST_F(UnknownNamesTest, NamesInsideDeclarationBodies) {
  // The extension case shows the one difference between bodies: there a field is reached through
  // $this.x, and a bare $x is reported, while a method in the type itself may read $count
  // directly. In the type made from a string, $this and $value are both known, and $this also in
  // its catch.
  const std::vector<FormsCase> cases = {
      {"a misspelt field in a method",
       u"type Counter {\n  count: int\n  fn bump() {\n    echo $cuont\n  }\n}\n",
       u"<type name=\"Counter\"><field name=\"count\" type=\"int\"/><fn name=\"bump\"><echo>{ "
       u"$cuont }</echo></fn></type>",
       {"WD4001 e 'cuont' $cuont is not defined. Did you mean $count? [Change to $count: count]"}},
      {"its fields, this, its parameters and what it declares",
       u"type Counter {\n  count: int\n  fn bump(by) {\n    $next = $this.count + $by\n    echo "
       u"$next\n  }\n}\n",
       u"<type name=\"Counter\"><field name=\"count\" type=\"int\"/><fn name=\"bump\" "
       u"params=\"by\"><let name=\"next\" value=\"$count + $by\"/><echo>{ $next "
       u"}</echo></fn></type>",
       {}},
      {"a type made from another has the value as this, in methods and catches",
       u"type Slug with [string] {\n  min: 1\n  fn kind() => \"{$this} {$value}\"\n} catch "
       u"Validation {\n  return $this\n}\n",
       u"<type name=\"Slug\" with=\"string\" min=\"1\"><fn name=\"kind\" value='\"{$this} "
       u"{$value}\"'/><catch type=\"Validation\"><return value=\"$this\"/></catch></type>",
       {}},
      {"an extension reads the fields through this",
       u"type Point {\n  x: int\n}\nextend Point {\n  fn twice() => $x * 2\n  fn thrice() => "
       u"$this.x * 3\n}\n",
       u"<type name=\"Point\"><field name=\"x\" type=\"int\"/></type><extend "
       u"type=\"Point\"><fn name=\"twice\" value=\"$x * 2\"/><fn name=\"thrice\" value=\"$this.x "
       u"* 3\"/></extend>",
       {"WD4001 e 'x' $x is not defined."}},
      {"a function is a value",
       u"fn f() => 1\n$g = $f\n",
       u"<fn name=\"f\" value=\"1\"/><let name=\"g\" value=\"$f\"/>",
       {}},
  };
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) { return Named(text, path); },
      true);
  // A method's write to a name nothing declares.
  EXPECT_EQ(ReportsOf("WD4002",
                      u"<wendril><type name=\"Counter\"><field name=\"count\" type=\"int\"/><fn "
                      u"name=\"bump\"><set name=\"totl\" value=\"1\"/></fn></type></wendril>",
                      u"/project/main.wd.xml"),
            std::vector<std::string>{"WD4002 e 'totl' $totl is not defined. Declare it first with "
                                     "<let name=\"totl\" ... />."});
}

// In a component page a name nothing declares is an input of the component; in another partial
// it is the page's to be given. (A package's variable asks for its import: check/names.)
TEST_F(UnknownNamesTest, PageInputs) {
  // Both pages sit in one project and hold the same text, so the folder alone decides the outcome.
  files_.AddFile(u"/site/wendril.json", u"{}");
  for (const std::u16string path : {u"/site/_components/card.html", u"/site/_parts/row.html"}) {
    auto analysis =
        Analyzer::Analyze(u"<p>{ $user_name } { $user_name }</p>\n", path, &files_, nullptr);
    // Nothing declares user_name, yet neither page may report it, because whoever includes the
    // page can supply it.
    EXPECT_TRUE(analysis->Diagnostics.empty()) << N(path);
    // The name is used twice in the page but recorded as one input.
    EXPECT_EQ(analysis->PartialInputs.count(u"user_name"), 1u) << N(path);
    // Collects the description of each symbol made for the name. The component page must yield one
    // such symbol, tied to both uses; the other partial yields none, so the reference check in the
    // loop is not reached there.
    std::vector<std::u16string> inputs;
    for (const Symbol* symbol : analysis->Symbols) {
      if (symbol->Name != u"user_name") continue;
      inputs.push_back(symbol->Description().value_or(u""));
      EXPECT_EQ(analysis->ReferencesTo(symbol).size(), 2u);
    }
    // For a component the description gives the attribute's spelling, with a hyphen in place of
    // the underscore: user_name is passed as user-name.
    const bool component = path == u"/site/_components/card.html";
    EXPECT_EQ(inputs, component ? std::vector<std::u16string>{u"Passed to this component as the "
                                                              u"user-name attribute."}
                                : std::vector<std::u16string>{})
        << N(path);
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
