// A text its builder holds alone grows at its end (TextObject::Append): what earlier views of
// it show stays as it was, its hash follows the new text, and a text built a unit at a time
// moves to a new block only as often as its size doubles.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Core/Runtime/Values/TextObject.h"

namespace Wendril::Core {
namespace {

TEST(TextAppend, ABuiltTextMovesOnlyAsItsSizeDoubles) {
  Ref<TextObject> text = TextObject::Make(u"");
  std::u16string expected;
  int moves = 0;
  for (int i = 0; i < 100000; ++i) {
    const char16_t unit = static_cast<char16_t>(u'a' + i % 26);
    Ref<TextObject> grown = TextObject::Append(*text, std::u16string_view(&unit, 1));
    if (grown.Get() != text.Get()) ++moves;
    text = std::move(grown);
    expected += unit;
  }
  EXPECT_EQ(text->Text(), expected);
  // Copied on every turn, each of the 100000 turns would move it; doubling moves it 18 times.
  EXPECT_LE(moves, 20);
}

TEST(TextAppend, EarlierViewsAndHashesStayRight) {
  Ref<TextObject> text = TextObject::Make(u"ab");
  // The first append moves the exact-size text to a block with room.
  text = TextObject::Append(*text, u"cd");
  const std::u16string_view before = text->Text();
  const std::uint64_t hash_before = text->Hash();
  Ref<TextObject> same = TextObject::Append(*text, u"e");
  ASSERT_EQ(same.Get(), text.Get());
  EXPECT_EQ(before, u"abcd");
  EXPECT_EQ(text->Text(), u"abcde");
  EXPECT_NE(text->Hash(), hash_before);
  EXPECT_EQ(text->Hash(), TextHash(u"abcde"));
  // Itself as the piece: written past its own end from what it held.
  same = TextObject::Append(*text, text->Text());
  EXPECT_EQ(same->Text(), u"abcdeabcde");
}

TEST(TextAppend, NoTextPassesTheLimit) {
  Ref<TextObject> text = TextObject::Make(std::u16string(TextObject::kMaxLength - 1, u'x'));
  EXPECT_TRUE(TextObject::Append(*text, u"y"));
  EXPECT_FALSE(TextObject::Append(*text, u"yz"));
}

}  // namespace
}  // namespace Wendril::Core
