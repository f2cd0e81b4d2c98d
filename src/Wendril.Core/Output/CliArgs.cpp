/*
 * Turns a command's raw arguments into named options and positionals in one pass from left to
 * right, then answers questions about the result. Each option goes through the same steps in a
 * fixed order: strip the dashes, split off an inline value, resolve the alias, take the next
 * argument as value, and last try the negated form.
 */
#include "Wendril.Core/Output/CliArgs.h"

#include <algorithm>

#include "Wendril.Syntax/Text/FlagText.h"

namespace Wendril::Output {
namespace {

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

CliArgs CliArgs::Parse(const std::vector<std::u16string>& arguments,
                       const std::set<std::u16string>* value_options,
                       const std::map<std::u16string, std::u16string>* aliases) {
  static const std::set<std::u16string> none;
  const std::set<std::u16string>& values = value_options ? *value_options : none;
  CliArgs result;
  bool options_on = true;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    // A lone dash and an empty argument count as positionals, and so does everything after a bare
    // double dash.
    if (!options_on || argument == u"-" || argument.empty() || argument[0] != u'-') {
      result.Positionals.push_back(argument);
      continue;
    }
    if (argument == u"--") {
      options_on = false;
      continue;
    }
    size_t dashes = argument.find_first_not_of(u'-');
    std::u16string name = dashes == std::u16string::npos ? u"" : argument.substr(dashes);
    std::optional<std::u16string> value;
    // Only the first equals sign splits: --a=b=c gives a the value b=c, and --a= gives it an empty
    // value, not "true". This comes before the alias lookup, which needs the bare name.
    if (size_t eq = name.find(u'='); eq != std::u16string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (aliases) {
      if (auto it = aliases->find(name); it != aliases->end()) name = it->second;
    }
    if (!value && values.count(name) && i + 1 < arguments.size()) {
      const std::u16string& next = arguments[i + 1];
      // A value may start with one dash, so --depth -1 takes -1 when depth is in value_options.
      // Two dashes start another option, and then depth holds "true".
      if (!(next.size() >= 2 && StartsWith(next, u"--"))) {
        value = next;
        ++i;
      }
    }
    // --no-color becomes color with the value "false". An inline value, or a value option whose
    // own name starts with no-, keeps the name as written.
    if (!value && name.size() > 2 && StartsWith(name, u"no-") && !values.count(name)) {
      name = name.substr(3);
      value = u"false";
    }
    result.Options[name] = value ? *value : u"true";
    if (std::find(result.Given.begin(), result.Given.end(), name) == result.Given.end()) {
      result.Given.push_back(name);
    }
  }
  return result;
}

std::optional<std::u16string> CliArgs::Value(const std::u16string& name) const {
  auto it = Options.find(name);
  if (it == Options.end()) return std::nullopt;
  return it->second;
}

std::optional<bool> CliArgs::Flag(const std::u16string& name) const {
  auto it = Options.find(name);
  if (it == Options.end()) return std::nullopt;
  return !Syntax::FlagText::IsNo(it->second);
}

std::vector<std::u16string> CliArgs::Unknown(const std::set<std::u16string>& known) const {
  std::vector<std::u16string> unknown;
  for (const auto& name : Given) {
    if (!known.count(name)) unknown.push_back(name);
  }
  return unknown;
}

}  // namespace Wendril::Output
