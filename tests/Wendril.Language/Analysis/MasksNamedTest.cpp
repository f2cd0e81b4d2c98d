// Types named where a parameter takes a mask: a type that is no mask is
// refused with the fix that makes it one, in both forms.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Runs small scripts through the analysis twice, once as Wendril code and once as XML, and
// compares the reports as exact strings. The first test puts a different call behind a fixed head
// that declares one mask type, one plain type and a function taking a Mask, so the argument alone
// decides the outcome. The second test declares a type called Mask in the script itself and
// expects the built-in's wording to stay away.
class MasksNamedTest : public AnalysisTest {};

TEST_F(MasksNamedTest, ParametersTypedMask) {
  const std::u16string code_head =
      u"type Tree extends Mask {\n  layout: '#'\n}\ntype Point {\n  x: int\n}\n"
      u"fn count(m: Mask) {\n  echo 'ok'\n}\n";
  const std::u16string xml_head =
      u"<type name=\"Tree\" extends=\"Mask\"><field name=\"layout\" default=\"'#'\"/></type>"
      u"<type name=\"Point\"><field name=\"x\" type=\"int\"/></type>"
      u"<fn name=\"count\" params=\"m: Mask\"><echo>ok</echo></fn>";
  // Stops inside the bracket of the fix, because the text the fix inserts depends on the form: the
  // code list adds extends Mask, the XML list adds extends="Mask" as an attribute.
  const std::string refused =
      "WD5005 e 'Point' The 'm' argument takes a mask, a type that extends Mask (type Tree "
      "extends Mask { layout: ... }), not the type Point. [Make Point extend Mask: ";
  struct Case {
    const char* Name;
    std::u16string Call;
    std::vector<std::string> Code;
    std::vector<std::string> Xml;
  };
  const std::vector<Case> cases = {
      {"a mask", u"@count(Tree)", {}, {}},
      {"a type that is no mask",
       u"@count(Point)",
       {refused + " extends Mask]"},
       {refused + " extends=\"Mask\"]"}},
      {"no mask named",
       u"@count([])",
       {"WD5009 e '[]' Name at least one mask: ->shapes([Block, Ell])."},
       {"WD5009 e '[]' Name at least one mask: ->shapes([Block, Ell])."}},
      {"a name that is no type is the name checks'", u"@count(Nothing)", {}, {}},
  };
  left_out_ = {u"WD3008", u"WD2004", u"WD4001", u"WD6007"};
  for (const Case& c : cases) {
    EXPECT_EQ(Reports(code_head + c.Call + u"\n", u"/project/main.wendril"), c.Code) << c.Name;
    EXPECT_EQ(Reports(u"<wendril>" + xml_head + u"<do>" + c.Call + u"</do></wendril>",
                      u"/project/main.wd.xml"),
              c.Xml)
        << c.Name << " (XML form)";
  }
}

TEST_F(MasksNamedTest, AMaskTypeOfTheScriptsOwnIsNotTheBuiltIn) {
  const std::u16string code =
      u"type Mask {\n  x: int\n}\ntype Point {\n  x: int\n}\nfn count(m: Mask) {\n  echo 'ok'\n}\n"
      u"@count(Point)\n";
  // Only the mask wording is ruled out here, so other reports on this script don't fail the test,
  // and neither does an empty list.
  for (const std::string& line : Reports(code, u"/project/main.wendril")) {
    EXPECT_EQ(line.find("takes a mask"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
