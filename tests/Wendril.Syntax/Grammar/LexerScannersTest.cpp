/*
 * Exercises the lexer's scanners and predicates one at a time, without building tokens. A scanner
 * gets a text and a start offset and answers with the offset just past the literal, or -1 when
 * none starts there. The predicates answer the questions around a slash, such as whether a regex
 * can start or a url scheme came before, and tell route parameters from filled-in paths. Uuids and
 * e-mails are scanned through a Lexer object, the others through static calls with explicit
 * bounds.
 */
#include <string_view>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

// An end of -1 means the scan may run to the end of the text. An expected value is the offset just
// past the match, or -1 for no match.
struct EndCase {
  std::u16string_view text;
  int32_t start;
  int32_t end;
  int32_t expected;
};

TEST(LexerScannersTest, PathAndDurationEnds) {
  // A space ends a path, so "./a b" gives 3, and an explicit end does the same: "./a/b" limited to
  // 3 stops there. "~/" alone is a full path, but "~x" is none.
  const EndCase file_paths[] = {
      {u"./a b", 0, -1, 3}, {u"~/", 0, -1, 2},     {u"~x", 0, -1, -1},  {u"..//a", 0, -1, -1},
      {u".", 0, -1, -1},    {u"x ../a", 2, -1, 6}, {u"./a/b", 0, 3, 3}, {u"~./a", 0, -1, -1},
  };
  for (const auto& c : file_paths) {
    EXPECT_EQ(Lexer::FilePathEnd(c.text, c.start, c.end), c.expected) << Utf8::Encode(c.text);
  }
  const EndCase slash_paths[] = {
      {u"/", 0, -1, 1},
      {u"/ x", 0, -1, 1},
      {u"/)", 0, -1, 1},
      {u"/*", 0, -1, -1},
      {u"/{", 0, -1, -1},
      {u"/{a\n}", 0, -1, -1},
      {u"/{a}/b", 0, -1, 6},
      {u"/{a{b}}c", 0, -1, 8},
      {u"/{'}'}", 0, -1, 6},
      {u"/a/*x", 0, -1, 2},
      {u"/a.b-c_d~e%20", 0, -1, 13},
      {u"/$1", 0, -1, -1},
  };
  for (const auto& c : slash_paths) {
    EXPECT_EQ(Lexer::SlashPathEnd(c.text, c.start, c.end), c.expected) << Utf8::Encode(c.text);
  }
  // Digits without a unit make the whole match fail instead of shortening it: "1h30m" cut at 3
  // leaves "1h3", which gives -1 and not 2.
  const EndCase durations[] = {
      {u"1h30m", 0, -1, 5}, {u"1h30m", 0, 3, -1}, {u"1.5.h", 0, -1, -1}, {u"2y3mo", 0, -1, 5},
      {u"1ms)", 0, -1, 3},  {u"h1", 0, -1, -1},   {u"1s1", 0, -1, -1},   {u"9 m", 0, -1, -1},
  };
  for (const auto& c : durations) {
    EXPECT_EQ(Lexer::DurationEnd(c.text, c.start, c.end), c.expected) << Utf8::Encode(c.text);
  }
  // A slash inside a class or after a backslash does not close the regex, so "/[/]/" ends at 5. In
  // "/a/iX" the flags stop before "X", which gives 4.
  const EndCase regexes[] = {
      {u"/a/gi", 0, -1, 5}, {u"//", 0, -1, -1},   {u"/a\n/", 0, -1, -1}, {u"/[/]/", 0, -1, 5},
      {u"/a", 0, -1, -1},   {u"/\\//", 0, -1, 4}, {u"/a/iX", 0, -1, 4},
  };
  for (const auto& c : regexes) {
    EXPECT_EQ(Lexer::RegexEnd(c.text, c.start, c.end), c.expected) << Utf8::Encode(c.text);
  }
}

TEST(LexerScannersTest, UuidAndEmailEnds) {
  const std::u16string_view uuid = u"123e4567-e89b-12d3-a456-426614174000";
  struct Case {
    std::u16string_view tail;
    bool found;
  };
  // A uuid must not run on into another word character or hyphen, but "->" may follow, because a
  // member access on a uuid is valid.
  const Case uuid_tails[] = {{u"", true},    {u")", true},  {u"->x", true},
                             {u"-1", false}, {u"x", false}, {u"0", false}};
  for (const auto& c : uuid_tails) {
    std::u16string text(uuid);
    text += c.tail;
    EXPECT_EQ(Lexer(text).UuidEnd(0), c.found ? 36 : -1) << Utf8::Encode(text);
  }
  EXPECT_EQ(Lexer(uuid.substr(0, 35)).UuidEnd(0), -1);
  EXPECT_EQ(Lexer(u"123e4567-e89b-12d3-a456-42661417400g").UuidEnd(0), -1);

  const EndCase emails[] = {
      {u"a@b.com", 0, -1, 7},   {u"a.@b.com", 0, -1, -1},  {u"a@b.c-", 0, -1, -1},
      {u"a@b.com.", 0, -1, 7},  {u"a@b.com->x", 0, -1, 7}, {u"a@b..com", 0, -1, -1},
      {u"a@b.com(", 0, -1, -1}, {u"@b.com", 0, -1, -1},    {u"x_1%+@h-1.io", 0, -1, 12},
  };
  for (const auto& c : emails) {
    // EmailEnd takes just a start, so the end column has no effect in this table.
    EXPECT_EQ(Lexer(c.text).EmailEnd(c.start), c.expected) << Utf8::Encode(c.text);
  }
}

TEST(LexerScannersTest, UrlsAndTheirSchemes) {
  const EndCase urls[] = {
      {u"https://a.b/c", 0, -1, 13}, {u"FTP://x", 0, -1, 7},    {u"http://", 0, -1, -1},
      {u"http:///", 0, -1, -1},      {u"http://a)", 0, -1, 8},  {u"http://a?!:.", 0, -1, 8},
      {u"xhttp://a", 1, -1, -1},     {u"$http://a", 1, -1, -1}, {u"(http://a", 1, -1, 9},
      {u"gopher://a", 0, -1, -1},    {u"http://a b", 0, -1, 8}, {u"http://a'", 0, -1, 8},
  };
  for (const auto& c : urls) {
    EXPECT_EQ(Lexer::UrlEnd(c.text, c.start, c.end), c.expected) << Utf8::Encode(c.text);
  }
  struct Case {
    std::u16string_view text;
    int32_t slash;
    bool expected;
  };
  const Case after_scheme[] = {
      {u"http://x", 5, true}, {u"ws://x", 3, true},     {u"a://x", 2, false},
      {u"http:/x", 5, false}, {u"xhttp://a", 6, false}, {u"http://x", 6, false},
      {u"//", 0, false},
  };
  for (const auto& c : after_scheme) {
    EXPECT_EQ(Lexer::AfterUrlScheme(c.text, c.slash), c.expected) << Utf8::Encode(c.text);
  }
}

TEST(LexerScannersTest, RegexCanStartLooksBackOnTheLine) {
  struct Case {
    std::u16string_view text;
    int32_t slash;
    int32_t line_start;
    bool expected;
  };
  // The look back stops at line_start, so in "x\n/a/" the name on the line above does not turn the
  // slash into a division. A keyword counts as a whole word in its exact case, which rules out
  // "xreturn" and "Return".
  const Case cases[] = {
      {u"x = /a/", 4, 0, true},     {u"x /a/", 2, 0, false}, {u"return /a/", 7, 0, true},
      {u"  \t/a/", 3, 0, true},     {u"x\n/a/", 2, 2, true}, {u"(1) /", 4, 0, false},
      {u"Return /a/", 7, 0, false}, {u"f(/a/", 2, 0, true},  {u"xreturn /a/", 8, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Lexer::RegexCanStart(c.text, c.slash, c.line_start), c.expected)
        << Utf8::Encode(c.text);
  }
}

TEST(LexerScannersTest, RouteParametersAndFilledInPaths) {
  struct Case {
    std::u16string_view text;
    bool expected;
  };
  // A parameter is one name with at most one mark, "*" or "?", and the braces must enclose the
  // whole text.
  const Case parameters[] = {
      {u"{id}", true},  {u"{rest*}", true}, {u"{page?}", true}, {u"{_}", true},
      {u"{}", false},   {u"{1a}", false},   {u"{a b}", false},  {u"{a*?}", false},
      {u"{a}x", false}, {u"{*}", false},    {u"id", false},
  };
  for (const auto& c : parameters) {
    EXPECT_EQ(Lexer::IsRouteParameter(c.text), c.expected) << Utf8::Encode(c.text);
  }
  // A group that is a route parameter, like "{id}", is part of the pattern. "$id", "{$x}" and "{x
  // + 1}" are values to fill in. An unclosed brace or a "$" without a name fills in nothing.
  const Case fills_in[] = {
      {u"/users/{id}", false}, {u"/users/$id", true},
      {u"/a/{$x}", true},      {u"/a/{id}/{rest*}", false},
      {u"/a", false},          {u"/a/{x + 1}", true},
      {u"/a/{", false},        {u"/price$", false},
  };
  for (const auto& c : fills_in) {
    EXPECT_EQ(Lexer::SlashPathFillsIn(c.text), c.expected) << Utf8::Encode(c.text);
  }
}

TEST(LexerScannersTest, FixedTables) {
  EXPECT_EQ(Lexer::ReservedWords().size(), 17u);
  EXPECT_TRUE(Lexer::IsReservedWord(u"catch"));
  EXPECT_FALSE(Lexer::IsReservedWord(u"as"));
  EXPECT_FALSE(Lexer::IsReservedWord(u"True"));
  // Equals the number of symbols that the operator table test lists.
  EXPECT_EQ(Lexer::OperatorSpellings().size(), 49u);
  EXPECT_EQ(Lexer::UrlSchemes()[0], u"https");
  EXPECT_TRUE(Lexer::DurationUnits().Contains(u"mo"));
  EXPECT_FALSE(Lexer::DurationUnits().Contains(u"sec"));
  EXPECT_TRUE(Lexer::IsIdentifierChar(u'_'));
  // Letters outside ASCII count as identifier characters.
  EXPECT_TRUE(Lexer::IsIdentifierChar(u'\u00e9'));
  EXPECT_FALSE(Lexer::IsIdentifierChar(u'-'));
}

}  // namespace
}  // namespace Wendril::Syntax
