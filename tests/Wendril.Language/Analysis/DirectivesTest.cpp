// Page tags' handlers and directives, and the statement blocks they hold: what each reports,
// as small pages, with the quick fixes; and how a statement block's assignments declare or
// write their variables in both forms.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Runs small snippets as a page, a markup script or a code script. The path given to Reports tells
// the forms apart: .html, .wd.xml or .wendril.
class DirectivesTest : public AnalysisTest {
 protected:
  // Reports with this code are left out, so the expected lists in these tests don't mention them.
  DirectivesTest() { left_out_ = {u"WD6007"}; }
  // A page whose live block declares n (a number), open (a bool), save (a function) and
  // views (a list) before the tags.
  std::vector<std::string> Page(const std::u16string& tags) {
    // The tags go inside the same live block as the variables, because handlers outside one are
    // reported for that alone. The kinds of the variables, which the messages name, come from the
    // values given here.
    return Reports(
        u"<live id=\"b\"><let name=\"n\" value=\"0\"/><let name=\"open\" "
        u"value=\"false\"/><let name=\"save\" value=\"fn() => 1\"/><let "
        u"name=\"views\" value=\"['a', 'b']\"/>" +
            tags + u"</live>",
        u"/project/index.html");
  }
  std::vector<std::string> Xml(const std::u16string& body) {
    return Reports(u"<wendril>" + body + u"</wendril>", u"/project/main.wd.xml");
  }
  // Takes the text as it is, since the code form needs no root element. Inside this fixture the
  // name hides the Code helper that other tests call to get an analysis; this one gives reports.
  std::vector<std::string> Code(const std::u16string& text) {
    return Reports(text, u"/project/main.wendril");
  }
};

// An expected line holds the report's code, e or w for its severity, the quoted text it points at,
// the message, and in brackets a quick fix's title and new text. In "[Change to toggle: $open:
// toggle: ]" the title is "Change to toggle: $open" and the text written is "toggle: ".
struct Case {
  const char* Name;
  std::u16string Text;
  std::vector<std::string> Expected;
};

TEST_F(DirectivesTest, Directives) {
  // A list of class conditions is checked item by item, yet the report points at the whole list
  // and names the kind of the item that fails: [$open, $n] is called number. For @show the list
  // itself is the wrong kind, so that report says list.
  const std::vector<Case> cases = {
      {"class conditions", u"<p @class(done: $open, big: [$open, true])>x</p>", {}},
      {"a class condition that is a number",
       u"<p @class(done: $n)>x</p>",
       {"WD5005 e '$n' @class: $n must be true or false (or a list of them), and it is number."}},
      {"a list of conditions with a number in it",
       u"<p @class(done: [$open, $n])>x</p>",
       {"WD5005 e '[$open, $n]' @class: [$open, $n] must be true or false (or a list of them), "
        "and it is number."}},
      {"show and live-disable",
       u"<p @show($open)>x</p><button @live-disable(while: $open)>b</button>",
       {}},
      {"show of a list",
       u"<p @show($views)>x</p>",
       {"WD5005 e '$views' @show needs a condition that is true or false, and $views is list."}},
      {"focus in braces is read without them",
       u"<input @focus({ $n })>",
       {"WD5005 e '$n' @focus: $n must be true or false, and it is number."}},
      {"a pending class with a space",
       u"<button @pending('a b')>p</button>",
       {"WD3006 e ''a b'' @pending: 'a b' isn't a class name. A class has letters, digits, - and "
        "_."}},
      {"pending for: written as a variable",
       u"<button @pending('busy', for: $save)>p</button>",
       {"WD3006 e '$save' @pending: for: takes the method's name in quotes, for: 'save'."}},
      {"a drag option of the wrong kind",
       u"<div @drag(skip: 5, threshold: 8)>d</div>",
       {"WD5005 e '5' @drag: skip: takes a string, and 5 is number."}},
      {"a drag flag written with a value",
       u"<div @drag(front: true)>d</div>",
       {"WD6024 w 'front: true' 'front' is a yes/no option, so write it as a flag: front. A flag "
        "on "
        "its own means true, and not in front means false. [Write front: front]"}},
  };
  // The lists are compared whole and in order, so an empty one means that the page gives no report
  // beyond the code left out above.
  for (const Case& c : cases) EXPECT_EQ(Page(c.Text), c.Expected) << c.Name;
}

TEST_F(DirectivesTest, HandlersAndShorthands) {
  // A handler that is a single value is judged by its kind: a function passes, a bool gets a fix
  // that writes toggle: in front, and a number is pointed to statements. After the misspelled
  // togle:, through: is reported for its place, since no cycle: comes before it, and the
  // unsuitable value 3 gets no report of its own.
  const std::vector<Case> cases = {
      {"statements and steps",
       u"<button on-click=\"$n = $n + 1\">a</button><button "
       u"on-click=\"toggle: $open\">b</button>",
       {}},
      {"a handler that is a function", u"<button on-click=\"$save\">a</button>", {}},
      {"a handler that is a bool",
       u"<button on-click=\"$open\">a</button>",
       {"WD2003 e '$open' A handler's value is an action to run, and $open is a bool. Write "
        "toggle: $open to flip it. [Change to toggle: $open: toggle: ]"}},
      {"a handler that is a number",
       u"<button on-click=\"$n\">a</button>",
       {"WD2003 e 'n' A handler that is one value calls a function, and $n is number. Write "
        "statements instead, such as n = \xE2\x80\xA6."}},
      {"call: of a number",
       u"<button on-click=\"call: $n\">a</button>",
       {"WD5005 e 'n' call: needs a function or one of the component's methods, and $n is "
        "number."}},
      {"call: of a function", u"<button on-click=\"call: $save\">a</button>", {}},
      {"cycle: through a map",
       u"<button on-click=\"cycle: $n, through: {a: 1}\">a</button>",
       {"WD5005 e '{a: 1}' through: takes a list of the values to go through, such as ['list', "
        "'grid'], and this is map."}},
      {"cycle: through a list", u"<button on-click=\"cycle: $n, through: [1, 2]\">a</button>", {}},
      {"a step whose field has the wrong kind",
       u"<button on-click=\"toggle: $n\">a</button>",
       {"WD5005 e '$n' toggle: works on a bool field, and $n is number. Flips a bool field: "
        "toggle: $open is open = not $open."}},
      {"a misspelled step stops the handler",
       u"<button on-click=\"togle: $n, through: 3\">a</button>",
       {"WD2003 e 'togle' A handler has no 'togle:' shorthand. It takes toggle:, call:, "
        "increment:, decrement:, set:, add:, remove:, reset:, cycle:, save:, delete:, emit:, go: "
        "(with confirm:, key:, prevent, debounce:, throttle:, once, self, disable), a function to "
        "call, or statements. [Change to toggle: toggle]",
        "WD2003 e 'through' through: goes straight after cycle:, and only once."}},
      {"a modifier flag written with a value",
       u"<button on-click=\"toggle: $open, prevent: true\">a</button>",
       {"WD6024 w 'prevent: true' 'prevent' is a yes/no option, so write it as a flag: prevent. A "
        "flag on its own means true, and not in front means false. [Write prevent: prevent]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Page(c.Text), c.Expected) << c.Name;
}

TEST_F(DirectivesTest, HandlersOutsideALiveBlock) {
  // The variable n is declared nowhere, yet the page gets a single report, about the missing live
  // block. The same tag passes in a partial or a component, which the path alone marks: an
  // underscore before the file name, or the _components folder.
  const std::u16string tag = u"<button on-click=\"$n = 1\">a</button>";
  EXPECT_EQ(Reports(tag, u"/project/index.html"),
            (std::vector<std::string>{
                "WD3007 e 'on-click' on-click only works inside a <live> block, e.g. <live "
                "id=\"counter\">...</live>."}));
  // A partial or a component stands wherever it is drawn.
  EXPECT_EQ(Reports(tag, u"/project/_part.html"), std::vector<std::string>{});
  EXPECT_EQ(Reports(tag, u"/project/_components/card.html"), std::vector<std::string>{});
}

// A page's slot draws its children when nothing fills it; a script's slot takes none.
TEST_F(DirectivesTest, SlotDefaults) {
  EXPECT_EQ(Reports(u"<section><slot><p>Nothing to show.</p></slot></section>",
                    u"/project/_components/card.html"),
            std::vector<std::string>{});
  // The report points at the content, echo, and not at the slot that holds it.
  EXPECT_EQ(Xml(u"<slot><echo>x</echo></slot>"),
            (std::vector<std::string>{
                "WD3008 e 'echo' <slot> doesn't take any content; write it as <slot ... />."}));
}

// A <do> writes the names it assigns; only a code-form script's own statements declare a new
// one. A <let> of statements declares each; a <set> of statements writes each.
TEST_F(DirectivesTest, StatementBlocksDeclareOrWrite) {
  // In the let of two statements, the second reads the name that the first has just declared, so
  // the block declares in order. The function's body may use a name declared further down, even in
  // a compound store, because it runs when called and not where it stands.
  const std::vector<Case> xml = {
      {"a do of an undeclared name",
       u"<do>$total = 1</do>",
       {"WD4002 e 'total' $total is not defined. Declare it first with <let name=\"total\" ... "
        "/>."}},
      {"a do of a declared name", u"<let name=\"total\" value=\"0\"/><do>$total = 1</do>", {}},
      {"a let of statements declares", u"<let>$a = 1; $b = $a</let><echo>{ $b }</echo>", {}},
      {"a set of statements writes",
       u"<set>$c = 1</set>",
       {"WD4002 e 'c' $c is not defined. Declare it first with <let name=\"c\" ... />."}},
      {"a constant",
       u"<const name=\"k\" value=\"1\"/><do>$k = 2</do>",
       {"WD4003 e 'k' $k is const, so it can't be changed."}},
      {"inside a try the run's error is caught",
       u"<try><do>$total = 1</do><catch><echo>x</echo></catch></try>",
       {}},
      {"a function's body may reach the top level's names",
       u"<fn name=\"f\"><do>$later += 1</do></fn><let name=\"later\" value=\"0\"/>",
       {}},
  };
  for (const Case& c : xml) EXPECT_EQ(Xml(c.Text), c.Expected) << c.Name;
  // A plain assignment declares a new name here, but += has to read a value first, so on an
  // undeclared name it is an error with advice of its own.
  const std::vector<Case> code = {
      {"a new name declares", u"$total = 1\necho $total\n", {}},
      {"a compound store of an undeclared name",
       u"$total += 1\n",
       {"WD4002 e 'total' $total is not defined, so it can't be updated. Give it a starting value "
        "first: $total = ..."}},
      {"a constant",
       u"const $k = 1\n$k = 2\n",
       {"WD4003 e 'k' $k is const, so it can't be changed."}},
      {"a name Wendril provides may be taken", u"$log = []\necho $log\n", {}},
  };
  for (const Case& c : code) EXPECT_EQ(Code(c.Text), c.Expected) << c.Name;
}

// A ```csv block given where a list of records or numbers is declared is rows of cells.
TEST_F(DirectivesTest, CsvBlocksWhereATypeIsDeclared) {
  // The suggested call follows the declared type: Row[] leads to ->cells(as: Row), so that a line
  // such as a,b becomes one record, while number[] leads to column: 0, the first cell of each
  // line. Declared as csv or string, the block fits as text and nothing is reported.
  const std::vector<Case> code = {
      {"rows of two cells for a record type",
       u"type Row {\n  a: string\n  b: string\n}\n$rows: Row[] = ```csv\na,b\nc,d\n```\necho "
       u"$rows\n",
       {"WD5005 e '```csv' This ```csv block is csv text, not Row[]: its 2 lines are rows of "
        "cells. Read them with ->cells(as: Row), or declare it as csv. [Read the cells with "
        "->cells(as: Row): ->cells(as: Row)]"}},
      {"one row for a list of numbers",
       u"$ns: number[] = ```csv\n1\n```\necho $ns\n",
       {"WD5005 e '```csv' This ```csv block is csv text, not number[]: its 1 line are rows of "
        "cells. Read them with ->cells(column: 0, as: number[]), or declare it as csv. [Read the "
        "cells with ->cells(column: 0, as: number[]): ->cells(column: 0, as: number[])]"}},
      {"declared as csv", u"$t: csv = ```csv\n1,2\n```\necho $t\n", {}},
      {"declared as text", u"$t: string = ```csv\n1,2\n```\necho $t\n", {}},
  };
  for (const Case& c : code) EXPECT_EQ(Code(c.Text), c.Expected) << c.Name;
  // The block is found inside an attribute's value as well, with the same message and fix as in
  // code; here its two lines, 1 and 2, are counted.
  EXPECT_EQ(Xml(u"<let name=\"ns\" type=\"number[]\" value=\"```csv\n1\n2\n```\"/><echo>{ $ns "
                u"}</echo>"),
            (std::vector<std::string>{
                "WD5005 e '```csv' This ```csv block is csv text, not number[]: its 2 lines are "
                "rows of cells. Read them with ->cells(column: 0, as: number[]), or declare it as "
                "csv. [Read the cells with ->cells(column: 0, as: number[]): ->cells(column: 0, "
                "as: number[])]"}));
}

// A page's props are its variables: page-title is read as $page_title, declared once.
TEST_F(DirectivesTest, PropsOfAPage) {
  // A dash in a prop's name becomes an underscore in its variable, so page-title and page_title
  // meet in $page_title, and the second of them is the one reported. The name 1st is refused
  // because it starts with a digit.
  const std::u16string page =
      u"<prop name=\"page-title\" />\n<prop name=\"page_title\" />\n<prop name=\"1st\" "
      u"/>\n<h1>{ $page_title }</h1>\n";
  EXPECT_EQ(Reports(page, u"/project/index.html"),
            (std::vector<std::string>{
                "WD4004 e 'page_title' The prop 'page_title' is declared more than once.",
                "WD3006 e '1st' Write a prop name such as title or page-title."}));
}

// A bound field counts as read: the page reads it back into the control.
TEST_F(DirectivesTest, ABoundFieldIsRead) {
  // Calls the analyzer directly, since Reports gives messages and this test needs the analysis
  // itself. The variable m is declared but not bound, so its absence from the result shows that
  // declaring isn't enough.
  const auto analysis = Analyzer::Analyze(
      u"<live id=\"b\"><let name=\"n\" value=\"0\"/><let name=\"m\" value=\"0\"/><input "
      u"bind=\"$n\"></live>",
      u"/project/index.html", &files_, nullptr);
  std::vector<std::u16string> bound;
  for (const Symbol* symbol : analysis->BoundFields) bound.push_back(symbol->Name.Copy());
  EXPECT_EQ(bound, std::vector<std::u16string>{u"n"});
}

// A component drawn with its companion script imported: props, data, and what the script
// exports are its variables and functions; a component without one has none of them.
TEST_F(DirectivesTest, ACompanionScriptsExports) {
  // The script belongs to the component by its place and name: price-tag.wendril lies beside
  // price-tag.html. It has to be added before the component is analyzed.
  files_.AddFile(u"/site/_components/price-tag.wendril",
                 u"/// The price as shown.\nfn shown(n) {\n  return $n\n}\nconst $currency = "
                 u"'EUR'\nenum Size { small, large }\n");
  const std::u16string html =
      u"<p>{ $props } { $data } { @shown(2) } { $currency } { $Size.small }</p>\n";
  EXPECT_EQ(Reports(html, u"/site/_components/price-tag.html"), std::vector<std::string>{});
  // A second analysis of the same text, to look at the symbols that stand behind the empty report
  // list.
  const auto analysis =
      Analyzer::Analyze(html, u"/site/_components/price-tag.html", &files_, nullptr);
  const Symbol* shown = nullptr;
  for (const Symbol* symbol : analysis->Symbols) {
    if (symbol->Name == u"shown") shown = symbol;
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Description(), u"The price as shown.");
  ASSERT_EQ(shown->Parameters.size(), 1u);
  // Asserted first, because at() throws for a symbol that has no entry.
  ASSERT_TRUE(analysis->ExternalLocations.count(shown));
  EXPECT_EQ(analysis->ExternalLocations.at(shown).Path, u"/site/_components/price-tag.wendril");
  EXPECT_EQ(analysis->ExternalLocations.at(shown).Start.Line, 1);
  // The folder is the same but plain-tag has no script beside it, so the exports of price-tag
  // don't reach it.
  EXPECT_EQ(Reports(u"<p>{ @shown(2) }</p>\n", u"/site/_components/plain-tag.html"),
            (std::vector<std::string>{
                "WD5001 e '@shown' Unknown command @shown. Declare it with <fn name=\"shown\">."}));
}

// The project's native types are known in its scripts without an import; a script's own
// declaration of the name keeps its own.
TEST_F(DirectivesTest, ProjectNativeTypes) {
  // This test needs real files, so it makes a folder of its own; the process id in the name keeps
  // test processes running at the same time apart.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("natives-" + std::to_string(::getpid()));
  // Makes the parent folder too, and has to come first, since opening an output stream doesn't
  // create folders.
  std::filesystem::create_directories(folder / "natives");
  // The stream is a temporary, closed at the end of the statement, so the contents are written out
  // before the analysis reads them.
  std::ofstream(folder / "wendril.json") << R"({ "natives": ["natives/points.wd.xml"] })";
  std::ofstream(folder / "natives" / "points.wd.xml")
      << "<wendril>\n  <type name=\"Point\" fields=\"x: number, "
         "y: number\" />\n  <enum name=\"Side\" values=\"left, right\" />\n</wendril>\n";
  // No file is written at this path: the script's text is passed to Analyze directly, and the path
  // places it in the project folder.
  const std::u16string script = Syntax::Utf8::Decode((folder / "main.wendril").string());
  // Passes null where the other tests pass files_, as the project's files are on disk here.
  auto analysis =
      Analyzer::Analyze(u"enum Side { up, down }\necho Side.up\n", script, nullptr, nullptr);
  std::vector<std::string> natives;
  for (const Symbol* symbol : analysis->Symbols) {
    // Keeps type declarations that come from another file. The script's own Side has no source
    // path and takes the place of the native one, so Point alone remains.
    if (!symbol->SourcePath() || !symbol->IsTypeDeclaration) continue;
    natives.push_back(N(symbol->Name) + ": " + N(symbol->Description().value_or(u"")));
  }
  // Removed before the comparison, so a failing test leaves no folder behind.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(natives, std::vector<std::string>{
                         "Point: A native type of this project, from natives/points.wd.xml"});
}

}  // namespace
}  // namespace Wendril::Language::Testing
