// `extend` blocks as the run checks them, in both forms: placed inside a
// block, a type that doesn't exist, and content other than fn methods.
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class ExtendBlocksTest : public AnalysisTest {
 protected:
  std::vector<std::string> Reports(const std::u16string& text, const std::u16string& path) {
    std::vector<std::string> out;
    for (std::string& line : AnalysisTest::Reports(text, path)) {
      if (line.rfind("WD30", 0) == 0) out.push_back(std::move(line));
    }
    return out;
  }
};

TEST_F(ExtendBlocksTest, BothForms) {
  const std::vector<FormsCase> cases = {
      {"a misspelt type, and the types the run knows",
       u"extend strnig {\n  fn shout() => 1\n}\nextend int {\n  fn twice() => 2\n}\n"
       u"type Point {\n  x: number\n}\nextend Point {\n  fn far() => 3\n}\n",
       u"<extend type=\"strnig\"><fn name=\"shout\" value=\"1\"/></extend>"
       u"<extend type=\"int\"><fn name=\"twice\" value=\"2\"/></extend>"
       u"<type name=\"Point\"><field name=\"x\" type=\"number\"/></type>"
       u"<extend type=\"Point\"><fn name=\"far\" value=\"3\"/></extend>",
       {"WD3006 e 'strnig' There is no type called strnig to extend. Did you mean string? "
        "[Change to string: string]"}},
      {"a block inside another",
       u"if true {\n  extend string {\n    fn shout() => 1\n  }\n}\n",
       u"<if test=\"true\"><extend type=\"string\"><fn name=\"shout\" value=\"1\"/></extend></if>",
       {"WD3007 e 'extend' @FORM"}},
  };
  for (const FormsCase& c : cases) {
    std::vector<std::string> code = c.Expected;
    std::vector<std::string> xml = c.Expected;
    for (std::string& line : code) {
      const std::size_t at = line.find("@FORM");
      if (at != std::string::npos) {
        line.replace(at, 5, "extend goes at the top level of a file, not inside a block.");
      }
    }
    for (std::string& line : xml) {
      const std::size_t at = line.find("@FORM");
      if (at != std::string::npos)
        line.replace(at, 5, "<extend> must be a direct child of <wendril>.");
    }
    EXPECT_EQ(Reports(c.Code, u"/project/main.wendril"), code) << c.Name << " (code form)";
    EXPECT_EQ(Reports(u"<wendril>" + c.Xml + u"</wendril>", u"/project/main.wd.xml"), xml)
        << c.Name << " (XML form)";
  }
}

// What a block holds besides fn methods, worded by form.
TEST_F(ExtendBlocksTest, ContentOtherThanMethods) {
  EXPECT_EQ(
      Reports(u"extend string {\n  fn shout() => 1\n  $x = 1\n}\n", u"/project/main.wendril"),
      std::vector<std::string>{"WD3008 e '$x = 1' extend string { } holds fn methods only, not "
                               "other statements such as $x = 1."});
  EXPECT_EQ(Reports(u"<wendril><extend type=\"string\"><fn name=\"x\" value=\"1\"/>hello"
                    u"<echo>1</echo></extend></wendril>",
                    u"/project/main.wd.xml"),
            (std::vector<std::string>{"WD3008 e 'hello' <extend> holds <fn> elements only.",
                                      "WD3008 e 'echo' <extend> holds <fn> elements only, not "
                                      "<echo>."}));
}

}  // namespace
}  // namespace Wendril::Language::Testing
