/*
 * Checks how terminal colour is decided and how styled text is wrapped, stripped, measured and
 * padded. The decision receives its environment through a lookup function, so the table can supply
 * plain maps and leave the process's own variables alone. The override is set through static calls
 * and lasts beyond them, so the test that sets it also clears it. The wrapping and padding tests
 * fix the on or off state in the constructor instead.
 */
#include <map>

#include <gtest/gtest.h>

#include "Wendril.Core/Output/CliStyle.h"

namespace Wendril::Output {
namespace {

// The map is captured by value, so the lookup stays valid after the argument is gone. A missing
// name gives nullopt while a name mapped to an empty text gives that text; the rows for an empty
// FORCE_COLOR and NO_COLOR need the two kept apart.
EnvLookup FakeEnv(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

struct ColourCase {
  const char* Name;
  std::map<std::string, std::string> Env;
  std::optional<bool> Override;
  bool Terminal;
  bool Expected;
};

TEST(CliStyleTest, ColourDecisionFollowsItsOrderOfRules) {
  // Rows that set two sources fix the precedence: the override beats FORCE_COLOR, NO_COLOR and
  // TERM, and FORCE_COLOR beats NO_COLOR.
  const ColourCase cases[] = {
      {"terminal alone", {}, std::nullopt, true, true},
      {"redirected alone", {}, std::nullopt, false, false},
      {"FORCE_COLOR 0 at a terminal", {{"FORCE_COLOR", "0"}}, std::nullopt, true, false},
      {"FORCE_COLOR 1 for a file", {{"FORCE_COLOR", "1"}}, std::nullopt, false, true},
      {"FORCE_COLOR empty forces", {{"FORCE_COLOR", ""}}, std::nullopt, false, true},
      {"FORCE_COLOR False in capitals", {{"FORCE_COLOR", "False"}}, std::nullopt, true, false},
      {"FORCE_COLOR no is a yes", {{"FORCE_COLOR", "no"}}, std::nullopt, false, true},
      {"NO_COLOR empty is ignored", {{"NO_COLOR", ""}}, std::nullopt, true, true},
      {"NO_COLOR set", {{"NO_COLOR", "1"}}, std::nullopt, true, false},
      {"FORCE_COLOR asked before NO_COLOR",
       {{"NO_COLOR", "1"}, {"FORCE_COLOR", "1"}},
       std::nullopt,
       false,
       true},
      {"TERM dumb", {{"TERM", "dumb"}}, std::nullopt, true, false},
      {"TERM dumber is not dumb", {{"TERM", "dumber"}}, std::nullopt, true, true},
      {"--no-ansi beats FORCE_COLOR", {{"FORCE_COLOR", "1"}}, false, true, false},
      {"--ansi for a file", {{"NO_COLOR", "1"}, {"TERM", "dumb"}}, true, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CliStyle::Decide(FakeEnv(c.Env), c.Override, c.Terminal), c.Expected) << c.Name;
  }
}

TEST(CliStyleTest, OverrideIsRememberedAndCleared) {
  CliStyle::SetOverride(false);
  EXPECT_EQ(CliStyle::Override(), false);
  EXPECT_FALSE(CliStyle::Supports(nullptr));
  CliStyle::SetOverride(true);
  EXPECT_TRUE(CliStyle::Supports(nullptr));
  // Without this reset the override would leak into later tests in the same process.
  CliStyle::SetOverride(std::nullopt);
  EXPECT_EQ(CliStyle::Override(), std::nullopt);
}

TEST(CliStyleTest, ApplyWrapsOnlyNonEmptyTextWhenEnabled) {
  CliStyle on(true), off(false);
  EXPECT_EQ(on.Apply(u"hi", u"32"), u"\x1b[32mhi\x1b[0m");
  EXPECT_EQ(on.Apply(u"", u"32"), u"");
  EXPECT_EQ(off.Apply(u"hi", u"32"), u"hi");
  // Applying twice wraps twice; nothing is merged.
  EXPECT_EQ(on.Bold(on.Red(u"x")), u"\x1b[1m\x1b[31mx\x1b[0m\x1b[0m");
  EXPECT_EQ(on.Cyan(u"c"), u"\x1b[36mc\x1b[0m");
}

TEST(CliStyleTest, StripAndWidthIgnoreOnlySgrSequences) {
  EXPECT_EQ(CliStyle::Strip(u"\x1b[1;97;41m ERROR \x1b[0m x"), u" ERROR  x");
  EXPECT_EQ(CliStyle::VisibleWidth(u"\x1b[32mab\x1b[0m"), 2);
  // Not an SGR sequence: a cursor move, and an escape without its bracket.
  EXPECT_EQ(CliStyle::VisibleWidth(u"\x1b[2Jx"), 5);
  EXPECT_EQ(CliStyle::VisibleWidth(u"\x1bm"), 2);
  // Wide and combining characters count one code unit each.
  EXPECT_EQ(CliStyle::VisibleWidth(u"e\u0301\u4e2d"), 3);
}

TEST(CliStyleTest, PaddingCountsVisibleWidthAndNeverCuts) {
  CliStyle on(true);
  std::u16string green = on.Green(u"ab");
  EXPECT_EQ(CliStyle::Pad(green, 4), green + u"  ");
  EXPECT_EQ(CliStyle::PadLeft(u"ab", 5), u"   ab");
  // Three spaces are missing, and the odd one goes to the right: one before, two after.
  EXPECT_EQ(CliStyle::PadBoth(u"ab", 5), u" ab  ");
  EXPECT_EQ(CliStyle::Pad(u"abcdef", 3), u"abcdef");
  EXPECT_EQ(CliStyle::PadBoth(u"", 2), u"  ");
}

}  // namespace
}  // namespace Wendril::Output
