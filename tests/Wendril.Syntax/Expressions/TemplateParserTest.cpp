/*
 * Checks how text is split into template segments: literal runs, { } expressions, {! } raw
 * expressions and bare references such as $name. Show turns a parsed template into one line of
 * kinds, source ranges and contents, which the table cases and the quoted-string tests compare.
 * Parse takes a whole text with its settings, while ParseQuoted takes a source text with the
 * bounds of a string body, and its ranges stay relative to that source. The remaining tests cover
 * the single-interpolation question and the rule for where a bare reference may start.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/ExprDump.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// Each segment as kind[start+length] and its text or tree; "!" marks errors.
std::string Show(const Template& t) {
  std::string out;
  for (const auto& s : t.Segments) {
    if (!out.empty()) out += " | ";
    switch (s.Kind) {
      case TemplateSegmentKind::Literal:
        out += "lit";
        break;
      case TemplateSegmentKind::Interpolation:
        out += "expr";
        break;
      case TemplateSegmentKind::RawInterpolation:
        out += "raw";
        break;
      case TemplateSegmentKind::BareReference:
        out += "ref";
        break;
    }
    // The range counts source characters and the text is what they stand for, so the two can
    // differ: "{{" prints as lit[0+2] '{'.
    for (const std::string& part :
         {std::string("["), std::to_string(s.Span.Start), std::string("+"),
          std::to_string(s.Span.Length), std::string("] ")}) {
      out += part;
    }
    if (s.Kind == TemplateSegmentKind::Literal) {
      out += "'";
      out += U8(s.Text);
      out += "'";
    } else {
      out += U8(ExprDump::Dump(s.Expression.Root()));
      // Each expression segment carries its own errors, so a broken one is marked without hiding
      // the segments around it.
      if (!s.Expression.Errors.empty()) out += " !";
    }
  }
  return out;
}

// One row: the text, whether bare references are recognized, how literal text is treated, and the
// line Show should print.
struct Case {
  const char16_t* text;
  bool bare;
  TextLiterals literals;
  const char* segments;
};

class TemplateParse : public ::testing::TestWithParam<Case> {};

TEST_P(TemplateParse, Segments) {
  const Case& c = GetParam();
  Template t = TemplateParser::Parse(std::u16string_view(c.text), c.bare, c.literals);
  EXPECT_EQ(Show(t), c.segments) << U8(c.text);
}

constexpr auto kPlain = TextLiterals::Interpolate;

INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateParse,
    ::testing::Values(Case{u"", false, kPlain, ""}, Case{u"", false, TextLiterals::Verbatim, ""},
                      Case{u"a {b} c", false, TextLiterals::Verbatim, "lit[0+7] 'a {b} c'"},
                      Case{u"Hello {$name}!", false, kPlain,
                           "lit[0+6] 'Hello ' | expr[6+7] $name | lit[13+1] '!'"},
                      Case{u"{! $html } and { 1 + 2 }", false, kPlain,
                           "raw[0+10] $html | lit[10+5] ' and ' | expr[15+9] (+ 1 2)"},
                      Case{u"{{", false, kPlain, "lit[0+2] '{'"},
                      Case{u"a }} b } c", false, kPlain, "lit[0+10] 'a } b } c'"},
                      Case{u"x { $a", false, kPlain, "lit[0+2] 'x ' | expr[2+4] $a !"},
                      Case{u"Hi $user.name, $9 a@b.c @now() $.total", true, kPlain,
                           "lit[0+3] 'Hi ' | ref[3+10] (. $user name) | lit[13+11] ', $9 a@b.c ' | "
                           "ref[24+6] (@now ()) | lit[30+1] ' ' | ref[31+7] $total"},
                      Case{u"@now and $x", false, kPlain, "lit[0+11] '@now and $x'"},
                      Case{u"mail me@home.org", true, kPlain, "lit[0+16] 'mail me@home.org'"},
                      Case{u"m \\( {x} \\) {$y}", false, TextLiterals::KeepMath,
                           "lit[0+12] 'm \\( {x} \\) ' | expr[12+4] $y"},
                      Case{u"\\[ {x}", false, TextLiterals::KeepMath, "lit[0+6] '\\[ {x}'"},
                      Case{u"a \\( {$y} b", false, kPlain,
                           "lit[0+5] 'a \\( ' | expr[5+4] $y | lit[9+2] ' b'"}));

// Only white space may surround the one { } expression. Bare references are switched on, so $name
// is refused as a reference and not merely as plain text.
TEST(TemplateTest, SingleInterpolation) {
  auto single = [](const char16_t* text) {
    return TemplateParser::Parse(std::u16string_view(text), true, kPlain).IsSingleInterpolation();
  };
  EXPECT_TRUE(single(u"  { $count }  "));
  EXPECT_FALSE(single(u"{$a}{$b}"));
  EXPECT_FALSE(single(u"n = {$a}"));
  EXPECT_FALSE(single(u"{! $html }"));
  EXPECT_FALSE(single(u"$name"));
}

TEST(TemplateTest, QuotedBodies) {
  // The whole text is a string literal; offsets are into it.
  std::u16string text = u"\"say \\\"hi\\\" {$who}\"";
  // The bounds leave out both quotes: 1 is just past the opening one, and the end is the index of
  // the closing one.
  auto t = TemplateParser::ParseQuoted(text, 1, static_cast<int32_t>(text.size()) - 1);
  ASSERT_NE(t, nullptr);
  // The literal spans 11 source characters but holds 9, since each \" is read as one quote.
  EXPECT_EQ(Show(*t), "lit[1+11] 'say \"hi\" ' | expr[12+6] $who");
  // Null means the string needs no template. An escaped quote alone doesn't call for one, but the
  // doubled braces below do, even though they yield just a literal.
  EXPECT_EQ(TemplateParser::ParseQuoted(u"\"no \\\" parts\"", 1, 12), nullptr);
  auto braces = TemplateParser::ParseQuoted(u"\"{{x}}\"", 1, 6);
  ASSERT_NE(braces, nullptr);
  EXPECT_EQ(Show(*braces), "lit[1+5] '{x}'");
  auto bare = TemplateParser::ParseQuoted(u"\"Hi $name.\"", 1, 10);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(Show(*bare), "lit[1+3] 'Hi ' | ref[4+5] $name | lit[9+1] '.'");
}

TEST(TemplateTest, UnclosedBraceInQuotesStopsAtTheQuote) {
  std::u16string text = u"\"a {$b\" + \"}\"";
  // The body ends at index 6, the closing quote. The "}" at index 11 belongs to another string and
  // must not close this brace, so the expression stops at 3+3.
  auto t = TemplateParser::ParseQuoted(text, 1, 6);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Errors().size(), 1u);
  EXPECT_EQ(U8(t->Errors()[0].Message()),
            "This '{' is never closed with '}'. In double quotes, { } holds an expression: write "
            "{{ and }} for braces, or use 'single quotes', which keep the text as written.");
  EXPECT_EQ(Show(*t), "lit[1+2] 'a ' | expr[3+3] $b !");
}

TEST(TemplateTest, BareReferenceStart) {
  EXPECT_TRUE(TemplateParser::IsBareReferenceStart(u"$name", 0));
  EXPECT_TRUE(TemplateParser::IsBareReferenceStart(u"$.name", 0));
  EXPECT_TRUE(TemplateParser::IsBareReferenceStart(u"x @f(1)", 2));
  // A function reference needs its opening bracket, and a variable can't begin with a digit.
  EXPECT_FALSE(TemplateParser::IsBareReferenceStart(u"@f", 0));
  EXPECT_FALSE(TemplateParser::IsBareReferenceStart(u"$1", 0));
  // A letter or a dot directly before the sign rules out a reference.
  EXPECT_FALSE(TemplateParser::IsBareReferenceStart(u"a$b", 1));
  EXPECT_FALSE(TemplateParser::IsBareReferenceStart(u"x.$b", 2));
}

}  // namespace
}  // namespace Wendril::Syntax
