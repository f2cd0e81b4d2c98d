/*
 * Checks how whole texts become tokens, comparing the kind, content and span of each. Most tables
 * go through ExpectStreams, which tokenizes a text and compares the printed stream. Tests that
 * need the lexer's state call NextToken themselves and must store each token in Previous, because
 * the meaning of a slash depends on it. Others look at the advice carried by faulty input, at
 * bounds, and at the amount of scanning done on long texts. The last group covers fenced text
 * blocks, their tags and the spans of their advice.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// Every token of the text as Token::ToString prints it, joined by " | ".
std::string Stream(std::u16string_view text) {
  std::string out;
  // The list has no end-of-input token, and comments leave no trace, so a text holding nothing
  // else gives an empty string.
  for (const auto& token : Lexer::Tokenize(text)) {
    if (!out.empty()) out += " | ";
    out += Utf8::Encode(token.ToString());
  }
  return out;
}

// Spans are half-open and count UTF-16 units of the source, while the printed content is UTF-8.
struct StreamCase {
  const char16_t* text;
  const char* tokens;
};

void ExpectStreams(const std::vector<StreamCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(Stream(c.text), c.tokens) << Utf8::Encode(c.text);
  }
}

TEST(LexerTest, NumbersAndDurations) {
  // A dot belongs to a number just when a digit follows, which keeps "1..5" a range. A duration
  // must end in a unit at a word boundary. Otherwise the whole try is dropped and the text is read
  // again as a number and a name, so "1h30" becomes "1" and "h30".
  ExpectStreams({
      {u"42", "Number '42' [0..2)"},
      {u"3.50", "Number '3.50' [0..4)"},
      {u"3.x", "Number '3' [0..1) | Punctuation '.' [1..2) | Identifier 'x' [2..3)"},
      {u"1e5", "Number '1' [0..1) | Identifier 'e5' [1..3)"},
      {u".5", "Punctuation '.' [0..1) | Number '5' [1..2)"},
      {u"1..5", "Number '1' [0..1) | Punctuation '..' [1..3) | Number '5' [3..4)"},
      {u"2024-01-01",
       "Number '2024' [0..4) | Punctuation '-' [4..5) | Number '01' [5..7) | "
       "Punctuation '-' [7..8) | Number '01' [8..10)"},
      {u"wait 1h30m", "Identifier 'wait' [0..4) | Duration '1h30m' [5..10)"},
      {u"1.5h 2mo 5min 250ms 3w",
       "Duration '1.5h' [0..4) | Duration '2mo' [5..8) | Duration '5min' [9..13) | "
       "Duration '250ms' [14..19) | Duration '3w' [20..22)"},
      {u"10px", "Number '10' [0..2) | Identifier 'px' [2..4)"},
      {u"5mins", "Number '5' [0..1) | Identifier 'mins' [1..5)"},
      {u"1h30", "Number '1' [0..1) | Identifier 'h30' [1..4)"},
      {u"5H", "Number '5' [0..1) | Identifier 'H' [1..2)"},
      {u"1h_", "Number '1' [0..1) | Identifier 'h_' [1..3)"},
      {u"2d+1", "Duration '2d' [0..2) | Punctuation '+' [2..3) | Number '1' [3..4)"},
  });
}

TEST(LexerTest, VariablesCommandsAndNames) {
  // The printed name leaves out the sigil but the span includes it: "$.total" prints "total" over
  // [0..7). A command name takes in dots between names, a variable does not. A sigil without a
  // name is an error of one character, and reading goes on right after it.
  ExpectStreams({
      {u"$total", "Variable 'total' [0..6)"},
      {u"$.total", "Variable 'total' [0..7)"},
      {u"@math.sqrt(2)",
       "Command 'math.sqrt' [0..10) | Punctuation '(' [10..11) | Number '2' [11..12) | "
       "Punctuation ')' [12..13)"},
      {u"@a.b.c.", "Command 'a.b.c' [0..6) | Punctuation '.' [6..7)"},
      {u"$a.b", "Variable 'a' [0..2) | Punctuation '.' [2..3) | Identifier 'b' [3..4)"},
      {u"$_x1 _y", "Variable '_x1' [0..4) | Identifier '_y' [5..7)"},
      {u"$\u00e9t\u00e9", "Variable '\xC3\xA9t\xC3\xA9' [0..4)"},
      {u"@", "Error '@' [0..1)"},
      {u"$1", "Error '$' [0..1) | Number '1' [1..2)"},
      {u"$.", "Error '$' [0..1) | Punctuation '.' [1..2)"},
  });
}

TEST(LexerTest, SlashesAreDivisionAfterAValueAndLiteralsBefore) {
  // Where a literal may start, the path and regex readings compete. On equal reach the regex wins:
  // "/a/i" is 4 long either way. When the path reaches further it wins, as in "/a/b/ ", where the
  // regex would close at 3. Reach does not settle every case: in "(/a, '/i'" a regex could close
  // at the slash inside the string, yet the path is taken. In "x = /\n/" the second slash follows
  // a path, which is a value, so it divides even at the start of a line.
  ExpectStreams({
      {u"$x = /a+/i", "Variable 'x' [0..2) | Punctuation '=' [3..4) | Regex '/a+/i' [5..10)"},
      {u"$total / 2", "Variable 'total' [0..6) | Punctuation '/' [7..8) | Number '2' [9..10)"},
      {u"/a/i", "Regex '/a/i' [0..4)"},
      {u"(/a/i", "Punctuation '(' [0..1) | Regex '/a/i' [1..5)"},
      {u"/users/{id}", "SlashPath '/users/{id}' [0..11)"},
      {u"(/a, '/i'",
       "Punctuation '(' [0..1) | SlashPath '/a' [1..3) | Punctuation ',' [3..4) | "
       "String '/i' [5..9)"},
      {u"x /a/",
       "Identifier 'x' [0..1) | Punctuation '/' [2..3) | Identifier 'a' [3..4) | "
       "Punctuation '/' [4..5)"},
      {u"return /x/", "Identifier 'return' [0..6) | Regex '/x/' [7..10)"},
      {u"(1) / 2",
       "Punctuation '(' [0..1) | Number '1' [1..2) | Punctuation ')' [2..3) | "
       "Punctuation '/' [4..5) | Number '2' [6..7)"},
      {u"/users/$id/posts", "SlashPath '/users/$id/posts' [0..16)"},
      {u"/a/", "Regex '/a/' [0..3)"},
      {u"/a/b/ ", "SlashPath '/a/b/' [0..5)"},
      // The path reading stops before "//", but the regex reading closes at
      // the first of the two slashes and wins.
      {u"/a//note", "Regex '/a/' [0..3) | Punctuation '/' [3..4) | Identifier 'note' [4..8)"},
      {u"/a/b//c", "SlashPath '/a/b' [0..4)"},
      {u"/a->b", "SlashPath '/a' [0..2) | Punctuation '->' [2..4) | Identifier 'b' [4..5)"},
      {u"[/]", "Punctuation '[' [0..1) | SlashPath '/' [1..2) | Punctuation ']' [2..3)"},
      {u"/[/]x/g", "Regex '/[/]x/g' [0..7)"},
      {u"/a\\/b/", "Regex '/a\\/b/' [0..6)"},
      {u"/a b/m", "Regex '/a b/m' [0..6)"},
      {u"/a/{x}", "SlashPath '/a/{x}' [0..6)"},
      {u"x = /\n/",
       "Identifier 'x' [0..1) | Punctuation '=' [2..3) | SlashPath '/' [4..5) | "
       "Punctuation '/' [6..7)"},
  });
}

TEST(LexerTest, FilePathsAndTheWholeNumberDivision) {
  // The token before decides how "~/" is read: after "$a" it is the division operator, at the
  // start of an expression it opens a path. In ".//x" the two slashes begin a comment, so just the
  // dot remains.
  ExpectStreams({
      {u"./notes.txt", "FilePath './notes.txt' [0..11)"},
      {u"../up/x.md", "FilePath '../up/x.md' [0..10)"},
      {u"~/a", "FilePath '~/a' [0..3)"},
      {u"./", "FilePath './' [0..2)"},
      {u"(./, 1)",
       "Punctuation '(' [0..1) | FilePath './' [1..3) | Punctuation ',' [3..4) | "
       "Number '1' [5..6) | Punctuation ')' [6..7)"},
      {u"$a ~/ 2", "Variable 'a' [0..2) | Punctuation '~/' [3..5) | Number '2' [6..7)"},
      {u"$a ~/= 2", "Variable 'a' [0..2) | Punctuation '~/=' [3..6) | Number '2' [7..8)"},
      {u"$a.b", "Variable 'a' [0..2) | Punctuation '.' [2..3) | Identifier 'b' [3..4)"},
      {u".//x", "Punctuation '.' [0..1)"},
  });
}

TEST(LexerTest, UuidsUrlsAndEmails) {
  // These literals are tried before their parts, so a uuid does not fall apart into numbers and
  // names, and "//" inside a url is no comment. "->" ends a literal, and a closing dot stays
  // outside. Without a dot in the host, "x@y" is a name and a command. A name after "->" is a
  // member, so it does not start an e-mail address.
  ExpectStreams({
      {u"123e4567-e89b-12d3-a456-426614174000",
       "Uuid '123e4567-e89b-12d3-a456-426614174000' [0..36)"},
      {u"123E4567-E89B-12D3-A456-426614174000->x",
       "Uuid '123E4567-E89B-12D3-A456-426614174000' [0..36) | Punctuation '->' [36..38) | "
       "Identifier 'x' [38..39)"},
      {u"https://example.com/a//b?q=1.",
       "Url 'https://example.com/a//b?q=1' [0..28) | Punctuation '.' [28..29)"},
      {u"go(HTTP://x.org) // c",
       "Identifier 'go' [0..2) | Punctuation '(' [2..3) | Url 'HTTP://x.org' [3..15) | "
       "Punctuation ')' [15..16)"},
      {u"ws://h/->x", "Url 'ws://h/' [0..7) | Punctuation '->' [7..9) | Identifier 'x' [9..10)"},
      // No host after the scheme: no url, so "//" starts a comment.
      {u"http:///x", "Identifier 'http' [0..4) | Punctuation ':' [4..5)"},
      {u"mail a.b+c@example.co.uk",
       "Identifier 'mail' [0..4) | Email 'a.b+c@example.co.uk' [5..24)"},
      {u"x@y", "Identifier 'x' [0..1) | Command 'y' [1..3)"},
      {u"a@b.com(", "Identifier 'a' [0..1) | Command 'b.com' [1..7) | Punctuation '(' [7..8)"},
      {u"$user->name@example.com",
       "Variable 'user' [0..5) | Punctuation '->' [5..7) | Identifier 'name' [7..11) | "
       "Command 'example.com' [11..23)"},
      {u"a@b-.com",
       "Identifier 'a' [0..1) | Command 'b' [1..3) | Punctuation '-' [3..4) | "
       "Punctuation '.' [4..5) | Identifier 'com' [5..8)"},
  });
}

// Each of these texts once made the e-mail or duration tries go back
// over the whole run for every token in it ("1+1+...+1" took
// seconds at 50,000 terms). The lexer must examine each
// character a bounded number of times, and still give the same tokens.
TEST(LexerTest, LiteralTriesStayLinear) {
  struct Case {
    const char16_t* unit;
    const char16_t* tail;
    // The smallest number of tokens that one repetition of the unit adds to the stream.
    size_t tokens_per_unit;
  };
  const Case cases[] = {
      {u"1+", u"1", 2},        // numbers joined by an e-mail local character
      {u"a.", u"a", 2},        // names joined by "."
      {u"x-", u"x", 2},        // names joined by "-"
      {u"7%", u"7", 2},        // numbers joined by "%"
      {u"1.5h", u"1.5hx", 3},  // duration groups that fail at the very end
      {u"(/[", u"", 3},        // regexes whose class never closes on the line
      {u"(/[\\x", u"", 4},     // the same with escapes inside the class
      {u"(/a/{", u"", 3},      // path groups that never close on the line
  };
  // Long enough for repeated rescans to stand out: starting over at each of the 20000 numbers in
  // "1+1+..." would cost about 400 million steps.
  constexpr int kUnits = 20000;
  for (const auto& c : cases) {
    std::u16string text;
    for (int k = 0; k < kUnits; ++k) text += c.unit;
    text += c.tail;
    // The lexer is driven by hand because ScanSteps has to be read from the same object
    // afterwards.
    Lexer lexer(text);
    size_t tokens = 0;
    for (;;) {
      Token token = lexer.NextToken();
      if (token.Kind == TokenKind::EndOfInput) break;
      ++tokens;
      // NextToken does not record the token itself. Without this line the slashes in the last
      // three cases would be judged without the token before them.
      lexer.Previous = std::move(token);
    }
    // Allows four looks per UTF-16 unit: the "1+" text is 40001 units long, so its limit is 160004
    // steps.
    EXPECT_LE(lexer.ScanSteps(), static_cast<int64_t>(4 * text.size())) << Utf8::Encode(c.unit);
    // Keeps the step limit from being met by swallowing the text in a few large tokens. It is a
    // lower bound because the tail can add more.
    EXPECT_GE(tokens, c.tokens_per_unit * kUnits) << Utf8::Encode(c.unit);
  }
}

TEST(LexerTest, AFailedLocalPartLeavesLaterAddressesAlone) {
  // A failed try may rule out just the run it covered. "1+1" is no local part, yet the address
  // after the space must still be found, and likewise "1.5h" after the failed "1h1".
  ExpectStreams({
      {u"1+1 a@b.co",
       "Number '1' [0..1) | Punctuation '+' [1..2) | Number '1' [2..3) | Email 'a@b.co' [4..10)"},
      {u"a.b x.y@mail.example.com",
       "Identifier 'a' [0..1) | Punctuation '.' [1..2) | Identifier 'b' [2..3) | "
       "Email 'x.y@mail.example.com' [4..24)"},
      {u"1h1 1.5h", "Number '1' [0..1) | Identifier 'h1' [1..3) | Duration '1.5h' [4..8)"},
  });
}

TEST(LexerTest, StringsAndQuotes) {
  // Content is the string's value, while the span includes the quotes. Two quotes in a row end one
  // string and begin the next. Between double quotes a backslash is removed before a quote or
  // another backslash, but "\n" stays as two characters. An embedded "{ $x }" is kept as plain
  // content.
  ExpectStreams({
      {u"'a''b'", "String 'a' [0..3) | String 'b' [3..6)"},
      {u"\"a\\\"b\"", "String 'a\"b' [0..6)"},
      {u"\"a\\\\\"", "String 'a\\' [0..5)"},
      {u"\"a\\nb\"", "String 'a\\nb' [0..6)"},
      {u"\"{ $x }\"", "String '{ $x }' [0..8)"},
      {u"\"a\nb\"", "String 'a\nb' [0..5)"},
  });
}

TEST(LexerTest, OperatorsLongestFirst) {
  // After each match the search starts again at the longest spelling, so "**=**" splits into "**="
  // and "**". Comments give no token but still count in the offsets, which puts the "2" of the
  // last case at 10.
  ExpectStreams({
      {u"a===b", "Identifier 'a' [0..1) | Punctuation '===' [1..4) | Identifier 'b' [4..5)"},
      {u"$a?\?=1", "Variable 'a' [0..2) | Punctuation '?\?=' [2..5) | Number '1' [5..6)"},
      {u"1..=5", "Number '1' [0..1) | Punctuation '..=' [1..4) | Number '5' [4..5)"},
      {u"$a?.b|>f",
       "Variable 'a' [0..2) | Punctuation '?.' [2..4) | Identifier 'b' [4..5) | "
       "Punctuation '|>' [5..7) | Identifier 'f' [7..8)"},
      {u"**=**", "Punctuation '**=' [0..3) | Punctuation '**' [3..5)"},
      {u"!==!", "Punctuation '!==' [0..3) | Punctuation '!' [3..4)"},
      {u"a&&b||c",
       "Identifier 'a' [0..1) | Punctuation '&&' [1..3) | Identifier 'b' [3..4) | "
       "Punctuation '||' [4..6) | Identifier 'c' [6..7)"},
      {u"1 /* c */ 2 // d\n3", "Number '1' [0..1) | Number '2' [10..11) | Number '3' [17..18)"},
  });
}

struct ErrorCase {
  const char16_t* text;
  const char* token;
  const char* advice;
};

TEST(LexerTest, ErrorsCarryAdvice) {
  // Advice is not tied to the Error kind: an unclosed string is still a String with the content
  // read so far, and an unclosed comment is an EndOfInput that covers the comment. The emoji takes
  // up two UTF-16 units, hence [0..2).
  const ErrorCase cases[] = {
      {u"@", "Error '@' [0..1)", "Unexpected character '@'."},
      {u"#", "Error '#' [0..1)", "Unexpected character '#'."},
      {u"`", "Error '`' [0..1)", "Unexpected character '`'."},
      {u"\U0001F600", "Error '\xF0\x9F\x98\x80' [0..2)",
       "Unexpected character '\xF0\x9F\x98\x80'."},
      {u"^", "Error '^' [0..1)",
       "'^' isn't power in Wendril. Use **, as in 2 ** 10 (1024). For the bits only one side has, "
       "use $a->bits(xor: $b)."},
      {u"~", "Error '~' [0..1)",
       "'~' on its own isn't an operator. Did you mean ~/ (whole-number division)?"},
      {u"~items", "Error '~items' [0..6)", "'~' is no longer used for arrays. Write $items."},
      {u"'abc", "String 'abc' [0..4)", "This string is missing its closing '."},
      {u"\"ab", "String 'ab' [0..3)", "This string is missing its closing \"."},
      {u"/* x", "EndOfInput '' [0..4)", "This comment is missing its closing */."},
  };
  for (const auto& c : cases) {
    Lexer lexer(c.text);
    Token token = lexer.NextToken();
    EXPECT_EQ(Utf8::Encode(token.ToString()), c.token) << Utf8::Encode(c.text);
    // Must hold before the advice is dereferenced below.
    ASSERT_NE(token.Advice(), nullptr) << Utf8::Encode(c.text);
    EXPECT_EQ(Utf8::Encode(*token.Advice()), c.advice);
    // For these tokens the advice covers the token itself. Text blocks can point to a smaller
    // part.
    EXPECT_EQ(token.AdviceSpan(), token.Span);
    // The lexer has moved past the faulty text, so the next call makes progress instead of meeting
    // it again.
    EXPECT_EQ(lexer.Position, token.Span.End()) << Utf8::Encode(c.text);
  }
}

TEST(LexerTest, SingleQuotesHaveNoEscapes) {
  // The backslash is plain content, so the first string closes at offset 4. Then come the name "b"
  // and a last quote that opens a string which never closes.
  Lexer lexer(u"'a\\'b'");
  std::vector<Token> tokens;
  for (Token token = lexer.NextToken(); token.Kind != TokenKind::EndOfInput;
       token = lexer.NextToken()) {
    // Has to happen before the loop header asks for the next token.
    lexer.Previous = token;
    tokens.push_back(token);
  }
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(Utf8::Encode(tokens[0].ToString()), "String 'a\\' [0..4)");
  EXPECT_EQ(Utf8::Encode(tokens[1].ToString()), "Identifier 'b' [4..5)");
  EXPECT_EQ(Utf8::Encode(tokens[2].ToString()), "String '' [5..6)");
  // The empty content could pass for a complete empty string. The advice shows that the closing
  // quote is missing.
  EXPECT_NE(tokens[2].Advice(), nullptr);
}

TEST(LexerTest, EndOfInputAndRanges) {
  // The bounds select "cd", but spans still count from the start of the whole text.
  Lexer lexer(u"ab cd ef", 3, 5);
  Token first = lexer.NextToken();
  EXPECT_EQ(Utf8::Encode(first.ToString()), "Identifier 'cd' [3..5)");
  lexer.Previous = first;
  Token end = lexer.NextToken();
  EXPECT_EQ(end.Kind, TokenKind::EndOfInput);
  // The end token is empty and sits at the end bound, 5, not at the text's length of 8.
  EXPECT_EQ(end.Span, (TextSpan{5, 0}));
  EXPECT_EQ(end.Advice(), nullptr);
  EXPECT_EQ(end.BlockTag(), nullptr);

  // Out-of-range bounds are clamped instead of read past.
  EXPECT_EQ(Lexer::Tokenize(u"abc", 7, 99).size(), 0u);
  // A negative start and an end past the text are both accepted, and End becomes the length of the
  // text.
  EXPECT_EQ(Lexer(u"abc", -4, 99).End, 3);
  EXPECT_EQ(Lexer::Tokenize(u"").size(), 0u);
}

TEST(LexerTest, PreviousTokenDecidesWhatASlashIs) {
  // NextToken leaves Previous alone: without it a slash after a name still
  // reads as a literal.
  Lexer lexer(u"x /a/");
  lexer.Previous = lexer.NextToken();
  EXPECT_EQ(lexer.NextToken().Kind, TokenKind::Punctuation);
  Lexer fresh(u"x /a/");
  fresh.NextToken();
  EXPECT_EQ(fresh.NextToken().Kind, TokenKind::Regex);
}

TEST(LexerTest, TokenIsMatchesPunctuationOnly) {
  // "in" is an identifier and the quoted "(" is a string, so Is refuses both although their
  // content matches. It asks for the punctuation kind as well as the spelling.
  auto tokens = Lexer::Tokenize(u"in ( \"(\"");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_FALSE(tokens[0].Is(u"in"));
  EXPECT_TRUE(tokens[1].Is(u"("));
  EXPECT_FALSE(tokens[1].Is(u")"));
  EXPECT_FALSE(tokens[2].Is(u"("));
}

}  // namespace
}  // namespace Wendril::Syntax

namespace Wendril::Syntax {
namespace {

TEST(LexerTextBlockTest, BlocksBecomeStringsWithTheirTag) {
  const std::u16string_view text = u"f(```sql\n  select 1\n  ```)";
  auto tokens = Lexer::Tokenize(text);
  ASSERT_EQ(tokens.size(), 4u);
  const Token& block = tokens[2];
  // The content has lost the fences, the line breaks next to them and the two spaces of
  // indentation. The span runs from the opening fence at 2 to just past the closing one at 25.
  EXPECT_EQ(Utf8::Encode(block.ToString()), "String 'select 1' [2..25)");
  ASSERT_NE(block.BlockTag(), nullptr);
  EXPECT_EQ(block.BlockTag()->View(), u"sql");
  EXPECT_EQ(block.Advice(), nullptr);
  EXPECT_TRUE(tokens[3].Is(u")"));

  auto untagged = Lexer::Tokenize(u"```\nx\n```");
  ASSERT_EQ(untagged.size(), 1u);
  // A block without a tag still has a BlockTag, which is empty. Null is kept for tokens that are
  // no block.
  ASSERT_NE(untagged[0].BlockTag(), nullptr);
  EXPECT_TRUE(untagged[0].BlockTag()->empty());

  // A quoted string is no block.
  EXPECT_EQ(Lexer::Tokenize(u"'x'")[0].BlockTag(), nullptr);
}

TEST(LexerTextBlockTest, ABlockProblemIsAdviceOverItsOwnSpan) {
  auto tokens = Lexer::Tokenize(u"```bad tag\nx\n```");
  ASSERT_EQ(tokens.size(), 1u);
  ASSERT_NE(tokens[0].Advice(), nullptr);
  EXPECT_EQ(Utf8::Encode(*tokens[0].Advice()),
            "'bad tag' isn't a language, file extension or <Type>. Write ```sql, ```<Repo> or "
            "nothing after the fence.");
  // The second number of a TextSpan is a length: the tag starts after the fence at 3 and is 7
  // long, while the token covers all 16 units.
  EXPECT_EQ(tokens[0].AdviceSpan(), (TextSpan{3, 7}));
  EXPECT_EQ(tokens[0].Span, (TextSpan{0, 16}));

  // An unclosed block still gives one token, with advice that points at the opening fence instead
  // of the whole rest of the text.
  auto unclosed = Lexer::Tokenize(u"```\nabc");
  ASSERT_EQ(unclosed.size(), 1u);
  EXPECT_EQ(Utf8::Encode(*unclosed[0].Advice()), "This ``` block is missing its closing ```.");
  EXPECT_EQ(unclosed[0].AdviceSpan(), (TextSpan{0, 3}));
}

TEST(LexerTextBlockTest, TwoBackticksAreNoBlock) {
  // A fence needs three backticks. With two, each one is an error of its own, and reading moves on
  // by one character at a time.
  EXPECT_EQ(Stream(u"``"), "Error '`' [0..1) | Error '`' [1..2)");
}

}  // namespace
}  // namespace Wendril::Syntax
