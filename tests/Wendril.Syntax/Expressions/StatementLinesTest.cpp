#include <string_view>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Expressions/StatementLines.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

struct LineCase {
  std::u16string_view line;
  bool expected;
};

TEST(StatementLinesTest, EndsWithContinuation) {
  const LineCase cases[] = {
      {u"$r = /x /", false},         // the slash closes a regex literal
      {u"$share = $total /", true},  // a division sign
      {u"$ok = $a and", true},
      {u"$ok = $band", false},  // a longer word that ends in "and"
      {u"and", false},
      {u"$ok = $a\tor", true},
      {u"$x = 1", false},
      {u"$x = 1 +   \t", true},
      {u"   ", false},
      {u"", false},
      {u"$f = $a |>", true},
      {u"0..", true},
      {u"$x = [1,", true},
      {u"fn(a) =>", true},
      {u"echo $a ??", true},
      {u"$x = 3 // done", false},
      {u"$p = /users/", false},  // after "=" this reads as the regex /users/
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatementLines::EndsWithContinuation(c.line), c.expected) << Utf8::Encode(c.line);
  }
}

TEST(StatementLinesTest, StartsWithContinuation) {
  struct Case {
    std::u16string_view text;
    int32_t offset;
    bool expected;
  };
  const Case cases[] = {
      {u".5", 0, true},  // "." the operator, then a number
      {u".name = 1", 0, false},
      {u"  ._x", 0, false},
      {u"  |> f()", 0, true},
      {u"-> upper()", 0, true},
      {u"?? 'guest'", 0, true},
      {u"?.name", 0, true},
      {u": 2", 0, true},
      {u"// note\n  -> trim()", 0, true},
      {u"// note\n// more\n\t?? 0", 0, true},
      {u"// note\r  -> trim()", 0, true},  // a lone CR ends the comment too
      {u"// note\r\n// more\r\n\t?? 0", 0, true},
      {u"// note\r$x = 1", 0, false},
      {u"// only a comment", 0, false},
      {u"and $b", 0, true},
      {u"and\t$b", 0, false},  // only a space after a joining word
      {u"andy", 0, false},
      {u"in $list", 0, true},
      {u"$x = 1", 0, false},
      {u"$a = 1\n  + 2", 7, false},
      {u"$a = 1\n  |> f", 7, true},
      {u"", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatementLines::StartsWithContinuation(c.text, c.offset), c.expected)
        << Utf8::Encode(c.text);
  }
}

TEST(StatementLinesTest, EndsWithRegex) {
  const LineCase cases[] = {
      {u"$x = /a+/", true}, {u"$x = 4 / 2 /", false}, {u"x //", false},
      {u"//", false},       {u"$x = /a/i", false},    {u"match /[/]/", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatementLines::EndsWithRegex(c.line), c.expected) << Utf8::Encode(c.line);
  }
}

// The cast and catch-tail questions are the expression parser's own, so the
// line splitter gives the same lines in every program that links it.
TEST(StatementLinesTest, ACastThatDecidesHasTheLastWord) {
  EXPECT_TRUE(StatementLines::EndsWithContinuation(u"$x as  "));
  // Without the cast's decision a final "?" would continue the line.
  EXPECT_FALSE(StatementLines::EndsWithContinuation(u"$x as int?"));
  EXPECT_TRUE(StatementLines::EndsWithContinuation(u"$x ?"));
}

TEST(StatementLinesTest, CastsAndCatchTailsStartContinuations) {
  EXPECT_TRUE(StatementLines::StartsWithContinuation(u"  as int", 0));
  EXPECT_TRUE(StatementLines::StartsWithContinuation(u"// c\ncatch => 0", 0));
  EXPECT_FALSE(StatementLines::StartsWithContinuation(u"catch err {", 0));
  EXPECT_FALSE(StatementLines::StartsWithContinuation(u"as 1", 0));
}

}  // namespace
}  // namespace Wendril::Syntax
