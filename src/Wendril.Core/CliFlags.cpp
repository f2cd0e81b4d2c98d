/*
 * Answers an option that a command no longer accepts with a sentence naming its replacement. The
 * lookup cuts an "=value" tail from the argument, then scans one fixed table for the pair of
 * command and option, so the same spelling can have different answers, or none, under different
 * commands. CliReference asks here before it falls back to its plain unknown-option message.
 */
#include "Wendril.Core/CliFlags.h"

#include <array>

namespace Wendril::Core {
namespace {

struct RetiredOption {
  std::u16string_view Command;
  std::u16string_view Option;
  std::u16string_view Replacement;
};

// Option is compared with its dashes on, and Replacement goes into the sentence as it stands, so
// it can name two options or a whole other command.
constexpr std::array kRetired = {
    RetiredOption{u"check", u"--format", u"--output text|json"},
    RetiredOption{u"check", u"--warnaserror", u"--warnings-as-errors"},
    RetiredOption{u"queue", u"--format", u"--output text|json"},
    RetiredOption{u"db", u"--format",
                  u"--output text|json for db status, or --syntax wendril|xml for db diff"},
    RetiredOption{u"openapi", u"--yaml", u"--output yaml"},
    RetiredOption{u"openapi", u"--json", u"--output json"},
    RetiredOption{u"make", u"--format", u"--syntax wendril|xml"},
    RetiredOption{u"docs", u"--format", u"--syntax wendril|xml"},
    RetiredOption{u"mcp", u"--format", u"--syntax wendril|xml"},
    RetiredOption{u"convert", u"--to", u"--syntax wendril|xml"},
    RetiredOption{u"update", u"--version", u"wendril version use <version>"},
    RetiredOption{u"update", u"--tag", u"wendril version use <version>"},
};

}  // namespace

std::optional<std::u16string> CliFlags::Retired(std::u16string_view command,
                                                std::u16string_view argument) {
  if (argument.empty() || argument[0] != u'-') return std::nullopt;
  std::u16string_view option = argument;
  // The search can start after the leading dash; --format=json is cut at index 8 and looked up as
  // --format.
  if (size_t eq = argument.find(u'=', 1); eq != std::u16string_view::npos) {
    option = argument.substr(0, eq);
  }
  for (const auto& entry : kRetired) {
    if (entry.Command == command && entry.Option == option) {
      std::u16string text = u"wendril ";
      text.append(command).append(u": ").append(option).append(u" was renamed. Use ");
      text.append(entry.Replacement).append(u".");
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace Wendril::Core
