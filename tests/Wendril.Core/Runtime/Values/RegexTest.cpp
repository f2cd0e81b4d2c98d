/*
 * Checks regular expression values from their text form to the match results scripts see. Texts
 * are parsed through TryParse, either as a bare pattern or as slashes with flags, and the compiled
 * matcher is then reached through Run, which also stops a match that takes too long by throwing a
 * Timeout. The Regex and Finds helpers wrap these two steps for the tests. Further tests cover
 * group naming, the match map, whole-word matching, the wording of errors and equality.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// A failed parse is recorded but doesn't stop the test, so the returned reference may be empty.
// Tests that loop over many texts assert on it before they use it.
Ref<RegexValue> Regex(std::u16string_view text) {
  Ref<RegexValue> regex;
  std::u16string problem;
  EXPECT_TRUE(RegexValue::TryParse(text, regex, problem)) << Encode(problem);
  return regex;
}

// Searches anywhere in the subject, not just at its start. A match that runs too long leaves here
// as a WendrilException instead of a false result.
bool Finds(const RegexValue& regex, std::u16string_view subject) {
  return regex.Run([&](const CompiledRegex& m) { return m.IsMatch(subject); });
}

TEST(RegexParse, SlashFormAndFlags) {
  struct Case {
    std::u16string text;
    std::u16string pattern;
    std::u16string flags;
    std::u16string subject;
    bool matches;
  } cases[] = {
      {u"/t.a/", u"t.a", u"", u"tea", true},
      {u"/t.a/", u"t.a", u"", u"TEA", false},
      {u"/t.a/i", u"t.a", u"i", u"TEA", true},
      {u"/tea/XY", u"/tea/XY", u"", u"/tea/XY", true},
      {u"t.a", u"t.a", u"", u"a tea", true},
      {u"/", u"/", u"", u"a/b", true},
      {u"/^b$/m", u"^b$", u"m", u"a\nb\nc", true},
      {u"/^b$/", u"^b$", u"", u"a\nb\nc", false},
      {u"/a.b/s", u"a.b", u"s", u"a\nb", true},
      {u"/a.b/", u"a.b", u"", u"a\nb", false},
      {u"/a b # a comment/x", u"a b # a comment", u"x", u"ab", true},
      {u"/\\d+/", u"\\d+", u"", u"\u0663", true},  // Unicode digits count
      {u"/\u00e9/i", u"\u00e9", u"i", u"\u00c9", true},
      {u"/a\\/b/", u"a\\/b", u"", u"a/b", true},
  };
  // Slashes are delimiters only when what follows the last one can be flags. In "/tea/XY" the
  // capitals can't, so the whole text is the pattern, slashes included, and a lone "/" is a
  // pattern of one slash.
  for (const Case& c : cases) {
    Ref<RegexValue> r = Regex(c.text);
    ASSERT_TRUE(r) << Encode(c.text);
    EXPECT_EQ(r->Pattern(), c.pattern) << Encode(c.text);
    EXPECT_EQ(r->Flags(), c.flags) << Encode(c.text);
    // Text is put together from the parts, not kept as typed: the bare "t.a" reads back as
    // "/t.a/".
    EXPECT_EQ(r->Text(), u"/" + c.pattern + u"/" + c.flags);
    EXPECT_EQ(Finds(*r, c.subject), c.matches) << Encode(c.text) << " on " << Encode(c.subject);
  }
}

TEST(RegexParse, Problems) {
  struct Case {
    std::u16string text;
    std::u16string problem;
  } cases[] = {
      {u"/tea/q", u"'q' isn't a regex flag (use i, m, s and x)"},
      {u"/tea/ii", u"a flag is given twice"},
      {u"/tea/imi", u"a flag is given twice"},
  };
  // A lower-case letter after the closing slash is taken as an attempt at a flag, so an unknown
  // one is an error here, unlike the capitals above. A repeat counts even when the two aren't
  // adjacent, as in "imi".
  for (const Case& c : cases) {
    Ref<RegexValue> r;
    std::u16string problem;
    EXPECT_FALSE(RegexValue::TryParse(c.text, r, problem));
    EXPECT_EQ(problem, c.problem);
  }
  Ref<RegexValue> r;
  std::u16string problem;
  ASSERT_FALSE(RegexValue::TryParse(u"/a(b/", r, problem));
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // rest of the message is left open. The pattern "a(b" has three characters and the missing
  // parenthesis is noticed at its end, hence 3.
  EXPECT_EQ(Encode(problem).rfind("the pattern is invalid at character 3. ", 0), 0u)
      << Encode(problem);
  // The problem has no full stop of its own because From puts it inside a longer sentence and ends
  // that itself.
  EXPECT_NE(problem.back(), u'.');
}

TEST(RegexParse, FromValue) {
  Ref<RegexValue> r = Regex(u"/a/");
  // A value that already holds a regex gives back the same object, while text is parsed.
  EXPECT_EQ(RegexValue::From(Value::Object(r), u"the pattern").Get(), r.Get());
  EXPECT_EQ(RegexValue::From(Value::Text(u"/b+/i"), u"the pattern")->Text(), u"/b+/i");
  try {
    RegexValue::From(Value::Text(u"/x/q"), u"the pattern");
    FAIL();
  } catch (const WendrilException& e) {
    EXPECT_EQ(e.Type(), u"Value");
    EXPECT_EQ(e.Message(),
              u"'/x/q' isn't a regular expression for the pattern: 'q' isn't a regex flag (use i, "
              u"m, s and x).");
  }
}

TEST(RegexGroups, OrderAndMatchMap) {
  struct Case {
    std::u16string pattern;
    std::vector<std::u16string> order;
  } cases[] = {
      {u"/(a)(?<year>\\d+)(b)/", {u"1", u"year", u"2"}},
      {u"/(?:x)(y)/", {u"1"}},
      {u"/[(]\\((z)/", {u"1"}},
      {u"/(?<=a)(b)(?'n'c)/", {u"1", u"n"}},
      {u"/no groups/", {}},
  };
  // Unnamed groups are numbered among themselves, so the group after "year" is "2" although it is
  // the third in the pattern. Parentheses that are escaped, in a class, non-capturing or part of a
  // lookbehind don't count.
  for (const Case& c : cases)
    EXPECT_EQ(RegexValue::GroupOrder(Regex(c.pattern)->Matcher()), c.order) << Encode(c.pattern);

  // The optional third group takes no part in this match, so it shows up as null in the captures
  // instead of being dropped, which keeps the later positions stable.
  Ref<RegexValue> r = Regex(u"/(a)(?<year>\\d+)(x)?/");
  std::u16string subject = u"-- a2026 --";
  RegexMatch match;
  ASSERT_TRUE(r->Run([&](const CompiledRegex& m) { return m.Match(subject, 0, match); }));
  Value map = RegexValue::MatchMap(r->Matcher(), match, subject);
  EXPECT_EQ(Encode(Values::ToJson(map, false)),
            R"({"text":"a2026","index":3,"groups":{"year":"2026"},"captures":["a","2026",null]})");
}

TEST(RegexWholeText, AnchorsAndCommentFallback) {
  // Under the x flag, "#" starts a comment that runs to the end of the line, so an end anchor
  // simply appended to this pattern would be swallowed by it.
  EXPECT_TRUE(RegexValue::MatchesWholeWord(*Regex(u"/a#c/x"), u"a"));
  EXPECT_TRUE(RegexValue::MatchesWholeWord(*Regex(u"/t.a/"), u"tea"));
  EXPECT_FALSE(RegexValue::MatchesWholeWord(*Regex(u"/t.a/"), u"teas"));
  EXPECT_FALSE(RegexValue::MatchesWholeWord(*Regex(u"/a|ab/"), u"abc"));
  // An ordinary search would settle for "a"; covering the whole word means going on to the second
  // alternative.
  EXPECT_TRUE(RegexValue::MatchesWholeWord(*Regex(u"/a|ab/"), u"ab"));
}

TEST(RegexLimits, RunawayMatchIsATimeout) {
  // The nested repeats can divide 40 letters in 2^39 ways, and the final "!" makes each of them
  // fail at "$". Without the "!" the match would succeed at once.
  Ref<RegexValue> r = Regex(u"/(a+)+$/");
  std::u16string subject(40, u'a');
  subject += u"!";
  try {
    Finds(*r, subject);
    FAIL() << "the match should have been stopped";
  } catch (const WendrilException& e) {
    EXPECT_EQ(e.Type(), u"Timeout");
    EXPECT_EQ(e.Message(),
              u"The regular expression /(a+)+$/ took longer than a second to match, so it was "
              u"stopped. Simplify it, such as by removing nested repeats like (a+)+.");
  }
  EXPECT_THROW(RegexValue::MatchesWholeWord(*r, subject), WendrilException);
}

// The engine's step limit counts per start position: a pattern that fails at
// every one of 2,000 positions after long work at each must still be stopped,
// for the whole match is what the time-out bounds.
TEST(RegexLimits, TimeOutBoundsEveryStartPositionTogether) {
  // The two neighbouring repeats can split a run at any point, and the subject holds neither x nor
  // y, so each split is tried in vain.
  Ref<RegexValue> r = Regex(u"/(?:a|b)*(?:a|b)*(?:x|y)/");
  std::u16string subject;
  for (int i = 0; i < 1000; ++i) subject += u"ab";
  try {
    Finds(*r, subject);
    FAIL() << "the match should have been stopped";
  } catch (const WendrilException& e) {
    EXPECT_EQ(e.Type(), u"Timeout");
    EXPECT_EQ(e.Message(),
              u"The regular expression /(?:a|b)*(?:a|b)*(?:x|y)/ took longer than a second to "
              u"match, so it was stopped. Simplify it, such as by removing nested repeats like "
              u"(a+)+.");
  }
}

// The watch put before every pattern changes neither what matches nor where.
TEST(RegexLimits, WatchKeepsMatches) {
  struct Case {
    std::u16string text;
    std::u16string subject;
    std::size_t start;  // npos: no match
  } cases[] = {
      {u"/b|c/", u"abc", 1},
      {u"/(*LIMIT_MATCH=1000)(*UCP)c/", u"abc", 2},
      {u"/(*NOTEMPTY)x*/", u"ax", 1},
      {u"/c # comment/x", u"abc", 2},
      {u"/(?x)c # comment/", u"abc", 2},
      {u"/^b/m", u"a\nb", 2},
      {u"/\\Gb/", u"ab", std::u16string::npos},
      {u"/(?<=a)b/", u"ab", 1},
  };
  // Leading items such as (*UCP) only work at the very start of a pattern, so the watch must not
  // be put ahead of them. \G ties the match to offset 0, where the subject has an "a", so no match
  // is right there.
  for (const Case& c : cases) {
    Ref<RegexValue> r = Regex(c.text);
    ASSERT_TRUE(r) << Encode(c.text);
    RegexMatch match;
    const bool found = r->Run([&](const CompiledRegex& m) { return m.Match(c.subject, 0, match); });
    ASSERT_EQ(found, c.start != std::u16string::npos) << Encode(c.text);
    if (found) {
      EXPECT_EQ(match.Groups[0]->Start, c.start) << Encode(c.text);
    }
  }
  // A stray closing parenthesis is still the pattern's own error.
  Ref<RegexValue> bad;
  std::u16string problem;
  EXPECT_FALSE(RegexValue::TryParse(u"/a)b/", bad, problem));
}

TEST(RegexValues, EqualityByText) {
  Ref<RegexValue> a = Regex(u"/a/i");
  Ref<RegexValue> b = Regex(u"/a/i");
  Ref<RegexValue> c = Regex(u"/a/");
  // The two were parsed separately, so equality rests on pattern and flags, not on identity, and
  // equal values must hash alike.
  EXPECT_TRUE(a->OwnEquals(*b));
  EXPECT_EQ(a->OwnHash(), b->OwnHash());
  EXPECT_FALSE(a->OwnEquals(*c));
  EXPECT_EQ(a->TypeName(), u"regex");
}

}  // namespace
}  // namespace Wendril::Core
