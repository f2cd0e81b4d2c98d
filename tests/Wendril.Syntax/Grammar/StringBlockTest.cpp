/*
 * Pins how a backtick-fenced block is read from UTF-16 text, and how a mask layout is cut into
 * layers, rows and cells. Most block tests go through MustRead, which reads at offset 0, and then
 * compare the body, the positions and the first problem found. Positions count UTF-16 units of the
 * source, so a changed sample needs its numbers counted again. Text becomes UTF-8 where it is
 * compared with narrow literals or printed on failure.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Text/MaskLayout.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// EXPECT_TRUE records a failed read without stopping the test, so value_or supplies a default
// block instead of letting the caller dereference an empty optional.
StringBlock MustRead(std::u16string_view text) {
  auto block = StringBlock::Read(text, 0);
  EXPECT_TRUE(block.has_value()) << U8(text);
  return block.value_or(StringBlock{});
}

TEST(StringBlock, ClosingFenceIndentationIsRemoved) {
  const std::u16string_view text = u"```\n    line one\n\n      deeper\n  short\n    ```";
  const StringBlock block = MustRead(text);
  EXPECT_EQ(U8(block.Text), "line one\n\n  deeper\nshort");
  EXPECT_EQ(block.Start, 0);
  EXPECT_EQ(block.BodyStart, 4);
  // BodyEnd is where the closing fence's line starts: its four blanks take 39 to 42 and the
  // backticks 43 to 45, which makes End 46.
  EXPECT_EQ(block.BodyEnd, 39);
  EXPECT_EQ(block.End, 46);
  // The closing fence's four blanks come off each line that has them, so deeper keeps two of its
  // six (22 and 23), while short loses the two it has and goes on at 33. The list is one longer
  // than the 24 characters: the last entry, 38, is the line break before the closing line, which
  // isn't part of the text.
  EXPECT_EQ(block.Offsets, (std::vector<int32_t>{8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 22, 23, 24,
                                                 25, 26, 27, 28, 29, 30, 33, 34, 35, 36, 37, 38}));
  // Every character maps back to itself.
  for (size_t i = 0; i < block.Text.size(); ++i) {
    EXPECT_EQ(block.Text[i], text[static_cast<size_t>(block.Offsets[i])]) << i;
  }
  ASSERT_TRUE(block.Problem);
  EXPECT_EQ(U8(*block.Problem),
            "This line is indented less than the closing fence of its ``` block.");
  EXPECT_EQ(block.ProblemSpan, TextSpan(31, 2));
}

TEST(StringBlock, FenceLengthsAndWhatFollowsTheClosingFence) {
  struct Case {
    const char16_t* text;
    const char* body;
    int32_t end;
  };
  // A closing run must be at least as long as the opening one. In the third row the fence takes 10
  // to 12, so End is 13. The last two rows, no body line and one empty line, both give empty text.
  const Case cases[] = {
      {u"```\n``\n````", "``", 11},        // four close three; two are text
      {u"````\n```\n````", "```", 13},     // three do not close four
      {u"```\n  x\n  ``` rest", "x", 13},  // the rest of the closing line is not the block's
      {u"```\n```", "", 7},
      {u"```\n\n```", "", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    const StringBlock block = MustRead(c.text);
    EXPECT_EQ(U8(block.Text), c.body);
    EXPECT_EQ(block.End, c.end);
    EXPECT_FALSE(block.Problem) << U8(block.Problem.value_or(u""));
    // Even an empty body has one offset, so the position just past the last character can be
    // mapped too.
    EXPECT_EQ(block.Offsets.size(), block.Text.size() + 1);
  }
}

TEST(StringBlock, CrLfLinesLoseTheirCr) {
  const StringBlock block = MustRead(u"```\r\na\r\nb\r\n```");
  EXPECT_EQ(block.Tag, u"");
  EXPECT_EQ(block.BodyStart, 5);
  EXPECT_EQ(U8(block.Text), "a\nb");
  // A break maps to its line feed, not to the carriage return: a is at 5, the break at 7, b at 8.
  // The end entry, 9, is the carriage return after b.
  EXPECT_EQ(block.Offsets, (std::vector<int32_t>{5, 7, 8, 9}));
  EXPECT_FALSE(block.Problem);
}

TEST(StringBlock, TagsNameALanguageOrAType) {
  const StringBlock repo = MustRead(u"```  <Repo>  \nx\n```");
  EXPECT_EQ(repo.Tag, u"<Repo>");
  // Three backticks and two blanks put the tag at 5, and its six units take in the angle brackets,
  // which TypeName drops.
  EXPECT_EQ(repo.TagSpan, TextSpan(5, 6));
  EXPECT_EQ(repo.TypeName(), u"Repo");
  EXPECT_EQ(repo.Language(), std::nullopt);
  const StringBlock sql = MustRead(u"```sql\nselect 1\n```");
  EXPECT_EQ(sql.Language(), u"sql");
  EXPECT_EQ(sql.TypeName(), std::nullopt);
  const StringBlock none = MustRead(u"```\nx\n```");
  EXPECT_EQ(none.Language(), std::nullopt);
  EXPECT_EQ(none.TypeName(), std::nullopt);
}

TEST(StringBlock, ProblemsAndTheirSpans) {
  struct Case {
    const char16_t* text;
    const char* problem;
    TextSpan span;
    int32_t end;
    const char* body;
  };
  // Read returns a block even when it reports a problem, with whatever body it could take. The
  // missing fence is named at the opening's length, so four backticks in the fifth row. In the
  // last row x also has one blank against the fence's two, which would be a second problem.
  const Case cases[] = {
      {u"```a``` b",
       "A ``` block holds several lines: put its text on the lines after the "
       "opening fence, and the closing fence on a line of its own.",
       {0, 9},
       9,
       ""},
      {u"```sql", "Start the text of a ``` block on the line after the fence.", {0, 3}, 6, ""},
      {u"```bad tag\nx\n```",
       "'bad tag' isn't a language, file extension or <Type>. Write ```sql, ```<Repo> or "
       "nothing after the fence.",
       {3, 7},
       16,
       "x"},
      {u"```\nabc\n", "This ``` block is missing its closing ```.", {0, 3}, 8, "abc"},
      {u"````\nabc", "This ``` block is missing its closing ````.", {0, 4}, 8, "abc"},
      // Only the first problem is kept.
      {u"```a..b\n x\n  ```",
       "'a..b' isn't a language, file extension or <Type>. Write ```sql, "
       "```<Repo> or nothing after the fence.",
       {3, 4},
       16,
       "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    const StringBlock block = MustRead(c.text);
    ASSERT_TRUE(block.Problem);
    EXPECT_EQ(U8(*block.Problem), c.problem);
    EXPECT_EQ(block.ProblemSpan, c.span);
    EXPECT_EQ(block.End, c.end);
    EXPECT_EQ(U8(block.Text), c.body);
  }
}

TEST(StringBlock, ReadNeedsThreeBackticksInTheRange) {
  EXPECT_FALSE(StringBlock::Read(u"``x", 0));
  EXPECT_FALSE(StringBlock::Read(u"a```\nx\n```", 0));
  EXPECT_FALSE(StringBlock::Read(u"```\nx\n```", 0, 2));
  // An end of -1 runs to the end of the text. The result is counted from the start of the text,
  // not from 4: the closing fence takes 10 to 12.
  const auto inner = StringBlock::Read(u"x = ```\ny\n```;", 4, -1);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->End, 13);
  // The range's end stops an unclosed block.
  const auto cut = StringBlock::Read(u"```\nab\n```", 0, 6);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->End, 6);
  EXPECT_EQ(U8(cut->Text), "ab");
  EXPECT_TRUE(StringBlock::StartsAt(u"a```", 1));
  EXPECT_FALSE(StringBlock::StartsAt(u"a``", 1));
  // The end is exclusive: 1 to 4 covers two spaces and a tab, and 5 takes in the b.
  EXPECT_TRUE(StringBlock::IsBlank(u"a \t b", 1, 4));
  EXPECT_FALSE(StringBlock::IsBlank(u"a \t b", 1, 5));
}

TEST(StringBlock, ValidTags) {
  struct Case {
    std::u16string tag;
    bool valid;
  };
  // Dots must separate nonempty parts, a type name can't start with a digit, and the accented
  // letter is refused. The last two rows set the greatest length at 64.
  const Case cases[] = {
      {u"", true},
      {u"sql", true},
      {u"wd.css", true},
      {u"json5", true},
      {u"my-lang_2", true},
      {u"<Repo>", true},
      {u"< Repo >", true},
      {u"<models.User>", true},
      {u"<_x-1>", true},
      {u"a..b", false},
      {u".css", false},
      {u"css.", false},
      {u"a b", false},
      {u"sql!", false},
      {u"<>", false},
      {u"< >", false},
      {u"<1a>", false},
      {u"<a b>", false},
      {u"<Repo", false},
      {u"caf\u00E9", false},
      {std::u16string(64, u'a'), true},
      {std::u16string(65, u'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(StringBlock::ValidTag(c.tag), c.valid) << U8(c.tag);
}

TEST(StringBlock, ValueTypeAndFileExtension) {
  struct Case {
    std::optional<std::u16string_view> tag;
    const char* value_type;
  };
  // No tag and an empty tag differ: nullopt gives string, an empty one markdown. Case is ignored,
  // as CSV and LaTeX show.
  const Case cases[] = {
      {std::nullopt, "string"},
      {u"", "markdown"},
      {u"md", "markdown"},
      {u"Markdown", "markdown"},
      {u"CSV", "csv"},
      {u"tex", "latex"},
      {u"LaTeX", "latex"},
      {u"json", "string"},
      {u"text", "string"},
      {u"wd.css", "string"},
      {u"toml", "formatted_file"},
      {u"wendril", "formatted_file"},
      {u"PS1", "formatted_file"},
      {u"<Repo>", "formatted_file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U8(StringBlock::ValueType(c.tag)), c.value_type) << U8(c.tag.value_or(u"null"));
  }
  EXPECT_EQ(StringBlock::FileExtension(u""), u"md");
  EXPECT_EQ(StringBlock::FileExtension(u"markdown"), u"md");
  EXPECT_EQ(StringBlock::FileExtension(u"LaTeX"), u"tex");
  EXPECT_EQ(StringBlock::FileExtension(u"JSON"), u"json");
}

// Puts layers in braces and rows in square brackets, with commas between cells, so a blank cell
// shows as a space and a layout without layers as an empty string.
std::string Show(const std::vector<MaskLayout::Layer>& layers) {
  std::string out;
  for (const auto& layer : layers) {
    out += '{';
    for (const auto& row : layer) {
      out += '[';
      for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) out += ',';
        out += U8(row[i]);
      }
      out += ']';
    }
    out += '}';
  }
  return out;
}

TEST(MaskLayout, LayersOfRowsOfCells) {
  struct Case {
    const char16_t* layout;
    bool keep_indentation;
    const char* layers;
  };
  // A run of blank lines splits layers only once, so no empty layer appears. In the last row the
  // shared indentation is two, a tab and a space, so b keeps one blank as a cell.
  const Case cases[] = {
      {u"\n  ab\n  cd\n\n  ef\n", false, "{[a,b][c,d]}{[e,f]}"},
      {u"  ab\n cd", true, "{[ , ,a,b][ ,c,d]}"},
      {u"ab  \r\n\r\n\r\nc", false, "{[a,b, , ]}{[c]}"},  // trailing blanks are cells
      {u"e\u0301x", false, "{[e\u0301,x]}"},              // a mark stays with its base
      {u"\U0001F600a", false, "{[\U0001F600,a]}"},
      {u" \n\t\n", false, ""},
      {u"", false, ""},
      {u"\t a\n\t  b", false, "{[a][ ,b]}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(MaskLayout::Layers(c.layout, c.keep_indentation)), c.layers) << U8(c.layout);
  }
}

TEST(MaskLayout, SharedIndentationIgnoresBlankLines) {
  EXPECT_EQ(MaskLayout::Shared({u"  a", u"    b", u" ", u""}), 2);
  // Indentation is counted in characters: a tab counts as one, just like a space, and the lines
  // needn't begin with the same kind.
  EXPECT_EQ(MaskLayout::Shared({u"\t\ta", u" \tb"}), 2);
  EXPECT_EQ(MaskLayout::Shared({u"   "}), 0);
  EXPECT_EQ(MaskLayout::Shared({}), 0);
}

}  // namespace
}  // namespace Wendril::Syntax
