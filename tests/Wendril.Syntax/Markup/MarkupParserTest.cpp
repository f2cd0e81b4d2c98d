/*
 * Runs markup texts through the parser and compares the resulting tree, spans and diagnostics with
 * exact expected values. A table drives most of the grammar checks: a case is decoded, parsed,
 * printed as text and compared whole, so a shift of one character anywhere fails it. The tests
 * after the table look at what a printed tree can't show well, such as the offset lists of decoded
 * text, front matter entries, fragments mapped back into a file, very deep nesting and the
 * diagnostic limit. All of them build their input afresh, so no state passes from one test to the
 * next and their order doesn't matter.
 */
#include <gtest/gtest.h>

#include "Support/TreePrinter.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

using Testing::PrintDiagnostics;
using Testing::PrintTree;

// The kind selects the grammar, so one text can have different outcomes: <a><b></a> gives two
// diagnostics as a script but one as a page, and <br> stays open in a script while a page treats
// it as complete.
constexpr auto S = DocumentKind::Script;
constexpr auto H = DocumentKind::HtmlPage;
constexpr auto M = DocumentKind::MarkdownPage;

// The UTF-8 input is decoded before parsing, so expected positions count UTF-16 units, not bytes:
// in <a ü="1"/> the name covers 3..4 although ü takes two bytes in UTF-8. With expand set, @if and
// @each turn into elements around their tag; without it they stay attributes.
MarkupDocument ParseText(const std::string& text, DocumentKind kind, bool expand = true) {
  return MarkupParser::Parse(std::make_shared<SourceText>(Utf8::Decode(text)), kind, expand);
}

// One row of the table. It is filled by position, so reordering the fields or adding one in the
// middle changes the meaning of the rows below.
struct Case {
  // Also becomes part of the test's name, where characters other than letters and digits turn into
  // underscores, so two names must differ in more than punctuation.
  const char* name;
  DocumentKind kind;
  std::string source;
  // One line per node or attribute, children indented by two spaces, with spans as start..end, end
  // excluded. For <a b="c">x</a> the tag is 0..9, the content 9..10, and end is 12..13 because it
  // covers only the name inside </a>. Attributes are printed with a leading @, so one literally
  // named @x appears as @@x.
  std::string tree;
  // Compared as one string, so order counts as well as wording. The order is not by position: in
  // the row with an unclosed quote, the report at 3..4 precedes the one at 1..2, since an
  // element's missing end tag is known only later.
  std::string diagnostics;
  // Last and defaulted so that rows can leave it out. The one row that passes false repeats the
  // source of the row before it, to show the same @if once as a wrapper and once as a plain
  // attribute.
  bool expand = true;
};

// Many rows come in pairs that give similar text to two kinds, so a change to one grammar should
// be checked against its partner. Wrapper rows need care with spans: in the row with both @if and
// @each, the for and if elements each cover the whole 0..42 of the li, while their tag spans point
// at the directives, 12..36 and 4..11. The for is outermost although @if is written first.
const Case kCases[] = {
    {"element with a quoted attribute", S, R"(<a b="c">x</a>)",
     "<a> 0..14 tag 0..9 content 9..10 end 12..13\n"
     "  @b=\"c\" 3..8 name 3..4\n"
     "  text \"x\" 9..10\n",
     ""},
    {"raw < and & in script text", S, "<a>1 < 2 &amp; 3 & 4</a>",
     "<a> 0..24 tag 0..3 content 3..20 end 22..23\n"
     "  text \"1 < 2 & 3 & 4\" 3..20\n",
     "WD1001 5..6 A raw '<' is not allowed in XML text. Write &lt; or, in an expression, use "
     "the 'lt' operator.\n"
     "WD1001 17..18 A raw '&' is not allowed in XML. Write &amp;, or use the 'and' operator in "
     "expressions.\n"},
    {"raw < and & are text in a page", H, "<a>1 < 2 & 3</a>",
     "<a> 0..16 tag 0..3 content 3..12 end 14..15\n"
     "  text \"1 < 2 & 3\" 3..12\n",
     ""},
    {"unclosed inner element in a script", S, "<a><b></a>",
     "<a> 0..10 tag 0..3 content 3..6 end 8..9\n"
     "  <b> 3..6 tag 3..6 content 6..6\n",
     "WD1003 4..5 <b> is never closed. Add </b> or write <b />.\n"
     "WD1002 8..9 Expected </b> before </a>.\n"},
    {"unclosed inner element in a page", H, "<a><b></a>",
     "<a> 0..10 tag 0..3 content 3..6 end 8..9\n"
     "  <b> 3..6 tag 3..6 content 6..6\n",
     "WD1003 4..5 <b> is never closed. Add </b> or write <b />.\n"},
    {"implied end tag in a page", H, "<a><p>x</a>",
     "<a> 0..11 tag 0..3 content 3..7 end 9..10\n"
     "  <p> 3..7 tag 3..6 content 6..7\n"
     "    text \"x\" 6..7\n",
     ""},
    {"li after li becomes its child", H, "<li>a<li>b",
     "<li> 0..10 tag 0..4 content 4..10\n"
     "  text \"a\" 4..5\n"
     "  <li> 5..10 tag 5..9 content 9..10\n"
     "    text \"b\" 9..10\n",
     ""},
    {"br stays open in a script", S, "<br>", "<br> 0..4 tag 0..4 content 4..4\n",
     "WD1003 1..3 <br> is never closed. Add </br> or write <br />.\n"},
    {"void element in a page, stray end tag ignored", H, "<BR>x</br>",
     "<BR> 0..4 tag 0..4 content 4..4\n"
     "text \"x\" 4..5\n",
     ""},
    {"stray end tag of a void element in a script", S, "</br>", "",
     "WD1002 2..4 Unexpected end tag </br>: no <br> is open here.\n"},
    {"attribute without value and unquoted value in a script", S, "<a b c=d>",
     "<a> 0..9 tag 0..9 content 9..9\n"
     "  @b 3..4 name 3..4\n"
     "  @c=d 5..8 name 5..6\n",
     "WD1004 3..4 The attribute 'b' needs a value, for example b=\"...\".\n"
     "WD1004 7..8 Attribute values must be quoted in XML: c=\"...\".\n"
     "WD1003 1..2 <a> is never closed. Add </a> or write <a />.\n"},
    {"attribute without value and unquoted value in a page", H, "<a b c=d/>",
     "<a> 0..10 tag 0..10 content 10..10 />\n"
     "  @b 3..4 name 3..4\n"
     "  @c=d 5..8 name 5..6\n",
     ""},
    {"names differing in case are two attributes in a script", S, R"(<a x="1" X="2"/>)",
     "<a> 0..16 tag 0..16 content 16..16 />\n"
     "  @x=\"1\" 3..8 name 3..4\n"
     "  @X=\"2\" 9..14 name 9..10\n",
     ""},
    {"names differing in case are a duplicate in a page", H, R"(<a x="1" X="2"/>)",
     "<a> 0..16 tag 0..16 content 16..16 />\n"
     "  @x=\"1\" 3..8 name 3..4\n"
     "  @X=\"2\" 9..14 name 9..10\n",
     "WD1005 9..10 The attribute 'X' is set more than once.\n"},
    {"non-ASCII names differing in case are a duplicate in a page", H,
     "<a \u00FC=\"1\" \u00DC=\"2\"/>",
     "<a> 0..16 tag 0..16 content 16..16 />\n"
     "  @\u00FC=\"1\" 3..8 name 3..4\n"
     "  @\u00DC=\"2\" 9..14 name 9..10\n",
     "WD1005 9..10 The attribute '\u00DC' is set more than once.\n"},
    {"an end tag closes a non-ASCII name in another case in a page", H, "<\u00FCber>x</\u00DCBER>",
     "<\u00FCber> 0..14 tag 0..6 content 6..7 end 9..13\n"
     "  text \"x\" 6..7\n",
     ""},
    {"unclosed quote ends at the line's end", S, "<a b='x\n c=\"y\">",
     "<a> 0..15 tag 0..15 content 15..15\n"
     "  @b='x' 3..7 name 3..4\n"
     "  @c=\"y\" 9..14 name 9..10\n",
     "WD1004 3..4 The value of 'b' is missing its closing '.\n"
     "WD1003 1..2 <a> is never closed. Add </a> or write <a />.\n"},
    {"unclosed quote then a tag ends the start tag", S, "<a b='x\n<c/>",
     "<a> 0..8 tag 0..8 content 8..8 open\n"
     "  @b='x' 3..7 name 3..4\n"
     "<c> 8..12 tag 8..12 content 12..12 />\n",
     "WD1004 3..4 The value of 'b' is missing its closing '.\n"
     "WD1001 1..2 The start tag <a> is missing its closing '>'.\n"},
    {"empty @each brackets", H, "<i @each()/>",
     "<for> 0..12 tag 3..10 content 0..12 wrap\n"
     "  @in=\"\" 3..10 name 3..8\n"
     "  <i> 0..12 tag 0..12 content 12..12 />\n",
     "WD1004 3..10 @each needs a handler.\n"
     "WD3006 9..9 @each needs a list and a name for each item, such as @each($tasks, as: "
     "task).\n"},
    {"unexpected characters and an invalid name", S, R"(<a ="x" 1b="y"/>)",
     "<a> 0..16 tag 0..16 content 16..16 />\n"
     "  @x 5..6 name 5..6\n"
     "  @1b=\"y\" 8..14 name 8..10\n",
     "WD1004 3..4 Unexpected '=' in the start tag.\n"
     "WD1004 4..5 Unexpected '\"' in the start tag.\n"
     "WD1004 5..6 The attribute 'x' needs a value, for example x=\"...\".\n"
     "WD1004 6..7 Unexpected '\"' in the start tag.\n"
     "WD1004 8..10 '1b' is not a valid attribute name.\n"},
    {"< inside a quoted value", S, R"(<a b="x<y"/>)",
     "<a> 0..12 tag 0..12 content 12..12 />\n"
     "  @b=\"x<y\" 3..10 name 3..4\n",
     "WD1004 7..8 '<' is not allowed in an XML attribute. Use the 'lt' or 'le' operator, or "
     "write &lt;.\n"},
    {"start tag cut by the next tag", S, R"(<a b="1" <c/>)",
     "<a> 0..9 tag 0..9 content 9..9 open\n"
     "  @b=\"1\" 3..8 name 3..4\n"
     "<c> 9..13 tag 9..13 content 13..13 />\n",
     "WD1001 1..2 The start tag <a> is missing its closing '>'.\n"},
    {"end tag without >", S, "<a></a", "<a> 0..6 tag 0..3 content 3..3 end 5..6\n",
     "WD1001 5..6 The end tag </a> is missing its closing '>'.\n"},
    {"value at the end of the text", S, "<a b=",
     "<a> 0..5 tag 0..5 content 5..5 open\n"
     "  @b= 3..5 name 3..4\n",
     "WD1004 3..4 The attribute 'b' has no value.\n"
     "WD1001 1..2 The start tag <a> is missing its closing '>'.\n"},
    {"declaration, comment and CDATA", S, "<?xml v?><!-- hi --><w><![CDATA[<x>&]]></w>",
     "comment \" hi \" 9..20\n"
     "<w> 20..43 tag 20..23 content 23..39 end 41..42\n"
     "  verbatim \"<x>&\" 23..39\n",
     ""},
    {"unclosed comment", S, "<w><!-- x",
     "<w> 0..9 tag 0..3 content 3..9\n"
     "  comment \" x\" 3..9\n",
     "WD1001 3..7 This comment is never closed with -->.\n"
     "WD1003 1..2 <w> is never closed. Add </w> or write <w />.\n"},
    {"unclosed CDATA", H, "<![CDATA[x", "verbatim \"x\" 0..10\n",
     "WD1001 0..9 This CDATA section is never closed with ]]>.\n"},
    {"lone < before a blank in a script", S, "a < b", "text \"a < b\" 0..5\n",
     "WD1001 2..3 A raw '<' is not allowed in XML text. Write &lt; or, in an expression, use "
     "the 'lt' operator.\n"},
    {"bare condition of if", S, "<if $a > $b>x</if>",
     "<if> 0..18 tag 0..12 content 12..13 end 15..17\n"
     "  @test=$a > $b 4..11 name 4..4 short\n"
     "  text \"x\" 12..13\n",
     ""},
    {"bare condition of match in a page, name lowered", H, "<MATCH $v/>",
     "<MATCH> 0..11 tag 0..11 content 11..11 />\n"
     "  @value=$v 7..9 name 7..7 short\n",
     ""},
    {"if with an ordinary attribute", S, R"(<if test="$a"/>)",
     "<if> 0..15 tag 0..15 content 15..15 />\n"
     "  @test=\"$a\" 4..13 name 4..8\n",
     ""},
    {"@if directive wraps its tag", H, "<p @if($note)>x</p>",
     "<if> 0..19 tag 3..13 content 0..19 wrap\n"
     "  @test=\"$note\" 3..13 name 3..6\n"
     "  <p> 0..19 tag 0..14 content 14..15 end 17..18\n"
     "    text \"x\" 14..15\n",
     ""},
    {"@if directive kept when not expanding", H, "<p @if($note)>x</p>",
     "<p> 0..19 tag 0..14 content 14..15 end 17..18\n"
     "  @if=$note 3..13 name 3..6 live\n"
     "  text \"x\" 14..15\n",
     "", false},
    {"@if and @each make for around if around the tag", H,
     "<li @if($a) @each($xs, as: x, at: i)></li>",
     "<for> 0..42 tag 12..36 content 0..42 wrap\n"
     "  @each=\"x\" 12..36 name 12..17\n"
     "  @in=\"$xs\" 12..36 name 12..17\n"
     "  @at=\"i\" 12..36 name 12..17\n"
     "  <if> 0..42 tag 4..11 content 0..42 wrap\n"
     "    @test=\"$a\" 4..11 name 4..7\n"
     "    <li> 0..42 tag 0..37 content 37..37 end 39..41\n",
     ""},
    {"@each without as: is reported and still wraps", H, "<i @each($ts t)/>",
     "<for> 0..17 tag 3..15 content 0..17 wrap\n"
     "  @in=\"$ts t\" 3..15 name 3..8\n"
     "  <i> 0..17 tag 0..17 content 17..17 />\n",
     "WD3006 9..14 @each needs as: with a name for each item, such as @each($tasks, as: "
     "task).\n"},
    {"directive problem is WD1004 over the directive", H, "<b @show()/>",
     "<b> 0..12 tag 0..12 content 12..12 />\n"
     "  @show= 3..10 name 3..8 live\n",
     "WD1004 3..10 @show needs a condition, such as @show($open).\n"},
    {"@ that is no directive is an attribute name", H, "<b @x/>",
     "<b> 0..7 tag 0..7 content 7..7 />\n"
     "  @@x 3..5 name 3..5\n",
     ""},
    {"@ in a script is an attribute name", S, R"(<b @if="1"/>)",
     "<b> 0..12 tag 0..12 content 12..12 />\n"
     "  @@if=\"1\" 3..10 name 3..6\n",
     "WD1004 3..6 '@if' is not a valid attribute name.\n"},
    {"braced value in a page", H, "<a x={$a + 1}/>",
     "<a> 0..15 tag 0..15 content 15..15 />\n"
     "  @x={$a + 1} 3..13 name 3..4\n",
     ""},
    {"braced value in a script is an unquoted value", S, "<a x={$a}/>",
     "<a> 0..11 tag 0..11 content 11..11 />\n"
     "  @x={$a} 3..9 name 3..4\n",
     "WD1004 5..9 Attribute values must be quoted in XML: x=\"...\".\n"},
    {"raw-text element in a page", H, "<script>a<b</SCRIPT >x",
     "<script> 0..21 tag 0..8 content 8..11 end 13..19\n"
     "  verbatim \"a<b\" 8..11\n"
     "text \"x\" 21..22\n",
     ""},
    {"raw-text element without end tag", H, "<style>x",
     "<style> 0..8 tag 0..7 content 7..8\n"
     "  verbatim \"x\" 7..8\n",
     ""},
    {"script block of the language is markup", H, "<script type=\" Text/Wendril \"><b/></script>",
     "<script> 0..43 tag 0..30 content 30..34 end 36..42\n"
     "  @type=\" Text/Wendril \" 8..29 name 8..12\n"
     "  <b> 30..34 tag 30..34 content 34..34 />\n",
     ""},
    {"raw-text element in a script is markup", S, "<title><b/></title>",
     "<title> 0..19 tag 0..7 content 7..11 end 13..18\n"
     "  <b> 7..11 tag 7..11 content 11..11 />\n",
     ""},
    {"markdown code span", M, "a `<b>` c",
     "text \"a \" 0..2\n"
     "verbatim \"`<b>`\" 2..7\n"
     "text \" c\" 7..9\n",
     ""},
    {"markdown code span over two lines", M, "`a\nb`", "verbatim \"`a\\nb`\" 0..5\n", ""},
    {"markdown backticks around a blank line are text", M, "`a\n\nb`", "text \"`a\\n\\nb`\" 0..6\n",
     ""},
    {"markdown unclosed fence runs to the end", M, "x\n````\n<b>\n```\n",
     "text \"x\\n\" 0..2\n"
     "verbatim \"````\\n<b>\\n```\\n\" 2..15\n",
     ""},
    {"markdown fence closed by a longer run", M, "~~~\n<b>\n~~~~ \nz",
     "verbatim \"~~~\\n<b>\\n~~~~ \" 0..13\n"
     "text \"\\nz\" 13..15\n",
     ""},
    {"markdown fence closing run followed by text does not close", M, "```\nx\n``` y\n",
     "verbatim \"```\\nx\\n``` y\\n\" 0..12\n", ""},
    {"markdown tags outside code are parsed", M, "<b>x</b>",
     "<b> 0..8 tag 0..3 content 3..4 end 6..7\n"
     "  text \"x\" 3..4\n",
     ""},
    {"markdown front matter without its closing line", M, "---\na: b\n",
     "text \"---\\na: b\\n\" 0..9\n",
     "WD1001 0..3 The front matter is never closed with a '---' line.\n"},
    {"empty script", S, "", "", ""},
    {"empty markdown page", M, "", "", ""},
};

// Needs no setup of its own; it exists so that each row runs as a separate test and one failing
// row doesn't hide the others.
class MarkupParserCases : public testing::TestWithParam<Case> {};

// Both checks are EXPECT, so a wrong tree still lets the diagnostics be compared, and the two
// together usually show where parsing went astray.
TEST_P(MarkupParserCases, TreeAndDiagnostics) {
  const Case& c = GetParam();
  MarkupDocument doc = ParseText(c.source, c.kind, c.expand);
  // The source is added to the failure message because the test name has lost its punctuation,
  // which is often the very thing under test.
  EXPECT_EQ(PrintTree(doc), c.tree) << c.source;
  EXPECT_EQ(PrintDiagnostics(doc), c.diagnostics) << c.source;
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique. "@if directive wraps its tag" becomes "_if_directive_wraps_its_tag".
INSTANTIATE_TEST_SUITE_P(All, MarkupParserCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which a plain char can hold for non-ASCII bytes.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// Of the three lines between the dashes only the first yields an entry: the line starting with #
// and the indented one are passed over without a diagnostic.
TEST(MarkupParser, FrontMatterEntries) {
  MarkupDocument doc = ParseText("---\ntitle: Hi \n# c: d\n  x: y\n---\nbody", M);
  ASSERT_TRUE(doc.FrontMatter);
  EXPECT_EQ(doc.FrontMatter->Span.Start, 0);
  // Ends right after the closing dashes, 29 + 3 = 32. The line break at 32 belongs neither to the
  // front matter nor to the body, whose text starts at 33.
  EXPECT_EQ(doc.FrontMatter->Span.Length, 32);
  ASSERT_EQ(doc.FrontMatter->Entries.size(), 1u);
  const FrontMatterEntry& e = doc.FrontMatter->Entries[0];
  EXPECT_EQ(e.Name, u"title");
  EXPECT_EQ(e.NameSpan.Start, 4);
  EXPECT_EQ(e.NameSpan.Length, 5);
  // The blank after the colon is dropped but the one at the end of the line is kept.
  EXPECT_EQ(e.Value.Value(), u"Hi ");
  // The name starts at 4, its colon is at 9 and the blank at 10, so the value's first character is
  // at 11 in the file.
  EXPECT_EQ(e.Value.ToSource(0), 11);
  EXPECT_EQ(PrintTree(doc), "text \"body\" 33..37\n");
  EXPECT_TRUE(doc.Diagnostics.empty());
}

// With CRLF the closing line starts at 11 and its carriage return counts into the span, giving 11
// + 3 + 1 = 15; the line feed at 15 is left out and the body starts at 16. The entry's value must
// not carry the carriage return along.
TEST(MarkupParser, FrontMatterWithCrLf) {
  MarkupDocument doc = ParseText("---\r\na: 1\r\n---\r\nz", M);
  ASSERT_TRUE(doc.FrontMatter);
  EXPECT_EQ(doc.FrontMatter->Span.Length, 15);
  ASSERT_EQ(doc.FrontMatter->Entries.size(), 1u);
  EXPECT_EQ(doc.FrontMatter->Entries[0].Value.Value(), u"1");
  EXPECT_EQ(PrintTree(doc), "text \"z\" 16..17\n");
}

// The same opening line that starts front matter in Markdown has no such meaning in an HTML page.
TEST(MarkupParser, FrontMatterOnlyInMarkdown) {
  MarkupDocument doc = ParseText("---\na: 1\n---\n", H);
  EXPECT_FALSE(doc.FrontMatter);
}

struct EntityCase {
  std::string source;
  std::u16string value;
  // Source position of each UTF-16 unit of the value, plus one last entry for the end, so it is
  // one longer than the value. a&amp;b decodes to a&b with 0, 1, 6, 7: the b comes after the five
  // characters of the entity. Left empty, the offsets are not checked.
  std::vector<int32_t> offsets;
  // How many diagnostics the text must give; the rows with two bad references in a row expect two.
  int reports;
};

// A reference that can't be decoded stays in the text character by character and is reported. A
// character beyond U+FFFF takes two UTF-16 units that share one offset, so &#x1F600; gives 0, 0
// and the end at 9.
TEST(MarkupParser, EntitiesDecodeWithTheOffsetOfTheirAmpersand) {
  const EntityCase cases[] = {
      {"a&amp;b", u"a&b", {0, 1, 6, 7}, 0},
      {"&lt;&gt;&quot;&apos;", u"<>\"'", {0, 4, 8, 14, 20}, 0},
      {"&#65;&#x42;&#X43;", u"ABC", {0, 5, 11, 17}, 0},
      {"&#x1F600;", u"\U0001F600", {0, 0, 9}, 0},
      {"&nbsp;&euro;&hellip;", u"\u00A0\u20AC\u2026", {0, 6, 12, 20}, 0},
      // Not entities: a surrogate, past U+10FFFF, overflow, unknown names, case.
      {"&#xD800;", u"&#xD800;", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1},
      {"&#x110000;", u"&#x110000;", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1},
      {"&#99999999999;", u"&#99999999999;", {}, 1},
      {"&AMP;", u"&AMP;", {0, 1, 2, 3, 4, 5}, 1},
      {"&abcdefghijkl;", u"&abcdefghijkl;", {}, 1},
      {"&#;&#x;", u"&#;&#x;", {0, 1, 2, 3, 4, 5, 6, 7}, 2},
  };
  for (const EntityCase& c : cases) {
    MarkupDocument doc = ParseText(c.source, S);
    // Entities and the characters around them must join into a single text node. ASSERT also
    // guards the access to the first node below; when it fails, it ends the whole test, not just
    // this round of the loop.
    ASSERT_EQ(doc.Nodes.size(), 1u) << c.source;
    const MarkupText* text = AsText(doc.Nodes[0].get());
    ASSERT_TRUE(text) << c.source;
    EXPECT_EQ(text->Text.Value(), c.value) << c.source;
    if (!c.offsets.empty()) {
      EXPECT_EQ(text->Text.Offsets(), c.offsets) << c.source;
    }
    EXPECT_EQ(static_cast<int>(doc.Diagnostics.size()), c.reports) << c.source;
  }
}

// The value starts after the quote at 5: x is at 6, the entity at 7..11, y at 11, and the closing
// quote at 12 gives the end offset.
TEST(MarkupParser, QuotedValueKeepsEntityOffsets) {
  MarkupDocument doc = ParseText(R"(<a t="x&lt;y"/>)", S);
  const MarkupElement* a = AsElement(doc.Nodes[0].get());
  ASSERT_TRUE(a);
  // Looked up in capitals on purpose: the lookup ignores case even in a script, where the parser
  // itself treats x and X as two attributes.
  const MarkupAttribute* t = a->GetAttribute(u"T");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t->ValueText(), u"x<y");
  EXPECT_EQ(t->Value->Offsets(), (std::vector<int32_t>{6, 7, 11, 12}));
  EXPECT_EQ(t->Quote, u'"');
}

// Only the ending after a dot decides, in any case. Whatever isn't known as Markdown or HTML
// counts as a script, including .xhtml, an empty path and a bare "md" without its dot.
TEST(MarkupParser, KindFromPath) {
  const std::pair<std::u16string, DocumentKind> cases[] = {
      {u"a/readme.md", M}, {u"NOTES.MARKDOWN", M}, {u"index.html", H}, {u"Index.HTM", H},
      {u"main.wd.xml", S}, {u"main.wendril", S},   {u"page.xhtml", S}, {u"", S},
      {u"md", S},
  };
  for (const auto& [path, kind] : cases) {
    EXPECT_EQ(MarkupParser::KindFromPath(path), kind) << Testing::Narrow(path);
  }
}

TEST(MarkupParser, PageFragmentMapsSpansIntoTheFile) {
  // The file holds the block's text with an entity; the block decodes it and
  // the window is the part after "X".
  std::u16string file_text = u"html = \"X<p a='1'>&amp;</p>\"";
  auto file = std::make_shared<SourceText>(file_text);
  std::u16string value = u"X<p a='1'>&</p>";
  std::vector<int32_t> offsets;
  // These eleven characters lie in the file one after another from 8 to 18.
  for (int32_t i = 0; i <= 10; ++i) offsets.push_back(8 + i);  // "X<p a='1'>" and the "&"
  // The jump from 18 to 23 skips "amp;", which exists in the file but not in the decoded value.
  for (int32_t i = 0; i < 5; ++i) offsets.push_back(23 + i);   // "</p>" and the end
  // offsets: X=8 ... '>'=17, '&'=18, '<'=23 '/'=24 'p'=25 '>'=26, end=27
  DecodedText block(value, offsets);
  // The window is given in positions of the decoded value, not of the file: start 1 skips the X,
  // and length 14 runs to the end of the 15 characters.
  MarkupDocument doc = MarkupParser::ParsePageFragment(file, block, TextSpan{1, 14});
  // The document refers to the caller's file itself, not to a text made from the fragment, so its
  // spans can be used directly on that file.
  EXPECT_EQ(doc.Source.get(), file.get());
  EXPECT_EQ(PrintTree(doc),
            "<p> 9..27 tag 9..18 content 18..23 end 25..26\n"
            "  @a='1' 12..17 name 12..13\n"
            "  text \"&\" 18..23\n");
  const MarkupElement* p = AsElement(doc.Nodes[0].get());
  const MarkupText* amp = AsText(p->Children[0].get());
  // One decoded character still maps to the five it takes in the file, 18..23. The fragment must
  // not lose this by counting one position per character.
  EXPECT_EQ(amp->Text.Offsets(), (std::vector<int32_t>{18, 23}));
}

// The name b is at 1..2 within the fragment; with the block starting at 4 it must be reported at
// 5..6.
TEST(MarkupParser, PageFragmentDiagnosticsAreMapped) {
  auto file = std::make_shared<SourceText>(u"....<b>");
  std::u16string value = u"<b>";
  DecodedText block = DecodedText::Plain(value, 4);
  MarkupDocument doc = MarkupParser::ParsePageFragment(file, block, TextSpan{0, 3});
  EXPECT_EQ(PrintDiagnostics(doc), "WD1003 5..6 <b> is never closed. Add </b> or write <b />.\n");
}

}  // namespace
}  // namespace Wendril::Syntax

namespace Wendril::Syntax {
namespace {

// The parser, the rewriting of the directive, the walk over descendants and the destruction of the
// tree all meet this depth here, so recursion in one of them would overflow the stack.
TEST(MarkupParser, DeepNestingNeedsNoDeepStack) {
  // Far deeper than any call stack could follow by recursion.
  constexpr int kDepth = 300000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "<b>";
  text += "<i @if($x)/>";
  MarkupDocument doc = ParseText(text, H);
  // One per unclosed element, up to the limit and its closing note.
  EXPECT_EQ(doc.Diagnostics.size(), Diagnostic::kLimit + 1);
  const MarkupElement* e = AsElement(doc.Nodes[0].get());
  // Starts at 1 because e is already the outermost element; after the loop it is the innermost b,
  // whose child is the element made from @if.
  for (int i = 1; i < kDepth; ++i) e = AsElement(e->Children[0].get());
  const MarkupElement* wrapper = AsElement(e->Children[0].get());
  ASSERT_TRUE(wrapper);
  EXPECT_TRUE(wrapper->IsDirectiveWrapper);
  // Putting the wrapper in place of the i must also set its parent link, not just the child list.
  EXPECT_EQ(wrapper->Parent, e);
  // The two extra nodes are the i and the wrapper around it.
  EXPECT_EQ(doc.DescendantNodes().size(), static_cast<size_t>(kDepth + 2));
}

}  // namespace
}  // namespace Wendril::Syntax

namespace Wendril::Syntax {
namespace {

// Eighty thousand unclosed elements would give as many diagnostics; the list
// stops at its limit with one note, placed where the next would have been.
TEST(MarkupParser, DiagnosticsStopAtTheLimitWithOneNote) {
  constexpr int kOpen = 80000;
  std::string text = "<wendril>";
  for (int i = 0; i < kOpen; ++i) text += "<if test=\"$a\">\n";
  MarkupDocument doc = ParseText(text, S);
  // ASSERT, because the lines below index into the list and would read past a shorter one.
  ASSERT_EQ(doc.Diagnostics.size(), Diagnostic::kLimit + 1);
  const Diagnostic& last = doc.Diagnostics.back();
  // Index limit - 1 is the last ordinary diagnostic; the note follows it at index limit.
  const Diagnostic& before = doc.Diagnostics[Diagnostic::kLimit - 1];
  EXPECT_EQ(Utf8::Encode(last.Message),
            "There are more problems from here on; only the first 1,000 are listed. Fix these and "
            "check again.");
  // The note has no code of its own but takes the code and severity of the diagnostic before it,
  // so it can be told apart only by its message and place.
  EXPECT_EQ(last.Code, before.Code);
  EXPECT_EQ(last.Severity, before.Severity);
  EXPECT_NE(last.Span, before.Span);
}

// An end tag must be matched against the whole stack of open elements: </x> finds nothing and
// leaves the stack as it is, so </R> can still reach the r below 40 others.
TEST(MarkupParser, EndTagsFoundDeepInTheOpenStack) {
  // Deeper than the few innermost elements an end tag usually closes.
  std::string text = "<r>";
  for (int i = 0; i < 40; ++i) text += "<B>";
  text += "</x></R>";
  MarkupDocument page = ParseText(text, H);
  std::string diagnostics = PrintDiagnostics(page);
  // Searched for rather than compared whole, since the 40 reports for B surround it. The open tags
  // take 3 + 40 * 3 = 123 characters, so the x of </x> is at 125.
  EXPECT_NE(diagnostics.find("WD1002 125..126 Unexpected end tag </x>: no <x> is open here.\n"),
            std::string::npos);
  const MarkupElement* r = AsElement(page.Nodes.at(0).get());
  ASSERT_TRUE(r && r->EndNameSpan);
  // </x> ends at 127, and the name follows two characters later. In a page R matches r, since case
  // is ignored.
  EXPECT_EQ(r->EndNameSpan->Start, 129);
  // 40 never-closed B elements, and nothing is reported after the end tag.
  EXPECT_EQ(page.Diagnostics.size(), 41u);

  MarkupDocument script = ParseText(text, S);
  // In a script R is not r: it closes nothing, and everything stays open to the end.
  EXPECT_FALSE(AsElement(script.Nodes.at(0).get())->EndNameSpan);
}

}  // namespace
}  // namespace Wendril::Syntax
