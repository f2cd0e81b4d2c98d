/*
 * Feeds JSON text to the project reader and compares what comes back. A fault has three possible
 * outcomes: a warning or an error, which are collected in lists while the read goes on, or a
 * refusal, which ends it with an exception. The large table covers these outcomes, and the tests
 * after it check values that are taken, defaults, time zones and the order in which a standard is
 * applied. The settings section tests look at the registry of known keys, from which the unknown
 * setting messages take their lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "Wendril.Core/Projects/SettingsSections.h"

namespace Wendril::Core::Testing {
namespace {

using ::testing::ElementsAreArray;

struct FileCase {
  const char* name;
  // Null in one row, whose deeply nested text is generated by the test instead of being written
  // out.
  const char* json;
  // Both lists are compared in full and in order, so an empty list demands that nothing was
  // reported.
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::string refusal;  // the whole exception message, "" when the read succeeds
};

// Messages are compared as whole texts, so a new top-level key, or a change in the order of keys,
// has to be carried over here too.
const char* kTopKeys =
    "name, wendril, jit, timezone, standard, strict, packages, extensions, natives, paths, "
    "types, serve, http, queue, lint, test, config, format, agents, make, app, library or "
    "libraries";

std::vector<FileCase> FileCases() {
  return {
      {"misspelt key with a line comment",
       "{\"nmae\": \"x\", // c\n}",
       {std::string("unknown setting 'nmae' (expected ") + kTopKeys + ")."},
       {},
       ""},
      {"key differing only in case",
       "{\"Name\": \"x\"}",
       {std::string("unknown setting 'Name' (expected ") + kTopKeys + ")."},
       {},
       ""},
      {"array root",
       "[]",
       {},
       {},
       "/proj/wendril.json: should hold an object, e.g. { \"name\": \"my-site\" }."},
      {"retired lint key",
       "{\"lint\":{\"warningsAsErrors\":true}}",
       {},
       {},
       "/proj/wendril.json: 'lint.warningsAsErrors' was renamed to 'lint.warnings_as_errors'. "
       "Settings in wendril.json are written in snake_case."},
      {"retired make key",
       "{\"make\":{\"format\":\"xml\"}}",
       {},
       {},
       "/proj/wendril.json: 'make.format' was renamed to 'make.syntax'. Settings in "
       "wendril.json are written in snake_case."},
      {"retired format rule",
       "{\"format\":{\"rules\":{\"statementPerLine\":false}}}",
       {},
       {},
       "/proj/wendril.json: 'format.rules.statementPerLine' was renamed to "
       "'format.rules.statement_per_line'. Settings in wendril.json are written in snake_case."},
      {"unclosed object",
       "{",
       {},
       {},
       "/proj/wendril.json (line 1): not valid JSON. Missing a name for object member."},
      {"fault on a later line",
       "{\n  \"name\": \"x\",\n\n  \"strict\" true\n}",
       {},
       {},
       "/proj/wendril.json (line 4): not valid JSON. Missing a colon after a name of object "
       "member."},
      {"empty file",
       "",
       {},
       {},
       "/proj/wendril.json (line 1): not valid JSON. The document is empty."},
      {"comments and trailing commas",
       "/* block */ {\"name\": \"x\", // line\n \"strict\": true,}",
       {},
       {},
       ""},
      {"version pin that is no version",
       "{\"wendril\": \"latest\"}",
       {"wendril: 'latest' isn't a Wendril version. Use a release such as \"0.51.0\", or "
        "\"0.51\" for the newest 0.51.x."},
       {},
       ""},
      {"version pin of a number", "{\"wendril\": 51}", {"wendril should be a string."}, {}, ""},
      {"jit of a text", "{\"jit\": \"yes\"}", {"jit should be true or false."}, {}, ""},
      {"unknown time zone is an error",
       "{\"timezone\": \"Nowhere/City\"}",
       {},
       {"timezone: there is no time zone called 'Nowhere/City' on this computer. Use a name such "
        "as Europe/London, America/New_York or UTC."},
       ""},
      {"time zone of a number", "{\"timezone\": 1}", {"timezone should be a string."}, {}, ""},
      {"packages of one text",
       "{\"packages\": \"Wendril.IO\"}",
       {"packages should be a list of package names, e.g. [\"Wendril.IO\"]."},
       {},
       ""},
      {"natives holding a number",
       "{\"natives\": [\"a\", 1]}",
       {"natives should be a list of paths, e.g. [\"drafts/**\"]."},
       {},
       ""},
      {"agents as a list",
       "{\"agents\": []}",
       {},
       {},
       "/proj/wendril.json: agents should be an object with an optional merge list."},
      {"agents merge with an empty text",
       "{\"agents\": {\"merge\": [\"\"]}}",
       {},
       {},
       "/proj/wendril.json: agents.merge should be a list of Markdown file paths, such as "
       "[\"docs/project-guidance.md\"]."},
      {"removed config files",
       "{\"config\": {\"files\": [\".env\", \"settings.yaml\"]}}",
       {"config.files was removed in 0.35, so none of these files is loaded and the app runs on "
        "its defaults: .env is read on its own, for @env(); YAML config was removed, so move the "
        "values in settings.yaml into this \"config\" section. Then delete config.files."},
       {"config.files was removed in 0.35, so none of these files is loaded and the app runs on "
        "its defaults: .env is read on its own, for @env(); YAML config was removed, so move the "
        "values in settings.yaml into this \"config\" section. Then delete config.files."},
       ""},
      {"config files holding a number gives nothing", "{\"config\": {\"files\": [1]}}", {}, {}, ""},
      {"make syntax",
       "{\"make\": {\"syntax\": \"XML\", \"style\": 1}}",
       {"make.syntax should be \"wendril\" or \"xml\", not \"XML\".",
        "unknown setting 'make.style' (expected syntax)."},
       {},
       ""},
      {"cors credentials with every origin",
       "{\"http\": {\"cors\": {\"credentials\": true}}}",
       {},
       {"http.cors.credentials is true while http.cors.origins allows every site (\"*\"), so any "
        "website could make requests as the person signed in. List the sites that may, such as "
        "\"origins\": [\"https://app.example.com\"]."},
       ""},
      {"unknown library key",
       "{\"library\": {\"version\": \"1.0.0\", \"name\": \"x\"}}",
       {},
       {},
       "/proj/wendril.json: Unknown library setting 'name'. Expected entry or version."},
      {"deeply nested JSON",
       nullptr,
       {},
       {},
       "/proj/wendril.json (line 1): not valid JSON. The JSON is nested deeper than 64 levels."},
  };
}

TEST(ProjectFile, FixturesGiveTheirWarningsErrorsAndRefusals) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    // The 70 nested arrays and the object around them make 71 levels, past the limit of 64. The
    // brackets are balanced, so depth is the only fault in the text.
    std::string json =
        c.json ? c.json : "{\"a\": " + std::string(70, '[') + std::string(70, ']') + "}";
    // A refused text leaves no config to inspect, so the lists are checked only for rows that are
    // read to the end.
    if (!c.refusal.empty()) {
      EXPECT_EQ(Refusal(json), c.refusal);
      continue;
    }
    ProjectConfig config = Read(json);
    EXPECT_THAT(Narrow(config.Warnings), ElementsAreArray(c.warnings));
    EXPECT_THAT(Narrow(config.Errors), ElementsAreArray(c.errors));
  }
}

TEST(ProjectFile, TopLevelValuesAreTaken) {
  ProjectConfig config = Read(
      "{\"name\": \"shop\", \"wendril\": \" 0.51 \", \"strict\": true, \"jit\": false,"
      " \"timezone\": \" utc \", \"natives\": [\"types\", \"  \"], \"packages\": [\"Wendril.IO\"],"
      " \"extensions\": []}");
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(config.Warnings.empty()) << N(config.Warnings.front());
  EXPECT_EQ(config.Path, u"/proj/wendril.json");
  EXPECT_EQ(config.Root, u"/proj");
  EXPECT_EQ(config.Name, u"shop");
  // Surrounding spaces are trimmed from the version and the time zone, and the blank entry in
  // natives is dropped.
  EXPECT_EQ(config.Release, u"0.51");
  EXPECT_TRUE(config.Strict);
  // Jit is optional, so this also proves that it was set: an empty optional does not equal false.
  EXPECT_EQ(config.Jit, false);
  EXPECT_EQ(config.TimeZoneName, u"utc");
  EXPECT_EQ(config.Natives, std::vector<std::u16string>{u"types"});
  EXPECT_EQ(config.Extensions, std::vector<std::u16string>{});
  EXPECT_EQ(config.Packages, std::vector<std::u16string>{u"Wendril.IO"});
  EXPECT_EQ(config.AppName(), u"shop");
}

TEST(ProjectFile, DefaultsOfAFreshRead) {
  ProjectConfig config = Read("{}");
  EXPECT_EQ(config.TimeZoneName, u"Europe/London");
  EXPECT_EQ(config.TimeZone.Id(), u"Europe/London");
  EXPECT_FALSE(config.Name.has_value());
  EXPECT_FALSE(config.Jit.has_value());
  // A project that names no standard still gets the recommended one.
  EXPECT_EQ(config.Standards, std::vector<std::u16string>{u"wendril:recommended"});
  EXPECT_EQ(config.SourceLabel, u"wendril.json");
  // With no name set, the application is called after its folder.
  EXPECT_EQ(config.AppName(), u"proj");
  EXPECT_EQ(config.SiteRoot(), u"/proj");
  EXPECT_FALSE(config.PublicRoot().has_value());
}

TEST(ProjectFile, TimeZonesFromThePlatform) {
  EXPECT_EQ(ProjectConfig::FindZone(u"America/New_York")->Id(), u"America/New_York");
  EXPECT_TRUE(ProjectConfig::FindZone(u"UTC").has_value());
  // Zone names are matched without regard to case; blank and unknown names give an empty result,
  // not an exception.
  EXPECT_TRUE(ProjectConfig::FindZone(u"uTc").has_value());
  EXPECT_FALSE(ProjectConfig::FindZone(u"").has_value());
  EXPECT_FALSE(ProjectConfig::FindZone(u"  ").has_value());
  EXPECT_FALSE(ProjectConfig::FindZone(u"Mars/Olympus").has_value());
  EXPECT_EQ(ProjectConfig::London().Id(), u"Europe/London");
}

TEST(ProjectFile, StandardIsAppliedBeforeOtherKeysWhereverItStands) {
  // The project's own lint rule must win over the standard's although
  // `standard` comes last in the file.
  ProjectConfig config =
      Read("{\"lint\": {\"rules\": {\"WD6*\": \"off\"}}, \"standard\": \"wendril:strict\"}");
  EXPECT_EQ(config.SeverityFor(u"WD6001"), u"off");
  // The project file does not set this itself, so it shows that the strict standard was applied
  // and that only the WD6 rules were overridden.
  EXPECT_TRUE(config.Lint.WarningsAsErrors);
}

TEST(ProjectFile, ConfigOptionsTakeTheEnvironmentAndFolder) {
  ProjectConfig config = Read("{}");
  Core::ConfigOptions options = config.ConfigOptions(u"staging");
  EXPECT_EQ(options.Environment, u"staging");
  EXPECT_EQ(options.Root, u"/proj");
  EXPECT_FALSE(options.UserConfigFolder.has_value());
  // A config made from defaults passes on no root, even though it was given a folder, unlike the
  // one read from a file above.
  EXPECT_FALSE(ProjectConfig::Default(u"/elsewhere").ConfigOptions(u"x").Root.has_value());
}

TEST(SettingsSection, UnknownListsTheSectionKeys) {
  EXPECT_EQ(N(SettingsSections::Get(u"make").Unknown(u"style")),
            "unknown setting 'make.style' (expected syntax).");
  EXPECT_EQ(N(SettingsSections::Get(u"http.throttle").Unknown(u"burst")),
            "unknown setting 'http.throttle.burst' (expected limit, seconds or store).");
  // The section is registered once with a star in place of the environment name. The second
  // argument supplies the real path, so the message names queue.env.test and not the pattern.
  EXPECT_EQ(N(SettingsSections::Get(u"queue.env.*").Unknown(u"x", u"queue.env.test")),
            "unknown setting 'queue.env.test.x' (expected default).");
  // Counts the registered sections, so adding or removing one means changing this number as well.
  EXPECT_EQ(SettingsSections::All().size(), 22u);
  EXPECT_EQ(SettingsSections::Get(u"").Keys.back(), u"$schema");
}

TEST(SettingsSection, CheckNamesRefusesCamelCase) {
  // A logic_error, because a badly named key is a mistake in the program's own registry and not in
  // a user's file.
  EXPECT_THROW(SettingsSections::CheckNames(u"format.rules", {u"statementPerLine"}),
               std::logic_error);
  EXPECT_NO_THROW(SettingsSections::CheckNames(u"format.rules", {u"statement_per_line"}));
}

TEST(SettingsSection, CheckNamesGivesTheRuleWithTheSnakeForm) {
  struct Case {
    const char16_t* key;
    const char* message;  // empty: passes
  };
  // Digits and the leading dollar sign of $schema are allowed. The suggested form splits at
  // capitals, joins doubled underscores and drops a trailing one, so statementPerLine becomes
  // statement_per_line and max__size becomes max_size.
  const Case cases[] = {
      {u"statement_per_line", ""},
      {u"$schema", ""},
      {u"v2", ""},
      {u"statementPerLine",
       "wendril.json registers setting 'statementPerLine' in format.rules: settings are "
       "snake_case (statement_per_line)."},
      {u"max__size",
       "wendril.json registers setting 'max__size' in format.rules: settings are snake_case "
       "(max_size)."},
      {u"size_",
       "wendril.json registers setting 'size_' in format.rules: settings are snake_case (size)."},
      {u"_size",
       "wendril.json registers setting '_size' in format.rules: settings are snake_case "
       "(_size)."},
  };
  for (const Case& c : cases) {
    // Stays empty when nothing is thrown, which is what the passing rows expect, so one comparison
    // serves both kinds of row.
    std::string got;
    try {
      SettingsSections::CheckNames(u"format.rules", {c.key});
    } catch (const std::logic_error& error) {
      got = error.what();
    }
    EXPECT_EQ(got, c.message) << N(c.key);
  }
}

TEST(ProjectFile, FirstSentence) {
  EXPECT_EQ(ProjectConfig::FirstSentence(u"One. Two."), u"One.");
  EXPECT_EQ(ProjectConfig::FirstSentence(u"No stop"), u"No stop");
  // The stop in 1.5 is followed by a digit and does not end the sentence, so the result runs on to
  // the stop after "is".
  EXPECT_EQ(ProjectConfig::FirstSentence(u"1.5 is. Fine"), u"1.5 is.");
}

}  // namespace
}  // namespace Wendril::Core::Testing

namespace Wendril::Core::Testing {
namespace {

TEST(ProjectFile, RefusalBecomesAConfigError) {
  ProjectConfigException refusal(u"/proj/wendril.json: should hold an object.");
  // The conversion keeps the message unchanged, path included, sets the type to Config and
  // attaches a cause.
  WendrilException error = refusal.ToWendrilError();
  EXPECT_EQ(error.Type(), u"Config");
  EXPECT_EQ(error.Message(), u"/proj/wendril.json: should hold an object.");
  EXPECT_NE(error.Cause(), nullptr);
}

}  // namespace
}  // namespace Wendril::Core::Testing
