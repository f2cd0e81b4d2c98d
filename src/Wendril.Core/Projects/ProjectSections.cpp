// The smaller sections of wendril.json: folder roles (`paths`), `app`,
// `make`, `agents`, `types`, the retired `config.files`, and time zones.
#include <unicode/simpletz.h>
#include <unicode/timezone.h>

#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/ProjectServices.h"
#include "Wendril.Core/Projects/ProjectTimeZoneIcu.h"
#include "Wendril.Core/Projects/SettingsSections.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

using ProjectText::Trim;

// The table's order is the order in which ReadPaths lists the roles in its warning. Several roles
// may share a folder: lib, storage and logging all start at "lib". It is built once, on the first
// call, and lives until the process ends, so RoleDefault can hand out pointers into it.
const std::vector<std::pair<std::u16string, std::u16string>>& ProjectConfig::FolderRoles() {
  static const std::vector<std::pair<std::u16string, std::u16string>> roles = {
      {u"routes", u"routes"},
      {u"controllers", u"controllers"},
      {u"middleware", u"middleware"},
      {u"requests", u"requests"},
      {u"views", u"views"},
      {u"components", u"_components"},
      {u"layouts", u"_layouts"},
      {u"partials", u"_partials"},
      {u"styles", u"styles"},
      {u"lib", u"lib"},
      {u"types", u"types"},
      {u"models", u"models"},
      {u"migrations", u"database/migrations"},
      {u"seeders", u"database/seeders"},
      {u"errors", u"errors"},
      {u"storage", u"lib"},
      {u"jobs", u"jobs"},
      {u"policies", u"policies"},
      {u"events", u"events"},
      {u"listeners", u"listeners"},
      {u"windows", u"."},
      {u"documents", u"documents"},
      {u"locales", u"locales"},
      {u"logging", u"lib"},
      {u"data", u"data"},
      {u"scripts", u"scripts"},
      {u"tests", u"tests"},
  };
  return roles;
}

namespace {

// Matches the role ignoring case and gives null for an unknown one. The pointer refers to the
// static table, so callers may keep it but do not own it.
const std::u16string* RoleDefault(std::u16string_view role) {
  for (const auto& [name, folder] : ProjectConfig::FolderRoles()) {
    if (Syntax::TextCase::EqualsIgnoringCase(name, role)) return &folder;
  }
  return nullptr;
}

// Empty text is refused first, because the next test reads text[0]. Digits are allowed after the
// first character only: "start2" passes and "2start" does not.
bool IsFunctionName(std::u16string_view text) {
  if (text.empty()) return false;
  auto letter = [](char16_t c) { return Syntax::CharClass::IsLetter(c) || c == u'_'; };
  if (!letter(text[0])) return false;
  for (char16_t c : text) {
    if (!letter(c) && !(c >= u'0' && c <= u'9')) return false;
  }
  return true;
}

}  // namespace

// A bad entry adds a warning and is skipped, so the other entries still take effect.
void ProjectConfig::ReadPaths(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"paths", config)) return;
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const std::u16string* folder = RoleDefault(key);
    if (!folder) {
      std::vector<std::u16string> roles;
      for (const auto& role : FolderRoles()) roles.push_back(role.first);
      config.Warnings.push_back(u"paths: unknown folder '" + key + u"' (expected " +
                                ProjectText::Join(roles, u", ") + u").");
      continue;
    }
    if (!it->value.IsString()) {
      config.Warnings.push_back(u"paths." + key + u" should be a string.");
      continue;
    }
    // Backslashes become slashes before the checks below, which look only for '/'. With the
    // trailing slashes dropped, "app\views\" is kept as "app/views", and an empty text means ".",
    // the project folder.
    std::u16string value = Trim(ProjectText::Replace(JsonText(it->value), u'\\', u'/'));
    while (!value.empty() && value.back() == u'/') value.pop_back();
    if (value.empty()) value = u".";
    // A drive letter counts as rooted with or without a slash after it, so both "C:/views" and
    // "C:views" are refused.
    bool rooted = value.starts_with(u'/') || (value.size() >= 2 && value[1] == u':' &&
                                              Syntax::CharClass::IsAsciiLetter(value[0]));
    // Whole parts are compared, so "a..b" is an ordinary folder name, while "a/../b" is refused
    // even though it would end up inside the project.
    bool climbs = false;
    for (const std::u16string& part : ProjectText::Split(value, u'/'))
      climbs = climbs || part == u"..";
    if (rooted || climbs) {
      config.Warnings.push_back(u"paths." + key +
                                u" should be a folder inside the project, such as \"" + *folder +
                                u"\", not \"" + value + u"\".");
      continue;
    }
    config.Paths.Set(key, value);
  }
  // Http.Views follows paths.views unless HttpViewsSet is true, so that flag has to be settled
  // before this runs for it to have an effect.
  if (const std::u16string* views = config.Paths.Find(u"views"); views && !config.HttpViewsSet) {
    config.Http.Views = *views;
  }
}

// Looks in the configured paths first, then the defaults, and falls back to the role's own name:
// with nothing configured, "seeders" gives "database/seeders" and an unknown "assets" gives
// "assets". The views test must stay ahead of RoleDefault, whose table also has a views entry and
// would hide Http.Views.
std::u16string ProjectConfig::PathFor(std::u16string_view role) const {
  if (const std::u16string* folder = Paths.Find(role)) return *folder;
  if (Syntax::TextCase::EqualsIgnoringCase(role, u"views")) return Http.Views;
  if (const std::u16string* folder = RoleDefault(role)) return *folder;
  return std::u16string(role);
}

// Members are taken in file order, so the last of several equal keys decides. A last one of the
// wrong type leaves the setting empty, since text() then returns none.
void ProjectConfig::ReadApp(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"app", config)) return;
  AppSettings& app = config.App;
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const JsonValue& value = it->value;
    // Captures key and value by reference, so it always speaks of the member in hand. It adds the
    // warning itself, and callers only store the result.
    auto text = [&]() -> std::optional<std::u16string> {
      if (value.IsString()) return std::u16string(JsonText(value));
      config.Warnings.push_back(u"app." + key + u" should be a string.");
      return std::nullopt;
    };
    if (key == u"main") {
      app.Main = text();
    } else if (key == u"main_function") {
      app.MainFunction = text();
      // Checked only when a string was read, so a value of another type gets one warning, not two.
      // The reset below keeps a refused name from being used.
      if (app.MainFunction && !IsFunctionName(*app.MainFunction)) {
        config.Warnings.push_back(
            u"app.main_function should be a function's name, such as "
            u"\"start\", not \"" +
            *app.MainFunction + u"\".");
        app.MainFunction.reset();
      }
    } else if (key == u"name") {
      app.Name = text();
    } else if (key == u"id") {
      app.Id = text();
    } else if (key == u"version") {
      app.Version = text();
    } else if (key == u"icon") {
      app.Icon = text();
    } else if (key == u"user_config") {
      app.UserConfig = Bool(JsonElement{value}, u"app.user_config", config).value_or(false);
    } else {
      config.Warnings.push_back(SettingsSections::Get(u"app").Unknown(key));
    }
  }
}

void ProjectConfig::ReadMake(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"make", config)) return;
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    if (key == u"syntax") {
      if (!it->value.IsString()) {
        config.Warnings.emplace_back(u"make.syntax should be a string.");
        continue;
      }
      std::u16string value(JsonText(it->value));
      // Compared exactly, so "XML" is refused. A refused value leaves Make.Syntax as it was.
      if (value == u"wendril" || value == u"xml") {
        config.Make.Syntax = value;
      } else {
        config.Warnings.push_back(u"make.syntax should be \"wendril\" or \"xml\", not \"" + value +
                                  u"\".");
      }
    } else {
      RefuseRetired(u"make." + key);
      config.Warnings.push_back(SettingsSections::Get(u"make").Unknown(key));
    }
  }
}

// A wrong shape throws here, where the other readers of this file add a warning; only an unknown
// key is let through with one.
void ProjectConfig::ReadAgents(const JsonElement& element, ProjectConfig& config) {
  std::u16string path = config.Path.value_or(u"wendril.json");
  if (!element.V.IsObject()) {
    throw ProjectConfigException(path +
                                 u": agents should be an object with an optional merge list.");
  }
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    if (key != u"merge") {
      config.Warnings.push_back(SettingsSections::Get(u"agents").Unknown(key));
      continue;
    }
    bool ok = it->value.IsArray();
    // Gathered apart from config, so AgentsMerge changes only once the whole list has passed.
    std::vector<std::u16string> files;
    if (ok) {
      for (const JsonValue& item : it->value.GetArray()) {
        // One blank or non-string item refuses the whole list. An empty list passes and leaves
        // nothing to merge.
        if (!item.IsString() || ProjectText::IsBlank(JsonText(item))) {
          ok = false;
          break;
        }
        files.emplace_back(JsonText(item));
      }
    }
    if (!ok) {
      throw ProjectConfigException(path +
                                   u": agents.merge should be a list of Markdown file paths, such "
                                   u"as [\"docs/project-guidance.md\"].");
    }
    // Replaces rather than appends, so with two merge members the later list is the one kept.
    config.AgentsMerge = files;
  }
}

void ProjectConfig::ReadTypes(const JsonElement& element, ProjectConfig& config) {
  if (!element.V.IsObject()) {
    config.Warnings.emplace_back(
        u"types should be an object, such as \"types\": { \"uuid\": { \"v\": 4 } }.");
    return;
  }
  const ProjectServices& services = ProjectServices::Current();
  std::vector<std::u16string> declarable;
  for (const std::u16string& type : Values::DeclarableTypes()) {
    // Leaving out any and fn makes them fail the built-in test below, and keeps them out of the
    // list the warning shows.
    if (type != u"any" && type != u"fn") declarable.push_back(type);
  }
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    // Trimmed and lower-cased for the lookup, so " UUID " sets the defaults of uuid. Warnings
    // quote the key as it was written.
    std::u16string name = Syntax::TextCase::ToLowerInvariant(Trim(key));
    bool built_in = false;
    for (const std::u16string& type : declarable) built_in = built_in || type == name;
    if (!built_in) {
      config.Warnings.push_back(u"types: '" + key +
                                u"' isn't a built-in type. Defaults can be set for: " +
                                ProjectText::Join(declarable, u", ") + u".");
      continue;
    }
    if (!it->value.IsObject()) {
      config.Warnings.push_back(u"types." + key +
                                u" should be an object of rules, such as { \"min\": 12 }.");
      continue;
    }
    // Goes through JSON text to turn a RapidJSON value into the runtime's own Value, which the
    // rule check and config.Types use.
    Value rules = Values::ParseJson(JsonToText(it->value));
    // The base services report no problem, so without installed ones the rules are stored
    // unchecked.
    if (auto problem = services.TypeRulesProblem(name, rules, u"types." + name)) {
      config.Warnings.push_back(u"types." + key + u": " + *problem);
      continue;
    }
    // A type named twice keeps its first position and takes the later rules. This also covers keys
    // that differ only in case, such as "uuid" and "UUID", which share one name by now.
    bool replaced = false;
    for (auto& entry : config.Types) {
      if (entry.first == name) {
        entry.second = rules;
        replaced = true;
      }
    }
    if (!replaced) config.Types.emplace_back(name, rules);
  }
}

// The same text goes to both Warnings and Errors when the retired files list is found.
void ProjectConfig::ReadConfig(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"config", config)) return;
  if (auto text = OldConfigFiles(element)) {
    config.Warnings.push_back(*text);
    config.Errors.push_back(*text);
  }
}

// Gives advice only when the last files member is a non-empty array of strings that each look like
// a file path, meaning they hold a dot or a slash. One item that fails ends it with none, so
// ["a.yaml", "blue"] counts as an ordinary setting.
std::optional<std::u16string> ProjectConfig::OldConfigFiles(const JsonElement& config_element) {
  const JsonValue* files = LastMember(config_element.V, u"files");
  if (!files || !files->IsArray() || files->Empty()) return std::nullopt;
  std::vector<std::u16string> advice;
  for (const JsonValue& item : files->GetArray()) {
    if (!item.IsString()) return std::nullopt;
    std::u16string file(JsonText(item));
    std::u16string check = Trim(file);
    while (!check.empty() && check.back() == u'?') check.pop_back();
    if (check.empty() || check.find_first_of(u"./") == std::u16string::npos) return std::nullopt;
    std::u16string slashed = ProjectText::Replace(file, u'\\', u'/');
    // The part after the last slash, or the whole text without one: "conf\.env.local" gives
    // ".env.local". The tests below need it because they look at how the file name starts and
    // ends.
    std::u16string name = slashed.substr(
        slashed.find_last_of(u'/') == std::u16string::npos ? 0 : slashed.find_last_of(u'/') + 1);
    // Tested before the endings, so ".env.yml" counts as an env file and not as YAML.
    if (name.starts_with(u".env")) {
      advice.push_back(file + u" is read on its own, for @env()");
    } else if (name.ends_with(u".wendril") || name.ends_with(u".wd.xml")) {
      // Compares the path as written, not just the name: "config.wendril" is already in place,
      // while "conf/config.wendril" gets the advice to move it.
      if (file == u"config.wendril" || file == u"config.wd.xml") {
        advice.push_back(file + u" beside wendril.json is read on its own");
      } else {
        advice.push_back(u"move " + file + u" beside wendril.json as " +
                         (name.ends_with(u".wd.xml") ? u"config.wd.xml" : u"config.wendril"));
      }
    } else if (name.ends_with(u".yaml") || name.ends_with(u".yml")) {
      advice.push_back(u"YAML config was removed, so move the values in " + file +
                       u" into this \"config\" section");
    } else {
      advice.push_back(u"move the values in " + file +
                       u" into this \"config\" section (or wendril.<env>.json's, for one "
                       u"environment)");
    }
  }
  return u"config.files was removed in 0.35, so none of these files is loaded and the app runs on "
         u"its defaults: " +
         ProjectText::Join(advice, u"; ") + u". Then delete config.files.";
}

// -- Time zones -----------------------------------------------------------------

std::optional<ProjectTimeZone> ProjectConfig::FindZone(std::u16string_view name) {
  std::u16string trimmed = Trim(name);
  if (trimmed.empty()) return std::nullopt;
  icu::UnicodeString id(trimmed.data(), static_cast<int32_t>(trimmed.size()));
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
  // ICU answers an id it doesn't know with its unknown zone rather than null, so that zone has to
  // be ruled out too. The caller owns what createTimeZone returns, hence the unique_ptr.
  if (zone && *zone != icu::TimeZone::getUnknown()) return MakeProjectTimeZone(std::move(zone));
  // Reached when ICU did not find the id as written; it accepts UTC in any casing.
  if (Syntax::TextCase::EqualsIgnoringCase(trimmed, u"utc")) {
    return MakeProjectTimeZone(
        std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(u"UTC")));
  }
  return std::nullopt;
}

// Builds the zone from a fixed rule instead of ICU's zone data, so DefaultZone has something to
// fall back on when the lookup finds nothing.
ProjectTimeZone ProjectConfig::London() {
  static const ProjectTimeZone london = [] {
    // In the arguments below, -1 with Sunday means the last one of the month. Times are
    // milliseconds of local wall time: 3600000 is 01:00 and 7200000 is 02:00, which in October is
    // still summer time and so 01:00 UTC. The last 3600000 is the hour added in summer.
    UErrorCode status = U_ZERO_ERROR;
    // One hour ahead from 01:00 on the last Sunday of March to 02:00 on the
    // last Sunday of October, as the United Kingdom keeps it.
    auto zone = std::make_unique<icu::SimpleTimeZone>(
        0, icu::UnicodeString(u"Europe/London"), UCAL_MARCH, -1, UCAL_SUNDAY, 3600000, UCAL_OCTOBER,
        -1, UCAL_SUNDAY, 7200000, 3600000, status);
    return MakeProjectTimeZone(std::move(zone));
  }();
  return london;
}

// The lookup runs once, on the first call, and its result is kept for the life of the process.
ProjectTimeZone ProjectConfig::DefaultZone() {
  static const ProjectTimeZone zone = [] {
    if (auto found = FindZone(u"Europe/London")) return *found;
    return London();
  }();
  return zone;
}

}  // namespace Wendril::Core
