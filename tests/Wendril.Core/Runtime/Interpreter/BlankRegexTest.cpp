// The blank-tolerant rewrite of regex layouts: which parts of a pattern are atoms that also
// accept a blank cell, and which stay as written.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/BlankRegex.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// Compares BlankRegex's output with exact rewritten patterns, where an atom becomes a group that
// also matches U+E000. The table covers literals, classes, escapes, groups, quantifiers and free
// spacing. A second test requires the rewrite of one regex to be a shared object that keeps its
// flags.
struct Case {
  const char16_t* Pattern;
  bool FreeSpacing;
  const char* Rewritten;
};

TEST(BlankRegexTest, RewritesEachAtom) {
  const Case cases[] = {
      {u"[a-z]+", false, "(?:[a-z]|\\x{E000})+"},
      {u"a.b", false, "(?:a|\\x{E000}).(?:b|\\x{E000})"},
      {u"(?<n>ab)\\1", false, "(?<n>(?:a|\\x{E000})(?:b|\\x{E000}))\\1"},
      {u"x{2,3}", false, "(?:x|\\x{E000}){2,3}"},
      {u"x{y", false, "(?:x|\\x{E000})(?:\\{|\\x{E000})(?:y|\\x{E000})"},
      {u"a # note\nb", true, "(?:a|\\x{E000})(?:b|\\x{E000})"},
      {u"a b", false, "(?:a|\\x{E000})(?: |\\x{E000})(?:b|\\x{E000})"},
      {u"^\\d\\b$", false, "^(?:\\d|\\x{E000})\\b$"},
      {u"[]a]", false, "(?:[]a]|\\x{E000})"},
      {u"\\p{Lu}(?i)x", false, "(?:\\p{Lu}|\\x{E000})(?i)(?:x|\\x{E000})"},
      {u"(?:a|b)(?=c)(?<!d)", false,
       "(?:(?:a|\\x{E000})|(?:b|\\x{E000}))(?=(?:c|\\x{E000}))(?<!(?:d|\\x{E000}))"},
      {u"\\k<n>\\", false, "\\k<n>\\"},
  };
  for (const Case& c : cases) {
    // A quantifier stays outside the new group, so x{2,3} becomes a group repeated two or three
    // times and each repeat may be blank. In x{y the brace starts no quantifier and is wrapped as
    // a literal.
    EXPECT_EQ(Syntax::Utf8::Encode(BlankRegex::RewritePattern(c.Pattern, c.FreeSpacing)),
              c.Rewritten)
        << Syntax::Utf8::Encode(c.Pattern);
  }
}

TEST(BlankRegexTest, SameRegexGivesTheSameRewrite) {
  Ref<RegexValue> regex;
  std::u16string problem;
  ASSERT_TRUE(RegexValue::TryParse(u"/[roygbv]+/i", regex, problem));
  const Ref<RegexValue> first = BlankRegex::Rewrite(*regex);
  // Get() is compared, not the pattern text, so an equal but newly made rewrite would fail here.
  EXPECT_EQ(first.Get(), BlankRegex::Rewrite(*regex).Get());
  EXPECT_EQ(Syntax::Utf8::Encode(first->Flags()), "i");
}

}  // namespace
}  // namespace Wendril::Core
