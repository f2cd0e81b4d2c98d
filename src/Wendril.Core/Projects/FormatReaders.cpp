// The readers of the `format` section (of the project file and of standards)
// and of the `test` section.
#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/ProjectServices.h"
#include "Wendril.Core/Projects/SettingsSections.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

// Turns the JSON of the two sections into FormatSettings and TestSettings, and holds the name
// lists and default globs those settings start from. Both readers walk the members in file order
// and write straight into the ProjectConfig, so a key met twice is applied twice and the last
// accepted value stays. A value of the wrong form leaves its setting as it was and reading goes on
// with the next key. The format reader also passes the dotted name of a setting to
// ProjectConfig::Set, with rules recorded under their listed spelling.
const std::vector<std::u16string>& FormatSettings::RuleNames() {
  static const std::vector<std::u16string> names = [] {
    // ReadRules prints this list in its warning about an unknown rule, so the order here is the
    // order users see. The spelling here is also the one stored in Format.Rules, so code that
    // looks up a rule relies on it.
    std::vector<std::u16string> list{u"indent",
                                     u"statement_per_line",
                                     u"tidy_tags",
                                     u"wrap_attributes",
                                     u"trim_trailing_whitespace",
                                     u"collapse_blank_lines",
                                     u"final_newline",
                                     u"spacing",
                                     u"brace_style",
                                     u"wrap_strings",
                                     u"wrap_chains",
                                     u"wrap_bodies",
                                     u"wrap_comments"};
    // Runs once, while the list is first built. CheckNames must not call RuleNames itself:
    // entering a static's initializer again from inside it is undefined behaviour, which is why
    // the list is passed in.
    SettingsSections::CheckNames(u"format.rules", list);
    return list;
  }();
  return names;
}

// Each new FormatSettings copies this list into Include. A list in the project file replaces it
// whole instead of adding to it, so a project that names one glob loses these three unless it
// repeats them.
const std::vector<std::u16string>& FormatSettings::DefaultInclude() {
  static const std::vector<std::u16string> globs{u"**/*.wendril", u"**/*.wd.xml", u"**/*.html"};
  return globs;
}

const std::vector<std::u16string>& FormatSettings::DefaultExclude() {
  static const std::vector<std::u16string> globs{u"_templates", u"node_modules", u".git"};
  return globs;
}

const std::vector<std::u16string>& TestSettings::DefaultInclude() {
  static const std::vector<std::u16string> globs{u"**/*.test.wendril", u"**/*.test.wd.xml"};
  return globs;
}

const std::vector<std::u16string>& TestSettings::DefaultExclude() {
  static const std::vector<std::u16string> globs{u"_templates", u"node_modules", u".git"};
  return globs;
}

// ReadTest compares against the same two words on its own, so a name added here is still refused
// there until its condition is changed too.
const std::vector<std::u16string>& TestSettings::Databases() {
  static const std::vector<std::u16string> names{u"memory", u"config"};
  return names;
}

namespace {

// Merges into Format.Rules without clearing it, so rules set by an earlier source stay unless this
// object names them again. Each member is judged alone, and one bad entry doesn't stop the others.
void ReadRules(const JsonValue& value, ProjectConfig& config) {
  if (!value.IsObject()) {
    config.Warnings.emplace_back(u"format.rules should be an object { \u2026 }.");
    return;
  }
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
    std::u16string written(JsonText(it->name));
    const JsonValue& v = it->value;
    // Three states: on, off, or empty when the value is neither a boolean nor the text on or off.
    // The number 1 stays empty and ends in a warning, while " OFF " is trimmed, matched in any
    // case and gives false.
    std::optional<bool> on;
    if (v.IsBool()) {
      on = v.GetBool();
    } else if (v.IsString()) {
      std::u16string text = ProjectText::Trim(JsonText(v));
      if (Syntax::TextCase::EqualsIgnoringCase(text, u"on")) on = true;
      if (Syntax::TextCase::EqualsIgnoringCase(text, u"off")) on = false;
    }
    const std::u16string* rule = nullptr;
    for (const std::u16string& name : FormatSettings::RuleNames()) {
      if (!rule && Syntax::TextCase::EqualsIgnoringCase(name, written)) rule = &name;
    }
    if (rule && on) {
      // Stores the listed name, not the written one: "Brace_Style": "off" becomes brace_style =
      // false, and the name recorded is format.rules.brace_style.
      config.Format.Rules.Set(*rule, *on);
      ProjectConfig::Set(config, u"format.rules." + *rule);
    } else if (rule) {
      config.Warnings.push_back(u"format.rules." + written +
                                u" should be true or false (or \"on\" / \"off\").");
    } else {
      // The retired names get their turn before the general warning, which is for names that match
      // no rule at all.
      ProjectConfig::RefuseRetired(u"format.rules." + written);
      config.Warnings.push_back(u"format.rules: there is no rule '" + written + u"'. Rules: " +
                                ProjectText::Join(FormatSettings::RuleNames(), u", ") + u".");
    }
  }
}

}  // namespace

// Nothing is reset at the start, so the section can be read over values from a standard and
// changes only the keys it has. Keys are compared exactly, so "Indent" counts as unknown, unlike
// rule names.
void ProjectConfig::ReadFormat(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"format", config)) return;
  FormatSettings& format = config.Format;
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    std::u16string full = u"format." + key;
    const JsonValue& value = it->value;
    if (key == u"enabled") {
      if (value.IsBool()) {
        format.Enabled = value.GetBool();
        Set(config, full);
      } else {
        config.Warnings.emplace_back(u"format.enabled should be true or false.");
      }
    } else if (key == u"rules") {
      ReadRules(value, config);
    } else if (key == u"indent") {
      // A number means spaces and switches tabs off, while "tab" switches them on and leaves the
      // width alone. So { "indent": "tab", "tab_width": 8 } gives tabs with a width of 8. With
      // "indent": 4 written after "tab_width": 8, the width ends as 4, since both keys write
      // IndentWidth.
      if (auto n = WholeNumber(value, 1, 16)) {
        format.IndentWidth = static_cast<int32_t>(*n);
        format.UseTabs = false;
        Set(config, full);
      } else if (value.IsString() &&
                 Syntax::TextCase::EqualsIgnoringCase(ProjectText::Trim(JsonText(value)), u"tab")) {
        format.UseTabs = true;
        Set(config, full);
      } else {
        config.Warnings.emplace_back(
            u"format.indent should be a number of spaces from 1 to 16, or \"tab\".");
      }
    } else if (key == u"tab_width") {
      if (auto n = WholeNumber(value, 1, 16)) {
        format.IndentWidth = static_cast<int32_t>(*n);
        Set(config, full);
      } else {
        config.Warnings.emplace_back(u"format.tab_width should be a number from 1 to 16.");
      }
    } else if (key == u"print_width") {
      // The upper bound is there for the cast: a larger number is refused with a warning instead
      // of overflowing int32_t.
      if (auto n = WholeNumber(value, 20, INT32_MAX)) {
        format.PrintWidth = static_cast<int32_t>(*n);
        Set(config, full);
      } else {
        config.Warnings.emplace_back(
            u"format.print_width should be a number of columns (20 or more).");
      }
    } else if (key == u"max_blank_lines") {
      if (auto n = WholeNumber(value, 0, INT32_MAX)) {
        format.MaxBlankLines = static_cast<int32_t>(*n);
        Set(config, full);
      } else {
        config.Warnings.emplace_back(u"format.max_blank_lines should be 0 or more.");
      }
    } else if (key == u"end_of_line") {
      // Anything but text becomes an empty string, which matches none of the three words and so
      // reaches the same warning. " CRLF " is trimmed and lowered to crlf.
      std::u16string eol =
          value.IsString() ? Syntax::TextCase::ToLowerInvariant(ProjectText::Trim(JsonText(value)))
                           : u"";
      if (eol == u"auto" || eol == u"lf" || eol == u"crlf") {
        format.EndOfLine = eol;
        Set(config, full);
      } else {
        config.Warnings.emplace_back(u"format.end_of_line should be \"auto\", \"lf\" or \"crlf\".");
      }
    } else if (key == u"preserve") {
      if (auto list =
              Strings(JsonElement{value}, full, u"[\"pre\", \"code\"]", u"element names", config)) {
        format.Preserve = *list;
      }
      Set(config, full);
    } else if (key == u"include" || key == u"exclude") {
      // Paths belong to one project, so a standard can't set them. The continue also skips Set, so
      // the key isn't recorded as given.
      if (config.ReadingStandard) {
        config.Warnings.push_back(full +
                                  u" belongs in the project's wendril.json, not in a standard.");
        continue;
      }
      if (auto list = Strings(JsonElement{value}, full, u"[\"drafts/**\"]", u"paths", config)) {
        (key == u"include" ? format.Include : format.Exclude) = *list;
      }
      Set(config, full);
    } else {
      RefuseRetired(full);
      config.Warnings.push_back(SettingsSections::Get(u"format").Unknown(key));
    }
  }
}

void ProjectConfig::ReadTest(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"test", config)) return;
  TestSettings& test = config.Test;
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const JsonValue& value = it->value;
    if (key == u"include" || key == u"exclude") {
      if (auto list =
              Strings(JsonElement{value}, u"test." + key, u"[\"drafts/**\"]", u"paths", config)) {
        (key == u"include" ? test.Include : test.Exclude) = *list;
      }
    } else if (key == u"timeout") {
      // Zero is accepted because it stands for no limit; fractions such as 0.5 pass too.
      if (value.IsNumber() && value.GetDouble() >= 0) {
        test.Timeout = value.GetDouble();
      } else {
        config.Warnings.emplace_back(
            u"test.timeout should be a number of seconds (0 for no limit).");
      }
    } else if (key == u"packages") {
      if (auto list = Strings(JsonElement{value}, u"test.packages", u"[\"Wendril.Test\"]",
                              u"package names", config)) {
        test.Packages = *list;
      }
      const ProjectServices& services = ProjectServices::Current();
      // An unknown package only brings a warning; its name stays in the list.
      for (const std::u16string& name : test.Packages) {
        if (!services.IsKnownPackage(name)) {
          config.Warnings.push_back(u"test.packages: there is no package '" + name + u"'.");
        }
      }
    } else if (key == u"env") {
      std::u16string env = value.IsString() ? ProjectText::Trim(JsonText(value)) : u"";
      if (!env.empty()) {
        test.Env = env;
      } else {
        config.Warnings.emplace_back(
            u"test.env should be the name of an environment, such as \"test\".");
      }
    } else if (key == u"database") {
      std::u16string database = value.IsString() ? ProjectText::Trim(JsonText(value)) : u"";
      // Trimmed but compared with case, so " memory " is accepted and "Memory" is not.
      if (database == u"memory" || database == u"config") {
        test.Database = database;
      } else {
        config.Warnings.emplace_back(u"test.database should be memory or config.");
      }
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"test").Unknown(key));
    }
  }
}

}  // namespace Wendril::Core
