// The one table of the toolchain's commands and global options, and what is
// built on it: lookups, the help printers, usage lines and the shared option
// parser with its unknown-option check. The dispatcher, every command that
// parses options, and the documentation site read it; it never changes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Output/CliArgs.h"

namespace Wendril::Output {
class CliStyle;
class TextWriter;
}  // namespace Wendril::Output

namespace Wendril::Core {

// One option row as help shows it; `Name` is also what the parser reads
// ("--port, -p N"). Rows without a dashed piece ("status") are subcommands.
struct CliOption {
  std::u16string Name;
  std::u16string Description;

  // The dashed pieces of `Name` without their dashes: "--port, -p N" gives
  // port and p.
  std::vector<std::u16string> Flags() const;
  // The first flag longer than one character, else the first flag.
  std::optional<std::u16string> Long() const;
  // Whether the option reads the next argument as its value.
  bool TakesValue() const;

  friend bool operator==(const CliOption&, const CliOption&) = default;
};

struct CliExample {
  std::u16string Command;
  std::u16string Does;

  friend bool operator==(const CliExample&, const CliExample&) = default;
};

struct CliCommand {
  std::u16string Name;
  // One or more lines separated by LF, each starting with the program name.
  std::u16string Usage;
  std::u16string Summary;
  std::vector<CliOption> Options;
  std::vector<CliExample> Examples;
  std::optional<std::u16string> Guide;
  std::u16string Group;
  // Paragraphs separated by LF.
  std::optional<std::u16string> Details;

  friend bool operator==(const CliCommand&, const CliCommand&) = default;
};

struct CliGroup {
  std::u16string Key;
  std::vector<std::u16string> Commands;
};

struct CliReference {
  static const std::vector<CliCommand>& Commands();
  static const std::vector<CliGroup>& Groups();
  static const std::vector<CliOption>& GlobalOptions();

  // The commands' names in the table's order, without building the table.
  static std::span<const std::u16string_view> Names();
  // The command of that exact name, or null (a word that names none builds nothing).
  static const CliCommand* Find(std::u16string_view name);
  // As `Find`; a missing name is a fault of the caller (std::logic_error).
  static const CliCommand& Get(std::u16string_view name);

  // "Usage: " before the first usage line, seven spaces before every other.
  static std::u16string Usage(std::u16string_view name);
  static std::u16string UnknownOption(std::u16string_view command, std::u16string_view option);

  static Output::CliArgs Parse(std::u16string_view command,
                               const std::vector<std::u16string>& arguments);
  // Given options that neither the command nor the global options know,
  // written back with their dashes.
  static std::vector<std::u16string> Unknown(std::u16string_view command,
                                             const Output::CliArgs& parsed);
  // The message for the first unknown or retired option, or nullopt.
  static std::optional<std::u16string> OptionProblem(std::u16string_view command,
                                                     const Output::CliArgs& parsed);

  static void PrintUsage(Output::TextWriter& writer, std::u16string_view version);
  static void PrintCommand(Output::TextWriter& writer, const CliCommand& command);

  // Colours an example command line: the program and command green, options
  // yellow.
  static std::u16string Highlight(const Output::CliStyle& style, std::u16string_view line);
  // Up to and including the first ". " full stop (not at the start).
  static std::u16string FirstSentence(std::u16string_view text);
};

}  // namespace Wendril::Core
