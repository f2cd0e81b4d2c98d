/*
 * Pins the exact text that CliOutput writes for labels, tables, columns and task lines, with and
 * without colour. The tests write into a string writer with a fixed width, so no terminal is
 * involved. Colour also steers the layout: with it off, labels neither wrap nor highlight and Wrap
 * returns its text as one line. Widths count visible characters only, so escape codes do not move
 * a line break.
 */
#include <map>

#include <gtest/gtest.h>

#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/TextWriter.h"

namespace Wendril::Output {
namespace {

using namespace std::chrono_literals;

// A writer whose line end is CR LF, to show that blocks use the writer's own.
class CrLfWriter final : public TextWriter {
 public:
  // Counts the calls as well as keeping the text, so a test can tell one write from several that
  // add up to the same output.
  void Write(std::u16string_view text) override {
    text_.append(text);
    ++writes_;
  }
  std::u16string_view NewLine() const override { return u"\r\n"; }
  std::u16string text_;
  int writes_ = 0;
};

// The lambda keeps its own copy of the map, so the lookup stays valid after the caller's map is
// gone.
EnvLookup FakeEnv(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(CliOutputTest, WidthComesFromColumnsThenTheWindowThen80) {
  struct Case {
    const char* Columns;  // null: unset
    bool Colour;
    int Window;
    int Expected;
  };
  // COLUMNS wins when it is a positive number, with spaces and a plus sign allowed. Zero,
  // negative, wordy or overflowing values are passed over. The window then counts only with colour
  // on: "wide" with a window of 132 gives 132 with colour and 80 without.
  const Case cases[] = {
      {"100", false, 0, 100},   {" +120 ", false, 0, 120}, {"30", false, 0, 30},
      {"0", true, 90, 90},      {"-5", false, 0, 80},      {"wide", true, 132, 132},
      {"wide", false, 132, 80}, {nullptr, true, 0, 80},    {"99999999999", false, 0, 80},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env;
    // A null pointer leaves the variable out of the map, which is a different case from an empty
    // one.
    if (c.Columns) env["COLUMNS"] = c.Columns;
    EXPECT_EQ(CliOutput::DetectWidth(c.Colour, FakeEnv(env), c.Window), c.Expected)
        << (c.Columns ? c.Columns : "(unset)");
  }
  StringWriter writer;
  // The lower limit of 40 belongs to the constructor. DetectWidth itself returns 30 unchanged, as
  // the cases above show.
  EXPECT_EQ(CliOutput(&writer, false, 30).Width(), 40);
  EXPECT_EQ(CliOutput(&writer, false, 120).Width(), 120);
}

TEST(CliOutputTest, WithoutAWriterEverythingIsDiscarded) {
  // Built without a writer, the object must still accept every call made here, so callers need no
  // null check of their own.
  CliOutput output;
  EXPECT_FALSE(output.Style().Enabled);
  output.Error(u"nowhere");
  EXPECT_FALSE(output.ClearScreen());
}

TEST(CliOutputTest, ErrorBlockIndentsLaterLinesUnderTheText) {
  struct Case {
    const char* Name;
    std::u16string Text;
    std::u16string Expected;
  };
  // "   ERROR  " is 3 + 5 + 2 = 10 columns, and later lines are indented by as much. An empty line
  // gets no indent, so it leaves no trailing spaces.
  const Case cases[] = {
      {"one line", u"It broke.", u"   ERROR  It broke.\n"},
      {"two paragraphs", u"one\n\ntwo", u"   ERROR  one\n\n          two\n"},
      {"CR LF is a line end", u"a\r\nb", u"   ERROR  a\n          b\n"},
      {"a final line end adds an empty line", u"a\n", u"   ERROR  a\n\n"},
      {"empty text", u"", u"   ERROR  \n"},
  };
  for (const auto& c : cases) {
    StringWriter writer;
    CliOutput(&writer, false, 80).Error(c.Text);
    EXPECT_EQ(writer.Text(), c.Expected) << c.Name;
  }
}

TEST(CliOutputTest, WithoutColourLabelsNeverWrapOrHighlight) {
  StringWriter writer;
  // The text is many times wider than the 40 columns and has bracketed words in it, so both
  // wrapping and highlighting would show if they took place.
  std::u16string long_text(500, u'x');
  long_text.append(u" and [words] here");
  for (int i = 0; i < 40; ++i) long_text.append(u" more words");
  CliOutput(&writer, false, 40).Warn(long_text);
  EXPECT_EQ(writer.Text(), u"   WARN  " + long_text + u"\n");
}

TEST(CliOutputTest, WithColourLabelsWrapAndHighlight) {
  StringWriter writer;
  CliOutput output(&writer, true, 40);
  // The first line of text, "Run [wendril check] first, then", is exactly 31 visible characters,
  // so it fits only because the escape codes around the brackets are not counted.
  output.Label(u"SKIP", u"1;30;43", u"Run [wendril check] first, then try the other command again",
               true);
  // Indent 9 leaves 31 columns for the text.
  EXPECT_EQ(writer.Text(),
            u"  \x1b[1;30;43m SKIP \x1b[0m Run \x1b[1m[wendril check]\x1b[0m first, then\n"
            u"         try the other command again\n");
}

TEST(CliOutputTest, ErrorWithoutWrapKeepsLinesWhole) {
  StringWriter writer;
  // The text is 51 characters wide, more than the line can hold, so it stays whole only because of
  // the false at the end.
  CliOutput(&writer, true, 40).Error(u"a b c d e f g h i j k l m n o p q r s t u v w x y z", false);
  EXPECT_EQ(writer.Text(),
            u"  \x1b[1;97;41m ERROR \x1b[0m a b c d e f g h i j k l m n o p q r s t u v w x y z\n");
}

TEST(CliOutputTest, LabelledBlockIsOneWriteWithTheWritersLineEnd) {
  // Every line end in the block has to come from NewLine, even the one that replaces the LF inside
  // the text. The block is put together first and written in a single call.
  CrLfWriter writer;
  CliOutput(&writer, false, 80).Info(u"a\nb");
  EXPECT_EQ(writer.text_, u"   INFO  a\r\n         b\r\n");
  EXPECT_EQ(writer.writes_, 1);
}

TEST(CliOutputTest, WrapBreaksGreedilyAtSpaces) {
  StringWriter writer;
  CliOutput on(&writer, true, 80), off(&writer, false, 80);
  struct Case {
    const char* Name;
    std::u16string Text;
    int Width;
    std::vector<std::u16string> Expected;
  };
  // In the greedy case the first three words take 17 columns and a fourth would make 23, so it
  // moves down. A word longer than the width is never cut. Below a width of 20 the text is
  // returned whole, which is why the case with 19 has one line.
  const Case cases[] = {
      {"fits", u"short text", 20, {u"short text"}},
      {"exactly the width", u"aaaaa bbbbb cccccccc", 20, {u"aaaaa bbbbb cccccccc"}},
      {"greedy", u"aaaaa bbbbb ccccc ddddd eeeee", 20, {u"aaaaa bbbbb ccccc", u"ddddd eeeee"}},
      {"a long word stands alone",
       u"a bbbbbbbbbbbbbbbbbbbbbbbbb c",
       20,
       {u"a", u"bbbbbbbbbbbbbbbbbbbbbbbbb", u"c"}},
      {"runs of spaces survive inside a line",
       u"aa  bb cccccccccccccccccc",
       20,
       {u"aa  bb", u"cccccccccccccccccc"}},
      {"narrower than 20 never wraps",
       u"aaaaa bbbbb ccccc ddddd",
       19,
       {u"aaaaa bbbbb ccccc ddddd"}},
      {"escapes do not count",
       u"\x1b[1maaaaaaaaaa\x1b[0m bbbbbbbbb",
       20,
       {u"\x1b[1maaaaaaaaaa\x1b[0m bbbbbbbbb"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(on.Wrap(c.Text, c.Width), c.Expected) << c.Name;
  }
  EXPECT_EQ(off.Wrap(u"aaaaa bbbbb ccccc ddddd eeeee", 20),
            std::vector<std::u16string>{u"aaaaa bbbbb ccccc ddddd eeeee"});
}

TEST(CliOutputTest, HighlightMarksBracketedWords) {
  StringWriter writer;
  CliOutput on(&writer, true, 80), off(&writer, false, 80);
  // A bracket pair counts only when text follows the opening bracket directly: "[ x]" and "[]"
  // stay plain, while a space further in, as in "[a b]", is fine. With "[a[b]" the inner bracket
  // starts the match.
  EXPECT_EQ(on.Highlight(u"use [--fix] now"), u"use \x1b[1m[--fix]\x1b[0m now");
  EXPECT_EQ(on.Highlight(u"[ x] and []"), u"[ x] and []");
  EXPECT_EQ(on.Highlight(u"[a[b]"), u"[a\x1b[1m[b]\x1b[0m");
  EXPECT_EQ(on.Highlight(u"[a b]"), u"\x1b[1m[a b]\x1b[0m");
  EXPECT_EQ(off.Highlight(u"use [--fix]"), u"use [--fix]");
}

TEST(CliOutputTest, TwoColumnFillsTheLineWithDots) {
  StringWriter writer;
  CliOutput output(&writer, false, 40);
  // Lines end one column short of the width. "  name " takes 7, and 32 dots make 39; with " ok" at
  // the end 29 dots are left. A name that is too long is not cut and still gets two dots, so that
  // line runs over.
  output.TwoColumn(u"name", u"");
  output.TwoColumn(u"name", u"ok");
  output.TwoColumn(std::u16string(50, u'x'), u"ok");
  EXPECT_EQ(writer.Text(), u"  name " + std::u16string(32, u'.') + u"\n" + u"  name " +
                               std::u16string(29, u'.') + u" ok\n" + u"  " +
                               std::u16string(50, u'x') + u" .. ok\n");
}

TEST(CliOutputTest, FinishTaskShowsTimeAndStatus) {
  // Below 1000 ms the time is shown in whole milliseconds, from there on in seconds with one
  // decimal: 2540 ms becomes 2.5s. A negative duration counts as zero.
  EXPECT_EQ(CliOutput::TaskTime(999ms), u"999ms");
  EXPECT_EQ(CliOutput::TaskTime(1000ms), u"1.0s");
  EXPECT_EQ(CliOutput::TaskTime(2540ms), u"2.5s");
  EXPECT_EQ(CliOutput::TaskTime(-5ms), u"0ms");
  StringWriter writer;
  CliOutput output(&writer, false, 40);
  output.FinishTask(u"build", true, 12ms);
  output.FinishTask(u"test", false, 1500ms);
  // Unclamped, a line is Width - 1 wide.
  EXPECT_EQ(writer.Text(), u"  build " + std::u16string(21, u'.') + u" 12ms DONE\n" + u"  test " +
                               std::u16string(22, u'.') + u" 1.5s FAIL\n");
}

TEST(CliOutputTest, BulletsAndDefinitions) {
  StringWriter writer;
  CliOutput output(&writer, false, 80);
  // The column of names is as wide as the longest one, "long", plus a gap of two, so every
  // description starts in the same column. A name without a description is printed without
  // trailing spaces, and an empty list prints nothing.
  output.Bullets({u"one", u"two"});
  output.Definitions({{u"a", u"first"}, {u"long", u""}, {u"mid", u"third"}});
  output.Definitions({});
  EXPECT_EQ(writer.Text(),
            u"  \u21C2 one\n  \u21C2 two\n"
            u"  a     first\n  long\n  mid   third\n");
}

TEST(CliOutputTest, DefinitionsWrapUnderTheDescription) {
  StringWriter writer;
  CliOutput output(&writer, true, 40);
  // "Run a script with the" has 21 characters, and " arguments" would bring it to 31, one more
  // than the 30 available, so the line breaks there.
  output.Definitions({{u"run", u"Run a script with the arguments that follow it on the line"}}, 2,
                     6);
  // Continuation indent 2 + 6 + 2 = 10 leaves 30 columns.
  EXPECT_EQ(writer.Text(),
            u"  \x1b[32mrun\x1b[0m     Run a script with the\n"
            u"          arguments that follow it on\n"
            u"          the line\n");
}

TEST(CliOutputTest, TablesDrawBordersAndAlignCells) {
  StringWriter writer;
  CliOutput output(&writer, false, 80);
  std::vector<std::u16string> headers = {u"Name", u"N"};
  std::vector<CliAlign> aligns = {CliAlign::Left, CliAlign::Right};
  // The widest row sets the number of columns: the second row has three cells, so the header and
  // the first row are filled up with blanks. Right alignment applies to the cells and not to the
  // header, where N stays on the left.
  EXPECT_EQ(output.RenderTable(&headers, {{u"ab", u"1"}, {u"c", u"123", u"x"}}, &aligns),
            u"  \u250C\u2500\u2500\u2500\u2500\u2500\u2500\u252C\u2500\u2500\u2500\u2500\u2500"
            u"\u252C\u2500\u2500\u2500\u2510\n"
            u"  \u2502 Name \u2502 N   \u2502   \u2502\n"
            u"  \u251C\u2500\u2500\u2500\u2500\u2500\u2500\u253C\u2500\u2500\u2500\u2500\u2500"
            u"\u253C\u2500\u2500\u2500\u2524\n"
            u"  \u2502 ab   \u2502   1 \u2502   \u2502\n"
            u"  \u2502 c    \u2502 123 \u2502 x \u2502\n"
            u"  \u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500\u2500"
            u"\u2534\u2500\u2500\u2500\u2518\n");
  std::vector<CliAlign> centre = {CliAlign::Center};
  // Without headers both the header row and the line under it are left out. Centring "a" in 4
  // columns leaves 3 spare, one on the left and two on the right. A line end inside a cell becomes
  // a space, since a row is one line high.
  EXPECT_EQ(output.RenderTable(nullptr, {{u"a"}, {u"abcd"}, {u"a\nb"}}, &centre),
            u"  \u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2510\n"
            u"  \u2502  a   \u2502\n"
            u"  \u2502 abcd \u2502\n"
            u"  \u2502 a b  \u2502\n"
            u"  \u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2518\n");
}

TEST(CliOutputTest, ClearScreenOnlyWithColour) {
  StringWriter writer;
  // The codes clear the screen, clear the scrollback and move the cursor home. The result tells
  // the caller whether anything was cleared.
  EXPECT_TRUE(CliOutput(&writer, true, 80).ClearScreen());
  EXPECT_EQ(writer.Text(), u"\x1b[2J\x1b[3J\x1b[H");
  StringWriter plain;
  EXPECT_FALSE(CliOutput(&plain, false, 80).ClearScreen());
  EXPECT_EQ(plain.Text(), u"");
}

TEST(CliOutputTest, UsageFailurePrintsTheErrorAndGivesTwo) {
  StringWriter writer;
  EXPECT_EQ(CliFail::Usage(writer, u"--port needs a number, e.g. --port 8080"), 2);
  // Usage takes a bare writer and no colour setting, so the codes are stripped to make the check
  // hold with colour or without.
  EXPECT_EQ(CliStyle::Strip(writer.Text()), u"   ERROR  --port needs a number, e.g. --port 8080\n");
}

}  // namespace
}  // namespace Wendril::Output
