// Private fields and methods used from outside their type, in both forms;
// the type's own methods use them freely.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class PrivateMembersTest : public AnalysisTest {
 protected:
  std::vector<std::string> Only(const std::u16string& text, const std::u16string& path) {
    return ReportsOf("WD5010", text, path);
  }
};

TEST_F(PrivateMembersTest, UsesFromOutsideTheTypeInBothForms) {
  const std::vector<std::string> expected = {
      "WD5010 e 'balance' 'balance' is private to Account. Only Account's own methods can use it.",
      "WD5010 e 'secret' 'secret' is private to Account. Only Account's own methods can use it."};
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

}  // namespace
}  // namespace Wendril::Language::Testing
