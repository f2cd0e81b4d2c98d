/*
 * Resolves references to standards and layers their lint and format settings onto a ProjectConfig.
 * ApplyStandards loads each reference and hands its text to ApplyStandard, which calls back into
 * ApplyStandards for whatever that standard extends before reading its own members, so a base
 * comes first and the extending standard overrides it. The shared chain holds the standards open
 * at that moment and exposes loops. SourceLabel and ReadingStandard tell the readers whose
 * settings they are handling; SetRule uses the recorded labels to decide which earlier rules a
 * wildcard replaces, and SeverityFor looks up the result.
 */
#include "Wendril.Core/Projects/Standards.h"

#include <cstdlib>
#include <filesystem>

#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/SettingsSections.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

namespace fs = std::filesystem;
using ProjectText::FromUtf8;
using ProjectText::ToUtf8;

namespace {

// This text goes through ParseJson and the same readers as a standard from disk, so it must stay
// valid JSON with keys those readers know.
constexpr std::u16string_view kRecommended =
    u"{\r\n"
    u"  \"name\": \"wendril:recommended\",\r\n"
    u"  \"description\": \"The default. Style rules (WD6xxx, such as WD6001 early returns) are "
    u"warnings, and files use the formatter's standard layout.\",\r\n"
    u"  \"lint\": {\r\n"
    u"    \"rules\": { \"WD6*\": \"warning\" }\r\n"
    u"  },\r\n"
    u"  \"format\": {\r\n"
    u"    \"print_width\": 80,\r\n"
    u"    \"max_blank_lines\": 1,\r\n"
    u"    \"end_of_line\": \"auto\",\r\n"
    u"    \"rules\": {\r\n"
    u"      \"indent\": true,\r\n"
    u"      \"statement_per_line\": true,\r\n"
    u"      \"tidy_tags\": true,\r\n"
    u"      \"wrap_attributes\": true,\r\n"
    u"      \"trim_trailing_whitespace\": true,\r\n"
    u"      \"collapse_blank_lines\": true,\r\n"
    u"      \"final_newline\": true,\r\n"
    u"      \"spacing\": true,\r\n"
    u"      \"brace_style\": true,\r\n"
    u"      \"wrap_strings\": true,\r\n"
    u"      \"wrap_chains\": true,\r\n"
    u"      \"wrap_bodies\": true,\r\n"
    u"      \"wrap_comments\": true\r\n"
    u"    }\r\n"
    u"  }\r\n"
    u"}";

// Holds only the differences: the format settings come from the extended standard, and the same
// "WD6*" key overwrites its "warning" with "error".
constexpr std::u16string_view kStrict =
    u"{\r\n"
    u"  \"name\": \"wendril:strict\",\r\n"
    u"  \"description\": \"wendril:recommended, with style rules as errors and warnings failing "
    u"wendril check.\",\r\n"
    u"  \"extends\": \"wendril:recommended\",\r\n"
    u"  \"lint\": {\r\n"
    u"    \"rules\": { \"WD6*\": \"error\" },\r\n"
    u"    \"warnings_as_errors\": true\r\n"
    u"  }\r\n"
    u"}";

// "WD6*", "WD*" and "wd6001" pass. "WD60011" fails on its fifth digit, and "WD6*1" fails because
// the scan stops after the star, short of the end.
bool IsRuleKey(std::u16string_view code) {
  // ^WD\d{0,4}\*?$ ignoring case
  if (code.size() < 2 || Syntax::TextCase::LowerAscii(code[0]) != u'w' ||
      Syntax::TextCase::LowerAscii(code[1]) != u'd')
    return false;
  size_t at = 2;
  size_t digits = 0;
  while (at < code.size() && code[at] >= u'0' && code[at] <= u'9') {
    ++at;
    ++digits;
  }
  if (digits > 4) return false;
  if (at < code.size() && code[at] == u'*') ++at;
  return at == code.size();
}

}  // namespace

namespace Standards {

// The spelling here is the one Resolve returns. A name added here needs a branch in BuiltInText
// too, or IsBuiltInName denies it and ApplyStandards tries to read it as a file.
const std::vector<std::u16string>& BuiltInNames() {
  static const std::vector<std::u16string> names{u"wendril:recommended", u"wendril:strict"};
  return names;
}

// The views point at constants with static storage, so they stay valid for the whole run.
std::optional<std::u16string_view> BuiltInText(std::u16string_view name) {
  if (Syntax::TextCase::EqualsIgnoringCase(name, u"wendril:recommended")) return kRecommended;
  if (Syntax::TextCase::EqualsIgnoringCase(name, u"wendril:strict")) return kStrict;
  return std::nullopt;
}

bool IsBuiltInName(const std::optional<std::u16string>& text) {
  return text && BuiltInText(*text).has_value();
}

std::u16string Resolve(std::u16string_view raw, const std::optional<std::u16string>& base,
                       const ProjectConfig::FileExists& file_exists) {
  std::u16string reference = ProjectText::Trim(raw);
  if (reference.empty()) throw ProjectConfigException(u"A standard can't be an empty string.");
  // The prefix is reserved for built-in names, so a misspelt "wendril:strct" fails with the list
  // of names instead of being looked up on disk.
  if (reference.size() >= 8 && Syntax::TextCase::StartsWithIgnoringCase(reference, u"wendril:")) {
    for (const std::u16string& name : BuiltInNames()) {
      // Returns the table's spelling, not the user's: "Wendril:Strict" becomes "wendril:strict",
      // so labels and later comparisons see one form.
      if (Syntax::TextCase::EqualsIgnoringCase(name, reference)) return name;
    }
    throw ProjectConfigException(u"there is no built-in standard '" + reference +
                                 u"'. Built-in standards: " +
                                 ProjectText::Join(BuiltInNames(), u", ") + u".");
  }
  // A UTF-16 string can carry a NUL, but system calls would end the path at it and open something
  // else.
  if (reference.find(u'\0') != std::u16string::npos) {
    throw ProjectConfigException(u"the standard '" + reference + u"' is not a valid path.");
  }
  std::u16string path = reference;
  // Only a bare "~" or one followed by a separator means the home folder; "~other/x" stays an
  // ordinary relative path.
  if (reference == u"~" || reference.starts_with(u"~/") || reference.starts_with(u"~\\")) {
    const char* home = std::getenv("HOME");
    std::u16string rest = reference.size() > 2 ? reference.substr(2) : std::u16string();
    path = FromUtf8((fs::path(home ? home : "") / fs::path(ToUtf8(rest))).string());
  }
  std::u16string candidate;
  // Building or converting the path can throw; the failure is reported with the reference as the
  // user wrote it.
  try {
    fs::path p(ToUtf8(path));
    if (!p.is_absolute()) {
      p = fs::path(ToUtf8(base ? *base : ProjectConfig::FullPath(u""))) / p;
    }
    candidate = ProjectConfig::FullPath(FromUtf8(p.string()));
  } catch (const std::exception&) {
    throw ProjectConfigException(u"the standard '" + reference + u"' is not a valid path.");
  }
  // The path itself wins over the file inside it. This relies on file_exists saying no to a
  // folder, or the folder would be returned as the standard.
  if (file_exists(candidate)) return candidate;
  std::u16string inside = candidate + u"/wendril-standard.json";
  if (file_exists(inside)) return inside;
  throw ProjectConfigException(u"can't find the standard '" + reference + u"' (looked for " +
                               candidate + u" and " + inside + u").");
}

}  // namespace Standards

// Reads a single string as a list of one. An empty array gives an empty list without a warning; a
// wrong type gives none and one warning.
std::optional<std::vector<std::u16string>> ProjectConfig::StandardList(const JsonElement& element,
                                                                       std::u16string_view name,
                                                                       ProjectConfig& config) {
  const JsonValue& v = element.V;
  if (v.IsString()) return std::vector<std::u16string>{std::u16string(JsonText(v))};
  if (v.IsArray()) {
    std::vector<std::u16string> list;
    // One entry that isn't a string discards the whole list, so a list is never half applied.
    bool ok = true;
    for (const JsonValue& item : v.GetArray()) {
      if (!item.IsString()) {
        ok = false;
        break;
      }
      list.emplace_back(JsonText(item));
    }
    if (ok) return list;
  }
  config.Warnings.push_back(std::u16string(name) +
                            u" should be a standard's name or path, such as "
                            u"\"wendril:recommended\" or \"./standards/team.json\", or a list of "
                            u"them.");
  return std::nullopt;
}

// The short name shown in messages and recorded as a setting's source. With root /work/app,
// /work/app/standards/team.json becomes standards/team.json and /work/shared/x.json becomes
// ../shared/x.json. The comparison is on the text of the paths alone.
std::u16string ProjectConfig::LabelFor(const ProjectConfig& config,
                                       const std::u16string& resolved) {
  if (Standards::IsBuiltInName(resolved)) return resolved;
  fs::path relative = fs::path(ToUtf8(resolved)).lexically_relative(fs::path(ToUtf8(config.Root)));
  // There is no relative form when the two paths have different roots, such as two Windows drives;
  // the full path then serves as the label.
  if (relative.empty()) return resolved;
  return FromUtf8(relative.generic_string());
}

// The caller notes the size of Warnings before reading and passes it as first, so only warnings
// added since then get the label.
void ProjectConfig::PrefixWarnings(ProjectConfig& config, size_t first, std::u16string_view label) {
  for (size_t i = first; i < config.Warnings.size(); ++i) {
    config.Warnings[i] = u"standard " + std::u16string(label) + u": " + config.Warnings[i];
  }
}

// Applies the references in order, so a later one overrides an earlier one. The chain holds open
// standards, not finished ones: two branches may share a base, which is then applied twice, and
// only a standard that reaches itself is an error.
void ProjectConfig::ApplyStandards(ProjectConfig& config,
                                   const std::vector<std::u16string>& references,
                                   const std::optional<std::u16string>& base_folder,
                                   std::vector<std::u16string>& chain,
                                   const FileExists& file_exists, const ReadText& read_text) {
  for (const std::u16string& reference : references) {
    std::u16string resolved = Standards::Resolve(reference, base_folder, file_exists);
    for (const std::u16string& held : chain) {
      if (Syntax::TextCase::EqualsIgnoringCase(held, resolved)) {
        // The message shows the whole path round the loop: with a.json and b.json open and a.json
        // met again, it reads "a.json -> b.json -> a.json".
        std::vector<std::u16string> labels;
        labels.reserve(chain.size());
        for (const std::u16string& link : chain) labels.push_back(LabelFor(config, link));
        labels.push_back(LabelFor(config, resolved));
        throw ProjectConfigException(u"the standards extend each other in a loop: " +
                                     ProjectText::Join(labels, u" -> ") + u".");
      }
    }
    bool built_in = Standards::IsBuiltInName(resolved);
    std::u16string text;
    if (built_in) {
      text = std::u16string(*Standards::BuiltInText(resolved));
    } else {
      try {
        text = read_text(resolved);
      } catch (const ProjectConfigException&) {
        // Already worded for the user, so it passes unchanged; other exceptions get the path added
        // below.
        throw;
      } catch (const std::exception& e) {
        throw ProjectConfigException(u"can't read the standard " + resolved + u": " +
                                     FromUtf8(e.what()));
      }
      // Each file is listed once, in the order first read, however many standards extend it.
      bool seen = false;
      for (const std::u16string& file : config.StandardFiles) seen = seen || file == resolved;
      if (!seen) config.StandardFiles.push_back(resolved);
    }
    // Pushed before the call so that whatever this standard extends is checked against it, and
    // popped after so that a sibling may use it again.
    chain.push_back(resolved);
    ApplyStandard(config, text, resolved, built_in, chain, file_exists, read_text);
    chain.pop_back();
  }
}

void ProjectConfig::ApplyStandard(ProjectConfig& config, std::u16string_view standard_text,
                                  const std::u16string& resolved, bool built_in,
                                  std::vector<std::u16string>& chain, const FileExists& file_exists,
                                  const ReadText& read_text) {
  std::u16string label = LabelFor(config, resolved);
  // The root and the key views below point into the document, so this pointer has to live until
  // the members are read.
  std::shared_ptr<const JsonDocument> document = ParseJson(standard_text, resolved);
  const JsonValue& root = document->Doc;
  if (!root.IsObject()) {
    throw ProjectConfigException(resolved +
                                 u": a standard should hold an object, e.g. { \"extends\": "
                                 u"\"wendril:recommended\", \"lint\": { \u2026 } }.");
  }
  std::vector<std::u16string> extends;
  // Taken out before the other members, wherever it stands in the object, because the base must be
  // in place before this standard overrides it.
  if (const JsonValue* value = LastMember(root, u"extends")) {
    size_t before = config.Warnings.size();
    auto list = StandardList(JsonElement{*value}, u"extends", config);
    // Labelled now, since the nested standards add warnings with labels of their own; doing it
    // later would prefix those a second time.
    PrefixWarnings(config, before, label);
    if (list) extends = *list;
  }
  // A file's relative references start from its own folder, so "./base.json" in
  // /work/app/standards/team.json means /work/app/standards/base.json.
  std::optional<std::u16string> base =
      built_in ? std::optional<std::u16string>(config.Root)
               : std::optional<std::u16string>(
                     FromUtf8(fs::path(ToUtf8(resolved)).parent_path().string()));
  ApplyStandards(config, extends, base, chain, file_exists, read_text);

  // Set only after the nested call, which leaves SourceLabel at a base's label and ReadingStandard
  // false. The warning mark is taken here for the same reason: it must skip the nested warnings.
  size_t first = config.Warnings.size();
  config.SourceLabel = label;
  config.ReadingStandard = true;
  AppliedStandard applied{label, std::nullopt, std::nullopt,
                          built_in ? std::nullopt : std::optional<std::u16string>(resolved),
                          extends};
  try {
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
      std::u16string_view key = JsonText(it->name);
      JsonElement element{it->value};
      if (key == u"$schema" || key == u"extends") continue;
      if (key == u"name") {
        applied.Name = String(element, u"name", config);
      } else if (key == u"description") {
        applied.Description = String(element, u"description", config);
      } else if (key == u"lint") {
        ReadLint(element, config);
      } else if (key == u"format") {
        ReadFormat(element, config);
      } else {
        // Only a warning, so the standard's other settings still take effect.
        config.Warnings.push_back(u"unknown setting '" + std::u16string(key) +
                                  u"' (a standard holds name, description, extends, lint and "
                                  u"format; other settings belong in wendril.json).");
      }
    }
  } catch (...) {
    // Without this, a config kept after the failure would go on refusing include and exclude as if
    // a standard were being read.
    config.ReadingStandard = false;
    throw;
  }
  // SourceLabel keeps this standard's label, so whoever reads settings next must set its own
  // first.
  config.ReadingStandard = false;
  PrefixWarnings(config, first, label);
  // Appended after the nested call, so a base stands before the standard that extends it.
  config.AppliedStandards.push_back(std::move(applied));
}

// -- lint -------------------------------------------------------------------------

const std::vector<std::u16string>& LintSettings::Severities() {
  // The only severities ReadLint accepts; its warning spells the same list out by hand, so the two
  // must change together.
  static const std::vector<std::u16string> names{u"off", u"hint", u"info", u"warning", u"error"};
  return names;
}

// Records who set a value, under its dotted path such as "lint.rules.WD6*". SetRule depends on
// these records.
void ProjectConfig::Set(ProjectConfig& config, std::u16string_view key) {
  config.SettingSources.Set(key, config.SourceLabel);
}

void ProjectConfig::ReadLint(const JsonElement& element, ProjectConfig& config) {
  if (!Object(element, u"lint", config)) return;
  for (auto it = element.V.MemberBegin(); it != element.V.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    const JsonValue& value = it->value;
    if (key == u"include" || key == u"exclude") {
      // The file lists describe one project's folders, so a shared standard may not set them.
      if (config.ReadingStandard) {
        config.Warnings.push_back(u"lint." + key +
                                  u" belongs in the project's wendril.json, not in a standard.");
        continue;
      }
      auto list = Strings(JsonElement{value}, u"lint." + key, u"[\"drafts/**\"]", u"paths", config);
      // The new list replaces the old one whole; nothing is appended.
      if (list) (key == u"include" ? config.Lint.Include : config.Lint.Exclude) = *list;
      Set(config, u"lint." + key);
    } else if (key == u"warnings_as_errors") {
      if (value.IsBool()) {
        config.Lint.WarningsAsErrors = value.GetBool();
        Set(config, u"lint.warnings_as_errors");
      } else {
        config.Warnings.emplace_back(u"lint.warnings_as_errors should be true or false.");
      }
    } else if (key == u"rules") {
      if (!value.IsObject()) {
        config.Warnings.emplace_back(u"lint.rules should be an object { \u2026 }.");
        continue;
      }
      for (auto rule = value.MemberBegin(); rule != value.MemberEnd(); ++rule) {
        std::u16string code(JsonText(rule->name));
        // Stays empty for a value that isn't a string, which then matches no name and gets the
        // same warning as a misspelt one. " Warning " becomes "warning", and "Information" becomes
        // "info".
        std::u16string severity;
        if (rule->value.IsString()) {
          severity = Syntax::TextCase::ToLowerInvariant(ProjectText::Trim(JsonText(rule->value)));
          if (severity == u"information") severity = u"info";
        }
        bool known = false;
        for (const std::u16string& name : LintSettings::Severities())
          known = known || name == severity;
        if (!known) {
          config.Warnings.push_back(u"lint.rules." + code +
                                    u" should be one of off, hint, info, warning, error.");
          continue;
        }
        if (!IsRuleKey(code)) {
          config.Warnings.push_back(u"lint.rules key '" + code +
                                    u"' should be a code such as WD3003, or a prefix such as "
                                    u"WD3*.");
          continue;
        }
        SetRule(config, code, severity);
      }
    } else {
      RefuseRetired(u"lint." + key);
      config.Warnings.push_back(SettingsSections::Get(u"lint").Unknown(key));
    }
  }
}

// A wildcard removes the narrower rules it covers from other sources, because SeverityFor prefers
// the more specific key and would let them win. If a standard sets "WD6001" to "off" and the
// project sets "WD6*" to "error", the older rule goes and WD6001 is an error. A plain code removes
// nothing.
void ProjectConfig::SetRule(ProjectConfig& config, std::u16string_view code,
                            std::u16string_view severity) {
  if (code.ends_with(u'*')) {
    std::u16string_view prefix = code.substr(0, code.size() - 1);
    // Collected first and removed afterwards, so Rules doesn't change while it is being walked.
    std::vector<std::u16string> doomed;
    for (const auto& [rule, ignored] : config.Lint.Rules) {
      if (Syntax::TextCase::EqualsIgnoringCase(rule, code)) continue;
      if (!Syntax::TextCase::StartsWithIgnoringCase(rule, prefix)) continue;
      const std::u16string* origin = config.SettingSources.Find(u"lint.rules." + rule);
      // Rules from the same source stand side by side, so "WD6001" next to "WD6*" in one file
      // works in either order.
      if (origin && *origin == config.SourceLabel) continue;
      doomed.push_back(rule);
    }
    for (const std::u16string& rule : doomed) {
      config.Lint.Rules.Remove(rule);
      // The source record goes with the rule, or it would name an origin for a setting that no
      // longer exists.
      config.SettingSources.Remove(u"lint.rules." + rule);
    }
  }
  config.Lint.Rules.Set(code, std::u16string(severity));
  Set(config, u"lint.rules." + std::u16string(code));
}

// The exact code wins, then the wildcard with the longest prefix; none means that no rule covers
// the code. With "WD*" as info and "WD6*" as warning, WD6001 is a warning.
std::optional<std::u16string> ProjectConfig::SeverityFor(std::u16string_view code) const {
  if (code.empty() || Lint.Rules.empty()) return std::nullopt;
  if (const std::u16string* exact = Lint.Rules.Find(code)) return *exact;
  const std::pair<std::u16string, std::u16string>* best = nullptr;
  for (const auto& entry : Lint.Rules) {
    const std::u16string& key = entry.first;
    if (!key.ends_with(u'*')) continue;
    if (!Syntax::TextCase::StartsWithIgnoringCase(
            code, std::u16string_view(key).substr(0, key.size() - 1))) {
      continue;
    }
    // Two matching wildcards of equal length can differ only in case, and then the first one
    // stays.
    if (!best || key.size() > best->first.size()) best = &entry;
  }
  if (best) return best->second;
  return std::nullopt;
}

}  // namespace Wendril::Core
