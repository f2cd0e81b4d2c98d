/*
 * Turns the command table into lookups, option parsing and help text. An option's Name is cut into
 * pieces, which give its flags, its long name and whether it takes a value; Parse hands these to
 * the argument parser, and Unknown uses the same flags to find what a command does not accept.
 * OptionProblem then picks the message for the first such option. Parse has to run before those
 * two, as they read its result. The printers show the same rows, so help and parsing stay in step.
 */
#include "Wendril.Core/CliReference.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "Wendril.Core/CliFlags.h"
#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Output::CliOutput;
using Output::CliStyle;

// `Name` split on commas, vertical bars and spaces, empty pieces dropped.
std::vector<std::u16string> NamePieces(std::u16string_view name) {
  std::vector<std::u16string> pieces;
  std::u16string current;
  for (char16_t c : name) {
    if (c == u',' || c == u'|' || c == u' ') {
      // The move leaves current with unspecified contents, so the clear that follows is needed
      // before it collects the next piece.
      if (!current.empty()) pieces.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

// The result has at least one line: an empty text gives one empty line, and a trailing LF gives an
// empty last line.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find(u'\n', start);
    lines.emplace_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::u16string TrimEnd(std::u16string text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
  return text;
}

// The options a command parses: its own rows with flags, then the globals.
std::vector<const CliOption*> ParsedOptions(const CliCommand& command) {
  // A command's own rows come before the globals, so its short flags win in Parse, where the first
  // alias for a letter is kept.
  std::vector<const CliOption*> options;
  for (const auto& option : command.Options) {
    if (!option.Flags().empty()) options.push_back(&option);
  }
  for (const auto& option : CliReference::GlobalOptions()) {
    if (!option.Flags().empty()) options.push_back(&option);
  }
  return options;
}

}  // namespace

// Pieces are never empty, so reading the first character is fine. Placeholders such as N have no
// dash and are skipped, and so is a piece made of dashes alone.
std::vector<std::u16string> CliOption::Flags() const {
  std::vector<std::u16string> flags;
  for (auto& piece : NamePieces(Name)) {
    if (piece[0] != u'-') continue;
    size_t start = piece.find_first_not_of(u'-');
    if (start == std::u16string::npos) continue;
    flags.push_back(piece.substr(start));
  }
  return flags;
}

std::optional<std::u16string> CliOption::Long() const {
  auto flags = Flags();
  for (const auto& flag : flags) {
    if (flag.size() > 1) return flag;
  }
  if (!flags.empty()) return flags[0];
  return std::nullopt;
}

// Decided by the last piece of Name. "--port, -p N" ends in N and takes a value; "--jit |
// --no-jit" ends in a flag and "--timings [file.json]" in an optional part, so neither does. A row
// with flags has at least one piece, which makes back() valid.
bool CliOption::TakesValue() const {
  if (Flags().empty()) return false;
  auto pieces = NamePieces(Name);
  const std::u16string& last = pieces.back();
  return last[0] != u'-' && last[0] != u'[';
}

const CliCommand* CliReference::Find(std::u16string_view name) {
  // Checked first because Commands() builds the whole table on its first call, which a script name
  // given as the first word should not cost.
  const auto names = Names();
  if (std::find(names.begin(), names.end(), name) == names.end()) return nullptr;
  for (const auto& command : Commands()) {
    if (command.Name == name) return &command;
  }
  return nullptr;
}

const CliCommand& CliReference::Get(std::u16string_view name) {
  if (const CliCommand* command = Find(name)) return *command;
  throw std::logic_error("wendril has no command '" + Syntax::Utf8::Encode(name) +
                         "' in its reference.");
}

std::u16string CliReference::Usage(std::u16string_view name) {
  std::u16string text;
  auto lines = SplitLines(Get(name).Usage);
  for (size_t i = 0; i < lines.size(); ++i) {
    text.append(i == 0 ? u"Usage: " : u"\n       ").append(lines[i]);
  }
  return text;
}

std::u16string CliReference::UnknownOption(std::u16string_view command,
                                           std::u16string_view option) {
  std::u16string text = u"Unknown option '";
  text.append(option).append(u"' for wendril ").append(command).append(u". Run wendril ");
  text.append(command).append(u" --help for the options.");
  return text;
}

Output::CliArgs CliReference::Parse(std::u16string_view command,
                                    const std::vector<std::u16string>& arguments) {
  // Short flags are mapped to the long name and only long names go into values, so "-p 3000" and
  // "--port 3000" are to end up under the same name, port. Long() has a value here because
  // ParsedOptions drops rows without flags.
  std::map<std::u16string, std::u16string> aliases;
  std::set<std::u16string> values;
  for (const CliOption* option : ParsedOptions(Get(command))) {
    auto long_name = option->Long();
    for (const auto& flag : option->Flags()) {
      if (flag.size() == 1) aliases.emplace(flag, *long_name);
    }
    if (option->TakesValue()) values.insert(*long_name);
  }
  return Output::CliArgs::Parse(arguments, &values, &aliases);
}

std::vector<std::u16string> CliReference::Unknown(std::u16string_view command,
                                                  const Output::CliArgs& parsed) {
  // Help is accepted even if no row lists it. The names in this set carry no dashes, as Flags()
  // strips them.
  std::set<std::u16string> known = {u"help", u"h"};
  for (const CliOption* option : ParsedOptions(Get(command))) {
    for (const auto& flag : option->Flags()) {
      known.insert(flag);
      // A row that lists just --no-reload makes reload known too, so either spelling of a switch
      // passes the check.
      if (flag.size() >= 3 && flag.compare(0, 3, u"no-") == 0) known.insert(flag.substr(3));
    }
  }
  std::vector<std::u16string> unknown;
  for (const auto& name : parsed.Unknown(known)) {
    unknown.push_back((name.size() == 1 ? u"-" : u"--") + name);
  }
  return unknown;
}

std::optional<std::u16string> CliReference::OptionProblem(std::u16string_view command,
                                                          const Output::CliArgs& parsed) {
  auto unknown = Unknown(command, parsed);
  if (unknown.empty()) return std::nullopt;
  // The dashes that Unknown put back matter here: Retired ignores an argument without a leading
  // dash and compares whole spellings such as --format. Later unknown options are not reported.
  if (auto retired = CliFlags::Retired(command, unknown[0])) return retired;
  return UnknownOption(command, unknown[0]);
}

// A dot inside a file name or version does not end the sentence, as no space follows it. Without a
// match the whole text is returned.
std::u16string CliReference::FirstSentence(std::u16string_view text) {
  size_t stop = text.find(u". ");
  if (stop == std::u16string_view::npos || stop == 0) return std::u16string(text);
  return std::u16string(text.substr(0, stop + 1));
}

std::u16string CliReference::Highlight(const CliStyle& style, std::u16string_view line) {
  std::vector<std::u16string> words;
  size_t start = 0;
  while (true) {
    size_t end = line.find(u' ', start);
    words.emplace_back(line.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  std::u16string out;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::u16string& word = words[i];
    if (i > 0) out.push_back(u' ');
    // Only the second word after wendril can be a command, so in "wendril hello.wendril World" the
    // script name stays plain. Splitting on single spaces keeps runs of spaces, as empty words are
    // joined back with their space.
    bool command_word = i == 1 && words[0] == u"wendril" && !word.empty() && word[0] != u'-' &&
                        Find(word) != nullptr;
    if (i == 0 || command_word) {
      out.append(style.Green(word));
    } else if (!word.empty() && word[0] == u'-') {
      out.append(style.Yellow(word));
    } else {
      out.append(word);
    }
  }
  return out;
}

void CliReference::PrintUsage(Output::TextWriter& writer, std::u16string_view version) {
  CliOutput out(&writer);
  const CliStyle& style = out.Style();
  writer.WriteLine(style.Bold(u"Wendril") + u" " + style.Green(version));
  out.NewLine();

  out.Heading(u"Usage:");
  writer.WriteLine(u"  wendril <command> [options] [arguments]");
  writer.WriteLine(u"  wendril [run] <script> [script arguments]");
  out.NewLine();

  // One width is shared by every section so that the descriptions line up. With the present table
  // the longest name is "--timings [file.json]", which gives 21.
  int term_width = 0;
  for (const auto& option : GlobalOptions()) {
    term_width = std::max(term_width, static_cast<int>(option.Name.size()));
  }
  for (const auto& command : Commands()) {
    term_width = std::max(term_width, static_cast<int>(command.Name.size()));
  }

  out.Heading(u"Options:");
  std::vector<std::pair<std::u16string, std::u16string>> globals;
  for (const auto& option : GlobalOptions()) globals.emplace_back(option.Name, option.Description);
  out.Definitions(globals, 2, term_width);
  out.NewLine();

  out.Heading(u"Available commands:");
  bool first_group = true;
  for (const auto& group : Groups()) {
    // The first group follows the heading directly, without a title of its own; each later group
    // gets its key as title.
    if (!first_group) {
      std::u16string title = u" ";
      title.append(style.Yellow(group.Key));
      writer.WriteLine(title);
    }
    first_group = false;
    std::vector<std::pair<std::u16string, std::u16string>> rows;
    for (const auto& name : group.Commands) {
      if (const CliCommand* command = Find(name)) {
        rows.emplace_back(command->Name, FirstSentence(command->Summary));
      }
    }
    out.Definitions(rows, 2, term_width);
  }

  out.NewLine();
  out.Heading(u"Exit codes:");
  std::vector<std::pair<std::u16string, std::u16string>> codes;
  for (const auto& code : ExitCodes::All()) {
    // Digits are ASCII, so each char can be widened to char16_t as it is.
    std::string digits = std::to_string(code.Code);
    codes.emplace_back(std::u16string(digits.begin(), digits.end()), std::u16string(code.Meaning));
  }
  out.Definitions(codes, 2, term_width);
  out.NewLine();
  out.Comment(u"  wendril help <command> shows a command's options and examples.");
}

void CliReference::PrintCommand(Output::TextWriter& writer, const CliCommand& command) {
  CliOutput out(&writer);
  const CliStyle& style = out.Style();

  out.Heading(u"Description:");
  for (const auto& piece : out.Wrap(command.Summary, out.Width() - 2)) {
    writer.WriteLine(u"  " + piece);
  }
  if (command.Details) {
    for (const auto& paragraph : SplitLines(*command.Details)) {
      for (const auto& piece : out.Wrap(paragraph, out.Width() - 2)) {
        // An empty wrapped piece would leave just the two spaces of indent; trimming makes it a
        // truly blank line.
        writer.WriteLine(TrimEnd(u"  " + piece));
      }
    }
  }

  out.NewLine();
  out.Heading(u"Usage:");
  for (const auto& line : SplitLines(command.Usage)) writer.WriteLine(u"  " + line);

  out.NewLine();
  out.Heading(u"Options:");
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  for (const auto& option : command.Options) rows.emplace_back(option.Name, option.Description);
  for (const auto& option : GlobalOptions()) {
    // Left out by exact name, so a command's own "--version tag" row is still shown.
    if (option.Name == u"--version") continue;
    // A global whose Name equals one of the command's rows is dropped in favour of the command's
    // description, as with "--env name" of run.
    bool own = std::any_of(command.Options.begin(), command.Options.end(),
                           [&](const CliOption& o) { return o.Name == option.Name; });
    if (!own) rows.emplace_back(option.Name, option.Description);
  }
  out.Definitions(rows, 2);

  if (!command.Examples.empty()) {
    out.NewLine();
    out.Heading(u"Examples:");
    for (const auto& example : command.Examples) {
      writer.WriteLine(u"  " + style.Apply(u"$", u"90") + u" " + Highlight(style, example.Command));
      for (const auto& piece : out.Wrap(example.Does, out.Width() - 4)) {
        writer.WriteLine(u"    " + style.Apply(piece, u"90"));
      }
    }
  }

  if (command.Guide) {
    out.NewLine();
    out.Comment(u"  More in the " + *command.Guide + u" guide: wendril docs " + *command.Guide);
  }
}

}  // namespace Wendril::Core
