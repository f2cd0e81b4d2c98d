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
  // Runs before each test and lays out a site: pages go in /site/pages, component files beside it
  // in /site/_components. The page in a test needs no import, as a tag finds its file by name.
  TemplateInputsTest() {
    // name is required and page-title isn't. The hyphen of the prop turns into an underscore in
    // the variable that reads it, $page_title.
    files_.AddFile(u"/site/_components/user-card.html",
                   u"<prop name=\"name\" required />\n<prop name=\"page-title\" />\n<p>{$name} "
                   u"{$page_title}</p>\n");
    files_.AddFile(u"/site/_components/Counter.wendril",
                   u"component Counter {\n  count: int = 0\n}\n");
    // The construct block holds the inputs, label and the optional sale_price. clicks stands
    // outside it, so it is the component's own state and passing it is an error.
    files_.AddFile(u"/site/_components/price-tag.wendril",
                   u"type PriceTag extends Component {\n  construct({ label: string, "
                   u"sale_price?: number })\n  clicks: int\n  fn render() => ```html\n<p>{$label} "
                   u"{$clicks}</p>\n```\n}\n");
    // There is no construct block, so the type takes nothing, and extra="error" makes an unknown
    // prop an error where PriceTag gets a warning.
    files_.AddFile(u"/site/_components/stamp-box.wd.xml",
                   u"<type name=\"StampBox\" extends=\"Component\" extra=\"error\"><fn "
                   u"name=\"render\" value=\"```html\n&lt;p&gt;stamp&lt;/p&gt;\n```\"/></type>");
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
  // Where the report stands depends on what is there: with no name attribute it is the tag's name,
  // and with a null value it is the attribute. NAME counts as name. page-title is left out in the
  // first case without a report, as it isn't required.
  const std::vector<Case> cases = {
      {"passed", u"<user-card name=\"a\"></user-card>", {}},
      {"passed under its other spelling", u"<user-card NAME=\"a\"></user-card>", {}},
      {"not passed: at the tag's name",
       u"<user-card page-title=\"x\"></user-card>",
       {"WD3005 e 'user-card' Pass the required 'name' prop to user-card.html."}},
      {"passed as a null template: at the attribute",
       u"<user-card name=\"{ null }\"></user-card>",
       {"WD3005 e 'name' Pass the required 'name' prop to user-card.html."}},
      {"a tag without a hyphen no component file draws", u"<sitenav></sitenav>", {}},
      {"a script file without the component's type", u"<counter></counter>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Page(c.Html), c.Expected) << c.Name;
}

// A script component is made from the props as its type from named fields: a run refuses its
// own state, drops a name it doesn't take (refuses it with extra: error), and gives a prop
// left out its type's empty value.
TEST_F(TemplateInputsTest, ScriptComponentsTakeWhatTheirTypeTakes) {
  // sale-price in a tag is sale_price in the type. lable is close enough to label to get a
  // suggestion and a fix; colour is close to nothing, so the message lists the inputs instead,
  // without the own state clicks.
  const std::vector<Case> cases = {
      {"its inputs, one written with hyphens, and a live id",
       u"<price-tag label=\"a\" sale-price=\"{ 2 }\" live-id=\"p1\"></price-tag>",
       {}},
      {"an input left out", u"<price-tag></price-tag>", {}},
      {"own state",
       u"<price-tag label=\"a\" clicks=\"{ 3 }\"></price-tag>",
       {"WD5007 e 'clicks' 'clicks' is the component's own state and can't be passed in. Its "
        "construct block lists what it takes."}},
      {"misspelt: a warning, as a run drops it",
       u"<price-tag lable=\"a\"></price-tag>",
       {"WD5007 w 'lable' <price-tag> has no prop 'lable'. Did you mean label? [Change to label: "
        "label]"}},
      {"nothing close",
       u"<price-tag label=\"a\" colour=\"red\"></price-tag>",
       {"WD5007 w 'colour' <price-tag> has no prop 'colour'. Its props are: label, "
        "sale_price."}},
      {"refused by a type that takes nothing (XML form)",
       u"<stamp-box shade=\"red\"></stamp-box>",
       {"WD5007 e 'shade' <stamp-box> has no prop 'shade'. It takes no props."}},
  };
  for (const Case& c : cases) EXPECT_EQ(Page(c.Html), c.Expected) << c.Name;
}

TEST_F(TemplateInputsTest, OnLoadIsAFunctionOfOneParameter) {
  // Shared by the refused values: a lambda of two parameters, a number and plain text.
  const std::string refused =
      "onLoad needs a function with one parameter, such as {fn(data) => @note_loaded($data)}.";
  // The reported text is the whole attribute as written, so on-load="{3}" keeps its own spelling.
  // For $seen the parameters are those of the lambda in the let before it.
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

// The page renderer refuses these where they stand, so the checker says so before a page is
// drawn.
TEST_F(TemplateInputsTest, PageTagsTheRendererRefuses) {
  // The fix for user-crad lists user-card twice because the opening and the closing tag both
  // change. site-nav has no near name, so it gets no suggestion. For drop-files="photos" the
  // search goes down through the paragraph to a file input named photos with live-upload; an input
  // named docs doesn't count. A value filled in by an expression isn't matched to an input's name,
  // so it gives no report.
  const std::vector<Case> cases = {
      {"a hyphenated tag no file draws: the folder's closest tag",
       u"<user-crad name=\"a\"></user-crad>",
       {"WD3001 w 'user-crad' No component named <user-crad> in _components. Did you mean "
        "<user-card>? [Change to <user-card>: user-card user-card]"}},
      {"nothing close",
       u"<site-nav></site-nav>",
       {"WD3001 w 'site-nav' No component named <site-nav> in _components."}},
      {"onLoad on a script component",
       u"<price-tag label=\"a\" onLoad=\"{fn(d) => 1}\"></price-tag>",
       {"WD3006 e 'onLoad' onLoad is available on components with companion load functions."}},
      {"a live-action without its handler",
       u"<button live-action=\"save\">Save</button>",
       {"WD3005 e 'live-action' A live-action name needs an on-action handler."}},
      {"a live-action with its handler",
       u"<live id=\"n\"><button live-action=\"save\" on-action=\"$x = 1\">Save</button></live>",
       {}},
      {"a live-action on a component is the component's",
       u"<user-card name=\"a\" live-action=\"save\"></user-card>",
       {}},
      {"a retired live attribute",
       u"<input bind-on=\"blur\">",
       {"WD3004 e 'bind-on' bind-on is now @bind's on: option, such as @bind($draft, on: "
        "blur)."}},
      {"autogrow off a textarea",
       u"<input autogrow>",
       {"WD1004 e 'autogrow' Use @autogrow() on a textarea."}},
      {"autogrow on a textarea", u"<textarea autogrow></textarea>", {}},
      {"drop-files with its upload input at any depth",
       u"<div drop-files=\"photos\"><p><input type=\"file\" name=\"photos\" live-upload></p></div>",
       {}},
      {"drop-files naming no upload input",
       u"<div drop-files=\"photos\"><input type=\"file\" name=\"docs\" live-upload></div>",
       {"WD3006 w 'photos' @drop-files('photos') needs a file input named photos with "
        "live-upload inside this element."}},
      {"drop-files filled in or empty: not judged",
       u"<let name=\"which\" value=\"'a'\"/><div drop-files=\"{$which}\"></div><div "
       u"drop-files=\"\"></div>",
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Page(c.Html), c.Expected) << c.Name;
}

TEST_F(TemplateInputsTest, AComponentTagLinksToItsFile) {
  // Kept in a variable, since the link's span is an offset into it.
  const std::u16string html = u"<p>a</p><user-card name=\"a\"></user-card>";
  const auto analysis = Analyzer::Analyze(html, u"/site/pages/index.html", &files_, nullptr);
  // The name stands in the opening and the closing tag, yet the element gives one link. ASSERT
  // stops the test otherwise, as the lines below read Links[0].
  ASSERT_EQ(analysis->Links.size(), 1u);
  EXPECT_EQ(analysis->Links[0].TargetPath, u"/site/_components/user-card.html");
  EXPECT_EQ(analysis->Links[0].Origin, u"component");
  EXPECT_EQ(html.substr(analysis->Links[0].Span.Start, analysis->Links[0].Span.Length),
            u"user-card");
}

}  // namespace
}  // namespace Wendril::Language::Testing
