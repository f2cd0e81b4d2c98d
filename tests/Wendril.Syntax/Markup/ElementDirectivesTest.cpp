/*
 * Checks how the arguments of an @each directive and the unquoted condition of an if tag are cut
 * out of raw text. ReadEach and Scan report positions in that text, and the tests cut the text
 * with them, so a shifted position shows up as wrong text. Split and Slice are also tested alone,
 * since their treatment of quotes, brackets and offsets is easy to break.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Markup/ElementDirectives.h"
#include "Wendril.Syntax/Markup/ShorthandCondition.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// Differs from ElementDirectives::Slice, which cuts a DecodedText: this one only shows a span of
// plain text as UTF-8.
std::string Slice(std::u16string_view text, TextSpan span) {
  return Utf8::Encode(text.substr(span.Start, span.Length));
}

TEST(ElementDirectives, ReadEach) {
  struct Case {
    std::u16string text;
    std::string list, as, at;  // "-" when absent
    std::string problems;
  };
  // Commas inside brackets or quotes don't end the list. An unusable name gives two problems: 2x
  // at 5..11, then the lack of a name at the list, 0..3. When as: is given twice, the first
  // stands.
  const Case cases[] = {
      {u"$xs, as: x, at: i", "$xs", "x", "i", ""},
      {u" $tasks , as: $task ", "$tasks", "task", "-", ""},
      {u"[1, 2], as: n", "[1, 2]", "n", "-", ""},
      {u"$m['a,b'], as: v", "$m['a,b']", "v", "-", ""},
      {u"$tasks task", "$tasks task", "-", "-",
       "@each needs as: with a name for each item, such as @each($tasks, as: task). 0..11\n"},
      {u"", "", "-", "-",
       "@each needs a list and a name for each item, such as @each($tasks, as: task). 0..0\n"},
      {u"$xs, as: 2x", "$xs", "-", "-",
       "as: takes a name, such as as: task. 5..11\n"
       "@each needs as: with a name for each item, such as @each($tasks, as: task). 0..3\n"},
      {u"$xs, as: a, as: b, at:", "$xs", "a", "-",
       "as: is given twice. 12..17\nat: takes a name, such as at: i. 19..22\n"},
      {u"$xs, with: x, as: y", "$xs", "y", "-",
       "@each takes the list, then as: for each item's name and at: for its position, such as "
       "@each($tasks, as: task, at: i). 5..12\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8::Encode(c.text));
    ElementDirectives::EachReading r = ElementDirectives::ReadEach(c.text);
    EXPECT_EQ(Slice(c.text, r.ListSpan), c.list);
    // The name spans are optional, unlike ListSpan, so a dash tells an unset one from an empty
    // one.
    EXPECT_EQ(r.AsSpan ? Slice(c.text, *r.AsSpan) : "-", c.as);
    EXPECT_EQ(r.AtSpan ? Slice(c.text, *r.AtSpan) : "-", c.at);
    std::string problems;
    for (const DirectiveProblem& p : r.Problems) {
      // The printed end is exclusive: start 5 and length 6 read as 5..11.
      problems += Utf8::Encode(p.Message) + " " + std::to_string(p.Span.Start) + ".." +
                  std::to_string(p.Span.Start + p.Span.Length) + "\n";
    }
    EXPECT_EQ(problems, c.problems);
  }
}

TEST(ElementDirectives, SplitAndSlice) {
  auto parts = ElementDirectives::Split(u"a, 'x,y', (1,2)");
  ASSERT_EQ(parts.size(), 3u);
  // A part keeps its blanks and has an exclusive end: 2 is the space before the quote, 8 the comma
  // after it.
  EXPECT_EQ(parts[1], (ElementDirectives::Range{2, 8}));
  EXPECT_EQ(ElementDirectives::Split(u"").size(), 1u);
  // No escapes in directive quotes, and a stray closer takes the depth below
  // 0 until an opening bracket balances it.
  EXPECT_EQ(ElementDirectives::Split(u"\"a\\\", b"),
            (std::vector<ElementDirectives::Range>{{0, 4}, {5, 7}}));
  // The closer at 1 makes the depth -1, so the commas at 2 and 5 don't split; the bracket at 7
  // brings it back to 0, and the comma at 9 does.
  EXPECT_EQ(ElementDirectives::Split(u"a), b, (c, d"),
            (std::vector<ElementDirectives::Range>{{0, 9}, {10, 12}}));
  // The offsets are one more than the characters, the last being the end. Here < takes 11 to 15 in
  // the source, as an escaped character would.
  DecodedText d(u"a<b", {10, 11, 15, 16});
  DecodedText s = ElementDirectives::Slice(d, TextSpan{1, 2});
  EXPECT_EQ(s.Value(), u"<b");
  EXPECT_EQ(s.Offsets(), (std::vector<int32_t>{11, 15, 16}));
}

struct ScanCase {
  std::u16string text;  // an "if" start tag; scanning starts after "<if"
  bool found;
  std::string condition;
  bool closed;
  bool self_closing;
  int32_t next;
};

TEST(ShorthandCondition, Scan) {
  // What follows a > decides whether it compares or closes the tag. Before $b it compares, so the
  // tag ends at 11 and Next is 12. Before a line break, or when the text after it runs into <p>,
  // it closes, and Next is 8. Within quotes or brackets, or as part of -> or =>, it doesn't close.
  // An attribute such as test= is no shorthand, and the condition needs a blank before it.
  const ScanCase cases[] = {
      {u"<if $a > $b>", true, "$a > $b", true, false, 12},
      {u"<if $a >\n<p>", true, "$a", true, false, 8},
      {u"<if $x->name>", true, "$x->name", true, false, 13},
      {u"<if fn(x) => $x>", true, "fn(x) => $x", true, false, 16},
      {u"<if $n >= 2>", true, "$n >= 2", true, false, 12},
      {u"<if $a > 1<p>", true, "$a", true, false, 8},
      {u"<if $a > 1 <p>x", true, "$a", true, false, 8},
      {u"<if $ok/>", true, "$ok", true, true, 9},
      {u"<if $s == '>' >", true, "$s == '>'", true, false, 15},
      {u"<if [a > b]>", true, "[a > b]", true, false, 12},
      {u"<if $a == $b", true, "$a == $b", false, false, 12},
      {u"<if test=\"$a\">", false, "", false, false, 0},
      {u"<if a == b>", true, "a == b", true, false, 11},
      {u"<if>", false, "", false, false, 0},
      {u"<if />", false, "", false, false, 0},
      {u"<if$x>", false, "", false, false, 0},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(Utf8::Encode(c.text));
    ShorthandCondition::Head head;
    ASSERT_EQ(ShorthandCondition::Scan(c.text, 3, head), c.found);
    // The head is compared only when Scan found a condition.
    if (!c.found) continue;
    EXPECT_EQ(Utf8::Encode(c.text.substr(head.Start, head.End - head.Start)), c.condition);
    EXPECT_EQ(head.Closed, c.closed);
    EXPECT_EQ(head.SelfClosing, c.self_closing);
    EXPECT_EQ(head.Next, c.next);
  }
}

TEST(ShorthandCondition, AttributeForAndCanWrite) {
  EXPECT_EQ(ShorthandCondition::AttributeFor(u"if"), u"test");
  EXPECT_EQ(ShorthandCondition::AttributeFor(u"elif"), u"test");
  EXPECT_EQ(ShorthandCondition::AttributeFor(u"while"), u"test");
  EXPECT_EQ(ShorthandCondition::AttributeFor(u"match"), u"value");
  // Tag names are matched with their case.
  EXPECT_EQ(ShorthandCondition::AttributeFor(u"If"), std::nullopt);
  // Blanks around a condition are accepted, but not &&, a line break or empty text.
  EXPECT_TRUE(ShorthandCondition::CanWrite(u" $a > $b "));
  EXPECT_FALSE(ShorthandCondition::CanWrite(u"$a && $b"));
  EXPECT_FALSE(ShorthandCondition::CanWrite(u"$a\nor $b"));
  EXPECT_FALSE(ShorthandCondition::CanWrite(u""));
  EXPECT_TRUE(ShorthandCondition::CanWrite(u"$a > 1 < 2"));
}

}  // namespace
}  // namespace Wendril::Syntax
