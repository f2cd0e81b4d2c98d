// An element that draws a component type of the script gives every input the type requires,
// in both forms; optional inputs and fields with a value may be left out.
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
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) {
        return Reports(text, path);
      },
      true);
}

}  // namespace
}  // namespace Wendril::Language::Testing
