// The element walk's reports as a person sees them: small scripts in both
// forms, each with every diagnostic it gives (code, severity, exact message,
// the text it points at) and the quick fixes.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

using Syntax::DiagnosticSeverity;

// Turns a small script into a list of strings that a test can compare whole. Each string holds the
// code, the severity letter (e or w), the text pointed at in quotes and the message, then a
// bracket per fix with its title and replacement texts. A fix that changes two places lists two
// texts, as in [Change to <echo>: echo echo] for an opening and a closing tag. The path's ending
// goes with the form: .wd.xml for XML, .wendril for code. Neighbouring files must be in files_
// before the reports are asked for.
class WalkTest : public AnalysisTest {
 protected:
  // Untyped parameters have their own tests.
  WalkTest() { left_out_ = {u"WD6007"}; }
  // Adds the root element, so a case holds just the body. A test about the root itself has to call
  // Reports directly, or its script would sit inside a second <wendril>.
  std::vector<std::string> Xml(const std::u16string& body) {
    return Reports(u"<wendril>" + body + u"</wendril>", u"/project/main.wd.xml");
  }
  // Passes the text as it stands. The path puts the script in /project, so an import of
  // "lib/helpers.wendril" is looked for at /project/lib/helpers.wendril, and a fn main here is
  // checked as the script's entry.
  std::vector<std::string> Code(const std::u16string& text) {
    return Reports(text, u"/project/main.wendril");
  }
};

// One row of a table test. Text is the body inside the root for Xml and the whole script for Code,
// so a row can't be moved from one kind of table to the other unchanged.
struct Case {
  const char* Name;
  std::u16string Text;
  // Compared whole and in order: an extra report fails the row just as a lost one does, and an
  // empty list says that the script must give no report.
  std::vector<std::string> Expected;
};

// Every row is a script of its own, analysed without any added files. Names and elements are
// matched by exact case: 'match' is refused as a keyword while 'Match' passes, and both <Echo> and
// <ECHO> are unknown beside a known <echo>.
TEST_F(WalkTest, XmlForm) {
  // Argument counts run from the parameters without a default to all of them: f(a, b, c = 1) takes
  // 2 to 3, so one argument is reported and two pass. The report points at the args text, or at
  // the function when there is none, as with '@g'. In the row where a variable takes over a
  // constant, the first let is reported and the second isn't, because by then $k is a variable.
  const std::vector<Case> cases = {
      {"text outside echo",
       u"hello <echo>x</echo>",
       {"WD3008 w 'hello' Text here is ignored. To print it, put it in <echo>."}},
      {"a duplicate function",
       u"<fn name=\"f\"><echo>a</echo></fn><fn name=\"f\"><echo>b</echo></fn>",
       {"WD4004 e 'f' A function named 'f' is already declared."}},
      {"set of an undeclared name, with the nearest name",
       u"<let name=\"count\" value=\"1\"/><set name=\"cuont\" value=\"2\"/><set name=\"x\" "
       u"value=\"1\"/>",
       {"WD4002 e 'cuont' $cuont is not defined. Declare it first with <let name=\"cuont\" ... />. "
        "[Change to $count: count]",
        "WD4002 e 'x' $x is not defined. Declare it first with <let name=\"x\" ... />."}},
      {"keywords and bad names",
       u"<let name=\"match\" value=\"1\"/><let name=\"1x\" value=\"1\"/><let name=\"$\" "
       u"value=\"1\"/><let name=\"_ok\" value=\"1\"/><let name=\"Match\" value=\"1\"/><let "
       u"name=\"a-b\" value=\"1\"/>",
       {"WD3006 e 'match' 'match' is a keyword and can't be used as a name.",
        "WD3006 e '1x' '1x' isn't a valid name. Use letters, digits and _, starting with a letter.",
        "WD3006 e '$' A name is needed here.",
        "WD3006 e 'a-b' 'a-b' isn't a valid name. Use letters, digits and _, starting with a "
        "letter."}},
      {"a function name with a hyphen",
       u"<fn name=\"a-b\"><return value=\"1\"/></fn>",
       {"WD3006 e 'a-b' 'a-b' isn't a valid name. Use letters, digits and _, starting with a "
        "letter."}},
      {"a function with a value and a body",
       u"<fn name=\"f\" value=\"1\"><echo>x</echo></fn>",
       {"WD1004 e 'fn' <fn> has both a value and a body. Use one."}},
      {"an element written in another case, before and after its own spelling",
       u"<Echo>a</Echo><echo>b</echo><ECHO>c</ECHO>",
       {"WD3001 e 'Echo' Unknown element <Echo>. Did you mean <echo>? [Change to <echo>: echo "
        "echo]",
        "WD3001 e 'ECHO' Unknown element <ECHO>. Did you mean <echo>? [Change to <echo>: echo "
        "echo]"}},
      {"an unknown element, renamed in both tags",
       u"<ech>hi</ech>",
       {"WD3001 e 'ech' Unknown element <ech>. Did you mean <echo>? [Change to <echo>: echo "
        "echo]"}},
      {"constants declared twice and written",
       u"<const name=\"k\" value=\"1\"/><const name=\"k\" value=\"2\"/><set name=\"k\" "
       u"value=\"3\"/>",
       {"WD4003 e 'k' $k is a constant and is already declared.",
        "WD4003 e 'k' $k is const, so it can't be changed."}},
      {"a constant taken over by a variable, declared again",
       u"<const name=\"k\" value=\"1\"/><let name=\"k\" value=\"2\"/><let name=\"k\" "
       u"value=\"3\"/>",
       {"WD4003 e 'k' $k is a constant and is already declared."}},
      {"planned elements",
       u"<render target=\"#list\"/>",
       {"WD5006 e 'render' <render> is planned but not built yet, so it can't run."}},
      {"each with three names",
       u"<for each=\"a, b, c\" in=\"[1]\"><echo>{$a}</echo></for>",
       {"WD3006 e 'a, b, c' each takes one name, or two (key, value) for maps."}},
      {"let and set written wrongly",
       u"<let name=\"x\" value=\"1\">2</let><set name=\"x\"/><let value=\"1\"/><let name=\"y\" "
       u"value=\"1\"><echo>y</echo></let><set/>",
       {"WD1004 e 'value' <let> has both a value attribute and text. Use one.",
        "WD3005 e 'set' <set> needs a value: a value attribute or text.",
        "WD3005 e 'let' <let> needs a 'name' for its value.",
        "WD3007 e 'echo' <let> holds a value or assignments, not elements.",
        "WD3005 e 'set' <set> needs a name and a value: <set name=\"x\" value=\"3\" /> or "
        "<set>$x = 3</set>."}},
      {"a let marked const",
       u"<let name=\"k\" value=\"1\" const=\"yes\"/><set name=\"k\" value=\"2\"/>",
       {"WD4003 e 'k' $k is const, so it can't be changed."}},
      {"call with the wrong number of arguments",
       u"<fn name=\"f\" params=\"a, b, c = 1\"><return value=\"$a\"/></fn><call fn=\"@f\" "
       u"args=\"1\"/><call fn=\"@f\" args=\"1, 2\"/><fn name=\"g\" params=\"a\"><return "
       u"value=\"$a\"/></fn><call fn=\"@g\"/><fn name=\"h\" params=\"a = 1\"><return "
       u"value=\"$a\"/></fn><spawn fn=\"@h\" args=\"1, 2\"/>",
       {"WD5004 e '1' @f(a, b, c = 1) takes 2 to 3 arguments, but 1 was given.",
        "WD5004 e '@g' @g(a) takes 1 argument, but 0 were given.",
        "WD5004 e '1, 2' @h(a = 1) takes 0 to 1 arguments, but 2 were given."}},
      {"a type's fields are left to the type checks",
       u"<type name=\"Counter\"><field name=\"n\" type=\"number\"/><fn name=\"bump\"><set "
       u"name=\"n\" value=\"1\"/></fn></type>",
       {}},
  };
  // EXPECT lets the remaining rows run after a failure, and the row's name in the output tells
  // which script went wrong.
  for (const Case& c : cases) EXPECT_EQ(Xml(c.Text), c.Expected) << c.Name;
}

// Calls Reports with complete texts, because the root is what is being tested. Two roots are an
// error, while a known element in the root's place gives a warning that names <wendril>.
TEST_F(WalkTest, ScriptRoots) {
  EXPECT_EQ(Reports(u"<wendril></wendril>\n<wendril></wendril>\n", u"/project/main.wd.xml"),
            (std::vector<std::string>{"WD1001 e 'wendril' A script has one root element. Put "
                                      "everything inside <wendril>."}));
  // <echo> is a known element, so the one complaint is about where it stands. The unknown <wendrl>
  // below gets the spelling report in its place, never both.
  EXPECT_EQ(Reports(u"<echo>hi</echo>\n", u"/project/main.wd.xml"),
            (std::vector<std::string>{"WD3007 w 'echo' Scripts start with <wendril>."}));
  // An unknown root is left to the walk's own report.
  EXPECT_EQ(Reports(u"<wendrl></wendrl>\n", u"/project/main.wd.xml"),
            (std::vector<std::string>{"WD3001 e 'wendrl' Unknown element <wendrl>. Did you mean "
                                      "<wendril>? [Change to <wendril>: wendril wendril]"}));
}

// The code form words its reports for statements instead of elements, and its fixes change one
// place, as there is no closing tag to rename.
TEST_F(WalkTest, CodeForm) {
  // The limit on main counts the parameters a caller would have to give: main(a, b) needs two and
  // is reported, while main(a, b = 1) needs one and passes. A keyword such as step is accepted as
  // a function's name here, unlike 'match' as a variable's name in the XML table.
  const std::vector<Case> cases = {
      {"an unknown statement",
       u"ech \"hi\"\n",
       {"WD3001 e 'ech' Unknown statement 'ech'. Did you mean echo? [Change to echo: echo]"}},
      {"a value written without its $",
       u"$x = 1\nx\n",
       {"WD3001 e 'x' Unknown statement 'x'. A value is written with its $: $x. [Change to $x: "
        "$x]"}},
      {"a name written in another case does not resolve",
       u"Echo \"a\"\n",
       {"WD3001 e 'Echo' Unknown statement 'Echo'. Did you mean echo? [Change to echo: echo]"}},
      {"main with two parameters",
       u"fn main(a, b) {\n  echo 'x'\n}\n",
       {"WD5004 e 'main' main runs by itself when the script runs, so it can take one parameter "
        "at most: the script's arguments, as in fn main(args: list)."}},
      {"main with one required parameter", u"fn main(a, b = 1) {\n  echo 'x'\n}\n", {}},
      {"a duplicate function",
       u"fn f() {\n  echo 'a'\n}\nfn f() {\n  echo 'b'\n}\n",
       {"WD4004 e 'f' A function named 'f' is already declared."}},
      {"a keyword may name a function, as a run allows", u"fn step(k) {\n  return $k\n}\n", {}},

  };
  // Code adds nothing around the text, so each row must be a complete script with its own line
  // ends.
  for (const Case& c : cases) EXPECT_EQ(Code(c.Text), c.Expected) << c.Name;
}

// The same two-parameter main that CodeForm reports is accepted in two situations: in a script
// whose name ends in .test.wendril, and in a project whose settings name another function as the
// main one.
TEST_F(WalkTest, MainInATestFileOrNestedIsNotTheEntry) {
  EXPECT_TRUE(Reports(u"fn main(a, b) {\n}\n", u"/project/main.test.wendril").empty());
  // Has to come before the next analysis, which reads the settings through files_. With "start" as
  // the main function, fn main is an ordinary function and may take as many parameters as it
  // likes.
  files_.AddFile(u"/project/wendril.json", u"{ \"app\": { \"main_function\": \"start\" } }");
  EXPECT_TRUE(Code(u"fn main(a, b) {\n}\n").empty());
}

// Looks at the symbols of the analysis instead of its reports, since a correct script has nothing
// to report. Each of the three constructs brings in a variable that the script never declares
// itself.
TEST_F(WalkTest, VariablesOfElementsAndBlocks) {
  // The loop's own variables, the matched value and the caught error are
  // known inside their blocks only.
  auto analysis = Analyzer::Analyze(
      u"<wendril><for each=\"n\" in=\"[1]\"><echo>{$loop.index}</echo></for><match "
      u"value=\"1\"><echo>{$it}</echo></match><try><echo>x</echo><catch><echo>{$err.message}"
      u"</echo></catch></try></wendril>",
      u"/project/main.wd.xml", &files_, nullptr);
  // Filtered by name, so that other symbols, such as the loop's own n, don't matter. The names
  // keep the order of analysis->Symbols, which the comparison below therefore checks too.
  std::vector<std::string> names;
  for (const Symbol* symbol : analysis->Symbols) {
    if (symbol->Name == u"loop" || symbol->Name == u"it" || symbol->Name == u"err") {
      names.push_back(N(symbol->Name) + ":" + N(symbol->Shape->Display(0)));
    }
  }
  // The shapes are what a reader of the variable may rely on: $loop.index is a number because loop
  // is a record with that field, while $it stays any even though the matched value is written as
  // 1.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "loop:{ index: number, first: bool, last: bool, count: number }", "it:any",
                       "err:error"}));
}

}  // namespace
}  // namespace Wendril::Language::Testing

namespace Wendril::Language::Testing {
namespace {

// Adds nothing to WalkTest but a suite name, so import tests can be run by themselves. GoogleTest
// builds a new fixture object for each test, which is why every test here adds the files it needs.
class ImportTest : public WalkTest {};

// The suggestion comes from the files that exist: lib/helper.wendril is one letter away from the
// file added here, while nothing/near.wd.xml has no close match and gets neither a suggestion nor
// a fix.
TEST_F(ImportTest, MissingFilesAreReportedWithTheNearestName) {
  files_.AddFile(u"/project/lib/helpers.wendril", u"fn twice(n) {\n  return $n * 2\n}\n");
  // One report is expected, not two: the call to @twice, which the failed import would have
  // brought in, isn't reported as unknown as well.
  EXPECT_EQ(Code(u"import \"lib/helper.wendril\"\necho @twice(2)\n"),
            (std::vector<std::string>{
                "WD3012 e 'lib/helper.wendril' There is no file at lib/helper.wendril. Did you "
                "mean lib/helpers.wendril? [Change to lib/helpers.wendril: lib/helpers.wendril]"}));
  // The same code in the XML form. With no near name, the message ends after the path.
  EXPECT_EQ(Xml(u"<import path=\"nothing/near.wd.xml\"/>"),
            (std::vector<std::string>{
                "WD3012 e 'nothing/near.wd.xml' There is no file at nothing/near.wd.xml."}));
  // Found: the import gives its functions and a link to the file.
  EXPECT_TRUE(Code(u"import \"lib/helpers.wendril\"\necho @twice(2)\n").empty());
}

// A circle is one that leads back to the script being analysed, whatever its length: first through
// two other files, then straight to itself. The report goes on the import in this script that
// starts the circle.
TEST_F(ImportTest, CirclesOfImports) {
  // The chain is main to b to c and back to main. At this point main.wendril is known only as the
  // path given to Code, so the circle is recognised by that path and not by a file in files_.
  files_.AddFile(u"/project/b.wendril", u"import \"c.wendril\"\n");
  files_.AddFile(u"/project/c.wendril", u"import \"main.wendril\"\n");
  EXPECT_EQ(Code(u"import \"b.wendril\"\n"),
            (std::vector<std::string>{"WD3011 e 'b.wendril' b.wendril imports this script back "
                                      "(directly or through other scripts). Imports can't go "
                                      "round in a circle."}));
  // The shortest circle: the script names itself. The file is added as well, so that the import
  // has something to find.
  files_.AddFile(u"/project/main.wendril", u"import \"main.wendril\"\n");
  EXPECT_EQ(Code(u"import \"main.wendril\"\n"),
            (std::vector<std::string>{"WD3011 e 'main.wendril' main.wendril imports this script "
                                      "back (directly or through other scripts). Imports can't "
                                      "go round in a circle."}));
  // A diamond is no circle.
  files_.AddFile(u"/project/d1.wendril", u"import \"d3.wendril\"\n");
  // d1 and d2 both import d3, so d3 is reached twice from the same script.
  files_.AddFile(u"/project/d2.wendril", u"import \"d3.wendril\"\n");
  // d3 imports nothing, so neither way through it leads back to main.wendril. A check that merely
  // looked for a file met twice would wrongly report this.
  files_.AddFile(u"/project/d3.wendril", u"const k = 1\n");
  EXPECT_TRUE(Code(u"import \"d1.wendril\"\nimport \"d2.wendril\"\n").empty());
}

// A name another file of the project declares: the message says where, and the fixes import
// that file or write the name through the alias it is imported under. Only a code-form script of
// a project gets them.
TEST_F(ImportTest, NamesDeclaredInAnotherFile) {
  // Empty settings are enough to make /project a project. The last check of this test removes the
  // file again to show that the hints depend on it.
  files_.AddFile(u"/project/wendril.json", u"{}");
  files_.AddFile(u"/project/types/color.wendril",
                 u"// Colours.\ntype Color {\n  name: string\n}\n");
  // Declared with its $, yet the messages speak of plain limit when they say where it is declared,
  // and write $limit when they show how to read it.
  files_.AddFile(u"/project/config.wendril", u"const $limit = 3\n");
  // Where the import goes decides its line breaks: at the start of a script it is followed by two,
  // leaving a blank line, and after an existing import it is preceded by one. The alias fix for a
  // constant inserts config.limit without a $, because the report covers just the name and the $
  // before it stays. A bare limit needs both changes at once, so its fix lists $limit and the
  // import. $limt gets no hint, although limit is close to it.
  const std::vector<Case> cases = {
      {"a parameter's type: the import goes at the start",
       u"fn paint(c: Color) {\n  echo $c\n}\n",
       {"WD3006 e 'Color' Unknown type 'Color'. Color is declared in types/color.wendril. Import "
        "it "
        "to use it here. [Import types/color.wendril: import \"types/color.wendril\"\n\n]"}},
      {"a let's type: the import goes after the last one",
       u"import \"config.wendril\"\n$c: Color = { name: 'red' }\necho $c\n",
       {"WD3006 e 'Color' Unknown type 'Color'. Color is declared in types/color.wendril. Import "
        "it "
        "to use it here. [Import types/color.wendril: \nimport \"types/color.wendril\"]"}},
      {"a type imported under an alias is written through it",
       u"import \"types/color.wendril\" as colors\n$c: Color = { name: 'red' }\necho $c\n",
       {"WD3006 e 'Color' Unknown type 'Color'. Color is in types/color.wendril, which is imported "
        "as colors: write colors.Color. [Change to colors.Color: colors.Color]"}},
      {"a constant read",
       u"echo $limit\n",
       {"WD4001 e 'limit' $limit is not defined here. limit is declared in config.wendril. Import "
        "it to use it here. [Import config.wendril: import \"config.wendril\"\n\n]"}},
      {"a constant through its alias",
       u"import \"config.wendril\" as config\necho $limit\n",
       {"WD4001 e 'limit' $limit is not defined here. limit is in config.wendril, which is "
        "imported "
        "as config: write $config.limit. [Change to $config.limit: config.limit]"}},
      {"a constant written without its $",
       u"limit\n",
       {"WD3001 e 'limit' Unknown statement 'limit'. A value is written with its $: $limit. It is "
        "declared in config.wendril. [Change to $limit and import config.wendril: $limit import "
        "\"config.wendril\"\n\n]"}},
      {"a name no file declares", u"echo $limt\n", {"WD4001 e 'limt' $limt is not defined."}},
  };
  // The added files stay the same for all rows, so the rows differ only in what the script itself
  // imports and how it writes the name.
  for (const Case& c : cases) EXPECT_EQ(Code(c.Text), c.Expected) << c.Name;
  // The XML form has no import line to add, so it gets the plain words.
  EXPECT_EQ(Xml(u"<echo value=\"$limit\"/>"),
            (std::vector<std::string>{"WD4001 e 'limit' $limit is not defined."}));
  // Nor does a script outside a project.
  files_.Remove(u"/project/wendril.json");
  // config.wendril is still there and the script is the one from the row "a constant read". Taking
  // away the settings alone removes both the hint and the fix.
  EXPECT_EQ(Code(u"echo $limit\n"),
            (std::vector<std::string>{"WD4001 e 'limit' $limit is not defined."}));
}

// Follows one library through three kinds of import: chosen names, everything, and an alias. Its
// function and its constant can be imported, while hidden, a function inside a type, can't be.
TEST_F(ImportTest, ChosenNamesAliasesAndConstants) {
  // twice and limit stand at the top level and hidden stands inside Point, which is the difference
  // the checks below rely on.
  files_.AddFile(u"/project/lib.wd.xml",
                 u"<wendril><fn name=\"twice\" params=\"n\"><return value=\"$n * 2\"/></fn>"
                 u"<const name=\"limit\" value=\"3\"/><type name=\"Point\"><fn name=\"hidden\"/>"
                 u"</type></wendril>");
  // Of the four names, twice and limit are found and give no report. twicee is near enough to
  // twice for a fix, and hidden is reported like a name that doesn't exist, with no suggestion.
  EXPECT_EQ(Xml(u"<import path=\"lib.wd.xml\" names=\"twice, limit, twicee, hidden\"/>"),
            (std::vector<std::string>{
                "WD4005 e 'twicee' lib.wd.xml has no function named 'twicee'. [Change to twice: "
                "twice]",
                "WD4005 e 'hidden' lib.wd.xml has no function named 'hidden'."}));
  // Everything at once: the constant can't be written.
  EXPECT_EQ(
      Xml(u"<import path=\"lib.wd.xml\"/><set name=\"limit\" value=\"4\"/>"),
      (std::vector<std::string>{"WD4003 e 'limit' $limit is const, so it can't be changed."}));
  // Runs the analyser directly, because what an alias brings in is seen in the scope and not in
  // any report.
  auto analysis = Analyzer::Analyze(u"<wendril><import path=\"lib.wd.xml\" as=\"lib\"/></wendril>",
                                    u"/project/main.wd.xml", &files_, nullptr);
  // The alias is a symbol in the root scope like any other name, and what it stands for hangs from
  // its Members.
  const Symbol* alias = analysis->RootScope->Lookup(u"lib", 0, false);
  // ASSERT and not EXPECT: the lines below read through the pointer, so the test must end here if
  // the alias wasn't found.
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->Kind, SymbolKind::Import);
  EXPECT_TRUE(alias->Members.Contains(u"twice"));
  EXPECT_TRUE(alias->Members.Contains(u"limit"));
  // Members follow the same rule as the chosen names above: a type's function isn't among them.
  EXPECT_FALSE(alias->Members.Contains(u"hidden"));
  // Members are reached through the alias only.
  EXPECT_EQ(analysis->RootScope->Lookup(u"twice", 0, false), nullptr);
}

// Placement depends on what surrounds or precedes an element. A comment between <if> and <elif>
// doesn't part them, but text does, and that text is reported too.
TEST_F(WalkTest, AttributesAndPlacement) {
  // The nearest enclosing loop or function decides for break: in a loop, then a fn, then break,
  // the fn cuts it off from the loop, while a loop within the fn makes it right. Attribute words
  // are checked when they are written out, so format="jsn" is reported, and format="{$f}" is left
  // alone because its value comes from an expression.
  const std::vector<Case> xml = {
      {"an unknown attribute with the nearest name",
       u"<echo valeu=\"1\">x</echo>",
       {"WD3003 w 'valeu' <echo> has no 'valeu' attribute. Did you mean 'value'? [Change to value: "
        "value]"}},
      {"an unknown attribute where none are taken",
       u"<for each=\"x\" in=\"[1]\"><break x=\"1\"/></for>",
       {"WD3003 w 'x' <break> has no 'x' attribute. <break> takes no attributes."}},
      {"a retired attribute",
       u"<for each=\"x\" in=\"[1]\" index=\"i\"><echo>a</echo></for>",
       {"WD3004 e 'index' 'index' is now at. [Rename to at: at]"}},
      {"a word not allowed",
       u"<echo format=\"jsn\">x</echo>",
       {"WD3006 e 'jsn' 'jsn' isn't a valid format. Use one of: text, json, markdown. [Change to "
        "json: json]"}},
      {"a word in braces is not checked",
       u"<let name=\"f\" value=\"'json'\"/><echo format=\"{$f}\">x</echo>",
       {}},
      {"not a flag",
       u"<echo newline=\"maybe\">x</echo>",
       {"WD3006 e 'maybe' 'newline' takes true or false, not 'maybe'."}},
      {"a required attribute left out",
       u"<for each=\"x\"><echo>a</echo></for>",
       {"WD3005 e 'for' <for> needs the 'in' attribute: What to loop over."}},
      {"elif first",
       u"<elif test=\"true\"><echo>a</echo></elif>",
       {"WD3007 e 'elif' <elif> must come straight after <if> or <elif>."}},
      {"elif after a comment",
       u"<if test=\"true\"><echo>a</echo></if><!-- c --><elif test=\"false\"><echo>b</echo></elif>",
       {}},
      {"elif after text",
       u"<if test=\"true\"><echo>a</echo></if> text <elif test=\"false\"><echo>b</echo></elif>",
       {"WD3008 w 'text' Text here is ignored. To print it, put it in <echo>.",
        "WD3007 e 'elif' <elif> must come straight after <if> or <elif>."}},
      {"break in a fn in a loop",
       u"<for each=\"x\" in=\"[1]\"><fn name=\"f\"><break/></fn><call fn=\"@f\"/></for>",
       {"WD3007 e 'break' <break/> must be inside a loop (<for> or <while>)."}},
      {"break in a loop in a fn",
       u"<fn name=\"f\"><for each=\"x\" in=\"[1]\"><break/></for></fn><call fn=\"@f\"/>",
       {}},
      {"return outside a fn",
       u"<return value=\"1\"/>",
       {"WD3007 e 'return' <return> must be inside <fn>."}},
      {"case outside match",
       u"<case is=\"1\"><echo>a</echo></case>",
       {"WD3007 e 'case' <case> must be inside <match>."}},
  };
  for (const Case& c : xml) EXPECT_EQ(Xml(c.Text), c.Expected) << c.Name;
  // The code form gives the same codes as the XML form with its own wording. An else straight
  // after a for is accepted, so it isn't tied to if.
  const std::vector<Case> code = {
      {"break outside a loop",
       u"break\n",
       {"WD3007 e 'break' 'break' only works inside a loop (for or while)."}},
      {"break in a loop in a fn", u"fn f() {\n  for x in [1] {\n    break\n  }\n}\n@f()\n", {}},
      {"return outside a fn", u"return 1\n", {"WD3007 e 'return' 'return' only works inside fn."}},
      {"elif first",
       u"elif true {\n  echo 'a'\n}\n",
       {"WD3007 e 'elif' 'elif' goes straight after the } of an if (or for)."}},
      {"else after for", u"for x in [] {\n  echo $x\n} else {\n  echo 'none'\n}\n", {}},
  };
  for (const Case& c : code) EXPECT_EQ(Code(c.Text), c.Expected) << c.Name;
}

// Covers statements whose result goes nowhere. Warnings are for an empty <do> and for method calls
// that give a new value; a comparison, a lone value or a function without brackets is an error.
TEST_F(WalkTest, StatementBlocks) {
  // The same kind of call, $s->upper(), is accepted inside <try> here and reported in the code
  // table below, so the surrounding element matters and not just the call.
  const std::vector<Case> xml = {
      {"an empty do", u"<do>  </do>", {"WD2003 w 'do' <do> is empty."}},
      {"a lone value",
       u"<let name=\"n\" value=\"1\"/><do>$n</do>",
       {"WD2003 e '$n' This statement does nothing. Assign it ($x = ...) or call something. "
        "[Remove the statement: ]"}},
      {"a call is fine", u"<fn name=\"f\" value=\"1\"/><do>@f()</do>", {}},
      {"a result thrown away inside try is fine",
       u"<let name=\"s\" "
       u"value=\"'a'\"/><try><do>$s->upper()</do><catch><echo>x</echo></catch></try>",
       {}},
  };
  for (const Case& c : xml) EXPECT_EQ(Xml(c.Text), c.Expected) << c.Name;
  // The fix for $s->upper() puts "$s = " in front. A literal list has no variable to assign back
  // to, so the message proposes $result and no fix is offered. ->map, which takes a function,
  // isn't reported at all. A fix that removes a statement shows an empty replacement, and the
  // report for an indented !$n leaves out the spaces before it.
  const std::vector<Case> code = {
      {"a result thrown away",
       u"$s = 'a'\n$s->upper()\necho $s\n",
       {"WD2003 w '$s->upper()' ->upper() doesn't change $s: text never changes, so it gives new "
        "text, and this line throws it away. Keep it: $s = $s->upper(). [Write $s = ...: $s = ]"}},
      {"a result of a literal thrown away",
       u"echo 1\n[2, 1]->reverse()\n",
       {"WD2003 w '[2, 1]->reverse()' ->reverse() gives a new list, and this line throws it away. "
        "Keep it: $result = [2, 1]->reverse()."}},
      {"a method that takes a function", u"[2, 1]->map(fn(v) => $v)\n", {}},
      {"a comparison",
       u"$n = 1\n$n == 2\n",
       {"WD2003 e '$n == 2' This compares $n and does nothing with the answer. To give $n a value, "
        "write $n = ...; to test it, write if $n == ... { }. [Remove the statement: ]"}},
      {"a function without brackets",
       u"fn f() => 1\n@f\n",
       {"WD2003 e '@f' This statement does nothing: @f without brackets is the function itself. "
        "Call it with @f() or remove it. [Call it: @f(): ()] [Remove the statement: ]"}},
      {"a lone value",
       u"$n = 1\n  !$n\necho $n\n",
       {"WD2003 e '!$n' This statement does nothing. Assign it ($x = ...) or call something. "
        "[Remove the statement: ]"}},
  };
  for (const Case& c : code) EXPECT_EQ(Code(c.Text), c.Expected) << c.Name;
}

// A doc comment's mentions of constants and functions are references to them; a mention of
// a variable or of nothing known adds none.
TEST_F(WalkTest, DocMentionsAreReferences) {
  // Kept in a variable because the spans found later are positions in exactly this text.
  const std::u16string text =
      u"const $limit = 3\nfn helper() => 1\n$count = 2\n/// Calls @helper below @limit, not "
      u"@count or @nothing.\nfn main() => @helper()\n";
  // The base class must be named: WalkTest::Code hides this one and returns report strings,
  // whereas the test needs the analysis with its references.
  auto analysis = AnalysisTest::Code(text);
  std::vector<std::string> mentioned;
  for (const SymbolReference& reference : analysis->References) {
    // The body of main calls @helper() as well, and that reference must not be counted among the
    // mentions.
    if (!reference.InDocComment) continue;
    EXPECT_FALSE(reference.IsDeclaration);
    // The span covers the name without its @, which is why the text cut out is "helper" and not
    // "@helper".
    mentioned.push_back(N(text.substr(reference.Span.Start, reference.Span.Length)) + " -> " +
                        N(reference.Target->Name));
  }
  // $count is a variable and nothing is declared as @nothing, so four mentions leave two
  // references, in the order they are written.
  EXPECT_EQ(mentioned, (std::vector<std::string>{"helper -> helper", "limit -> limit"}));
}

}  // namespace
}  // namespace Wendril::Language::Testing
