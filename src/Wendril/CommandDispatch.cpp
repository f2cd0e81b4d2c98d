// The dispatch of the first word after the global options: the help words,
// the commands of the reference in their fixed order, the refusals of
// misspelt commands, and the fall-back to a script, a folder's entry script or
// a test file.
#include "Wendril.Core/CliFlags.h"
#include "Wendril.Core/CliReference.h"
#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/CliStyle.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril/CommandLine.h"
#include "Wendril/ScriptPaths.h"
#include "Wendril/SelfUpdater.h"

namespace Wendril {
namespace {

using Core::CliReference;
using Core::ExitCodes;

// substr stops at the end of the text, so a text shorter than the prefix compares as different and
// is not an error.
bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Puts single spaces between the items and none at the ends. A start at or past the end gives an
// empty text.
std::u16string Join(const std::vector<std::u16string>& items, size_t from) {
  std::u16string text;
  for (size_t i = from; i < items.size(); ++i) {
    if (i > from) text.push_back(u' ');
    text.append(items[i]);
  }
  return text;
}

// The command words after the help words, in the order they are tested, and
// whether the command's runner stops on Ctrl+C. check, serve, routes, openapi,
// make: and the script fall-back have rules of their own below.
struct PlainCommand {
  std::u16string_view Word;
  bool Cancellable;
};

// A word listed here is always taken as a command: without an installed hook it is answered as not
// available and never tried as a script name. A new command therefore needs both an entry here and
// a hook in Services.Commands.
constexpr PlainCommand kPlainCommands[] = {
    {u"update", false},  {u"ide", false},   {u"compile", false}, {u"watch", true},
    {u"agents", false},  {u"fmt", false},   {u"docs", true},     {u"css", false},
    {u"convert", false}, {u"test", true},   {u"worker", true},   {u"schedule", true},
    {u"db", false},      {u"queue", false}, {u"repo", false},    {u"lib", false},
    {u"publish", false}, {u"make", false},
};

}  // namespace

int CommandLine::RunCommand(const GlobalOptions& options) {
  // Whether the list is set tells if --debug was given, so an empty list still means debugging.
  // RunScriptOrFolder relies on this to refuse test files.
  Breaks =
      options.Debug ? std::optional<std::vector<std::u16string>>(options.Breaks) : std::nullopt;
  if (Services.AddProjectOutputs) Services.AddProjectOutputs();

  const auto& args = options.Rest;
  std::u16string word = args.empty() ? u"" : args[0];
  // With no arguments the copy starts at begin(), because stepping one further would leave the
  // empty vector.
  std::vector<std::u16string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());

  // These speak JSON-RPC on the raw standard streams, so they start before
  // anything below touches the console or the environment.
  if (word == u"lsp" || word == u"debug") return RunPlainCommand(word, rest, false);
  if (word == u"mcp") return RunPlainCommand(word, rest, true);

  // The console already writes UTF-8 here: the writers encode at their edge.
  if (Services.CleanupPreviousBinary) Services.CleanupPreviousBinary();
  Output::CliStyle::SetOverride(options.Ansi);
  // Without the option, both the member and WENDRIL_ENV keep the values they had.
  if (options.Environment) {
    Environment = options.Environment;
    // Through the environment copy, so readers that took it earlier see the name too.
    Core::ProcessEnvironment::Export(u"WENDRIL_ENV", *options.Environment);
  }
  return RunCommandWord(options);
}

int CommandLine::RunCommandWord(const GlobalOptions& options) {
  const auto& args = options.Rest;
  std::u16string word = args.empty() ? u"" : args[0];
  // Taken from the options again, so this method depends only on its argument and not on locals of
  // RunCommand.
  std::vector<std::u16string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());

  if (word == u"version") return RunPlainCommand(word, rest, false);
  if (word == u"--version") {
    Out().WriteLine(SelfUpdater::CurrentVersion());
    return ExitCodes::Success;
  }
  if (word == u"--help" || word == u"-h" || word == u"help" || word == u"-?" || word == u"/?") {
    // A second word that starts with a dash isn't a command name, so "help --x" prints the general
    // usage. An unknown name is refused with the usage code.
    if (args.size() > 1 && !StartsWith(args[1], u"-")) {
      if (const auto* command = CliReference::Find(args[1])) {
        CliReference::PrintCommand(Out(), *command);
        return ExitCodes::Success;
      }
      Output::CliOutput(&Error()).Error(u"There is no command '" + args[1] +
                                        u"'. wendril --help lists them.");
      return ExitCodes::Usage;
    }
    CliReference::PrintUsage(Out(), SelfUpdater::CurrentVersion());
    return ExitCodes::Success;
  }
  // Only the exact pair counts, as in "wendril serve --help". make and ide are left out, so their
  // runners get the flag themselves. A first word the reference doesn't know goes on, so a script
  // receives --help as its own argument.
  if (args.size() == 2 && (args[1] == u"--help" || args[1] == u"-h") && word != u"make" &&
      word != u"ide") {
    if (const auto* command = CliReference::Find(word)) {
      CliReference::PrintCommand(Out(), *command);
      return ExitCodes::Success;
    }
  }

  if (args.empty()) {
    std::optional<std::u16string> entry;
    int code = 0;
    // False means the search has settled the outcome, and code is the exit code. True with no
    // entry means there is nothing to run, which here prints the usage and counts as success; a
    // bare "run" treats the same case as an error.
    if (!TryFindEntry(StartFolder, false, entry, code)) return code;
    if (entry) return RunScript(*entry, {});
    CliReference::PrintUsage(Out(), SelfUpdater::CurrentVersion());
    return ExitCodes::Success;
  }
  if (word == u"check") return Check(rest);
  if (word == u"serve") return Serve(rest, true, true);
  if (word == u"routes") return Routes(rest);
  if (word == u"openapi") return OpenApi(rest);
  if (StartsWith(word, u"make:")) {
    // Skips the five characters of "make:". "make:model Post" is answered with "wendril make model
    // Post", and a bare "make:" shows <type> in place of the missing word.
    std::u16string type = word.substr(5);
    std::u16string text = u"'" + word + u"' is written with a space: wendril make " +
                          (type.empty() ? u"<type>" : type);
    if (!rest.empty()) text.append(u" ").append(Join(rest, 0));
    Output::CliOutput(&Error()).Error(text);
    return ExitCodes::Usage;
  }
  for (const auto& command : kPlainCommands) {
    if (word == command.Word) {
      // Goes through RunTests, which test files named directly also use. RunTests passes true for
      // cancellable itself, so the flag in the table isn't read for this word.
      if (word == u"test") return RunTests(rest);
      return RunPlainCommand(word, rest, command.Cancellable);
    }
  }
  // The size test guards word[0], since an argument may be an empty string. Refusing a leading
  // dash here keeps a misspelt option from being reported as a missing script.
  if (!word.empty() && word[0] == u'-') {
    Output::CliOutput(&Error()).Error(u"Unknown option '" + word +
                                      u"'.\nRun wendril --help for usage.");
    return ExitCodes::Usage;
  }
  return RunScriptOrFolder(args);
}

int CommandLine::RunPlainCommand(const std::u16string& word,
                                 const std::vector<std::u16string>& rest, bool cancellable) {
  auto hook = Services.Commands.find(word);
  // Covers both a word that was never registered and one registered with an empty function, which
  // would throw when called.
  if (hook == Services.Commands.end() || !hook->second) return NotAvailable(u"wendril " + word);
  // The runner still gets a token, the command line's own, but isn't wrapped in RunCancellable.
  if (!cancellable) return hook->second(*this, rest, Cancellation);
  return RunCancellable(
      [&](const Core::CancellationToken& token) { return hook->second(*this, rest, token); });
}

int CommandLine::RunTests(const std::vector<std::u16string>& args) {
  return RunPlainCommand(u"test", args, true);
}

int CommandLine::Check(const std::vector<std::u16string>& args) {
  // --print-config anywhere: its target is the first non-option argument
  // that is not the value of an --output.
  for (const auto& arg : args) {
    // This pass runs before the options are parsed, so other options beside --print-config are not
    // checked. In "check --output json --print-config src" the word json is skipped as a value and
    // src becomes the target.
    if (arg != u"--print-config") continue;
    std::optional<std::u16string> target;
    for (size_t i = 0; i < args.size(); ++i) {
      if (StartsWith(args[i], u"--")) continue;
      if (i > 0 && args[i - 1] == u"--output") continue;
      target = args[i];
      break;
    }
    if (!Services.PrintConfig) return NotAvailable(u"wendril check --print-config");
    return Services.PrintConfig(*this, target);
  }

  CheckRequest request;
  std::u16string format = u"text";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    // Tested before everything else, so a retired option gets its own message and not the one for
    // unknown options.
    if (auto retired = Core::CliFlags::Retired(u"check", arg)) {
      Error().WriteLine(*retired);
      return ExitCodes::Usage;
    }
    // Two layers keep three cases apart: the outer one is empty when this argument isn't --output,
    // the inner one when --output came last with no value. "--output=" does have a value, an empty
    // one, and is refused as unknown.
    std::optional<std::optional<std::u16string>> output;
    if (arg == u"--warnings-as-errors") {
      request.WarningsAsErrors = true;
    } else if (arg == u"--fix") {
      request.Fix = true;
    } else if (arg == u"--all") {
      request.All = true;
    } else if (arg == u"--output") {
      output = i + 1 < args.size() ? std::optional<std::u16string>(args[++i]) : std::nullopt;
    } else if (arg.size() >= 9 && StartsWith(arg, u"--output=")) {
      output = arg.substr(9);
    } else if (StartsWith(arg, u"--")) {
      Error().WriteLine(CliReference::UnknownOption(u"check", arg));
      return ExitCodes::Usage;
    } else {
      // Only a double dash marks an option here, so "-x" is taken as a path.
      request.Paths.push_back(arg);
    }
    if (output) {
      if (!*output) {
        Error().WriteLine(u"--output needs text or json, e.g. --output json");
        return ExitCodes::Usage;
      }
      if (**output != u"text" && **output != u"json") {
        Error().WriteLine(u"Unknown --output '" + **output + u"'. Use text or json.");
        return ExitCodes::Usage;
      }
      // A repeated --output replaces the earlier one, but each value has to be valid.
      format = **output;
    }
  }
  request.Json = format == u"json";
  if (!Services.Check) return NotAvailable(u"wendril check");
  return Services.Check(*this, request);
}

// Takes its own copy of the arguments because it edits them: a leading "run" is dropped and a
// folder is replaced by its entry script, while the rest stays in order for the script. The caller
// must pass at least one argument.
int CommandLine::RunScriptOrFolder(std::vector<std::u16string> args) {
  if (args[0] == u"run") {
    if (args.size() == 1) {
      std::optional<std::u16string> entry;
      int code = 0;
      if (!TryFindEntry(StartFolder, false, entry, code)) return code;
      if (entry) return RunScript(*entry, {});
      Output::CliOutput(&Error()).Error(ScriptPaths::MissingEntry(StartFolder, u"run"));
      return ExitCodes::Usage;
    }
    // From here on "run app.wendril a" and "app.wendril a" are the same.
    args.erase(args.begin());
  }

  std::u16string folder = FullPath(args[0]);
  if (ScriptPaths::IsFolder(folder)) {
    std::optional<std::u16string> entry;
    int code = 0;
    if (!TryFindEntry(folder, true, entry, code)) return code;
    if (!entry) {
      Output::CliOutput(&Error()).Error(ScriptPaths::MissingEntry(folder, u"run"));
      return ExitCodes::Usage;
    }
    // The entry takes the folder's place, so it passes the same script and test checks below as a
    // path typed by hand.
    args[0] = *entry;
  }

  // A reference into args, so args must not change from here on.
  const std::u16string& typed = args[0];
  auto path = ResolveScriptPath(typed);
  if (!path) {
    std::u16string text = u"There is no script at '" + typed + u"'.";
    // The hint is for words that may be misspelt commands: "serv" gets it, while "app.wendril" has
    // a dot and doesn't.
    if (CliReference::Find(typed) == nullptr && typed.find(u'.') == std::u16string::npos) {
      text.append(u" wendril --help lists the commands.");
    }
    Output::CliOutput(&Error()).Error(text);
    return ExitCodes::Usage;
  }
  // Existing files can still be of the wrong kind. When RenamedFrom knows a new name for one, the
  // message adds it.
  if (!ScriptPaths::IsScript(*path)) {
    std::u16string text =
        u"'" + typed + u"' is not a script: scripts end in .wendril, or .wd.xml for the XML form.";
    if (auto renamed = ScriptPaths::RenamedFrom(*path)) {
      text.append(u" Rename it to ").append(ScriptPaths::FileName(*renamed)).append(u".");
    }
    Output::CliOutput(&Error()).Error(text);
    return ExitCodes::Usage;
  }
  std::vector<std::u16string> script_args(args.begin() + 1, args.end());
  if (ScriptPaths::IsTest(*path)) {
    if (Breaks) {
      Output::CliOutput(&Error()).Error(ScriptPaths::FileName(*path) +
                                        u" is a test file. --debug runs scripts; tests can't be "
                                        u"debugged yet.");
      return ExitCodes::Usage;
    }
    // The test command expects its file among its arguments, so the resolved path goes in front of
    // what the user typed after it.
    script_args.insert(script_args.begin(), *path);
    return RunTests(script_args);
  }
  return RunScript(*path, script_args);
}

}  // namespace Wendril
