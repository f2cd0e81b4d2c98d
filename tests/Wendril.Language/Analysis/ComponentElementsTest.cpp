// An element that draws a component type of the script gives every input the type requires,
// in both forms; optional inputs and fields with a value may be left out. It stands where the
// component has a render.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

struct Case {
  const char* Name;
  std::u16string Text;
  std::vector<std::string> Expected;
};

class ComponentElementsTest : public AnalysisTest {
 protected:
  ComponentElementsTest() { left_out_ = {u"WD6007"}; }
};

TEST_F(ComponentElementsTest, RequiredInputsAreGiven) {
  const std::u16string code_card =
      u"type Card extends Component {\n  title: string\n  sub?: string\n  count: int => 0\n  fn "
      u"render() {\n    echo \"card {$title}\"\n  }\n}\n";
  const std::u16string xml_card =
      u"<type name=\"Card\" extends=\"Component\"><field name=\"title\" type=\"string\"/><field "
      u"name=\"sub?\" type=\"string\"/><field name=\"count\" type=\"int\" value=\"0\"/><fn "
      u"name=\"render\"><echo>card {$title}</echo></fn></type>";
  const std::vector<FormsCase> cases = {
      {"given", code_card + u"Card(title: 'a')\n", xml_card + u"<Card title=\"a\"/>", {}},
      {"left out",
       code_card + u"Card(count: 2)\n",
       xml_card + u"<Card count=\"2\"/>",
       {"WD3005 e 'Card' Pass the required 'title' to Card."}},
      {"nothing given",
       code_card + u"Card\n",
       xml_card + u"<Card/>",
       {"WD3005 e 'Card' Pass the required 'title' to Card."}},
  };
  ExpectReportsInBothForms(cases, true);
}

TEST_F(ComponentElementsTest, OwnStateIsNotPassedIn) {
  const std::u16string code_card =
      u"type Card extends Component {\n  construct({ title: string })\n  count: int\n  fn "
      u"render() {\n    echo \"card {$title} {$count}\"\n  }\n}\n";
  const std::u16string xml_card =
      u"<type name=\"Card\" extends=\"Component\"><construct><field name=\"title\" "
      u"type=\"string\"/></construct><field name=\"count\" type=\"int\"/><fn "
      u"name=\"render\"><echo>card {$title} {$count}</echo></fn></type>";
  const std::vector<FormsCase> cases = {
      {"an input, and the id every component takes",
       code_card + u"Card(title: 'a', id: 'c')\n",
       xml_card + u"<Card title=\"a\" id=\"c\"/>",
       {}},
      {"own state",
       code_card + u"Card(title: 'a', count: 3)\n",
       xml_card + u"<Card title=\"a\" count=\"3\"/>",
       {"WD5007 e 'count' 'count' is the component's own state and can't be passed in. Its "
        "construct block lists what it takes."}},
  };
  ExpectReportsInBothForms(cases, true);
}

// A run drops a name the type doesn't list (a warning: most likely a misspelling), refuses it
// when the type says extra: error, and keeps it with extra: keep.
TEST_F(ComponentElementsTest, NamesTheTypeDoesNotTake) {
  const auto card = [](std::u16string_view extra) {
    const std::u16string option = extra.empty() ? u"" : u"(extra: " + std::u16string(extra) + u")";
    const std::u16string attribute =
        extra.empty() ? u"" : u" extra=\"" + std::u16string(extra) + u"\"";
    return std::pair<std::u16string, std::u16string>{
        u"type Card" + option +
            u" extends Component {\n  page_title: string\n  count?: int\n  fn render() {\n    "
            u"echo \"card {$page_title}\"\n  }\n}\n",
        u"<type name=\"Card\"" + attribute +
            u" extends=\"Component\"><field name=\"page_title\" type=\"string\"/><field "
            u"name=\"count?\" type=\"int\"/><fn name=\"render\"><echo>card "
            u"{$page_title}</echo></fn></type>"};
  };
  const std::u16string plain_code = card(u"").first, plain_xml = card(u"").second;
  const std::u16string code_none =
      u"type Rule extends Component {\n  fn render() {\n    echo '---'\n  }\n}\n";
  const std::u16string xml_none =
      u"<type name=\"Rule\" extends=\"Component\"><fn "
      u"name=\"render\"><echo>---</echo></fn></type>";
  const std::vector<FormsCase> cases = {
      {"misspelt, with the close input as its fix",
       plain_code + u"Card(page_title: 'a', cont: 2)\n",
       plain_xml + u"<Card page-title=\"a\" cont=\"2\"/>",
       {"WD5007 w 'cont' Card has no input 'cont'. Card takes: page_title, count. [Change to "
        "count: count]"}},
      {"an input written with hyphens",
       plain_code + u"Card(page_title: 'a')\n",
       plain_xml + u"<Card page-title=\"a\"/>",
       {}},
      {"refused by the type",
       card(u"error").first + u"Card(page_title: 'a', shade: 'red')\n",
       card(u"error").second + u"<Card page-title=\"a\" shade=\"red\"/>",
       {"WD5007 e 'shade' Card has no input 'shade'. Card takes: page_title, count."}},
      {"kept by the type",
       card(u"keep").first + u"Card(page_title: 'a', shade: 'red')\n",
       card(u"keep").second + u"<Card page-title=\"a\" shade=\"red\"/>",
       {}},
      {"a component that takes nothing",
       code_none + u"Rule(wide: true)\n",
       xml_none + u"<Rule wide=\"true\"/>",
       {"WD5007 w 'wide' Rule has no input 'wide'. Rule takes nothing."}},
  };
  ExpectReportsInBothForms(cases, true);
}

TEST_F(ComponentElementsTest, DrawnWhereItHasARender) {
  const std::u16string code_bar =
      u"type Toolbar extends Component {\n  fn render(window) {\n    echo 'bar'\n  }\n}\n";
  const std::u16string xml_bar =
      u"<type name=\"Toolbar\" extends=\"Component\"><fn name=\"render\" "
      u"surface=\"window\"><echo>bar</echo></fn></type>";
  const std::vector<FormsCase> cases = {
      {"on the terminal, with a render for windows only",
       code_bar + u"Toolbar()\n",
       xml_bar + u"<Toolbar/>",
       {"WD3006 e 'Toolbar' Toolbar has no render for the terminal. Add one to the component: fn "
        "render(terminal) { }."}},
      {"inside a function, whose caller decides the surface",
       code_bar + u"fn show() {\n  Toolbar()\n}\n",
       xml_bar + u"<fn name=\"show\"><Toolbar/></fn>",
       {}},
  };
  ExpectReportsInBothForms(cases, true);
}

// What a render returns as a fenced block: html is parsed as the run parses it and walked as
// page markup; a source block's filled-in values are checked; a style block is not code.
TEST_F(ComponentElementsTest, BlocksARenderReturns) {
  const auto card = [](const std::u16string& block) {
    return u"type Card extends Component {\n  title: string\n  fn render() => ```" + block +
           u"\n```\n}\n";
  };
  const std::vector<Case> cases = {
      {"html that reads its fields and the request",
       card(u"html\n<p class=\"card\">{ $title } { $request.path }</p>"),
       {}},
      {"a tag left open: the parser's report, as the run raises it",
       card(u"html\n<div><span>{ $title }</div>"),
       {"WD1003 e 'span' <span> is never closed. Add </span> or write <span />."}},
      {"a name the html reads that nothing declares",
       card(u"html\n<p>{ $titel }</p>"),
       {"WD4001 e 'titel' $titel is not defined. Did you mean $title? [Change to $title: title]"}},
      {"a page directive in the html",
       card(u"html\n<p @class-if(wide: $title)>x</p>"),
       {"WD5005 e '$title' @class: $title must be true or false (or a list of them), and it is "
        "string."}},
      {"a style block is the stylesheet's",
       u"type Card extends Component {\n  title: string\n  fn render() => ```html\n<p>a</p>\n```\n"
       u"  fn style() => ```css\n.card { color: $nothing }\n```\n}\n",
       {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Reports(c.Text, u"/project/main.wendril"), c.Expected) << c.Name;
  // A LaTeX block: only its filled-in values are code, LaTeX's own braces are not.
  const auto analysis = Analyzer::Analyze(
      u"type Sum extends Component {\n  n: int\n  fn render() => ```latex\n\\frac{1}{ $n } + "
      u"\\sqrt{2}\n```\n}\n",
      u"/project/main.wendril", &files_, nullptr);
  std::vector<std::u16string> code;
  for (const ExpressionRegion* region : analysis->Regions)
    code.emplace_back(region->Source.Value());
  EXPECT_EQ(code, std::vector<std::u16string>{u" $n "});
}

// A LaTeX block a render returns: what a document would refuse of it is reported where it is
// written, in both forms; what a filled-in value holds is text, not LaTeX.
TEST_F(ComponentElementsTest, LatexBlocksAreReadAsADocumentReadsThem) {
  const auto sum = [](const std::u16string& code, const std::u16string& xml) {
    return std::pair<std::u16string, std::u16string>(
        u"type Sum extends Component {\n  title: string\n  fn render() => ```latex\n" + code +
            u"\n```\n}\n",
        u"<type name=\"Sum\" extends=\"Component\"><field name=\"title\" type=\"string\"/><fn "
        u"name=\"render\" value=\"```latex&#10;" +
            xml + u"&#10;```\"/></type>");
  };
  const char* ending =
      " isn't LaTeX a document part reads. Write that part with document elements, or leave it "
      "out.";
  struct Block {
    const char* Name;
    std::u16string Latex;
    std::u16string XmlLatex;
    std::vector<std::string> Expected;
  };
  const std::vector<Block> blocks = {
      {"what the reader takes",
       u"\\section*{ $title }\n$\\frac{1}{2}$ \\begin{itemize}\\item \\emph{a}\\end{itemize}",
       u"\\section*{ $title }&#10;$\\frac{1}{2}$ \\begin{itemize}\\item "
       u"\\emph{a}\\end{itemize}",
       {}},
      {"a refused command and environment, at their place",
       u"\\title{ $title }\n\\begin{tabular}{ll} a \\end{tabular}",
       u"\\title{ $title }&#10;\\begin{tabular}{ll} a \\end{tabular}",
       {std::string("WD3006 e '\\title' \\title") + ending,
        std::string("WD3006 e '\\begin{tabular}' \\begin{tabular}") + ending}},
      {"a filled-in value's $ opens no maths",
       u"\\textbf{ $title } costs \\bar",
       u"\\textbf{ $title } costs \\bar",
       {std::string("WD3006 e '\\bar' \\bar") + ending}},
  };
  for (const Block& b : blocks) {
    const auto [code, xml] = sum(b.Latex, b.XmlLatex);
    EXPECT_EQ(ReportsOf("WD3006", code, u"/project/main.wendril"), b.Expected) << b.Name;
    EXPECT_EQ(ReportsOf("WD3006", u"<wendril>" + xml + u"</wendril>", u"/project/main.wd.xml"),
              b.Expected)
        << b.Name << " (XML form)";
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
