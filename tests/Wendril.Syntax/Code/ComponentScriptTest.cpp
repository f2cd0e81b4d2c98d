/*
 * Checks the static helpers that read component scripts: which surface a render serves, which file
 * and type a tag stands for, and which blocks and values a returned text holds. Tests parse small
 * scripts with Parse, pick elements with Find by name and position, and pass them to
 * ComponentScript. Packages plays the package catalogue, and FindFile gets lambdas over a map in
 * place of a disk. Elements are plain pointers into the parsed document, so a test that uses them
 * keeps its document in a local variable.
 */
#include <map>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

using CS = ComponentScript;

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// Diagnostics are not checked here, so a slip in a test's markup shows up later, as an element
// that is absent or out of order.
MarkupDocument Parse(std::u16string text) {
  return MarkupParser::Parse(std::make_shared<const SourceText>(std::move(text)),
                             DocumentKind::Script);
}

// The first element of that name, depth first.
const MarkupElement* Find(const MarkupDocument& document, std::u16string_view name, int skip = 0) {
  for (const MarkupElement* e : document.DescendantElements()) {
    // skip goes down only on a matching name, because the right side of && runs last: skip 2
    // passes over two matches and returns the third.
    if (e->Name == name && skip-- == 0) return e;
  }
  // Most callers dereference the result at once, so name and skip have to fit the document.
  return nullptr;
}

// Elements of the UI and terminal packages, as the package catalogue answers.
std::optional<std::u16string> Packages(std::u16string_view element) {
  // echo has no entry here: that it means the terminal is known to ComponentScript itself.
  if (element == u"button") return std::u16string(u"window");
  if (element == u"progress") return std::u16string(u"terminal");
  return std::nullopt;
}

// Tests address these elements by their order, so adding or moving one shifts the numbers. fn 0 to
// 4 are the renders, 5 is style and 6 is helper. echo 0 and 1 sit in renders, 2 in helper, and 3
// in the Panel element after the types.
constexpr const char16_t* kPanel =
    u"<wendril>\n"
    u"<type name=\"Panel\" extends=\"Component\">\n"
    u"  <field name=\"title\" type=\"string\" />\n"
    u"  <fn name=\"render\">\n    <echo>{$title}</echo>\n    <slot />\n  </fn>\n"
    u"  <fn name=\"render\" surface=\" window \"><echo>x</echo></fn>\n"
    u"  <fn name=\"render\"><if test=\"true\"><button label=\"b\" /></if></fn>\n"
    u"  <fn name=\"render\" returns=\"Component\" />\n"
    u"  <fn name=\"render\"><return value=\"x\" /></fn>\n"
    u"  <fn name=\"style\" />\n"
    u"  <fn name=\"helper\"><echo>h</echo></fn>\n"
    u"  <enum name=\"Mode\" values=\"a, b\" />\n"
    u"</type>\n"
    u"<type name=\"Plain\"><enum name=\"Inner\" values=\"a\" /></type>\n"
    u"<Panel title=\"Notes\">\n  <echo>Buy milk</echo>\n</Panel>\n"
    u"</wendril>";

TEST(ComponentScript, RenderSurfaces) {
  const MarkupDocument doc = Parse(kPanel);
  const MarkupElement* panel = Find(doc, u"type");
  ASSERT_TRUE(CS::IsComponentType(panel));
  EXPECT_FALSE(CS::IsComponentType(Find(doc, u"type", 1)));
  // Render 0 is terminal through its echo, 1 is window through its surface attribute with the
  // spaces trimmed, 2 is window through the button inside its if, and 3 is page with only returns
  // to go by. Render 4 returns a bare value and has no surface.
  struct Case {
    int render;
    std::optional<std::u16string> surface;
  } cases[] = {
      {0, u"terminal"}, {1, u"window"}, {2, u"window"}, {3, u"page"}, {4, std::nullopt},
  };
  for (const Case& c : cases) {
    const MarkupElement* render = Find(doc, u"fn", c.render);
    ASSERT_TRUE(CS::IsRender(render)) << c.render;
    EXPECT_EQ(CS::SurfaceOf(*render, Packages), c.surface) << c.render;
  }
  EXPECT_FALSE(CS::IsRender(Find(doc, u"fn", 5)));
  // Declaration order and the repeated window are kept, and the render without a surface adds
  // nothing: five renders give four entries.
  EXPECT_EQ(CS::RenderSurfaces(*panel, Packages),
            (std::vector<std::u16string>{u"terminal", u"window", u"window", u"page"}));
  // Without the catalogue only echo and the render's own marks tell.
  EXPECT_EQ(CS::SurfaceOf(*Find(doc, u"fn", 2), nullptr), std::nullopt);

  EXPECT_EQ(CS::SurfaceAt(*Find(doc, u"button"), Packages), u"window");
  EXPECT_EQ(CS::SurfaceAt(*Find(doc, u"echo", 0), Packages), u"terminal");
  // helper is a function but no render. SurfaceAround returns nullopt both there and outside any
  // function, so in_other is what tells the two apart.
  bool in_other = false;
  EXPECT_EQ(CS::SurfaceAround(*Find(doc, u"echo", 2), Packages, in_other), std::nullopt);
  EXPECT_TRUE(in_other);
  EXPECT_EQ(CS::SurfaceAt(*Find(doc, u"echo", 2), Packages), std::nullopt);
  // Outside any function: nothing around, the terminal at.
  EXPECT_EQ(CS::SurfaceAround(*Find(doc, u"echo", 3), Packages, in_other), std::nullopt);
  // in_other was still true from the call before, so SurfaceAround has to clear it, not just set
  // it.
  EXPECT_FALSE(in_other);
  EXPECT_EQ(CS::SurfaceAt(*Find(doc, u"echo", 3), Packages), u"terminal");

  // None of these three has a returns attribute; the function's name decides the type, and helper
  // gets none.
  EXPECT_EQ(CS::Returns(*Find(doc, u"fn", 0)), u"Component");
  EXPECT_EQ(CS::Returns(*Find(doc, u"fn", 5)), u"ComponentStyle");
  EXPECT_EQ(CS::Returns(*Find(doc, u"fn", 6)), std::nullopt);

  EXPECT_TRUE(CS::IsNestedDeclaration(Find(doc, u"enum")));
  EXPECT_FALSE(CS::IsNestedDeclaration(Find(doc, u"enum", 1)));
  EXPECT_EQ(U8(CS::NestedOnlyInComponent(*Find(doc, u"enum", 1))),
            "Only a component can hold its own types, so enum Inner can't sit inside type Plain. "
            "Give it its own file.");
  // Within leaves out the type itself and lists what it holds depth first: field, fn, echo and so
  // on, with the if, button and return inside the functions counted too.
  EXPECT_EQ(CS::Within(*panel).size(), 16u);
  EXPECT_EQ(CS::Within(*panel)[2]->Name, u"echo");
}

TEST(ComponentScript, NamesAndMessages) {
  // The page render has the plain key; the window render carries its surface in brackets.
  EXPECT_EQ(U8(CS::RenderKey(u"page")), "render");
  EXPECT_EQ(U8(CS::RenderKey(u"window")), "render(window)");
  struct Case {
    std::optional<std::u16string_view> surface;
    std::string phrase;
  } phrases[] = {{u"page", "a page"},
                 {u"window", "a window"},
                 {u"document", "a document"},
                 {u"terminal", "the terminal"},
                 {u"moon", "the terminal"}};
  // Each case sets a surface, so the dereference holds. The unknown moon falls back to the
  // terminal.
  for (const Case& c : phrases) EXPECT_EQ(U8(CS::SurfacePhrase(*c.surface)), c.phrase);
  EXPECT_EQ(U8(CS::NoRenderFor(u"Panel", u"terminal")),
            "Panel has no render for the terminal. Add one to the component: fn "
            "render(terminal) { }.");
  EXPECT_EQ(U8(CS::TwoRenders(u"Panel", u"window")),
            "Panel has two render methods for a window. Keep one.");
  // The package name is matched with its case, so Wendril.ui finds nothing.
  EXPECT_EQ(CS::SurfaceOfElement(u"Wendril.UI"), u"window");
  EXPECT_EQ(CS::SurfaceOfElement(u"Wendril.Document"), u"document");
  EXPECT_EQ(CS::SurfaceOfElement(u"Wendril.ui"), std::nullopt);
}

TEST(ComponentScript, ComponentFiles) {
  // The folder and a known ending go, whatever the ending's case; an ending that is not a
  // component's, such as .txt, stays in the tag.
  EXPECT_EQ(U8(CS::Tag(u"/site/components/site-nav.WD.XML")), "site-nav");
  EXPECT_EQ(U8(CS::Tag(u"card.md")), "card");
  EXPECT_EQ(U8(CS::Tag(u"card.txt")), "card.txt");
  EXPECT_EQ(CS::Paths(u"/c", u"SiteNav"),
            (std::vector<std::u16string>{u"/c/sitenav.wendril", u"/c/sitenav.wd.xml",
                                         u"/c/sitenav.html", u"/c/sitenav.md"}));

  // This type answers to the tag site-nav: case, the hyphen and the Component ending make no
  // difference.
  const std::u16string declares =
      u"<wendril><type name=\"SiteNavComponent\" extends=\"Component\" /></wendril>";
  const std::u16string other = u"<wendril><type name=\"Other\" extends=\"Component\" /></wendril>";
  struct Case {
    const char* name;
    std::map<std::u16string, std::u16string> files;
    std::optional<std::u16string> found;
  } cases[] = {
      {"nothing", {}, std::nullopt},
      {"only a page", {{u"/c/site-nav.html", u"<nav />"}}, u"/c/site-nav.html"},
      {"only a script", {{u"/c/site-nav.wd.xml", other}}, u"/c/site-nav.wd.xml"},
      {"a script that declares it wins",
       {{u"/c/site-nav.wd.xml", declares}, {u"/c/site-nav.md", u"# nav"}},
       u"/c/site-nav.wd.xml"},
      {"a page wins over a script that does not",
       {{u"/c/site-nav.wd.xml", other}, {u"/c/site-nav.html", u"<nav />"}},
       u"/c/site-nav.html"},
  };
  for (const Case& c : cases) {
    // exists and read look into the same map, so a file that exists can also be read.
    auto exists = [&](std::u16string_view p) { return c.files.count(std::u16string(p)) > 0; };
    auto read = [&](std::u16string_view p) -> std::optional<std::u16string> {
      auto it = c.files.find(std::u16string(p));
      if (it == c.files.end()) return std::nullopt;
      return it->second;
    };
    // A script is read to see whether it declares the type. If it doesn't, a page is preferred,
    // but with no page the script is still the answer.
    EXPECT_EQ(CS::FindFile(u"/c", u"site-nav", exists, read), c.found) << c.name;
  }

  const MarkupDocument doc = Parse(
      u"<wendril><type name=\"Sitenav\" extends=\"Component\" /><type name=\"Card\" "
      u"extends=\"Component\" /></wendril>");
  // Case, hyphens and underscores are ignored, yet the whole name must match: nav does not find
  // Sitenav.
  EXPECT_EQ(CS::FindType(doc, u"site-nav"), Find(doc, u"type"));
  EXPECT_EQ(CS::FindType(doc, u"SITE_NAV"), Find(doc, u"type"));
  EXPECT_EQ(CS::FindType(doc, u"card"), Find(doc, u"type", 1));
  EXPECT_EQ(CS::FindType(doc, u"nav"), nullptr);
}

TEST(ComponentScript, ReturnedBlocks) {
  const MarkupDocument doc = Parse(
      u"<wendril><type name=\"C\" extends=\"Component\"><fn name=\"render\" /><fn "
      u"name=\"style\" /><fn name=\"render\" returns=\"string\" /></type></wendril>");
  const MarkupElement& render = *Find(doc, u"fn");
  const MarkupElement& style = *Find(doc, u"fn", 1);
  const MarkupElement& typed = *Find(doc, u"fn", 2);
  // Blank space around the fences is allowed, as here on both sides; any other text before or
  // after means there is no leading block.
  const std::u16string html = u"  ```html\n<p>{$x}</p>\n```\n ";
  const std::u16string css = u"```css\np { }\n```";
  const std::u16string md = u"```markdown\n# {$title}\n```";
  EXPECT_TRUE(CS::LeadingBlock(html));
  EXPECT_FALSE(CS::LeadingBlock(html + u"x"));
  EXPECT_FALSE(CS::LeadingBlock(u"x ```html\n<p/>\n```"));
  // The block's language and the function must fit together: html for a render, css for style, and
  // markdown for a render that is not declared to return string.
  EXPECT_TRUE(CS::HtmlBlock(render, html));
  EXPECT_FALSE(CS::HtmlBlock(style, html));
  EXPECT_FALSE(CS::HtmlBlock(render, css));
  EXPECT_TRUE(CS::StyleBlock(style, css));
  EXPECT_FALSE(CS::StyleBlock(render, css));
  EXPECT_TRUE(CS::SourceBlock(render, md));
  EXPECT_FALSE(CS::SourceBlock(typed, md));
  EXPECT_FALSE(CS::SourceBlock(style, md));
  EXPECT_FALSE(CS::SourceBlock(render, html));

  // The body keeps the script offsets of its characters.
  const DecodedText value = DecodedText::Plain(md, 100);
  const auto block = CS::LeadingBlock(md);
  const DecodedText body = CS::BlockText(*block, value);
  EXPECT_EQ(U8(body.Value()), "# {$title}");
  // The opening fence, markdown and the line break take 3 + 8 + 1 = 12 characters, so the body
  // starts at 100 + 12.
  EXPECT_EQ(body.ToSource(0), 112);
}

TEST(ComponentScript, LatexValues) {
  const DecodedText body = DecodedText::Plain(
      u"\\textbf{$name} and {x} {\\em a} { @upper($t) } {$a {b}} {$x ?? {}} {$ (}", 10);
  const auto values = CS::LatexValues(body);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(U8(values[0].Expression.Value()), "$name");
  EXPECT_EQ(values[0].Open, 7);
  EXPECT_EQ(values[0].Close, 13);
  EXPECT_EQ(values[0].Expression.ToSource(0), 18);
  EXPECT_EQ(U8(values[1].Expression.Value()), " @upper($t) ");
  EXPECT_EQ(U8(values[2].Expression.Value()), "$x ?? {}");
}

}  // namespace
}  // namespace Wendril::Syntax
