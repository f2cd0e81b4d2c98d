/*
 * Compares the unit scans with the standard string operations over many small texts, and checks
 * the block test that marks units up to a limit. The standard library's answer is the expected
 * value for searching and equality, so a scan must match it on empty parts and on starts past the
 * end too.
 */
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/UnitScan.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// The scans answer as the standard find does, wherever in a block of eight (or in the short
// tail) the unit or part stands, and from every start.
TEST(UnitScan, FindsAsTheStandardFindDoes) {
  const std::u16string_view parts[] = {u"<", u"<!---", u"-->", u"ab", u"", u"\U0001F600"};
  for (std::size_t length = 0; length <= 26; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::u16string text(length, u'x');
      text[at] = u'<';
      if (at + 2 < length) text.replace(at, 3, u"-->");
      if (at + 5 <= length && at % 3 == 0) text.replace(at, 5, u"<!---");
      // This mirrored mark may land inside the part just written and break it. With length 5 and
      // at 0 the text becomes <!--<, a near miss for <!---.
      text[length - 1 - at] = u'<';
      SCOPED_TRACE(Utf8::Encode(text));
      const std::u16string_view view(text);
      // The last start lies one past the end, where even the empty part isn't found; at the end
      // itself it is.
      for (std::size_t from = 0; from <= length + 1; ++from) {
        EXPECT_EQ(UnitScan::FindUnit(view, u'<', from), view.find(u'<', from)) << from;
        EXPECT_EQ(UnitScan::FindUnit(view, u'y', from), view.find(u'y', from)) << from;
        for (std::u16string_view part : parts) {
          EXPECT_EQ(UnitScan::Find(view, part, from), view.find(part, from))
              << Utf8::Encode(part) << " from " << from;
        }
      }
    }
  }
}

TEST(UnitScan, SameIsTheStandardEquality) {
  const std::u16string_view words[] = {u"",    u"f",        u"fn",       u"Fn",     u"fm",
                                       u"fnx", u"continue", u"continuE", u"\u00E9", u"\U0001F600"};
  for (std::u16string_view a : words) {
    for (std::u16string_view b : words) {
      EXPECT_EQ(UnitScan::Same(a, b), a == b) << Utf8::Encode(a) << " " << Utf8::Encode(b);
    }
  }
}

TEST(UnitScan, TellsTheUnitsAtOrBelowALimit) {
  for (std::size_t at = 0; at < UnitScan::kStep; ++at) {
    std::u16string block(UnitScan::kStep, u'\u00E9');
    EXPECT_FALSE(UnitScan::AtOrBelow(block.data(), u'\r').Any());
    block[at] = u'\u000E';
    EXPECT_FALSE(UnitScan::AtOrBelow(block.data(), u'\r').Any()) << at;
    // The limit itself counts as a hit, while U+000E just above it did not. When at is the last
    // index, the next line overwrites this unit and only one hit remains.
    block[at] = u'\r';
    block[UnitScan::kStep - 1] = u'\0';
    UnitScan::Hits hits = UnitScan::AtOrBelow(block.data(), u'\r');
    EXPECT_EQ(hits.TakeFirst(), at);
    if (at + 1 < UnitScan::kStep) {
      EXPECT_EQ(hits.TakeFirst(), UnitScan::kStep - 1);
    }
    EXPECT_FALSE(hits.Any()) << at;
  }
}

}  // namespace
}  // namespace Wendril::Syntax
