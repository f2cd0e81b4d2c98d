// The texts the framework builds from values and results: how messages show values, tidied
// output, the report's durations, indents and XML-safe texts, shown paths and time-out messages.
#include <chrono>

#include <gtest/gtest.h>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Test/TestCommand.h"
#include "Wendril.Test/TestHelpers.h"
#include "Wendril.Test/TestPackage.h"
#include "Wendril.Test/TestRunner.h"

namespace Wendril::Testing {
namespace {

using Core::Value;

Value List(std::vector<Value> items) { return Value::Object(Core::ListObject::Make(items)); }

// Entries are set in the order given. The checks on shown maps and on the first difference rely on
// that order.
Value Map(std::vector<std::pair<std::u16string, Value>> entries) {
  auto map = Core::MapObject::Make();
  for (auto& [key, value] : entries) map->Set(key, value);
  return Value::Object(map);
}

TEST(TestShowTest, ShowsValuesAsMessagesDo) {
  // The sum 0.1 + 0.2 is 0.30000000000000004 as a double and must show as 0.3. Quotes, backslashes
  // and line feeds inside a text are escaped, so a shown value stays on one line.
  struct Case {
    Value Shown;
    std::u16string Expected;
  } cases[] = {
      {Value(), u"null"},
      {Value::Boolean(true), u"true"},
      {Value::Number(0.1 + 0.2), u"0.3"},
      {Value::Text(u"it's a\\b\nc"), u"'it\\'s a\\\\b\\nc'"},
      {List({Value::Number(1), Value::Text(u"x")}), u"[1, 'x']"},
      {Map({}), u"{}"},
      {Map({{u"a", Value::Number(1)}, {u"b", List({})}}), u"{ a: 1, b: [] }"},
  };
  for (const Case& c : cases) EXPECT_EQ(TestPackage::Show(c.Shown), c.Expected);
  // With its two quotes the text would take 402 characters. It is cut to 300 and an ellipsis, 301
  // in all, so the closing quote is lost.
  const std::u16string shown = TestPackage::Show(Value::Text(std::u16string(400, u'a')));
  EXPECT_EQ(shown.size(), 301u);
  EXPECT_EQ(shown.back(), u'\u2026');
}

// The choice looks at the first letter in either case, not at the sound of the word.
TEST(TestShowTest, ArticleFollowsTheFirstLetter) {
  EXPECT_EQ(TestPackage::Article(u"Error"), u"an");
  EXPECT_EQ(TestPackage::Article(u"unknown"), u"an");
  EXPECT_EQ(TestPackage::Article(u"NotFound"), u"a");
}

TEST(TestTidyTest, ReadsCrLfAsLfAndDropsTheLastLineFeeds) {
  // CRLF becomes LF first, which gives "a\nb\n\n", and then all the line feeds at the end go, not
  // just one.
  EXPECT_EQ(TestPackage::Tidy(u"a\r\nb\r\n\n"), u"a\nb");
  // A carriage return without a line feed after it is left alone.
  EXPECT_EQ(TestPackage::Tidy(u"a\rb"), u"a\rb");
  EXPECT_EQ(TestPackage::Tidy(u"last"), u"last");
}

TEST(TestTidyTest, InputReaderGivesLinesOfAValue) {
  // Reads until ReadLine returns false, so an empty line in the input is kept apart from the end
  // of the input.
  auto lines = [](const Value& value) {
    std::vector<std::u16string> read;
    auto reader = TestPackage::InputReader(value);
    std::u16string line;
    while (reader->ReadLine(line)) read.push_back(line);
    return read;
  };
  EXPECT_EQ(lines(List({Value::Text(u"a"), Value::Text(u"b")})),
            (std::vector<std::u16string>{u"a", u"b"}));
  // An empty list gives one empty line, while an empty text and null give no line at all.
  EXPECT_EQ(lines(List({})), (std::vector<std::u16string>{u""}));
  EXPECT_EQ(lines(Value::Text(u"")), (std::vector<std::u16string>{}));
  EXPECT_EQ(lines(Value::Number(7)), (std::vector<std::u16string>{u"7"}));
  EXPECT_EQ(lines(Value()), (std::vector<std::u16string>{}));
}

// Below one second the time is cut to whole milliseconds, so 999.99 ms shows as 999 and never as
// 1000 ms. From 1000 ms on it is rounded to two decimals of a second: 12346 ms is 12.346 s and
// shows as 12.35 s.
TEST(TestReportTest, FormatsDurations) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  EXPECT_EQ(TestCommand::FormatDuration(microseconds(400)), u"0 ms");
  EXPECT_EQ(TestCommand::FormatDuration(microseconds(999990)), u"999 ms");
  EXPECT_EQ(TestCommand::FormatDuration(milliseconds(1000)), u"1.00 s");
  EXPECT_EQ(TestCommand::FormatDuration(milliseconds(12346)), u"12.35 s");
}

// The text splits into "a", an empty line and "b", and the empty line gets its indent too. Empty
// or absent text counts as one empty line, so the indent alone comes back.
TEST(TestReportTest, IndentsEveryLine) {
  EXPECT_EQ(TestCommand::Indent(u"a\r\n\nb", 2), u"  a\n  \n  b");
  EXPECT_EQ(TestCommand::Indent(u"", 3), u"   ");
  EXPECT_EQ(TestCommand::Indent(std::nullopt, 1), u" ");
}

TEST(TestReportTest, CleanKeepsOnlyWhatXmlAllows) {
  // This character takes two UTF-16 units, a surrogate pair, which must survive as a whole.
  const std::u16string emoji = u"\U0001F600";
  EXPECT_EQ(*TestCommand::Clean(u"a\u0001b\uFFFEc\tz"), u"abc\tz");
  // Half a pair is no character and is dropped, whether it is a high half before a letter or a low
  // half before a complete pair.
  EXPECT_EQ(*TestCommand::Clean(std::u16string(u"x") + char16_t(0xD800) + u"y"), u"xy");
  EXPECT_EQ(*TestCommand::Clean(std::u16string(1, char16_t(0xDC00)) + emoji), emoji);
  // An absent text stays absent and doesn't turn into an empty one.
  EXPECT_FALSE(TestCommand::Clean(std::nullopt));
  // The line ends before the CR of a CRLF, and the control character in front of it is cleaned
  // away as well.
  EXPECT_EQ(TestCommand::FirstLine(u"one\u0001\r\ntwo"), u"one");
}

// A path below the root loses the root and the slash after it. Any other path comes back as given,
// whether it lies elsewhere, is relative already or is empty.
TEST(TestRunnerTest, ShowsPathsAgainstTheRoot) {
  EXPECT_EQ(TestRunner::Display(u"/p/tests/a.test.wendril", u"/p"), u"tests/a.test.wendril");
  EXPECT_EQ(TestRunner::Display(u"/q/a.test.wendril", u"/p"), u"/q/a.test.wendril");
  EXPECT_EQ(TestRunner::Display(u"rel/a.wendril", u"/p"), u"rel/a.wendril");
  EXPECT_EQ(TestRunner::Display(u"", u"/p"), u"");
  EXPECT_FALSE(TestRunner::Display(std::nullopt, u"/p"));
}

// The last argument picks the wording: false names the attribute of a <test> element, true the
// named argument of a test call. The seconds show no needless decimals, 2.5 but 10.
TEST(TestRunnerTest, TimedOutMessagesNameTheFormsAttribute) {
  EXPECT_EQ(TestRunner::TimedOutMessage(2.5, u"the test", false),
            u"Timed out: the test ran for more than 2.5 seconds. Set timeout=\"...\" on the "
            u"<test>, test.timeout in wendril.json, or --timeout.");
  EXPECT_EQ(TestRunner::TimedOutMessage(10, u"the test", true),
            u"Timed out: the test ran for more than 10 seconds. Set timeout: ... on the test, "
            u"test.timeout in wendril.json, or --timeout.");
}

TEST(TestCommandTest, WatchIgnoresToolFoldersAndTemporaryFiles) {
  EXPECT_TRUE(TestCommand::IgnoredByWatch(u".wendril/cache/tests.json"));
  EXPECT_TRUE(TestCommand::IgnoredByWatch(u"node_modules/a/b.wendril"));
  EXPECT_TRUE(TestCommand::IgnoredByWatch(u"lib/save.tmp"));
  // A folder named Bin below lib holds ordinary sources here, so a change in it still counts.
  EXPECT_FALSE(TestCommand::IgnoredByWatch(u"lib/Bin/a.wendril"));
  EXPECT_FALSE(TestCommand::IgnoredByWatch(u"tests/a.test.wendril"));
}

// The search stops at the first difference and gives its path along with both values.
TEST(TestHelpersTest, FindsTheFirstJsonDifference) {
  const Value expected =
      Map({{u"items", List({Value::Number(1), Value::Number(2)})}, {u"ok", Value::Boolean(true)}});
  const Value nested =
      Map({{u"items", List({Value::Number(1), Value::Number(3)})}, {u"ok", Value::Boolean(true)}});
  TestHelpers::Found found = TestHelpers::Difference(u"$", expected, nested);
  // The lists differ in their second item, 2 against 3, and indexes count from 0, hence [1].
  EXPECT_EQ(found.Path, u"$[\"items\"][1]");
  EXPECT_EQ(found.Actual.AsNumber(), 3);
  const Value longer =
      Map({{u"items", List({Value::Number(1), Value::Number(2), Value::Number(4)})},
           {u"ok", Value::Boolean(true)}});
  // The first two items agree, so the difference is the length: 2 expected, 3 found.
  found = TestHelpers::Difference(u"$", expected, longer);
  EXPECT_EQ(found.Path, u"$[\"items\"].length");
  EXPECT_EQ(found.Expected.AsNumber(), 2);
  // The actual map lacks ok as well, but items comes first in the expected map, so its length is
  // what gets reported.
  found = TestHelpers::Difference(u"$", expected, Map({{u"items", List({})}}));
  EXPECT_EQ(found.Path, u"$[\"items\"].length");
  found = TestHelpers::Difference(
      u"$", expected,
      Map({{u"items", List({Value::Number(1), Value::Number(2)})}, {u"extra", Value()}}));
  // A missing expected key is reported ahead of the extra one. The actual value is then a text
  // that says so, which keeps an absent key apart from one that holds null.
  EXPECT_EQ(found.Path, u"$[\"ok\"]");
  EXPECT_EQ(found.Actual.TextView(), u"<absent>");
}

}  // namespace
}  // namespace Wendril::Testing
