/*
 * Tests how shared lint and format standards reach a ProjectConfig. A standard is a built-in name
 * or a JSON file, found here in MemoryFiles rather than on disk. What a standard extends is
 * applied before it, and the project's own settings come last, so later sources win. A standard
 * that can't be found, parsed or put in order stops the read, which Refusal captures as text; a
 * bad setting inside a readable one only adds a warning.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "Wendril.Core/Projects/Standards.h"

namespace Wendril::Core::Testing {
namespace {

using ::testing::ElementsAre;

// Tells which source set a key. Find gives null for a key that has no recorded source, shown as
// "(none)" so that a failed comparison prints readable text.
std::string Origin(const ProjectConfig& config, std::u16string_view key) {
  const std::u16string* origin = config.SettingSources.Find(key);
  return origin ? N(*origin) : "(none)";
}

// "(none)" means that no rule covers the code, which differs from "off", a severity that a rule
// has set.
std::string Severity(const ProjectConfig& config, std::u16string_view code) {
  auto severity = config.SeverityFor(code);
  return severity ? N(*severity) : "(none)";
}

TEST(Standards, RecommendedIsTheDefault) {
  ProjectConfig config = Read("{}");
  ASSERT_EQ(config.Lint.Rules.size(), 1u);
  EXPECT_EQ(Severity(config, u"WD6001"), "warning");
  EXPECT_EQ(Severity(config, u"WD3003"), "(none)");
  // Sources are recorded under the rule's key as written, here the prefix, not under the codes it
  // matches.
  EXPECT_EQ(Origin(config, u"lint.rules.WD6*"), "wendril:recommended");
  ASSERT_EQ(config.AppliedStandards.size(), 1u);
  EXPECT_EQ(config.AppliedStandards[0].Label, u"wendril:recommended");
  // A built-in standard comes from no file, so it has no path.
  EXPECT_FALSE(config.AppliedStandards[0].Path.has_value());
  EXPECT_EQ(config.Format.PrintWidth, 80);
  EXPECT_EQ(Origin(config, u"format.rules.spacing"), "wendril:recommended");
}

TEST(Standards, DefaultOfAFolderAppliesTheSameStandard) {
  // No wendril.json is read here, so Path stays empty, yet the default standard applies and
  // messages still have a file name to show.
  ProjectConfig config = ProjectConfig::Default(u"/some/folder");
  EXPECT_FALSE(config.Path.has_value());
  EXPECT_EQ(config.Root, u"/some/folder");
  EXPECT_EQ(Severity(config, u"WD6001"), "warning");
  EXPECT_EQ(config.SourceLabel, u"wendril.json");
}

TEST(Standards, AnEmptyListAppliesNone) {
  // An empty list differs from a missing key: the missing key brings in wendril:recommended, the
  // empty list switches it off.
  ProjectConfig config = Read("{\"standard\": []}");
  EXPECT_TRUE(config.Lint.Rules.empty());
  EXPECT_EQ(Severity(config, u"WD6001"), "(none)");
  EXPECT_TRUE(config.AppliedStandards.empty());
}

TEST(Standards, StrictExtendsRecommended) {
  ProjectConfig config = Read("{\"standard\": \"WENDRIL:Strict\"}");
  // The name matches in any case, and the base comes first so that strict can override it: WD6001
  // is a warning under recommended alone and an error here.
  ASSERT_EQ(config.AppliedStandards.size(), 2u);
  EXPECT_EQ(config.AppliedStandards[0].Label, u"wendril:recommended");
  EXPECT_EQ(config.AppliedStandards[1].Label, u"wendril:strict");
  EXPECT_EQ(config.AppliedStandards[1].Extends,
            std::vector<std::u16string>{u"wendril:recommended"});
  EXPECT_EQ(Severity(config, u"WD6001"), "error");
  EXPECT_TRUE(config.Lint.WarningsAsErrors);
  EXPECT_EQ(Origin(config, u"lint.warnings_as_errors"), "wendril:strict");
}

struct StandardFailure {
  const char* name;
  const char* json;
  // Path and text of each file the read can find; empty where the case needs none.
  std::map<std::u16string, std::u16string> files;
  std::string refusal;
};

// The whole message is compared. A loop is shown as the trail from the first file to its repeat,
// with "./" dropped from the labels. A missing file names both places tried: the path itself, then
// wendril-standard.json inside a folder of that name. Faults within a standard carry its own path
// after the project's, plus the line for a JSON fault.
TEST(Standards, BrokenStandardsStopTheRead) {
  std::vector<StandardFailure> cases = {
      {"files extending each other",
       "{\"standard\": \"./team.json\"}",
       {{u"/proj/team.json", u"{\"extends\": \"base.json\"}"},
        {u"/proj/base.json", u"{\"extends\": \"./team.json\"}"}},
       "/proj/wendril.json: the standards extend each other in a loop: team.json -> base.json -> "
       "team.json."},
      {"a file extending itself",
       "{\"standard\": \"team.json\"}",
       {{u"/proj/team.json", u"{\"extends\": [\"team.json\"]}"}},
       "/proj/wendril.json: the standards extend each other in a loop: team.json -> team.json."},
      {"an unknown built-in",
       "{\"standard\": \"wendril:loose\"}",
       {},
       "/proj/wendril.json: there is no built-in standard 'wendril:loose'. Built-in standards: "
       "wendril:recommended, wendril:strict."},
      {"an empty reference",
       "{\"standard\": \"  \"}",
       {},
       "/proj/wendril.json: A standard can't be an empty string."},
      {"a missing file",
       "{\"standard\": \"std/team.json\"}",
       {},
       "/proj/wendril.json: can't find the standard 'std/team.json' (looked for "
       "/proj/std/team.json and /proj/std/team.json/wendril-standard.json)."},
      {"a standard that is no object",
       "{\"standard\": \"team.json\"}",
       {{u"/proj/team.json", u"[1]"}},
       "/proj/wendril.json: /proj/team.json: a standard should hold an object, e.g. { "
       "\"extends\": \"wendril:recommended\", \"lint\": { \u2026 } }."},
      {"a standard with a JSON fault",
       "{\"standard\": \"team.json\"}",
       {{u"/proj/team.json", u"{\n\"lint\": }"}},
       "/proj/wendril.json: /proj/team.json (line 2): not valid JSON. Invalid value."},
  };
  for (const StandardFailure& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles files{c.files};
    EXPECT_EQ(Refusal(c.json, files), c.refusal);
  }
}

TEST(Standards, AFolderReferenceFindsItsStandardFile) {
  MemoryFiles files{{{u"/proj/std/wendril-standard.json",
                      u"{\"name\": \"team\", \"description\": \"ours\", \"lint\": {\"rules\": "
                      u"{\"WD3003\": \"error\"}}}"}}};
  // /proj/std is not a file in the map, so the lookup goes on to the wendril-standard.json inside
  // it. The label is then that file's path relative to the project folder, while Path stays
  // absolute.
  ProjectConfig config = Read("{\"standard\": [\"./std\"]}", files);
  ASSERT_EQ(config.AppliedStandards.size(), 1u);
  const AppliedStandard& applied = config.AppliedStandards[0];
  EXPECT_EQ(applied.Label, u"std/wendril-standard.json");
  EXPECT_EQ(applied.Name, u"team");
  EXPECT_EQ(applied.Description, u"ours");
  EXPECT_EQ(applied.Path, u"/proj/std/wendril-standard.json");
  EXPECT_EQ(config.StandardFiles, std::vector<std::u16string>{u"/proj/std/wendril-standard.json"});
  EXPECT_EQ(Severity(config, u"WD3003"), "error");
  EXPECT_EQ(Origin(config, u"lint.rules.WD3003"), "std/wendril-standard.json");
}

TEST(Standards, AStandardsOwnProblemsArePrefixed) {
  MemoryFiles files{{{u"/proj/team.json",
                      u"{\"lint\": {\"include\": [\"x\"]}, \"format\": {\"exclude\": [\"y\"]},"
                      u" \"http\": {}, \"name\": 3, \"extends\": 5}"}}};
  ProjectConfig config = Read("{\"standard\": \"team.json\"}", files);
  // ElementsAre also fixes the order, which is not that of the JSON: extends is last in the text
  // but is reported first.
  EXPECT_THAT(Narrow(config.Warnings),
              ElementsAre("standard team.json: extends should be a standard's name or path, such "
                          "as \"wendril:recommended\" or \"./standards/team.json\", or a list of "
                          "them.",
                          "standard team.json: lint.include belongs in the project's wendril.json, "
                          "not in a standard.",
                          "standard team.json: format.exclude belongs in the project's "
                          "wendril.json, not in a standard.",
                          "standard team.json: unknown setting 'http' (a standard holds name, "
                          "description, extends, lint and format; other settings belong in "
                          "wendril.json).",
                          "standard team.json: name should be a string."));
  // Still the default four patterns: the standard's "x" was neither added nor put in their place.
  EXPECT_EQ(config.Lint.Include.size(), 4u);
  EXPECT_EQ(config.Format.Exclude, FormatSettings::DefaultExclude());
}

struct RuleCase {
  const char* name;
  const char* standard_rules;  // lint.rules of team.json
  const char* project_rules;   // lint.rules of wendril.json
  // Codes to look up, each with the severity expected once both sources are applied.
  std::vector<std::pair<std::u16string, std::string>> severities;
};

// Between sources, a later prefix removes the earlier narrow rules it covers: the project's WD6*
// turns off the standard's WD6001. Within one source both stay and the longest match wins whatever
// the order, so with WD6* as hint and WD60* as error, WD6001 is an error while WD6101, matched by
// WD6* alone, is a hint. Codes match in any case, and "Information" is stored as "info".
TEST(Standards, RulesOfLaterSourcesWin) {
  std::vector<RuleCase> cases = {
      {"narrow project rule over a standard prefix",
       "{\"WD6*\": \"off\"}",
       "{\"WD6001\": \"error\"}",
       {{u"WD6001", "error"}, {u"WD6002", "off"}}},
      {"project prefix removes the standard's narrow rule",
       "{\"WD6001\": \"error\"}",
       "{\"WD6*\": \"off\"}",
       {{u"WD6001", "off"}, {u"WD6002", "off"}}},
      {"a narrow rule beside a prefix in one source stays",
       "{}",
       "{\"WD6001\": \"error\", \"WD6*\": \"off\"}",
       {{u"WD6001", "error"}, {u"WD6002", "off"}}},
      {"the longer prefix wins",
       "{}",
       "{\"WD6*\": \"hint\", \"WD60*\": \"error\"}",
       {{u"WD6001", "error"}, {u"WD6101", "hint"}, {u"wd6001", "error"}}},
      {"severity names are trimmed and any case",
       "{}",
       "{\"wd3003\": \" Information \"}",
       {{u"WD3003", "info"}}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles files{{{u"/proj/team.json",
                        U(std::string("{\"lint\": {\"rules\": ") + c.standard_rules + "}}")}}};
    // Naming team.json replaces the default standard, so only these two sources supply rules.
    ProjectConfig config =
        Read(std::string("{\"standard\": \"team.json\", \"lint\": {\"rules\": ") + c.project_rules +
                 "}}",
             files);
    // Shows that every key and severity in the table was accepted, so no expected result comes
    // from a rule that was ignored.
    EXPECT_TRUE(config.Warnings.empty());
    for (const auto& [code, severity] : c.severities) {
      EXPECT_EQ(Severity(config, code), severity) << N(code);
    }
  }
}

// Each bad entry costs one warning and the read goes on. WD12345 has a valid severity, so its key
// is what gets reported; XX1 is reported for "loud" and not for its key.
TEST(Standards, BadRulesAndLintValuesWarn) {
  ProjectConfig config = Read(
      "{\"lint\": {\"rules\": {\"WD6001\": 2, \"WD12345\": \"error\", \"XX1\": \"loud\"},"
      " \"warnings_as_errors\": \"yes\", \"include\": \"src\", \"fix\": true}}");
  EXPECT_THAT(
      Narrow(config.Warnings),
      ElementsAre("lint.rules.WD6001 should be one of off, hint, info, warning, error.",
                  "lint.rules key 'WD12345' should be a code such as WD3003, or a prefix such as "
                  "WD3*.",
                  "lint.rules.XX1 should be one of off, hint, info, warning, error.",
                  "lint.warnings_as_errors should be true or false.",
                  "lint.include should be a list of paths, e.g. [\"drafts/**\"].",
                  "unknown setting 'lint.fix' (expected include, exclude, rules or "
                  "warnings_as_errors)."));
  // The text "src" is not taken as a list of one; the default patterns stay.
  EXPECT_EQ(config.Lint.Include.size(), 4u);
}

TEST(Standards, ResolveNamesBuiltInsAndFiles) {
  auto none = [](const std::u16string&) { return false; };
  auto all = [](const std::u16string&) { return true; };
  EXPECT_EQ(Standards::Resolve(u" Wendril:Recommended ", std::nullopt, none),
            u"wendril:recommended");
  // An absolute path ignores the folder; the relative one below is joined to it and its ".."
  // folded away, so /proj/sub gives /proj/shared.
  EXPECT_EQ(Standards::Resolve(u"/abs/team.json", u"/proj", all), u"/abs/team.json");
  EXPECT_EQ(Standards::Resolve(u"../shared/team.json", u"/proj/sub", all),
            u"/proj/shared/team.json");
  EXPECT_TRUE(Standards::IsBuiltInName(u"WENDRIL:STRICT"));
  EXPECT_FALSE(Standards::IsBuiltInName(std::nullopt));
}

}  // namespace
}  // namespace Wendril::Core::Testing
