#include <climits>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

TEST(SourceText, LineStartsBreakOnlyAtCrLfAndCrLf) {
  struct Case {
    const char16_t* text;
    std::vector<int32_t> starts;
  };
  const Case cases[] = {
      {u"", {0}},
      {u"a\r\nb", {0, 3}},
      {u"a\rb", {0, 2}},
      {u"a\nb", {0, 2}},
      {u"a\n", {0, 2}},  // a final break leaves an empty last line
      {u"\r\n\r\n", {0, 2, 4}},
      {u"\n\r", {0, 1, 2}},        // LF then a lone CR: two breaks
      {u"a\u2028b\u0085c", {0}},   // other Unicode separators are not breaks
      {u"\U0001F600\nx", {0, 3}},  // a character beyond the BMP counts 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8::Encode(c.text));
    EXPECT_EQ(SourceText(c.text).LineStarts(), c.starts);
  }
}

// Line starts are found several units a step: a break (a CR LF split between two blocks
// too) and a tab may stand anywhere in a block.
TEST(SourceText, LineStartsAtEveryOffset) {
  for (const std::u16string brk : {u"\n", u"\r", u"\r\n", u"\n\r"}) {
    for (int32_t at = 0; at <= 20; ++at) {
      std::u16string text = std::u16string(at, u'a') + brk + std::u16string(20, u'b');
      text[text.size() - 1 - at % 8] = u'\t';
      SCOPED_TRACE(Utf8::Encode(text));
      std::vector<int32_t> starts = {0};
      if (brk == u"\n\r") {
        starts.push_back(at + 1);
        starts.push_back(at + 2);
      } else {
        starts.push_back(at + static_cast<int32_t>(brk.size()));
      }
      EXPECT_EQ(SourceText(text).LineStarts(), starts);
    }
  }
}

// Offsets are 32-bit: a text past the ceiling (one that would narrow to a
// negative length, say) is refused with a message before it is read.
TEST(SourceText, TextsPastTheCeilingAreRefused) {
  const std::string refused =
      "This text is too large to read as a script or page: one holds at most 268,435,456 "
      "characters.";
  struct Case {
    std::size_t length;
    std::string problem;  // "" when the text fits
  };
  const Case cases[] = {
      {0, ""},
      {1000, ""},
      {SourceText::kMaxLength, ""},
      {SourceText::kMaxLength + 1, refused},
      {std::size_t{3000000000}, refused},
      {SIZE_MAX, refused},
  };
  for (const Case& c : cases) {
    const std::optional<std::u16string> problem = SourceText::SizeProblem(c.length);
    EXPECT_EQ(problem ? Utf8::Encode(*problem) : "", c.problem) << c.length;
  }
  EXPECT_LT(SourceText::kMaxLength, static_cast<std::size_t>(INT32_MAX) / 2);
  const SourceTooLarge error(u"Too large.");
  EXPECT_STREQ(error.what(), "Too large.");
}

TEST(SourceText, PositionOfOffsetIsClamped) {
  struct Case {
    const char16_t* text;
    int32_t offset;
    LinePosition position;
    const char* printed;
  };
  const Case cases[] = {
      {u"", 0, {0, 0}, "1:1"},
      {u"a\r\nb", 2, {0, 2}, "1:3"},  // the LF of a CR LF is still in line 0
      {u"a\r\nb", 3, {1, 0}, "2:1"},
      {u"a\r\nb", 4, {1, 1}, "2:2"},
      {u"0123456789", -5, {0, 0}, "1:1"},
      {u"0123456789", 1000, {0, 10}, "1:11"},
      {u"ab\ncd\nef", 6, {2, 0}, "3:1"},
      {u"ab\ncd\n", 6, {2, 0}, "3:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8::Encode(c.text) + " @" + std::to_string(c.offset));
    const LinePosition position = SourceText(c.text).GetPosition(c.offset);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(position.ToString(), c.printed);
  }
}

TEST(SourceText, OffsetOfLineAndColumn) {
  struct Case {
    const char16_t* text;
    int32_t line, column, offset;
  };
  const Case cases[] = {
      {u"a\nb\nc", -1, 4, 0},
      {u"a\nb\nc", 99, 0, 5},  // past the last line: the text's length
      {u"a\nb\nc", 3, 0, 5},
      {u"ab\ncd", 0, -3, 0},
      {u"ab\ncd", 0, 9, 3},  // past the line's end: the next line's start
      {u"ab\ncd", 0, 2, 2},  // the line break itself is inside the line
      {u"ab\ncd", 1, 1, 4},
      {u"ab\ncd", 1, 9, 5},
      {u"a\r\nb", 0, 2, 2},
      // Editors send huge columns to mean the end of a line: no wrap-around.
      {u"ab\ncd", 0, INT32_MAX, 3},
      {u"ab\ncd", 1, INT32_MAX, 5},
      {u"ab\ncd", 1, INT32_MAX - 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8::Encode(c.text) + " " + std::to_string(c.line) + ":" +
                 std::to_string(c.column));
    EXPECT_EQ(SourceText(c.text).GetOffset(c.line, c.column), c.offset);
  }
}

TEST(SourceText, CuttingASpanStopsAtTheEnd) {
  const SourceText source(u"hello world");
  EXPECT_EQ(source[TextSpan(6, 5)], u"world");
  EXPECT_EQ(source[TextSpan(6, 50)], u"world");
  EXPECT_EQ(source[TextSpan(11, 3)], u"");
  EXPECT_THROW(source[TextSpan(12, 1)], std::out_of_range);
  EXPECT_THROW(source[TextSpan(-1, 1)], std::out_of_range);
}

TEST(TextSpan, ContainsItsEnd) {
  struct Case {
    TextSpan span;
    int32_t offset;
    bool inside;
  };
  const Case cases[] = {
      {{2, 0}, 1, false}, {{2, 0}, 2, true}, {{2, 0}, 3, false}, {{2, 3}, 1, false},
      {{2, 3}, 2, true},  {{2, 3}, 5, true}, {{2, 3}, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span.ToString() + " " + std::to_string(c.offset));
    EXPECT_EQ(c.span.Contains(c.offset), c.inside);
  }
}

TEST(TextSpan, PrintsHalfOpenRangeAndComparesByValue) {
  EXPECT_EQ(TextSpan(4, 5).ToString(), "[4..9)");
  EXPECT_EQ(TextSpan(0, 0).ToU16String(), u"[0..0)");
  EXPECT_EQ(TextSpan(4, 5).End(), 9);
  EXPECT_EQ(TextSpan::FromBounds(3, 7), TextSpan(3, 4));
  EXPECT_NE(TextSpan(3, 4), TextSpan(3, 5));
  EXPECT_EQ(LinePosition({2, 6}).ToString(), "3:7");
  std::unordered_set<TextSpan> spans = {TextSpan(1, 2), TextSpan(2, 1), TextSpan(1, 2)};
  EXPECT_EQ(spans.size(), 2u);
}

TEST(TextSpan, EndStopsAtTheTopOfTheRange) {
  struct Case {
    TextSpan span;
    int32_t end;
    const char* printed;
  };
  const Case cases[] = {
      {{INT32_MAX - 1, 5}, INT32_MAX, "[2147483646..2147483647)"},
      {{INT32_MAX, INT32_MAX}, INT32_MAX, "[2147483647..2147483647)"},
      {{INT32_MAX - 5, 5}, INT32_MAX, "[2147483642..2147483647)"},
      {{INT32_MIN, -1}, INT32_MIN, "[-2147483648..-2147483648)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(c.span.End(), c.end);
    EXPECT_EQ(c.span.ToString(), c.printed);
  }
  // A span that reaches the top still contains its start and its end.
  const TextSpan top(INT32_MAX - 1, 5);
  EXPECT_TRUE(top.Contains(INT32_MAX - 1));
  EXPECT_TRUE(top.Contains(INT32_MAX));
  EXPECT_FALSE(top.Contains(0));
}

}  // namespace
}  // namespace Wendril::Syntax
