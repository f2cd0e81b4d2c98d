// A command's parsed arguments: options by name (aliases resolved, values as
// text), positionals in order, and the order in which options were given.
// Parsing never fails; unknown options are found afterwards by the caller.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Wendril::Output {

class CliArgs {
 public:
  // Option name (no dashes) -> value; a bare flag holds "true", a negated
  // flag "false"; a later occurrence replaces an earlier one.
  std::map<std::u16string, std::u16string> Options;
  std::vector<std::u16string> Positionals;
  // Option names in the order they first appeared, each once.
  std::vector<std::u16string> Given;

  static CliArgs Parse(const std::vector<std::u16string>& arguments,
                       const std::set<std::u16string>* value_options = nullptr,
                       const std::map<std::u16string, std::u16string>* aliases = nullptr);

  // The value given, or nullopt when the option was not given.
  std::optional<std::u16string> Value(const std::u16string& name) const;
  // Not given: nullopt; a value that reads as no ("0", "n", "no", "off",
  // "false"): false; anything else, a bare flag too: true.
  std::optional<bool> Flag(const std::u16string& name) const;
  bool Has(const std::u16string& name) const { return Options.count(name) != 0; }
  // The given names that are not in `known`, in the order given.
  std::vector<std::u16string> Unknown(const std::set<std::u16string>& known) const;

  friend bool operator==(const CliArgs&, const CliArgs&) = default;
};

}  // namespace Wendril::Output
