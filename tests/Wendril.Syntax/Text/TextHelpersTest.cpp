/*
 * Runs small text helpers through tables of inputs and expected results: names, spelling
 * suggestions, quotes, line joins, top-level splitting, flags, numbers, indentation and Markdown
 * fences. Many results go through U8 into UTF-8, so the tables can hold narrow literals and
 * failures print readably. Some tests hold two related calls against each other, such as the
 * bounded edit distance against the full one. Offsets count UTF-16 units from the start of the
 * text passed in.
 */
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Text/ElementText.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/LineJoins.h"
#include "Wendril.Syntax/Text/MarkdownFence.h"
#include "Wendril.Syntax/Text/NameCase.h"
#include "Wendril.Syntax/Text/NumberText.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

std::string Joined(const std::vector<std::u16string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += '|';
    out += U8(w);
  }
  return out;
}

TEST(NameCase, SplitsIntoWords) {
  struct Case {
    const char16_t* name;
    const char* words;
  };
  // A word starts at a capital after a small letter or digit. In a run of capitals the last one
  // opens the next word if a small letter follows: HTTPServer gives HTTP and Server, while ABC
  // stays whole. Separators are dropped and leave no empty words.
  const Case cases[] = {
      {u"HTTPServerError", "HTTP|Server|Error"},
      {u"fooBar", "foo|Bar"},
      {u"v2X", "v2|X"},
      {u"foo-bar baz", "foo|bar|baz"},
      {u"__snake_case__", "snake|case"},
      {u"ABC", "ABC"},
      {u"getHTTP", "get|HTTP"},
      {u"", ""},
      {u"caf\u00E9Cr\u00E8me", "caf\u00E9|Cr\u00E8me"},
  };
  for (const auto& c : cases) EXPECT_EQ(Joined(NameCase::Words(c.name)), c.words) << U8(c.name);
}

TEST(NameCase, JoinsInEachCase) {
  struct Case {
    const char16_t* name;
    const char* snake;
    const char* kebab;
    const char* pascal;
    const char* camel;
    const char* title;
  };
  // Snake keeps leading underscores and the other four drop them: _fooBar gives _foo_bar but
  // foo-bar. Pascal and Camel lower the tail of an all-capitals word (HttpServer), whereas Title
  // leaves such a word as written (HTTP Server).
  const Case cases[] = {
      {u"fooBar", "foo_bar", "foo-bar", "FooBar", "fooBar", "Foo Bar"},
      {u"_fooBar", "_foo_bar", "foo-bar", "FooBar", "fooBar", "Foo Bar"},
      {u"__init", "__init", "init", "Init", "init", "Init"},
      {u"foo_bar", "foo_bar", "foo-bar", "FooBar", "fooBar", "Foo Bar"},
      {u"http_api_key", "http_api_key", "http-api-key", "HttpApiKey", "httpApiKey", "Http Api Key"},
      {u"HTTPServer", "http_server", "http-server", "HttpServer", "httpServer", "HTTP Server"},
      {u"api", "api", "api", "Api", "api", "Api"},
      {u"API", "api", "api", "Api", "api", "API"},
      {u"A", "a", "a", "A", "a", "A"},
      {u"", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.name));
    EXPECT_EQ(U8(NameCase::Snake(c.name)), c.snake);
    EXPECT_EQ(U8(NameCase::Kebab(c.name)), c.kebab);
    EXPECT_EQ(U8(NameCase::Pascal(c.name)), c.pascal);
    EXPECT_EQ(U8(NameCase::Camel(c.name)), c.camel);
    EXPECT_EQ(U8(NameCase::Title(c.name)), c.title);
  }
}

TEST(Spelling, ClosestWithinTheAllowedDistance) {
  struct Case {
    const char16_t* name;
    std::vector<std::u16string_view> candidates;
    std::optional<std::u16string> closest;
  };
  // The allowance is a third of the typed name's length, rounded down but at least 1; the
  // candidate's length does not count, so colr does not reach the longer colour. An empty name
  // gets no suggestion even though "a" is one edit away.
  const Case cases[] = {
      {u"nme", {u"name", u"age"}, u"name"},
      {u"name", {u"name"}, std::nullopt},  // the name itself is no suggestion
      {u"colour", {u"color"}, u"color"},
      {u"colr", {u"colour"}, std::nullopt},            // 2 edits, a 4-letter name allows 1
      {u"colour", {u"cooler"}, u"cooler"},             // 6 letters allow 2 edits
      {u"colour", {u"clr"}, std::nullopt},             // 3 edits
      {u"ab", {u"ax", u"xy"}, u"ax"},                  // a third of 2 is 0, raised to 1
      {u"Name", {u"name"}, u"name"},                   // case only: distance 0
      {u"naem", {u"naim", u"name"}, u"naim"},          // equal distance: the earlier stays
      {u"nmae", {u"xxxx", u"name", u"nam"}, u"name"},  // a swap is one edit
      {u"x", {}, std::nullopt},
      {u"", {u"a"}, std::nullopt},
      {u"descriptoin", {u"description", u"descr"}, u"description"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.name));
    EXPECT_EQ(Spelling::Closest(c.name, c.candidates), c.closest);
  }
}

TEST(Spelling, ClosestTakesAnyListOfNames) {
  const std::vector<std::u16string> owned = {u"name", u"name", u"age"};
  EXPECT_EQ(Spelling::Closest(u"nam", owned), u"name");
  const std::set<std::u16string> sorted = {u"colour", u"color"};
  EXPECT_EQ(Spelling::Closest(u"colr", sorted), u"color");
}

TEST(Spelling, DistanceIsOptimalStringAlignment) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int distance;
  };
  // For ca and abc, a swap followed by an insertion between the swapped letters would take 2
  // edits; this measure does not allow that and answers 3.
  const Case cases[] = {
      {u"wxyz", u"wyxz", 1},      {u"", u"abc", 3},   {u"abc", u"", 3},
      {u"kitten", u"sitting", 3}, {u"ca", u"abc", 3},  // no character is edited twice
      {u"same", u"same", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Spelling::Distance(c.a, c.b), c.distance) << U8(c.a);
}

TEST(Spelling, BoundedDistanceAnswersWithinItsLimit) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int limit;
    int distance;
  };
  const Case cases[] = {
      {u"wxyz", u"wyxz", 1, 1},
      {u"kitten", u"sitting", 3, 3},
      {u"kitten", u"sitting", 2, 3},  // beyond the limit: limit + 1
      {u"ca", u"abc", 3, 3},
      {u"ca", u"abc", 1, 2},
      {u"", u"abc", 3, 3},
      {u"abc", u"", 2, 3},
      {u"same", u"same", 0, 0},
      {u"same", u"sane", 0, 1},
      {u"abcdef", u"badcfe", 3, 3},  // three swaps
      {u"abcdef", u"abcdefghij", 3, 4},
      {u"description", u"descriptoin", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.a) + " " + U8(c.b) + " " + std::to_string(c.limit));
    EXPECT_EQ(Spelling::Distance(c.a, c.b, c.limit), c.distance);
    // Beyond the limit the bounded call answers limit + 1, not the true distance: ca to abc is 3,
    // and with limit 1 it gives min(3, 2) = 2.
    EXPECT_EQ(std::min(Spelling::Distance(c.a, c.b), c.limit + 1), c.distance);
  }
}

TEST(Spelling, BoundedDistanceFillsOnlyItsBand) {
  // Two long names two edits apart: the band is 7 cells wide, the full table
  // would be the square of the length.
  constexpr size_t kLength = 100000;
  std::u16string a(kLength, u'a');
  // The scattered b letters make the swap below a real edit: a[7] is b and a[8] is a, while
  // swapping two equal letters would change nothing.
  for (size_t i = 0; i < kLength; i += 7) a[i] = u'b';
  std::u16string b = a;
  std::swap(b[7], b[8]);  // "ba" for "ab": one swap
  b[kLength / 2] = u'z';
  int64_t cells = 0;
  EXPECT_EQ(Spelling::Distance(a, b, 3, &cells), 2);
  // A limit of 3 gives a band of 2 * 3 + 1 = 7 cells a row, at most 700,000 here; the full table
  // would need about ten billion, more than 32 bits can count.
  EXPECT_LE(cells, static_cast<int64_t>(7 * kLength));
  EXPECT_EQ(Spelling::Closest(a, std::vector<std::u16string_view>{b}), b);
}

TEST(Quotes, CloseSkipsEscapesInDoubleQuotesOnly) {
  struct Case {
    const char16_t* text;
    int32_t close;
  };
  // The result is the index of the closing quote, or -1 when there is none. In "a\\"b the first
  // backslash escapes the second, so the quote at 4 closes; in 'a\'b' the backslash is an ordinary
  // character and the quote at 3 closes.
  const Case cases[] = {
      {u"\"abc\" x", 4}, {u"\"a\\\"b\"", 5}, {u"\"a\\\\\"b", 4}, {u"'a\\'b'", 3},
      {u"\"never", -1},  {u"''", 1},         {u"\"a\\\"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(Quotes::Close(c.text, 0), c.close) << U8(c.text);
  EXPECT_EQ(Quotes::Close(u"\"abc\"", 0, 3), -1);
}

TEST(Quotes, DecodeResolvesEscapesAndJoinsLines) {
  struct Case {
    const char16_t* body;
    char16_t quote;
    const char* decoded;
  };
  // Inside double quotes a backslash is taken away before a quote or another backslash, so \n
  // stays two characters. Single quotes keep such backslashes. A backslash at a line end goes in
  // either kind, together with the break and the next line's blanks.
  const Case cases[] = {
      {u"a\\\"b", u'"', "a\"b"},
      {u"a\\\\b", u'"', "a\\b"},
      {u"a\\nb", u'"', "a\\nb"},  // other backslashes stay
      {u"a\\\"b", u'\'', "a\\\"b"},
      {u"one \\\n    two", u'"', "one two"},
      {u"one \\\r\n\ttwo", u'\'', "one two"},
      {u"plain", u'"', "plain"},
  };
  for (const auto& c : cases) {
    const std::u16string_view body(c.body);
    EXPECT_EQ(U8(Quotes::Decode(body, 0, static_cast<int32_t>(body.size()), c.quote)), c.decoded)
        << U8(c.body);
  }
}

TEST(Quotes, UnquoteWhole) {
  struct Case {
    const char16_t* text;
    bool whole;
    const char* unquoted;
  };
  // Outer blanks are trimmed even when nothing is unquoted. The text counts as quoted only if the
  // quote that opens it closes at its very end; a lone quote cannot be its own closer.
  const Case cases[] = {
      {u"'a'", true, "a"},
      {u"  \"a \\\"b\\\"\"  ", true, "a \"b\""},
      {u"'a' 'b'", false, "'a' 'b'"},  // the first quote closes early
      {u"'", false, "'"},
      {u"''", true, ""},
      {u"  plain  ", false, "plain"},
      {u"\"unclosed", false, "\"unclosed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    std::u16string body;
    EXPECT_EQ(Quotes::TryUnquoteWhole(c.text, body), c.whole);
    EXPECT_EQ(U8(Quotes::UnquoteWhole(c.text)), c.unquoted);
  }
  EXPECT_EQ(Quotes::UnquoteWhole(std::nullopt), u"");
}

TEST(LineJoins, JoinDropsTheBreakAndTheNextLinesBlanks) {
  int32_t after = 0;
  const std::u16string_view text = u"a\\\r\n  b";
  EXPECT_TRUE(LineJoins::At(text, 1, 7, after));
  // The backslash is at 1, CR LF at 2 and 3, two blanks at 4 and 5, so reading goes on at 6, the
  // b.
  EXPECT_EQ(after, 6);
  EXPECT_FALSE(LineJoins::At(u"a\\ \nb", 1, 5, after));  // a blank before the break
  EXPECT_FALSE(LineJoins::At(u"a\\", 1, 2, after));
  EXPECT_EQ(U8(LineJoins::Join(u"one \\\n  two \\\nthree")), "one two three");
  EXPECT_EQ(U8(LineJoins::Join(u"no joins\n")), "no joins\n");
}

TEST(TopLevel, SplitsOutsideBracketsAndQuotes) {
  const std::u16string_view text = u"a, (b, c), 'd, e'";
  const auto parts = TopLevel::Parts(text, u',');
  ASSERT_EQ(parts.size(), 3u);
  // Parts are not trimmed, so text and offset fit the source exactly: the third starts at 10, the
  // blank after the comma at 9.
  EXPECT_EQ(parts[0], (TopLevel::Part{u"a", 0}));
  EXPECT_EQ(parts[1], (TopLevel::Part{u" (b, c)", 2}));
  EXPECT_EQ(parts[2], (TopLevel::Part{u" 'd, e'", 10}));

  struct Case {
    const char16_t* text;
    const char* split;
  };
  const Case cases[] = {
      {u"", ""},
      {u"a,", "a|"},
      {u"f(a, [1, 2]), {x: 1, y: 2}", "f(a, [1, 2])| {x: 1, y: 2}"},
      {u"\"a, \\\"b, c\", d", "\"a, \\\"b, c\"| d"},
      {u"a), b", "a)| b"},  // the depth never goes below 0
  };
  for (const auto& c : cases) {
    std::string split;
    const auto pieces = TopLevel::Split(c.text, u',');
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) split += '|';
      split += U8(pieces[i]);
    }
    EXPECT_EQ(split, c.split) << U8(c.text);
  }
  // The search starts at 2, which skips the bar at 1; the bar at 6 lies inside brackets.
  EXPECT_EQ(TopLevel::Separators(u"a|b|(c|d)|e", u'|', 2), (std::vector<int32_t>{3, 9}));
}

// The rules that differ between lists: escapes in double quotes, a depth
// that may go below 0, and square brackets only.
TEST(TopLevel, RulesThatDiffer) {
  using TopLevel::Brackets;
  using TopLevel::Rules;
  const Rules plain;
  const Rules no_escapes{.Escapes = false};
  // With this rule "a), b, (c, d)" drops to -1 at the first closer, so the next two commas do not
  // count. The open bracket then brings the depth to 0, and the comma inside it is the one that
  // splits.
  const Rules below_zero{.NeverBelowZero = false};
  const Rules square{.Kinds = Brackets::Square};
  struct Case {
    const char16_t* text;
    Rules rules;
    const char* split;
    // True when the scan ends at depth 0 with no quote open. Under the plain rules a stray closer
    // is held at 0, so "a), b, (c, d)" still counts as balanced.
    bool balanced;
  };
  const Case cases[] = {
      {u"\"a\\\", b\", c", plain, "\"a\\\", b\"| c", true},
      // Without escapes the backslash does not keep the quote open.
      {u"\"a\\\", b\", c", no_escapes, "\"a\\\"| b\", c", false},
      // Single quotes have no escapes.
      {u"'it\\'s', x", plain, "'it\\'s', x", false},
      {u"a), b, (c, d)", plain, "a)| b| (c, d)", true},
      // Below 0 a stray closer keeps commas from counting until balanced.
      {u"a), b, (c, d)", below_zero, "a), b, (c| d)", false},
      {u"(a, b), [c, d]", square, "(a| b)| [c, d]", true},
      {u"{a, [b, c]}", square, "{a| [b, c]}", true},
      {u"[a, 'b, c'], d", square, "[a, 'b, c']| d", true},
      {u"'open, x", plain, "'open, x", false},
  };
  for (const auto& c : cases) {
    std::string split;
    const auto parts = TopLevel::Parts(c.text, u',', c.rules);
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) split += '|';
      split += U8(parts[i].Text);
    }
    EXPECT_EQ(split, c.split) << U8(c.text);
    EXPECT_EQ(TopLevel::Balanced(c.text, c.rules), c.balanced) << U8(c.text);
  }
}

TEST(TopLevel, ScannerStepsOverQuotesWithTheDepthBeforeEachCharacter) {
  TopLevel::Scanner scan(u"f('(', [x]) y");
  std::string seen;
  while (scan.Next()) {
    // A quoted stretch is one step, shown by its opening quote, so the bracket inside it does not
    // move the depth. An opener shows the outer depth, a closer the inner one.
    seen += static_cast<char>(scan.Char());
    seen += static_cast<char>('0' + scan.Depth());
  }
  EXPECT_EQ(seen, "f0(0'1,1 1[1x2]2)1 0y0");
  EXPECT_TRUE(scan.Balanced());

  // A group that starts afresh: the depth is set back at each comma.
  TopLevel::Scanner groups(u"a], [b, c]",
                           {.Kinds = TopLevel::Brackets::Square, .NeverBelowZero = false});
  std::vector<int32_t> commas;
  while (groups.Next()) {
    if (groups.Char() == u',' && groups.Depth() <= 0) {
      commas.push_back(groups.At());
      // The stray closer left the depth at -1. Without the reset the next opener would bring it to
      // 0, and the comma at 6 inside that list would be counted too.
      groups.ResetDepth();
    }
  }
  EXPECT_EQ(commas, (std::vector<int32_t>{2}));
}

TEST(TopLevel, MatchingClose) {
  struct Case {
    const char16_t* text;
    int32_t open;
    bool stop_at_line_break;
    int32_t close;
  };
  // The kinds need not match, so (a] closes at 2. Brackets in quotes do not count, and a line
  // break in quotes does not stop the search even with the flag set.
  const Case cases[] = {
      {u"(a(b)c)", 0, false, 6}, {u"(a(b)c)", 2, false, 4}, {u"(a]", 0, false, 2},
      {u"(')')", 0, false, 4},   {u"(a\nb)", 0, false, 4},  {u"(a\nb)", 0, true, -1},
      {u"('\n')", 0, true, 4},   {u"(abc", 0, false, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TopLevel::MatchingClose(c.text, c.open, c.stop_at_line_break), c.close) << U8(c.text);
  }
}

TEST(FlagText, ReadsYesAndNoWords) {
  struct Case {
    std::optional<std::u16string_view> text;
    std::optional<bool> flag;
    // Not the reverse of flag: missing or blank text reads as false without being a no, and an
    // unknown word gives no flag at all.
    bool no;
  };
  const Case cases[] = {
      {u" Yes ", true, false},      {u"TRUE", true, false},
      {u"y", true, false},          {u"on", true, false},
      {u"1", true, false},          {u"off", false, true},
      {u"No", false, true},         {u"n", false, true},
      {u"0", false, true},          {u"false", false, true},
      {u"", false, false},          {u"   ", false, false},
      {std::nullopt, false, false}, {u"maybe", std::nullopt, false},
      {u"2", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? U8(*c.text) : "null");
    EXPECT_EQ(FlagText::Read(c.text), c.flag);
    EXPECT_EQ(FlagText::IsNo(c.text), c.no);
  }
}

TEST(NumberText, TryReadIsInvariantAndFinite) {
  struct Case {
    std::optional<std::u16string_view> text;
    std::optional<double> number;
  };
  // Too small a number reads as 0 while too large a one is refused. Digits must be ASCII: U+0664
  // is refused, though CharClass counts its neighbour U+0663 as a digit.
  const Case cases[] = {
      {u"42", 42.0},
      {u" -3.5 ", -3.5},
      {u"+2", 2.0},
      {u"1e3", 1000.0},
      {u"2.5E-1", 0.25},
      {u".5", 0.5},
      {u"5.", 5.0},
      {u"1e-400", 0.0},
      {u"1e400", std::nullopt},
      {u"NaN", std::nullopt},
      {u"Infinity", std::nullopt},
      {u"", std::nullopt},
      {u"  ", std::nullopt},
      {std::nullopt, std::nullopt},
      {u"1,5", std::nullopt},
      {u"1 000", std::nullopt},
      {u"0x10", std::nullopt},
      {u"--1", std::nullopt},
      {u"+-1", std::nullopt},
      {u"1e", std::nullopt},
      // One character reads only as a digit.
      {u"7", 7.0},
      {u"+", std::nullopt},
      {u"-", std::nullopt},
      {u".", std::nullopt},
      {u"e", std::nullopt},
      {u" ", std::nullopt},
      {u"\u0664", std::nullopt},
      // Past any stack buffer: a long fraction, and a number behind much white space.
      {u"0.0000000000000000000000000000000000000000000000000000000000000000000000025", 2.5e-72},
      {u"                                                                        -5", -5.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? U8(*c.text) : "null");
    EXPECT_EQ(NumberText::TryRead(c.text), c.number);
    // The first-character test never refuses a number.
    if (c.text && NumberText::OpensNoNumber(*c.text)) {
      // The check goes one way: a true answer must mean no number, but a text may open well and
      // still fail later, as 1e does.
      EXPECT_EQ(c.number, std::nullopt);
    }
  }
}

TEST(NumberText, TryReadInt32TakesDigitsThatFit) {
  struct Case {
    std::u16string_view text;
    std::optional<int32_t> number;
  };
  // Values are not cut or wrapped to fit: 1.5 and 2147483648, one past the largest, give nothing.
  const Case cases[] = {
      {u"404", 404},
      {u" +7 ", 7},
      {u"-12", -12},
      {u"2147483647", 2147483647},
      {u"2147483648", std::nullopt},
      {u"1.5", std::nullopt},
      {u"", std::nullopt},
      {u"+", std::nullopt},
      {u"+-1", std::nullopt},
      {u"\u0664", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    EXPECT_EQ(NumberText::TryReadInt32(c.text), c.number);
  }
}

TEST(ElementText, TidyKeepsRelativeIndentation) {
  struct Case {
    std::optional<std::u16string_view> text;
    const char* tidy;
  };
  // Blank lines at both ends are dropped, and the first line left is trimmed by itself. The later
  // lines lose the smallest indentation among those with text: 4 and 6 for y and z leave z two
  // blanks. CR LF comes out as LF.
  const Case cases[] = {
      {std::nullopt, ""},
      {u"", ""},
      {u"\n   \n", ""},
      {u"\n    hello   \n", "hello"},
      // The first line's own indentation does not count.
      {u"first\n      a\n        b\n      c  ", "first\na\n  b\nc"},
      {u"\r\n  x\r\n    y\r\n", "x\ny"},
      {u"\r\n  x\r\n    y\r\n      z", "x\ny\n  z"},
      {u"  head\n    one\n\n    two\n", "head\none\n\ntwo"},
      {u"a\n    b\n  \n    c", "a\nb\n\nc"},  // a short blank line is trimmed instead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? U8(*c.text) : "null");
    EXPECT_EQ(U8(ElementText::Tidy(c.text)), c.tidy);
  }
}

TEST(MarkdownFence, FenceOutgrowsTheLongestRun) {
  EXPECT_EQ(MarkdownFence::LongestRun(u"a ``b`` ```c"), 3);
  // The fence is one longer than the longest run of backticks in the body, and at least 3: a run
  // of 3 needs 4. A null body still gets an empty line of its own.
  EXPECT_EQ(U8(MarkdownFence::Wrap(u"sql", u"select 1")), "```sql\nselect 1\n```");
  EXPECT_EQ(U8(MarkdownFence::Wrap(u"md", u"a ```b```")), "````md\na ```b```\n````");
  EXPECT_EQ(U8(MarkdownFence::Wrap(u"", std::nullopt)), "```\n\n```");
}

}  // namespace
}  // namespace Wendril::Syntax
