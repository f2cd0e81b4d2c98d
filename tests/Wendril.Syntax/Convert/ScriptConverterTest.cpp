/*
 * Drives the conversion helpers directly with short strings, so that a failure points to one rule
 * instead of a whole converted script. The first group covers paths, quoting, indentation,
 * parameter and field lists and echo text. The scope test is a sequence in which each call builds
 * on the ones before it. The last group covers the rewriting of word operators, lambda parameters
 * and variables inside strings. UTF-16 texts are turned into UTF-8 where gtest should print them.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Convert/CodeSpellings.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(const std::optional<std::u16string>& text) {
  return text ? Utf8::Encode(*text) : std::string("<none>");
}

// The mapping goes both ways. The known endings match in any letter case and are replaced in lower
// case, while the stem keeps its own: A.WD.XML becomes A.wendril. Another ending is kept and
// .wendril is added after it.
TEST(ScriptConverterTest, ConvertedPath) {
  const std::pair<std::optional<std::u16string_view>, std::u16string_view> cases[] = {
      {u"app/main.wd.xml", u"app/main.wendril"},
      {u"app/main.wendril", u"app/main.wd.xml"},
      {u"A.WD.XML", u"A.wendril"},
      {u"B.WENDRIL", u"B.wd.xml"},
      {u"notes.txt", u"notes.txt.wendril"},
      {std::nullopt, u".wendril"},
  };
  for (const auto& [path, want] : cases) {
    EXPECT_EQ(Utf8::Encode(ScriptConverter::ConvertedPath(path)), Utf8::Encode(want));
  }
  EXPECT_TRUE(ScriptConverter::IsCodeFile(u"x/Main.Wendril"));
  EXPECT_FALSE(ScriptConverter::IsCodeFile(u"x/main.wd.xml"));
}

TEST(ScriptConverterTest, Quoting) {
  struct Case {
    std::u16string_view Text;
    bool Single;
    std::u16string_view Quoted;
  };
  // An apostrophe, a dollar, a brace, a line break or a final backslash rules out single quotes.
  // Within double quotes a lone backslash stays single, but one before another backslash or before
  // the closing quote is doubled. So two backslashes before b come out as three: an escaped pair,
  // then a lone one.
  const Case cases[] = {
      {u"plain words", true, u"'plain words'"},
      {u"it's", false, u"\"it's\""},
      {u"cost $5", false, u"\"cost $5\""},
      {u"{ $x }", false, u"\"{ $x }\""},
      {u"two\nlines", false, u"\"two\nlines\""},
      {u"ends\\", false, u"\"ends\\\\\""},
      {u"say \"hi\" it's", false, u"\"say \\\"hi\\\" it's\""},
      {u"a\\b it's", false, u"\"a\\b it's\""},
      {u"a\\\\b it's", false, u"\"a\\\\\\b it's\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptConverter::CanSingleQuote(c.Text), c.Single) << Utf8::Encode(c.Text);
    EXPECT_EQ(Utf8::Encode(ScriptConverter::Quote(c.Text)), Utf8::Encode(c.Quoted));
  }
}

// TrimLayout treats outer space as layout only when the text has line breaks around it, so the
// one-line value with two spaces at each end comes back unchanged.
TEST(ScriptConverterTest, TrimLayoutAndReindent) {
  EXPECT_EQ(U8(ScriptConverter::TrimLayout(u"\n    $a + 1\n  ")), "$a + 1");
  EXPECT_EQ(U8(ScriptConverter::TrimLayout(u"  $a + 1  ")), "  $a + 1  ");
  EXPECT_EQ(U8(ScriptConverter::TrimLayout(u"\n \n")), "");
  EXPECT_EQ(U8(ScriptConverter::TrimLayout(std::nullopt)), "<none>");
  // A lone carriage return doesn't count as a line break here, whereas the CRLF in the next case
  // does and is written as a plain newline.
  EXPECT_EQ(Utf8::Encode(ScriptConverter::Reindent(u"$a\r+ $b", u"  ")), "$a\r+ $b");
  EXPECT_EQ(Utf8::Encode(ScriptConverter::Reindent(u"$a +\r\n $b", u"  ")), "$a +\n    $b");
  EXPECT_EQ(Utf8::Encode(ScriptConverter::Reindent(u"$a", u"  ")), "$a");
  EXPECT_EQ(Utf8::Encode(ScriptConverter::Reindent(u"$a +\n      $b", u"  ")), "$a +\n    $b");
  // The lines move together, so nesting survives: indents of 6, 8 and 4 become 4, 6 and 2, which
  // puts the closing bracket at the base indent of two.
  EXPECT_EQ(Utf8::Encode(ScriptConverter::Reindent(u"[\n      1,\n        2\n    ]", u"  ")),
            "[\n    1,\n      2\n  ]");
  // A line that starts inside a string is kept exactly.
  EXPECT_EQ(Utf8::Encode(ScriptConverter::Reindent(u"f(\"a\n   b\",\n      2)", u"")),
            "f(\"a\n   b\",\n  2)");
}

TEST(ScriptConverterTest, DedentAndParameterNames) {
  // Blank lines at both ends go, the shared indent of four is removed and trailing spaces are cut,
  // so "two" keeps only the two spaces it had beyond "one".
  const std::vector<std::u16string> lines =
      ScriptConverter::DedentAll(u"\n    one  \n      two\n\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Utf8::Encode(lines[0]), "one");
  EXPECT_EQ(Utf8::Encode(lines[1]), "  two");
  // The dollar, the type, the default and the rest dots are all stripped, leaving the bare name.
  const auto names = ScriptConverter::ParameterNames(u"$who: string, count: int = 1, ...rest");
  std::vector<std::string> got;
  for (const auto& n : names) got.push_back(Utf8::Encode(n));
  EXPECT_EQ(got, (std::vector<std::string>{"who", "count", "rest"}));
  EXPECT_TRUE(ScriptConverter::ParameterNames(u"  ").empty());
}

// The list is split at commas outside brackets and strings. The result is all or nothing: one bad
// field makes the whole call return nullopt.
TEST(ScriptConverterTest, FieldsAsLines) {
  const auto lines = ScriptConverter::FieldsAsLines(u"name: string, age?: int = 3, tags: list[]?");
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 3u);
  EXPECT_EQ(Utf8::Encode((*lines)[1]), "age?: int = 3");
  // The comma inside f(1, 2) belongs to the default value, and a field may be a name with no type.
  EXPECT_TRUE(ScriptConverter::FieldsAsLines(u"a: string = f(1, 2), b").has_value());
  // An escaped quote does not close its string, so the comma inside stays.
  const auto escaped = ScriptConverter::FieldsAsLines(u"a = \"q\\\"r, s\", b = 'x, y'");
  ASSERT_TRUE(escaped.has_value());
  ASSERT_EQ(escaped->size(), 2u);
  EXPECT_EQ(Utf8::Encode((*escaped)[0]), "a = \"q\\\"r, s\"");
  EXPECT_EQ(Utf8::Encode((*escaped)[1]), "b = 'x, y'");
  // A stray closing bracket leaves the list unbalanced, as an open one does.
  for (std::u16string_view bad :
       {u"a: list(1, 2", u"a = 1), b = 2", u"1st: int", u"a: int,", u"", u"a: int ="}) {
    // Besides unbalanced brackets, these are refused: a name starting with a digit, a trailing
    // comma, an empty list and an equals sign with no value.
    EXPECT_FALSE(ScriptConverter::FieldsAsLines(bad).has_value()) << Utf8::Encode(bad);
  }
}

// A value comes back only when the text is a single braced expression or a lone variable. Text
// beside it, a second expression, a line break after the brace or empty braces mean the echo has
// to stay as text.
TEST(ScriptConverterTest, EchoedValue) {
  EXPECT_EQ(U8(ScriptConverter::EchoedValue(u"{ $a + 1 }")), "$a + 1");
  EXPECT_EQ(U8(ScriptConverter::EchoedValue(u"  $name  ")), "$name");
  EXPECT_EQ(U8(ScriptConverter::EchoedValue(u"Hello {$name}")), "<none>");
  EXPECT_EQ(U8(ScriptConverter::EchoedValue(u"{ $a }{ $b }")), "<none>");
  EXPECT_EQ(U8(ScriptConverter::EchoedValue(u"{ $a }\n")), "<none>");
  EXPECT_EQ(U8(ScriptConverter::EchoedValue(u"{ }")), "<none>");
}

TEST(ScriptConverterTest, Scopes) {
  ScriptConverter::Scopes scopes;
  // Names are trimmed and lose their leading dollars, even two of them, so $$total, $total and
  // total are the same entry. Letter case still counts, as the check on Total shows.
  scopes.Declare(u" $$total ");
  EXPECT_TRUE(scopes.IsVisible(u"total"));
  EXPECT_FALSE(scopes.IsInOuterScope(u"total"));
  scopes.Push();
  scopes.Declare(u"inner");
  // A name is in an outer scope only after a Push has put a new scope above the one that declared
  // it.
  EXPECT_TRUE(scopes.IsInOuterScope(u"$total"));
  EXPECT_FALSE(scopes.IsInOuterScope(u"inner"));
  EXPECT_FALSE(scopes.IsVisible(u"Total"));
  scopes.Pop();
  EXPECT_FALSE(scopes.IsVisible(u"inner"));
  // Nothing is checked afterwards: a missing or empty name just has to be accepted without
  // failing.
  scopes.Declare(std::nullopt);
  scopes.Declare(u"");
}

TEST(ScriptConverterTest, NoCatalogueMeansNoNameLists) {
  const auto test = ScriptConverter::NameListFrom(ScriptConverter::Elements());
  EXPECT_FALSE(test(u"index", u"columns"));
}

TEST(CodeSpellingsTest, Normalize) {
  struct Case {
    std::u16string_view In;
    std::u16string_view Out;
  };
  // Word operators change only where they are code: not in a comment, a single-quoted string or a
  // variable called $lt, but inside braces in a double-quoted string they do. Lambda parameters
  // lose their dollar only when untyped and followed by an arrow. A bare variable in a string
  // gains braces, except in the @sql query, whose text must stay as written.
  const Case cases[] = {
      {u"$a lt $b", u"$a < $b"},
      {u"$n ge 10", u"$n >= 10"},
      {u"$a eq 1 and $b ne (2)", u"$a == 1 and $b != (2)"},
      {u"$a\nlt $b", u"$a\nlt $b"},
      {u"$lt lt 3", u"$lt < 3"},
      {u"echo 'x lt y'", u"echo 'x lt y'"},
      {u"$a // b lt c", u"$a // b lt c"},
      {u"echo \"{ $a lt 2 }\"", u"echo \"{ $a < 2 }\""},
      {u"fn($x) => $x * 2", u"fn(x) => $x * 2"},
      {u"fn($x, $y) => $x", u"fn(x, y) => $x"},
      {u"fn($x: int) => $x", u"fn($x: int) => $x"},
      {u"fn($x) { $x }", u"fn($x) { $x }"},
      {u"echo \"Hello $name!\"", u"echo \"Hello { $name }!\""},
      {u"@sql(\"select $1\")", u"@sql(\"select $1\")"},
      {u"@sql(\"select * where id = $id\")", u"@sql(\"select * where id = $id\")"},
      {u"@sql(query: \"where id = $id\")", u"@sql(query: \"where id = $id\")"},
      {u"echo \"$a, $b\"", u"echo \"{ $a }, { $b }\""},
      {u"$x = 'plain'", u"$x = 'plain'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8::Encode(CodeSpellings::Normalize(c.In).value_or(u"<none>")),
              Utf8::Encode(c.Out));
  }
  EXPECT_FALSE(CodeSpellings::Normalize(std::nullopt).has_value());
  EXPECT_EQ(Utf8::Encode(std::u16string(CodeSpellings::Symbol(u"le").value())), "<=");
}

// A converted file of 100,000 lines, each with a word and a string to
// rewrite: built in one pass it is quick; rewritten in place, or with the
// text copied for each string, the whole would take minutes.
TEST(CodeSpellingsTest, NormalizeIsOnePassOverALongText) {
  constexpr size_t kLines = 100000;
  std::u16string text;
  std::u16string expected;
  for (size_t i = 0; i < kLines; ++i) {
    // Each line grows from 30 to 33 units: lt to < saves one, and the braces with their spaces add
    // four. The output is therefore 3,300,000 units long.
    text += u"$a = $b lt $c and echo \"v $d\"\n";
    expected += u"$a = $b < $c and echo \"v { $d }\"\n";
  }
  const std::optional<std::u16string> out = CodeSpellings::Normalize(text);
  ASSERT_TRUE(out.has_value());
  ASSERT_EQ(out->size(), expected.size());
  // Compared as a bool because EXPECT_EQ would print both huge strings on a failure; the size
  // check above already reports a difference in length.
  EXPECT_TRUE(*out == expected);
}

}  // namespace
}  // namespace Wendril::Syntax
