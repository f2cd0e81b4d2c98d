// An element that draws a component type of the script gives every input the type requires,
// in both forms; optional inputs and fields with a value may be left out. It stands where the
// component has a render.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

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
      {"an input, and a name that is no field (which a run lets through)",
       code_card + u"Card(title: 'a', titel: 'x')\n",
       xml_card + u"<Card title=\"a\" titel=\"x\"/>",
       {}},
      {"own state",
       code_card + u"Card(title: 'a', count: 3)\n",
       xml_card + u"<Card title=\"a\" count=\"3\"/>",
       {"WD5007 e 'count' 'count' is the component's own state and can't be passed in. Its "
        "construct block lists what it takes."}},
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

}  // namespace
}  // namespace Wendril::Language::Testing
