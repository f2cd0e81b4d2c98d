// A record's own field spelt this.name inside its methods, as a person sees
// the report: the code form offers the spelling that says what is meant.
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

class OwnFieldsTest : public TypesTest {
 protected:
  std::vector<std::string> Only(const std::u16string& text, const std::u16string& path) {
    return ReportsOf("WD6012", text, path);
  }
};

struct Case {
  const char* Name;
  std::u16string Text;
  std::vector<std::string> Expected;
};

TEST_F(OwnFieldsTest, SpellingsInsideMethods) {
  const std::u16string head = u"type Item {\n  price: int\n";
  const std::vector<Case> cases = {
      // The run reads the field through $price, so the old spelling is left alone.
      {"a read as a variable", head + u"  fn total() => $price * 2\n}\n", {}},
      {"this inside a loop over items with that field",
       head +
           u"  fn sum(items: list) {\n    for item in [{price: 1}] {\n      echo this.price\n    "
           u"}\n  }\n}\n",
       {"WD6012 e 'this.price' Write $this.price for the record's own field. [Change to "
        "$this.price: $this.price]"}},
      {"this without its $",
       head + u"  fn total() => this.price * 2\n}\n",
       {"WD6012 e 'this.price' Write .price for the record's own field. [Change to .price: "
        ".price]"}},
      {"the spellings that are meant", head + u"  fn total() => .price + $this.price\n}\n", {}},
      {"outside the type's methods", head + u"}\nfn f(price: int) => $price\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Only(c.Text, u"/project/main.wendril"), c.Expected) << c.Name;
  }
  // The XML form spells own fields as variables.
  EXPECT_TRUE(Only(u"<wendril><type name=\"Item\" fields=\"price: int\"><fn name=\"total\" "
                   u"value=\"$price * 2\"/></type></wendril>",
                   u"/project/main.wd.xml")
                  .empty());
}

}  // namespace
}  // namespace Wendril::Language::Testing
