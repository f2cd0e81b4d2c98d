// What a page passes to the components it draws: the props a component file requires, and
// its onLoad callback. (Layouts, includes and live state belong to the web package, which
// these tests don't install: tests/scripts/check/templates.cmd shows them.)
#include <string>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class TemplateInputsTest : public AnalysisTest {
 protected:
  TemplateInputsTest() {
    files_.AddFile(u"/site/_components/user-card.html",
                   u"<prop name=\"name\" required />\n<prop name=\"page-title\" />\n<p>{$name} "
                   u"{$page_title}</p>\n");
    files_.AddFile(u"/site/_components/Counter.wendril",
                   u"component Counter {\n  count: int = 0\n}\n");
  }
  std::vector<std::string> Page(const std::u16string& html) {
    return Reports(html, u"/site/pages/index.html");
  }
};

struct Case {
  const char* Name;
  std::u16string Html;
  std::vector<std::string> Expected;
};

TEST_F(TemplateInputsTest, RequiredPropsArePassed) {
  const std::vector<Case> cases = {
      {"passed", u"<user-card name=\"a\"></user-card>", {}},
      {"passed under its other spelling", u"<user-card NAME=\"a\"></user-card>", {}},
      {"not passed: at the tag's name",
       u"<user-card page-title=\"x\"></user-card>",
       {"WD3005 e 'user-card' Pass the required 'name' prop to user-card.html."}},
      {"passed as a null template: at the attribute",
       u"<user-card name=\"{ null }\"></user-card>",
       {"WD3005 e 'name' Pass the required 'name' prop to user-card.html."}},
      {"a tag no component file draws", u"<site-nav></site-nav>", {}},
      {"a script component takes its props through its type", u"<counter></counter>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Page(c.Html), c.Expected) << c.Name;
}

TEST_F(TemplateInputsTest, OnLoadIsAFunctionOfOneParameter) {
  const std::string refused =
      "onLoad needs a function with one parameter, such as {fn(data) => @note_loaded($data)}.";
  const std::vector<Case> cases = {
      {"a lambda of one parameter", u"<user-card name=\"a\" onLoad=\"{fn(d) => 1}\"/>", {}},
      {"a function variable",
       u"<let name=\"seen\" value=\"fn(d) => 1\"/><user-card name=\"a\" onLoad=\"{$seen}\"/>",
       {}},
      {"a lambda of two parameters",
       u"<user-card name=\"a\" onLoad=\"{fn(a, b) => 1}\"/>",
       {"WD3006 e 'onLoad=\"{fn(a, b) => 1}\"' " + refused}},
      {"a literal",
       u"<user-card name=\"a\" on-load=\"{3}\"/>",
       {"WD3006 e 'on-load=\"{3}\"' " + refused}},
      {"plain text",
       u"<user-card name=\"a\" onLoad=\"later\"/>",
       {"WD3006 e 'onLoad=\"later\"' " + refused}},
  };
  for (const Case& c : cases) EXPECT_EQ(Page(c.Html), c.Expected) << c.Name;
}

}  // namespace
}  // namespace Wendril::Language::Testing
