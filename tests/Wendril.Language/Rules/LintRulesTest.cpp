/*
 * Checks how a project's lint settings act on a list of diagnostics, by removing some, changing
 * the severity of others and leaving the rest alone. The tests build diagnostics and a config with
 * small helpers, run the rules through Left and compare the codes and severities that remain, in
 * order. The words for severities are tested on their own at the end.
 */
#include <gtest/gtest.h>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Rules/LintRules.h"

namespace Wendril::Language {
namespace {

using Core::ProjectConfig;
using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;

constexpr auto E = DiagnosticSeverity::Error;
constexpr auto W = DiagnosticSeverity::Warning;
constexpr auto I = DiagnosticSeverity::Information;
constexpr auto H = DiagnosticSeverity::Hint;

// Position and message are fixed, since the tests tell diagnostics apart by code, severity and
// strict mark.
Diagnostic Made(std::u16string code, DiagnosticSeverity severity, bool strict = false) {
  Diagnostic d({0, 1}, severity, std::move(code), u"m");
  d.Strict = strict;
  return d;
}

ProjectConfig WithRules(std::vector<std::pair<std::u16string, std::u16string>> rules) {
  ProjectConfig config;
  config.Root = u"/p";
  for (auto& [code, word] : rules) config.Lint.Rules.Set(code, word);
  return config;
}

// What is left of each diagnostic: its code and severity, in order.
std::vector<std::pair<std::u16string, DiagnosticSeverity>> Left(
    std::vector<Diagnostic> list, const ProjectConfig* config,
    std::optional<std::u16string> path = std::nullopt) {
  // Apply changes the list in place. It works on this function's own copy, as `list` is passed by
  // value.
  LintRules::Apply(list, config, path);
  std::vector<std::pair<std::u16string, DiagnosticSeverity>> left;
  for (const auto& d : list) left.emplace_back(d.Code, d.Severity);
  return left;
}

using Pairs = std::vector<std::pair<std::u16string, DiagnosticSeverity>>;

TEST(LintRulesTest, StyleCodesAreOffUnlessNamedAndRecommendedKeepsThem) {
  ProjectConfig empty = WithRules({});
  // With a config that names no rules the WD6 code goes and the WD4 code stays. With no config at
  // all, the next check keeps the WD6 code.
  EXPECT_EQ(Left({Made(u"WD6001", W), Made(u"WD4004", E)}, &empty), (Pairs{{u"WD4004", E}}));
  EXPECT_EQ(Left({Made(u"WD6001", W)}, nullptr), (Pairs{{u"WD6001", W}}));
  // Letters in either case make a style code.
  EXPECT_EQ(Left({Made(u"wd6001", W)}, &empty), Pairs{});
}

TEST(LintRulesTest, ExactCodesBeatPrefixesAndLongerPrefixesWin) {
  ProjectConfig style = WithRules({{u"WD6*", u"error"}, {u"WD6001", u"off"}});
  // WD6001 matches both rules and the exact one removes it. WD6002 matches the prefix alone and
  // rises from warning to error.
  EXPECT_EQ(Left({Made(u"WD6001", W), Made(u"WD6002", W)}, &style), (Pairs{{u"WD6002", E}}));
  ProjectConfig prefixes = WithRules({{u"WD30*", u"info"}, {u"WD301*", u"hint"}});
  // WD3011 begins with both prefixes and takes the hint of the longer one. WD3003 fits WD30* alone
  // and becomes information.
  EXPECT_EQ(Left({Made(u"WD3011", E), Made(u"WD3003", E)}, &prefixes),
            (Pairs{{u"WD3011", H}, {u"WD3003", I}}));
  ProjectConfig lower = WithRules({{u"wd4004", u"warning"}});
  EXPECT_EQ(Left({Made(u"WD4004", E)}, &lower), (Pairs{{u"WD4004", W}}));
}

TEST(LintRulesTest, RetiredSpellingErrorsAndStrictMarksKeepTheirSeverity) {
  ProjectConfig off = WithRules({{u"WD6*", u"off"}, {u"WD5*", u"off"}});
  // An error in the code form stays; the same code as an XML-form warning goes.
  EXPECT_EQ(Left({Made(u"WD6012", E), Made(u"WD6012", W)}, &off), (Pairs{{u"WD6012", E}}));
  // The strict mark is what keeps this error, as WD5* is off.
  EXPECT_EQ(Left({Made(u"WD5001", E, true)}, &off), (Pairs{{u"WD5001", E}}));
}

TEST(LintRulesTest, ExcludedFilesLoseEverything) {
  ProjectConfig config = WithRules({});
  config.Lint.Exclude = {u"skip"};
  // The excluded `skip` is a folder below the root /p. Even an error that no rule mentions is
  // dropped there.
  EXPECT_EQ(Left({Made(u"WD4004", E)}, &config, u"/p/skip/a.wendril"), Pairs{});
  EXPECT_EQ(Left({Made(u"WD4004", E)}, &config, u"/p/lib/a.wendril"), (Pairs{{u"WD4004", E}}));
  // No path, or no config: nothing is excluded.
  EXPECT_EQ(Left({Made(u"WD4004", E)}, &config), (Pairs{{u"WD4004", E}}));
}

TEST(LintRulesTest, SeverityWords) {
  EXPECT_EQ(LintRules::ToSeverity(u"error"), E);
  EXPECT_EQ(LintRules::ToSeverity(u"warning"), W);
  EXPECT_EQ(LintRules::ToSeverity(u"info"), I);
  // The words are matched in their exact case, so this one isn't known and gives a hint, as does
  // no word at all.
  EXPECT_EQ(LintRules::ToSeverity(u"Error"), H);
  EXPECT_EQ(LintRules::ToSeverity(std::nullopt), H);
}

}  // namespace
}  // namespace Wendril::Language
