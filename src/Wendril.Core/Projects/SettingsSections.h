// The table of known keys of wendril.json, one section per object of the
// file, and the retired camelCase keys. Built once per process; section
// readers report unknown keys against it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {

struct SettingsSection {
  std::u16string Name;
  std::u16string SchemaPath;
  std::vector<std::u16string> Keys;

  // "unknown setting '<where>' (expected <keys>)."; the label defaults to
  // the section's name.
  std::u16string Unknown(std::u16string_view key,
                         std::optional<std::u16string_view> label = std::nullopt) const;
};

namespace SettingsSections {

// All 22 sections in table order.
const std::vector<SettingsSection>& All();
// The section of that name ("" for the top level); the name must exist.
const SettingsSection& Get(std::u16string_view name);
// The successor of a retired key (exact match), or none.
std::optional<std::u16string> Successor(std::u16string_view key);
// The naming rule of setting keys: snake_case with no doubled or trailing
// "_", after an optional leading "$".
bool IsSettingName(std::u16string_view name);
// "wendril.json registers setting '{key}' in {section}: settings are
// snake_case ({snake})." for a key that breaks the rule, else none.
std::optional<std::u16string> NameProblem(std::u16string_view section, std::u16string_view key);
// Checks setting names against the rule; a name that breaks it is a fault of
// the table itself and throws std::logic_error with the problem.
void CheckNames(std::u16string_view section, const std::vector<std::u16string>& names);

}  // namespace SettingsSections

}  // namespace Wendril::Core
