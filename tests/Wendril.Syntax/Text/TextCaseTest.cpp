#include <map>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// U+10400 and U+10428: a Deseret capital and small letter, one code point in
// two UTF-16 units each.
constexpr std::u16string_view kDeseretUpper = u"\U00010400";
constexpr std::u16string_view kDeseretLower = u"\U00010428";

TEST(TextCase, EqualityInEachMeaning) {
  struct Case {
    std::u16string_view a;
    std::u16string_view b;
    bool ascii;
    bool ignoring_case;
  };
  const Case cases[] = {
      {u"", u"", true, true},
      {u"Name", u"nAME", true, true},
      {u"name", u"names", false, false},
      {u"a-b_1", u"A-B_1", true, true},
      // Non-ASCII letters match only ignoring case.
      {u"\u00DCber", u"\u00FCber", false, true},
      {u"\u00C9t\u00E9", u"\u00E9T\u00C9", false, true},
      {u"\u0391\u03B2", u"\u03B1\u0392", false, true},
      {kDeseretUpper, kDeseretLower, false, true},
      // Equal starts, then a difference of case: in ASCII, and in the low half
      // of a surrogate pair whose high half both share.
      {u"params", u"paraMS", true, true},
      {u"ab\U00010400c", u"ab\U00010428C", false, true},
      {u"ab\U00010400c", u"ab\U00010401c", false, false},
      // Dotless i and long s map to I and S; the Kelvin sign maps to itself.
      {u"\u0131nt", u"INT", false, true},
      {u"\u017Fet", u"set", false, true},
      {u"\u212A", u"k", false, false},
      // Sharp s has no one-unit upper case, so it stays apart from SS.
      {u"stra\u00DFe", u"STRASSE", false, false},
      {u"@", u"`", false, false},
      {u"[", u"{", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextCase::EqualsAscii(c.a, c.b), c.ascii) << U8(c.a) << " / " << U8(c.b);
    EXPECT_EQ(TextCase::EqualsIgnoringCase(c.a, c.b), c.ignoring_case)
        << U8(c.a) << " / " << U8(c.b);
    EXPECT_EQ(TextCase::EqualsIgnoringCase(c.b, c.a), c.ignoring_case)
        << U8(c.b) << " / " << U8(c.a);
    EXPECT_EQ(TextCase::CompareIgnoringCase(c.a, c.b) == 0, c.ignoring_case) << U8(c.a);
    EXPECT_EQ(TextCase::ToUpperInvariant(c.a) == TextCase::ToUpperInvariant(c.b), c.ignoring_case)
        << U8(c.a);
    if (c.ignoring_case) {
      EXPECT_EQ(TextCase::HashIgnoringCase(c.a, 7), TextCase::HashIgnoringCase(c.b, 7)) << U8(c.a);
    }
  }
}

TEST(TextCase, PrefixesSuffixesAndSearch) {
  EXPECT_TRUE(TextCase::StartsWithAscii(u"Live-Use-x", u"live-use-"));
  EXPECT_FALSE(TextCase::StartsWithAscii(u"live", u"live-use-"));
  EXPECT_TRUE(TextCase::EndsWithAscii(u"a/B.WENDRIL", u".wendril"));
  EXPECT_FALSE(TextCase::EndsWithAscii(u"a/B.\u00DCbung", u".\u00FCbung"));
  EXPECT_TRUE(TextCase::StartsWithIgnoringCase(u"\u00DCberall", u"\u00FCber"));
  EXPECT_TRUE(TextCase::EndsWithIgnoringCase(u"Gr\u00D6SSE", u"\u00F6sse"));
  EXPECT_FALSE(TextCase::EndsWithIgnoringCase(u"e", u"see"));

  EXPECT_EQ(TextCase::FindIgnoringCase(u"a</SCRIPT>", u"</script"), 1u);
  EXPECT_EQ(TextCase::FindIgnoringCase(u"x</\u00C4>y</\u00E4>", u"</\u00E4", 2), 6u);
  EXPECT_EQ(TextCase::FindIgnoringCase(u"abc", u"abcd"), std::u16string_view::npos);
  EXPECT_EQ(TextCase::FindIgnoringCase(u"abc", u""), 0u);
  EXPECT_EQ(TextCase::FindIgnoringCase(u"abc", u"x"), std::u16string_view::npos);
}

TEST(TextCase, MappingsKeepLengths) {
  struct Case {
    std::u16string_view text;
    std::u16string_view lower_ascii;
    std::u16string_view upper_ascii;
    std::u16string_view lower;
    std::u16string_view upper;
  };
  const std::u16string deseret_mixed = std::u16string(kDeseretUpper) + u"a";
  const std::u16string deseret_lower = std::u16string(kDeseretLower) + u"a";
  const std::u16string deseret_upper = std::u16string(kDeseretUpper) + u"A";
  const Case cases[] = {
      {u"", u"", u"", u"", u""},
      {u"MiXeD 1", u"mixed 1", u"MIXED 1", u"mixed 1", u"MIXED 1"},
      {u"\u00DCber", u"\u00DCber", u"\u00DCBER", u"\u00FCber", u"\u00DCBER"},
      {u"\u0130i", u"\u0130i", u"\u0130I", u"ii", u"\u0130I"},
      {u"stra\u00DFe", u"stra\u00DFe", u"STRA\u00DFE", u"stra\u00DFe", u"STRA\u00DFE"},
      {deseret_mixed, deseret_mixed, deseret_upper, deseret_lower, deseret_upper},
      // A lone surrogate is kept as it is.
      {u"\xD801x", u"\xD801x", u"\xD801X", u"\xD801x", u"\xD801X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextCase::ToLowerAscii(c.text), c.lower_ascii) << U8(c.text);
    EXPECT_EQ(TextCase::ToUpperAscii(c.text), c.upper_ascii) << U8(c.text);
    EXPECT_EQ(TextCase::ToLowerInvariant(c.text), c.lower) << U8(c.text);
    EXPECT_EQ(TextCase::ToUpperInvariant(c.text), c.upper) << U8(c.text);
  }
  EXPECT_EQ(TextCase::LowerAscii(u'\u00C4'), u'\u00C4');
  // Folding, as patterns match: the Kelvin sign and long s fold to k and s.
  EXPECT_EQ(TextCase::FoldOf(U'\u212A'), U'k');
  EXPECT_EQ(TextCase::FoldOf(U'\u017F'), U's');
  EXPECT_EQ(TextCase::FoldOf(U'\u00DC'), U'\u00FC');
  EXPECT_EQ(TextCase::FoldOf(U'Q'), U'q');
  EXPECT_EQ(TextCase::UpperOf(U'\u00E4'), U'\u00C4');
  EXPECT_EQ(TextCase::LowerOf(U'\U00010400'), U'\U00010428');
}

TEST(TextCase, OrderIgnoringCaseIsOrdinalOfTheUpperCase) {
  struct Case {
    std::u16string_view a;
    std::u16string_view b;
    int sign;
  };
  const Case cases[] = {
      {u"abc", u"ABD", -1},
      {u"ab", u"ABC", -1},
      {u"b", u"A", 1},
      // "_" sorts after the upper-case letters, as the upper mapping says.
      {u"a_", u"AB", 1},
      {u"\u00E4", u"\u00C4", 0},
      {u"z", u"\u00E4", -1},
      // A BMP character after U+D800 still sorts before a surrogate pair.
      {u"\uD7FF", kDeseretLower, -1},
  };
  for (const Case& c : cases) {
    const int got = TextCase::CompareIgnoringCase(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << U8(c.a) << " / " << U8(c.b);
    EXPECT_EQ(TextCase::IgnoringCaseLess{}(c.a, c.b), c.sign < 0) << U8(c.a);
  }
}

TEST(TextCase, TablesKeyedIgnoringCase) {
  std::unordered_set<std::u16string, TextCase::IgnoringCaseHash, TextCase::IgnoringCaseEqual>
      names = {u"\u00DCber", u"unter"};
  EXPECT_EQ(names.count(u"\u00FCBER"), 1u);
  EXPECT_EQ(names.count(u"UNTER"), 1u);
  EXPECT_EQ(names.count(u"uber"), 0u);

  std::map<std::u16string, int, TextCase::IgnoringCaseLess> sorted;
  sorted[u"Beta"] = 1;
  sorted[u"BETA"] = 2;
  sorted[u"alpha"] = 3;
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted.begin()->first, u"alpha");
  EXPECT_EQ(sorted[u"beta"], 2);

  EXPECT_NE(TextCase::HashIgnoringCase(u"a", 1), TextCase::HashIgnoringCase(u"a", 2));
}

}  // namespace
}  // namespace Wendril::Syntax
