/*
 * Holds the known settings of each section and words the warnings about unknown ones. Build turns
 * a table of rows into sections, checking the names of the plain keys on the way, and All keeps
 * the result for the rest of the run. Section readers fetch a section with Get and call Unknown on
 * it for the warning text. A badly named key in the table or a section name that doesn't exist
 * throws std::logic_error, as a mistake in the program and not in a project file. Successor works
 * from its own table of retired keys.
 */
#include "Wendril.Core/Projects/SettingsSections.h"

#include <stdexcept>

#include "Wendril.Core/Projects/ProjectText.h"
#include "Wendril.Syntax/Text/NameCase.h"

namespace Wendril::Core {

namespace {

// The name is the dotted form that Get matches and that warnings show, with * or [] where a
// project has its own names or list entries. The order of the keys is the order in which Unknown
// lists them.
struct SectionRow {
  const char16_t* name;
  const char16_t* schema;
  std::vector<std::u16string> keys;
};

// The rows supply the keys named in warnings; the queue and serve readers decide by their own
// comparisons what they accept. A new setting therefore needs both a branch in its reader and a
// key here. Section names must stay unique, because Get returns the first match.
std::vector<SettingsSection> Build() {
  std::vector<SectionRow> rows = {
      {u"", u"", {u"$schema", u"name",     u"wendril",    u"jit",     u"timezone", u"standard",
                  u"strict",  u"packages", u"extensions", u"natives", u"paths",    u"types",
                  u"serve",   u"http",     u"queue",      u"lint",    u"test",     u"config",
                  u"format",  u"agents",   u"make",       u"app",     u"library",  u"libraries"}},
      {u"agents", u"agents", {u"merge"}},
      {u"make", u"make", {u"syntax"}},
      {u"app",
       u"app",
       {u"main", u"main_function", u"name", u"id", u"version", u"icon", u"user_config"}},
      {u"serve",
       u"serve",
       {u"root", u"public", u"port", u"host", u"docs", u"docs_port", u"docker"}},
      {u"serve.docker",
       u"serve/docker",
       {u"enabled", u"build", u"compose_file", u"service", u"mount"}},
      {u"lint", u"lint", {u"include", u"exclude", u"rules", u"warnings_as_errors"}},
      {u"test", u"test", {u"include", u"exclude", u"timeout", u"packages", u"env", u"database"}},
      {u"format",
       u"format",
       {u"enabled", u"rules", u"indent", u"tab_width", u"print_width", u"max_blank_lines",
        u"end_of_line", u"preserve", u"include", u"exclude"}},
      {u"http",
       u"http",
       {u"routes", u"middleware", u"groups", u"views", u"api_prefix", u"write_files", u"cors",
        u"auth", u"throttle", u"upload_limit", u"body_limit", u"headers", u"proxy", u"openapi",
        u"timeout", u"outbound"}},
      {u"http.routes[]", u"http/routes/[]/oneOf1", {u"file", u"prefix", u"api"}},
      {u"http.cors", u"http/cors", {u"origins", u"methods", u"headers", u"credentials"}},
      {u"http.outbound", u"http/outbound", {u"allow"}},
      {u"http.throttle", u"http/throttle", {u"limit", u"seconds", u"store"}},
      {u"http.openapi",
       u"http/openapi/oneOf1",
       {u"enabled", u"title", u"version", u"description", u"routes", u"file"}},
      {u"queue", u"queue", {u"default", u"connections", u"queues", u"failed", u"worker", u"env"}},
      {u"queue.connections.*",
       u"queue/connections/*",
       {u"driver", u"path", u"connection", u"url_env", u"tables", u"auto_create"}},
      {u"queue.connections.*.tables",
       u"queue/connections/*/tables",
       {u"jobs", u"failed", u"locks", u"batches"}},
      {u"queue.failed", u"queue/failed", {u"keep"}},
      {u"queue.worker", u"queue/worker", {u"concurrency", u"sleep"}},
      {u"queue.env.*", u"queue/env/*", {u"default"}},
      {u"http.auth",
       u"http/auth",
       {u"token_env",      u"login",          u"home",           u"sessions",
        u"auto_create",    u"folder",         u"users",          u"lifetime",
        u"remember",       u"cookie",         u"secure",         u"same_site",
        u"csrf",           u"attempts",       u"lockout",        u"reset_lifetime",
        u"passkey_origin", u"passkey_rp_id",  u"passkey_signup", u"passkey_remember",
        u"passkeys",       u"confirm_within", u"provider",       u"sign_in_with",
        u"guest_lifetime", u"guest_cookie",   u"adopt_guest"}},
  };
  std::vector<SettingsSection> sections;
  for (SectionRow& row : rows) {
    SettingsSection section{row.name, row.schema, {}};
    std::vector<std::u16string> plain;
    std::vector<std::u16string> dollar;
    // Sorts keys that start with $ apart from the rest, keeping the order within each group.
    // "$schema" stands first in its row but ends up last in Keys.
    for (std::u16string& key : row.keys) (key.starts_with(u'$') ? dollar : plain).push_back(key);
    // A bad name throws out of Build, so All never gets a finished list and the next call to it
    // tries again.
    SettingsSections::CheckNames(section.Name, plain);
    section.Keys = plain;
    section.Keys.insert(section.Keys.end(), dollar.begin(), dollar.end());
    sections.push_back(std::move(section));
  }
  return sections;
}

}  // namespace

// The label replaces the section's name in the message, which wildcard sections need to show the
// real path. For "queue.worker" and the key "speed", without a label, the text is: unknown setting
// 'queue.worker.speed' (expected concurrency or sleep). The root section has an empty name, so
// there the key stands alone, without a leading dot.
std::u16string SettingsSection::Unknown(std::u16string_view key,
                                        std::optional<std::u16string_view> label) const {
  std::u16string_view where_label = label ? *label : std::u16string_view(Name);
  std::u16string where = where_label.empty()
                             ? std::u16string(key)
                             : std::u16string(where_label) + u"." + std::u16string(key);
  std::vector<std::u16string> listed;
  // Keys that start with $ are known but aren't offered as suggestions.
  for (const std::u16string& k : Keys) {
    if (!k.starts_with(u'$')) listed.push_back(k);
  }
  std::u16string list;
  // One key is shown as it is, and more are joined with commas and a final "or": "jobs, failed,
  // locks or batches". Taking end() - 1 needs a list that isn't empty, which the second branch
  // makes sure of.
  if (listed.size() == 1) {
    list = listed[0];
  } else if (!listed.empty()) {
    std::vector<std::u16string> head(listed.begin(), listed.end() - 1);
    list = ProjectText::Join(head, u", ") + u" or " + listed.back();
  }
  return u"unknown setting '" + where + u"' (expected " + list + u").";
}

namespace SettingsSections {

// The static is built once, on the first call, even when several threads arrive together. It is
// const and stays for the rest of the run, so references from Get remain valid.
const std::vector<SettingsSection>& All() {
  static const std::vector<SettingsSection> sections = Build();
  return sections;
}

// Matches the name exactly and expands no wildcards: callers ask for "queue.env.*", not for the
// section of a particular environment.
const SettingsSection& Get(std::u16string_view name) {
  for (const SettingsSection& section : All()) {
    if (section.Name == name) return section;
  }
  throw std::logic_error("no settings section of that name");
}

// Takes the full dotted key, such as "format.tabWidth", and compares it exactly; a key that isn't
// retired gives nothing. The views in the table point at string literals, so they stay valid.
std::optional<std::u16string> Successor(std::u16string_view key) {
  static const std::vector<std::pair<std::u16string_view, std::u16string_view>> retired = {
      {u"lint.warningsAsErrors", u"lint.warnings_as_errors"},
      {u"format.tabWidth", u"format.tab_width"},
      {u"format.printWidth", u"format.print_width"},
      {u"format.maxBlankLines", u"format.max_blank_lines"},
      {u"format.endOfLine", u"format.end_of_line"},
      {u"format.rules.statementPerLine", u"format.rules.statement_per_line"},
      {u"format.rules.tidyTags", u"format.rules.tidy_tags"},
      {u"format.rules.wrapAttributes", u"format.rules.wrap_attributes"},
      {u"format.rules.trimTrailingWhitespace", u"format.rules.trim_trailing_whitespace"},
      {u"format.rules.collapseBlankLines", u"format.rules.collapse_blank_lines"},
      {u"format.rules.finalNewline", u"format.rules.final_newline"},
      {u"format.rules.braceStyle", u"format.rules.brace_style"},
      {u"format.rules.wrapStrings", u"format.rules.wrap_strings"},
      {u"format.rules.wrapChains", u"format.rules.wrap_chains"},
      {u"format.rules.wrapBodies", u"format.rules.wrap_bodies"},
      {u"format.rules.wrapComments", u"format.rules.wrap_comments"},
      {u"make.format", u"make.syntax"},
  };
  for (const auto& [old_key, successor] : retired) {
    if (old_key == key) return std::u16string(successor);
  }
  return std::nullopt;
}

// A name may start with one $, then needs a lower-case letter, followed by lower-case letters,
// digits and single underscores, and can't end in an underscore. "docs_port" passes; "docsPort",
// "docs__port" and "docs_" fail.
bool IsSettingName(std::u16string_view name) {
  // A lone "$" becomes empty here and is refused by the next check, which also keeps name[0] and
  // back() from reading an empty view.
  if (!name.empty() && name[0] == u'$') name.remove_prefix(1);
  if (name.empty() || name[0] < u'a' || name[0] > u'z') return false;
  for (std::size_t i = 1; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
    if (c == u'_' && name[i - 1] == u'_') return false;
  }
  return name.back() != u'_';
}

// Gives nothing for a good name, otherwise a message with the snake_case spelling to use instead.
std::optional<std::u16string> NameProblem(std::u16string_view section, std::u16string_view key) {
  if (IsSettingName(key)) return std::nullopt;
  return u"wendril.json registers setting '" + std::u16string(key) + u"' in " +
         std::u16string(section) + u": settings are snake_case (" + Syntax::NameCase::Snake(key) +
         u").";
}

// Stops at the first bad name. The message is converted to UTF-8 because std::logic_error takes a
// narrow string.
void CheckNames(std::u16string_view section, const std::vector<std::u16string>& names) {
  for (const std::u16string& name : names) {
    if (auto problem = NameProblem(section, name)) {
      throw std::logic_error(ProjectText::ToUtf8(*problem));
    }
  }
}

}  // namespace SettingsSections

}  // namespace Wendril::Core
