/*
 * Pins how a list of command-line words is split into options, positionals and the list of names
 * given. Parse takes two optional tables by pointer, one of the options that take a value and one
 * of the aliases, and the same words read differently without them. Flag, Value, Has and Unknown
 * are then asked about the parsed result.
 */
#include <gtest/gtest.h>

#include "Wendril.Core/Output/CliArgs.h"

namespace Wendril::Output {
namespace {

// Given holds the option names after aliases and negation are resolved, in the order they first
// appeared and without repeats, which the sorted Options map cannot show.
struct ParseCase {
  const char* Name;
  std::vector<std::u16string> Args;
  std::map<std::u16string, std::u16string> Options;
  std::vector<std::u16string> Positionals;
  std::vector<std::u16string> Given;
};

TEST(CliArgsTest, ParsesOptionsValuesAliasesAndPositionals) {
  // The value table lists long names only. -p takes a value because the alias turns it into port
  // before the table is asked.
  const std::set<std::u16string> values = {u"port", u"queue"};
  const std::map<std::u16string, std::u16string> aliases = {{u"p", u"port"}};
  // Whether the next word is a value depends on its look: "-5" and "-" are taken, "--once" is not.
  // "--port 1 a --port=2" ends with port 2, one entry in Given and a as positional. After "--"
  // even "-p" is a positional.
  const ParseCase cases[] = {
      {"value after the option", {u"--port", u"4180"}, {{u"port", u"4180"}}, {}, {u"port"}},
      {"value joined with =", {u"--port=4180"}, {{u"port", u"4180"}}, {}, {u"port"}},
      {"alias with a value", {u"-p", u"4180"}, {{u"port", u"4180"}}, {}, {u"port"}},
      {"alias with =", {u"-p=4180"}, {{u"port", u"4180"}}, {}, {u"port"}},
      {"value option last", {u"-p"}, {{u"port", u"true"}}, {}, {u"port"}},
      {"a following --option is no value",
       {u"--queue", u"--once"},
       {{u"queue", u"true"}, {u"once", u"true"}},
       {},
       {u"queue", u"once"}},
      {"a negative number is a value", {u"--port", u"-5"}, {{u"port", u"-5"}}, {}, {u"port"}},
      {"a lone dash is a value", {u"--queue", u"-"}, {{u"queue", u"-"}}, {}, {u"queue"}},
      {"negated flag", {u"--no-open"}, {{u"open", u"false"}}, {}, {u"open"}},
      {"no- with a value keeps its name", {u"--no-open=1"}, {{u"no-open", u"1"}}, {}, {u"no-open"}},
      {"one dash or two", {u"-x", u"--x"}, {{u"x", u"true"}}, {}, {u"x"}},
      {"combined flags are one name", {u"-vq"}, {{u"vq", u"true"}}, {}, {u"vq"}},
      {"later value wins, given once",
       {u"--port", u"1", u"a", u"--port=2"},
       {{u"port", u"2"}},
       {u"a"},
       {u"port"}},
      {"-- ends the options", {u"a", u"--", u"--all", u"-p"}, {}, {u"a", u"--all", u"-p"}, {}},
      {"empty and lone dash are positionals", {u"", u"-"}, {}, {u"", u"-"}, {}},
  };
  for (const auto& c : cases) {
    CliArgs parsed = CliArgs::Parse(c.Args, &values, &aliases);
    EXPECT_EQ(parsed.Options, c.Options) << c.Name;
    EXPECT_EQ(parsed.Positionals, c.Positionals) << c.Name;
    EXPECT_EQ(parsed.Given, c.Given) << c.Name;
  }
}

TEST(CliArgsTest, WithoutTablesEveryOptionIsAFlag) {
  // With no table of value options, 4180 is not tied to --port and becomes a positional.
  CliArgs parsed = CliArgs::Parse({u"--port", u"4180"});
  EXPECT_EQ(parsed.Value(u"port"), u"true");
  EXPECT_EQ(parsed.Positionals, std::vector<std::u16string>{u"4180"});
}

// The value is trimmed and compared without case, so " No " is false. Only whole words count:
// "nope" is true, and so is an empty value. An option that was not given has no answer at all,
// which keeps it apart from false.
TEST(CliArgsTest, FlagReadsNoWordsAsFalse) {
  CliArgs parsed = CliArgs::Parse(
      {u"--a", u"--b=off", u"--c= No ", u"--d=0", u"--e=yes", u"--f=nope", u"--no-g", u"--h="});
  EXPECT_EQ(parsed.Flag(u"a"), true);
  EXPECT_EQ(parsed.Flag(u"b"), false);
  EXPECT_EQ(parsed.Flag(u"c"), false);
  EXPECT_EQ(parsed.Flag(u"d"), false);
  EXPECT_EQ(parsed.Flag(u"e"), true);
  EXPECT_EQ(parsed.Flag(u"f"), true);
  EXPECT_EQ(parsed.Flag(u"g"), false);
  EXPECT_EQ(parsed.Flag(u"no-g"), std::nullopt);
  EXPECT_EQ(parsed.Flag(u"h"), true);
  EXPECT_EQ(parsed.Flag(u"missing"), std::nullopt);
  EXPECT_TRUE(parsed.Has(u"h"));
  EXPECT_FALSE(parsed.Has(u"missing"));
  EXPECT_EQ(parsed.Value(u"missing"), std::nullopt);
}

// Names come back in the order typed, not sorted, and the second --z adds nothing.
TEST(CliArgsTest, UnknownKeepsTheOrderGiven) {
  CliArgs parsed = CliArgs::Parse({u"--z", u"--a", u"--known", u"--z"});
  EXPECT_EQ(parsed.Unknown({u"known"}), (std::vector<std::u16string>{u"z", u"a"}));
}

}  // namespace
}  // namespace Wendril::Output
