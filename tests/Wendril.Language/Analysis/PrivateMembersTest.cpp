// Private fields and methods used from outside their type, in both forms;
// the type's own methods use them freely.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Fixture for the private-member checks; every comparison here goes through Only, so a test sees
// WD5010 and no other code.
class PrivateMembersTest : public AnalysisTest {
 protected:
  // Narrows ReportsOf to WD5010, so a different report on one of these snippets cannot upset the
  // expected lists.
  std::vector<std::string> Only(const std::u16string& text, const std::u16string& path) {
    return ReportsOf("WD5010", text, path);
  }
};

TEST_F(PrivateMembersTest, UsesFromOutsideTheTypeInBothForms) {
  // One list serves both forms because the lines carry no offsets. Their order is that of the two
  // bad uses in the text: balance first, then secret.
  const std::vector<std::string> expected = {
      "WD5010 e 'balance' 'balance' is private to Account. Only Account's own methods can use it.",
      "WD5010 e 'secret' 'secret' is private to Account. Only Account's own methods can use it."};
  // Inside Account, show and open reach the private members through $this and add no report.
  // Outside it, $a.balance and $a->secret() give the two lines, while $a.owner and $a->open() give
  // none, even though open calls secret itself.
  EXPECT_EQ(Only(u"type Account {\n  private balance: number = 0\n  owner: string\n  fn show() => "
                 u"$this.balance\n  private fn secret() => 42\n  fn open() => $this->secret()\n}\n"
                 u"$a = Account(owner: 'ann')\necho $a.balance\necho $a->secret()\necho "
                 u"$a.owner\necho $a->open()\n",
                 u"/project/main.wendril"),
            expected);
  EXPECT_EQ(Only(u"<wendril><type name=\"Account\"><field name=\"balance\" type=\"number\" "
                 u"default=\"0\" private=\"true\"/><field name=\"owner\" type=\"string\"/>"
                 u"<fn name=\"show\" value=\"$this.balance\"/><fn name=\"secret\" private=\"true\" "
                 u"value=\"42\"/><fn name=\"open\" value=\"$this->secret()\"/></type>"
                 u"<let name=\"a\" value=\"Account(owner: 'ann')\"/><echo value=\"$a.balance\"/>"
                 u"<echo value=\"$a->secret()\"/><echo value=\"$a.owner\"/>"
                 u"<echo value=\"$a->open()\"/></wendril>",
                 u"/project/main.wd.xml"),
            expected);
}

// A component's html block stands inside the type whose render returns it: its own private
// members are its to use there, another type's are not.
TEST_F(PrivateMembersTest, AComponentsHtmlIsInsideItsType) {
  const std::u16string code_card =
      u"type Card extends Component {\n  private secret: string = \"s\"\n  fn render() => "
      u"```html\n<p>{ $this.secret }</p>\n```\n}\n";
  // The html block sits in an attribute value here, so its angle brackets are written as entities
  // and its line feeds as &#10;, which an XML reader would otherwise turn into spaces.
  const std::u16string xml_card =
      u"<type name=\"Card\" extends=\"Component\"><field name=\"secret\" type=\"string\" "
      u"default=\"'s'\" private=\"true\"/><fn name=\"render\" value=\"```html&#10;&lt;p&gt;{ "
      u"$this.secret }&lt;/p&gt;&#10;```\"/></type>";
  // The second case appends Shelf to the same Card text. Its single expected line therefore shows
  // two things: $card.secret in Shelf is reported, and $this.secret in Card still is not.
  const std::vector<FormsCase> cases = {
      {"its own", code_card, xml_card, {}},
      {"another type's",
       code_card + u"type Shelf extends Component {\n  card: Card\n  fn render() => ```html\n<p>{ "
                   u"$card.secret }</p>\n```\n}\n",
       xml_card +
           u"<type name=\"Shelf\" extends=\"Component\"><field name=\"card\" type=\"Card\"/><fn "
           u"name=\"render\" value=\"```html&#10;&lt;p&gt;{ $card.secret }&lt;/p&gt;&#10;```\"/>"
           u"</type>",
       {"WD5010 e 'secret' 'secret' is private to Card. Only Card's own methods can use it."}},
  };
  // The lambda captures this because Only is a protected member that the shared helper cannot call
  // by itself.
  ExpectBothForms(
      cases,
      [this](const std::u16string& text, const std::u16string& path) { return Only(text, path); },
      true);
}

}  // namespace
}  // namespace Wendril::Language::Testing
