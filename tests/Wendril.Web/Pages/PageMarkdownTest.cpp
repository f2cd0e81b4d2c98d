/*
 * Checks the Markdown helpers for pages: splitting front matter off a text, escaping a value so
 * that it stays plain text, removing shared indentation and converting to HTML. Front matter is
 * compared as compact JSON, which shows the type each value was read as and not just its
 * characters.
 */
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageMarkdown.h"

namespace Wendril::Web {
namespace {

std::string Json(const Core::Value& value) {
  return Syntax::Utf8::Encode(Core::Values::ToJson(value, false));
}

TEST(PageMarkdown, SplitsFrontMatter) {
  struct Case {
    std::u16string_view Text;
    const char* Matter;
    std::u16string_view Body;
    int Line;
  };
  const Case cases[] = {
      {u"---\ntitle: Hi\n---\nBody", "{\"title\":\"Hi\"}", u"Body", 4},
      {u"---\r\ntitle: Hi\r\n---\r\nBody", "{\"title\":\"Hi\"}", u"Body", 4},
      {u"no matter\r\nhere", "{}", u"no matter\r\nhere", 1},
      {u"---\nno close\nBody", "{}", u"---\nno close\nBody", 1},
      {u"---\n---\nBody", "{}", u"Body", 3},
      {u"---\n# note\na: 'x: y'\nb: 3\nc: -2.5e3\nd: True\ne: ~\nf: [a, 2, , true]\n---",
       "{\"a\":\"x: y\",\"b\":3,\"c\":-2500,\"d\":\"True\",\"e\":null,\"f\":[\"a\",2,true]}", u"",
       9},
  };
  for (const Case& c : cases) {
    PageMarkdown::Split split = PageMarkdown::SplitFrontMatter(c.Text);
    EXPECT_EQ(Json(split.FrontMatter), c.Matter);
    EXPECT_EQ(split.Body, c.Body);
    EXPECT_EQ(split.BodyLine, c.Line);
  }
  try {
    PageMarkdown::SplitFrontMatter(u"---\ntitle Hi\n---\n");
    FAIL();
  } catch (const PageException& e) {
    EXPECT_EQ(e.Message, u"Front matter lines must look like 'key: value', but got: title Hi");
  }
}

TEST(PageMarkdown, EscapesValuesSoTheyStartNothing) {
  EXPECT_EQ(PageMarkdown::Escape(u"a_b *c*"), u"a&#95;b &#42;c&#42;");
  EXPECT_EQ(PageMarkdown::Escape(u" x y"), u"&#32;x y");
  // The CR LF pair becomes one line feed entity, not two.
  EXPECT_EQ(PageMarkdown::Escape(u"<b>&\r\n#"), u"&lt;b&gt;&amp;&#10;&#35;");
  // An escaped value converts to the same characters and no markup.
  EXPECT_EQ(PageMarkdown::ToHtml(u"x " + PageMarkdown::Escape(u"*a* [l](javascript:x) <i>")),
            u"<p>x *a* [l](javascript:x) &lt;i&gt;</p>\n");
}

TEST(PageMarkdown, Dedents) {
  // The shared indent is 4. The empty line has no indent and doesn't lower it to 0, so b keeps 6 -
  // 4 = 2 spaces.
  EXPECT_EQ(PageMarkdown::Dedent(u"\n    a\n\n      b\n    c\n"), u"a\n\n  b\nc");
}

TEST(PageMarkdown, ConvertsWithTheGitHubExtensions) {
  EXPECT_EQ(
      PageMarkdown::ToHtml(u"# T\n\n~~x~~ www.example.com\n\n| a |\n|---|\n| 1 |\n\n- [x] done"),
      u"<h1>T</h1>\n<p><del>x</del> <a href=\"http://www.example.com\">www.example.com</a></p>\n"
      u"<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n"
      u"</tr>\n</tbody>\n</table>\n<ul>\n<li><input type=\"checkbox\" checked=\"\" disabled=\"\" "
      u"/> done</li>\n</ul>\n");
}

}  // namespace
}  // namespace Wendril::Web
