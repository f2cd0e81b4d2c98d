/*
 * Checks a scanner that works on the raw text of an HTML page. Tags lists the opening tags in
 * order, and the other calls take one of those tags, or its start, together with the same text to
 * find where an element ends, what its attributes hold, which tags belong to a block and which
 * label surrounds a control. The expected positions are offsets in UTF-16 units, not bytes.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Package/PageScan.h"

namespace Wendril::Web {
namespace {

std::string Utf8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

TEST(PageScan, FindsOpeningTagsOnly) {
  // A > inside quotes must not end the tag. Closing tags, the doctype, a name that starts with a
  // digit and a tag whose quote never closes are all left out.
  const std::u16string html =
      u"<!doctype html><!-- <b> --><p class=\"a>b\" title='c>d'>x</p><br/><x-card data-n=1>"
      u"<1 not><p \"open>";
  std::vector<std::string> found;
  for (const PageTag& tag : PageScan::Tags(html)) {
    found.push_back(Utf8(tag.Name) + "|" + Utf8(tag.Attributes));
  }
  // A comment's inside is read as text, as the pattern does: its <b> is a tag.
  const std::vector<std::string> expected = {"b|", "p| class=\"a>b\" title='c>d'", "br|/",
                                             "x-card| data-n=1"};
  EXPECT_EQ(found, expected);
}

TEST(PageScan, EndsElementsWhereTheirClosingTagBalances) {
  // End is the offset just past the closing tag: for the first case 5 + 5 + 2 + 6 + 6 = 24. Void
  // and self-closed elements end with their own tag and add no depth, names match whole and
  // without case, and an unclosed element runs to the end of the text.
  struct Case {
    std::u16string Html;
    std::size_t End;
  };
  const Case cases[] = {
      {u"<div><div>in</div></div>after", 24},
      {u"<br>after", 4},
      {u"<x-card />after", 10},
      {u"<p>unclosed", 11},
      {u"<DIV>a</div >b", 13},
      {u"<div><divider></divider></div>", 30},
      {u"<div><div/></div>x", 17},
  };
  for (const Case& c : cases) {
    auto tags = PageScan::Tags(c.Html);
    ASSERT_FALSE(tags.empty()) << Utf8(c.Html);
    EXPECT_EQ(PageScan::ElementEnd(c.Html, tags.front()), c.End) << Utf8(c.Html);
  }
}

TEST(PageScan, ReadsAttributesRawAndDecoded) {
  auto tags = PageScan::Tags(u"<a data-x=\"1\" x=\"a &amp; b\" y='no' title=\"\">");
  ASSERT_EQ(tags.size(), 1u);
  // The name must match whole: x is found after data-x, and data doesn't match data-x.
  EXPECT_EQ(PageScan::Attribute(tags[0], u"x").value_or(u"?"), u"a &amp; b");
  EXPECT_EQ(PageScan::Decoded(tags[0], u"x").value_or(u"?"), u"a & b");
  EXPECT_EQ(PageScan::Attribute(tags[0], u"title").value_or(u"?"), u"");
  // A value in single quotes isn't read here, unlike an empty one in double quotes.
  EXPECT_FALSE(PageScan::Attribute(tags[0], u"y"));
  EXPECT_FALSE(PageScan::Attribute(tags[0], u"data"));
}

// Style and script contents are left out, runs of white space shrink to one space, and entities
// are decoded, the no-break space to a plain one.
TEST(PageScan, GivesThePageWords) {
  const std::u16string html =
      u"<head><style>p{}</style></head><body><h1>Hi\n\n  there</h1><SCRIPT type=x>var a = "
      u"'<b>';</SCRIPT><p>Fish&nbsp;&amp; chips &#128512;</p></body>";
  EXPECT_EQ(Utf8(PageScan::Text(html)), "Hi there Fish & chips \xF0\x9F\x98\x80");
}

TEST(PageScan, OwnsTagsOutsideNestedBlocks) {
  const std::u16string html =
      u"<div data-wd-live=\"a\"><button>one</button><div data-wd-live=\"b\"><button>two"
      u"</button></div><label>Mail <input type=\"checkbox\"></label></div>";
  auto tags = PageScan::Tags(html);
  // The nested block's own tag and the button inside it belong to that block, so one button is
  // left of two.
  std::vector<std::string> owned;
  for (const PageTag& tag : PageScan::OwnedBy(html, tags[0])) owned.push_back(Utf8(tag.Name));
  EXPECT_EQ(owned, (std::vector<std::string>{"button", "label", "input"}));
  EXPECT_TRUE(PageScan::IsBlock(tags[2]));
  EXPECT_EQ(PageScan::EnclosingLabel(html, tags.back().Start).value_or(u"?"), u"Mail");
  EXPECT_FALSE(PageScan::EnclosingLabel(html, tags[1].Start));
}

}  // namespace
}  // namespace Wendril::Web
