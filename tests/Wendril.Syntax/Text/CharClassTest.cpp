/*
 * Checks how single UTF-16 code units are classed, from two tables of inputs and expected answers.
 * The first asks four questions of a unit in one row, so the row also says which classes it stays
 * out of; the second asks for upper and lower case. The checks are non-fatal and the loops trace
 * the unit's number, so one run reports all failing rows.
 */
#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {
namespace {

struct ClassCase {
  char16_t c;
  // ident is not simply letter or digit: '_' is an identifier character yet neither of those.
  bool white, letter, digit, ident;
};

TEST(CharClass, DecidesPerCodeUnit) {
  const ClassCase cases[] = {
      {u' ', true, false, false, false},    {u'\n', true, false, false, false},
      {u'\r', true, false, false, false},   {0x00A0, true, false, false, false},
      {0x2028, true, false, false, false},  {0x3000, true, false, false, false},
      {u'a', false, true, false, true},     {u'Z', false, true, false, true},
      {u'_', false, false, false, true},    {u'7', false, false, true, true},
      {0x0663, false, false, true, true},  // Arabic-Indic three
      {0x00E9, false, true, false, true},   {0x02B0, false, true, false, true},  // modifier
      {0x4E2D, false, true, false, true},   {0x01C5, false, true, false, true},  // title case
      {0xD835, false, false, false, false},  // a surrogate half is never a letter
      {u'$', false, false, false, false},   {u'-', false, false, false, false},
      {0x00B2, false, false, false, false},  // superscript two is not a decimal digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(CharClass::IsWhiteSpace(c.c), c.white);
    EXPECT_EQ(CharClass::IsLetter(c.c), c.letter);
    EXPECT_EQ(CharClass::IsDigit(c.c), c.digit);
    EXPECT_EQ(CharClass::IsIdentifierChar(c.c), c.ident);
  }
}

TEST(CharClass, CaseOfLetters) {
  // No row sets both flags, but several set neither: U+4E2D counts as a letter above and still has
  // no case.
  struct Case {
    char16_t c;
    bool upper, lower;
  };
  const Case cases[] = {
      {u'A', true, false},    {u'z', false, true},
      {u'5', false, false},   {0x00C9, true, false},  // E with acute
      {0x00DF, false, true},                          // sharp s
      {0x01C5, false, false},                         // title case is neither
      {0x4E2D, false, false},                         // no case at all
      {u'_', false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(CharClass::IsUpper(c.c), c.upper);
    EXPECT_EQ(CharClass::IsLower(c.c), c.lower);
  }
}

}  // namespace
}  // namespace Wendril::Syntax
