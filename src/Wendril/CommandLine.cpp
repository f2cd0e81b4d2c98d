/*
 * Splits a raw argument list into global options and remaining words, runs the command they select
 * and turns its outcome into an exit code. Run keeps the raw list first, then parses, then
 * switches on stack traces, JIT choice and timings, because RunCommand and the failure report
 * depend on them. Hooks in Services are tested before use, so an empty one falls back to a default
 * or is skipped. Failures reach WriteFailure as exception pointers, and the timing report comes
 * last, whether the command returned or threw.
 */
#include "Wendril/CommandLine.h"

#include <unistd.h>

#include <filesystem>

#include "Wendril.Core/CliReference.h"
#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/Console.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Timing/TimingReport.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril {
namespace {

using Core::ExitCodes;

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of reading past its end.
bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Empty text counts as blank, so "--env=" is refused just like "--env" with nothing after it.
bool IsBlank(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

// A file name the timing report can't write stops the command line at once.
void CheckTimingsFile(const std::u16string& file) {
  Core::TimingReport::FileCheck check = Core::TimingReport::FormatOf(file);
  if (!check.Ok) throw UsageError(check.Message);
}

}  // namespace

// Calling an empty std::function throws, so these three get working defaults and can be called
// without a test.
CommandLine::CommandLine()
    : OpenInput([] { return STDIN_FILENO; }),
      OpenOutput([] { return STDOUT_FILENO; }),
      ShowError([](const std::u16string&, const std::u16string&) {}) {}

// Looked up on each call, so a writer assigned after construction takes effect at once; Error and
// In work the same way.
Output::TextWriter& CommandLine::Out() const {
  return OutWriter ? *OutWriter : Output::Console::Out();
}

Output::TextWriter& CommandLine::Error() const {
  return ErrorWriter ? *ErrorWriter : Output::Console::Error();
}

Output::TextReader& CommandLine::In() const { return InReader ? *InReader : Output::Console::In(); }

int CommandLine::Run(const std::vector<std::u16string>& arguments) {
  // The untouched list, global options included, is what the timing report later reads from here.
  Arguments = arguments;
  if (Services.InstallProjectCheck) Services.InstallProjectCheck();

  GlobalOptions options;
  try {
    options = TakeGlobalOptions(arguments);
  } catch (const UsageError&) {
    // Timings have not started yet, so this early return has nothing to finish.
    WriteFailure(Error(), std::current_exception());
    return ExitCodes::Usage;
  }
  if (options.StackTrace && Services.EnableStackTrace) Services.EnableStackTrace();
  Jit = options.Jit;

  std::function<void(CommandLine&)> finish_timings;
  if (options.Timings && Services.StartTimings) {
    finish_timings = Services.StartTimings(*this, options.TimingsFile);
  }

  int result;
  try {
    result = RunCommand(options);
  } catch (...) {
    // Output already produced goes out first, so the error text appears after it.
    Out().Flush();
    std::exception_ptr failure = std::current_exception();
    WriteFailure(Error(), failure);
    // Without the hook to classify it, a failure counts as internal.
    bool internal = Services.IsInternal ? Services.IsInternal(failure) : true;
    result = internal ? ExitCodes::Internal : ExitCodes::Problems;
  }
  // The catch above does not return, so timings are finished after a failure too, once its error
  // has been written.
  if (finish_timings) finish_timings(*this);
  return result;
}

// Walks the arguments once, moving global options into fields and everything else into Rest, in
// order. Options after a script path belong to the script: "--debug run a.wendril --debug" sets
// Debug from the first word and leaves Rest as run, a.wendril, --debug.
CommandLine::GlobalOptions CommandLine::TakeGlobalOptions(
    const std::vector<std::u16string>& arguments) {
  GlobalOptions options;
  bool taking = true;
  bool first_word_seen = false;
  bool run_word = false;
  std::optional<std::u16string> command_word;

  // The place is absent when --break was the last argument. Breaks add up in the order typed, and
  // one is enough to turn Debug on; for --env below, the last name wins.
  auto add_break = [&](const std::optional<std::u16string>& place) {
    if (!place || IsBlank(*place)) {
      throw UsageError(
          u"--break needs a line, e.g. --break 12, or file:line, e.g. --break "
          u"lib/cart.wendril:4");
    }
    options.Breaks.push_back(*place);
    options.Debug = true;
  };
  auto set_env = [&](const std::optional<std::u16string>& name) {
    if (!name || IsBlank(*name)) throw UsageError(u"--env needs a name, e.g. --env staging");
    options.Environment = *name;
  };

  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& arg = arguments[i];
    if (!taking) {
      options.Rest.push_back(arg);
      continue;
    }
    bool has_next = i + 1 < arguments.size();
    if (arg == u"--stack-trace") {
      options.StackTrace = true;
    } else if (arg == u"--debug") {
      options.Debug = true;
    } else if (arg == u"--timings") {
      options.Timings = true;
      // The file is optional, so the next argument is consumed only when it ends in .json:
      // "--timings out.json" takes it, while "--timings help" leaves help to be the command word.
      if (has_next && Syntax::TextCase::EndsWithIgnoringCase(arguments[i + 1], u".json")) {
        options.TimingsFile = arguments[++i];
        CheckTimingsFile(*options.TimingsFile);
      }
    } else if (StartsWith(arg, u"--timings=")) {
      options.Timings = true;
      options.TimingsFile = arg.substr(10);
      CheckTimingsFile(*options.TimingsFile);
    } else if (arg == u"--break") {
      add_break(has_next ? std::optional<std::u16string>(arguments[++i]) : std::nullopt);
    } else if (StartsWith(arg, u"--break=")) {
      add_break(arg.substr(8));
    } else if (arg == u"--ansi" || arg == u"--no-ansi") {
      // The field stays unset when neither spelling is given, so "not asked" differs from "off";
      // of several, the last one wins.
      options.Ansi = arg == u"--ansi";
    } else if (arg == u"--jit" || arg == u"--no-jit") {
      options.Jit = arg == u"--jit";
    } else if (arg == u"--env") {
      set_env(has_next ? std::optional<std::u16string>(arguments[++i]) : std::nullopt);
    } else if (StartsWith(arg, u"--env=")) {
      set_env(arg.substr(6));
    } else if (StartsWith(arg, u"-")) {
      // An unrecognised option is passed on without ending the search or counting as the first
      // word: "help --json --no-ansi" gives Rest help, --json and Ansi false.
      options.Rest.push_back(arg);
    } else {
      options.Rest.push_back(arg);
      if (run_word) {
        // The script path: what follows belongs to the script.
        taking = false;
      } else if (!first_word_seen) {
        first_word_seen = true;
        if (arg == u"run") {
          run_word = true;
        } else if (arg == u"help" || arg == u"lsp" || arg == u"debug" || arg == u"mcp" ||
                   Core::CliReference::Find(arg) != nullptr || StartsWith(arg, u"make:")) {
          // After a known command word the search goes on, so global options may follow it. Any
          // other first word is taken as a script path and ends the search.
          command_word = arg;
        } else {
          taking = false;
        }
      }
    }
  }

  // command_word is set neither for run nor for a script path, so those pass this check.
  if (options.Debug && command_word) {
    throw UsageError(
        u"--debug runs a script in the debugger, so it goes with wendril run or a script, not "
        u"wendril " +
        *command_word +
        u". To see the platform's stack trace behind an error, use --stack-trace, which was once "
        u"spelled --debug.");
  }
  // Either spelling is refused, on or off, and the message rebuilds the one typed from the stored
  // value.
  if (options.Jit && command_word && *command_word != u"serve") {
    throw UsageError(u"--" + std::u16string(*options.Jit ? u"" : u"no-") +
                     u"jit goes with wendril serve or a script, not wendril " + *command_word +
                     u".");
  }
  return options;
}

bool CommandLine::StopOnFirstCtrlC(Core::CancellationSource& source) {
  if (source.IsCancelled()) return false;
  source.Cancel();
  return true;
}

int CommandLine::RunCancellable(const std::function<int(const Core::CancellationToken&)>& work) {
  // Shared with the handler's copy, so the source lives as long as the handler can be called.
  auto source = std::make_shared<Core::CancellationSource>(Cancellation);
  // Removes the handler when work returns or throws. It does nothing when there is no handler
  // list.
  struct Guard {
    CtrlCHandlers* handlers;
    int id;
    ~Guard() {
      if (handlers != nullptr) handlers->Remove(id);
    }
  } guard{CtrlC, 0};
  if (CtrlC != nullptr) {
    guard.id = CtrlC->Install([source] { return StopOnFirstCtrlC(*source); });
  }
  return work(source->Token());
}

int CommandLine::NotAvailable(const std::u16string& what) {
  Output::CliOutput(&Error()).Error(what + u" is not available in this build.");
  return ExitCodes::Internal;
}

void CommandLine::WriteFailure(Output::TextWriter& writer, const std::exception_ptr& failure,
                               std::optional<bool> colour) {
  if (Services.WriteError) {
    Services.WriteError(writer, failure, colour);
    return;
  }
  std::u16string message;
  // An exception_ptr can't be inspected directly, so it is rethrown here to select the message by
  // type.
  try {
    std::rethrow_exception(failure);
  } catch (const UsageError& error) {
    message = error.Message();
  } catch (const std::exception& error) {
    message = Syntax::Utf8::Decode(error.what());
  } catch (...) {
    message = u"wendril stopped on a failure that carries no message.";
  }
  Output::CliOutput(&writer, colour).Error(message);
}

// Works on the text alone, so the path need not exist and links are not resolved. With StartFolder
// /work/app, "../lib/." becomes /work/lib. The root "/" keeps its slash.
std::u16string CommandLine::FullPath(const std::u16string& path) const {
  namespace fs = std::filesystem;
  fs::path typed(Syntax::Utf8::Encode(path));
  fs::path base(Syntax::Utf8::Encode(StartFolder));
  fs::path full = typed.is_absolute() ? typed : base / typed;
  std::string text = full.lexically_normal().string();
  // "dir/." normalises to "dir/"; the folder itself is meant.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return Syntax::Utf8::Decode(text);
}

// Null means either no reader or no project file; what the reader throws passes through to the
// caller.
std::shared_ptr<const ProjectFile> CommandLine::LoadProject(const std::u16string& folder,
                                                            bool exact) {
  if (!Services.LoadProject) return nullptr;
  return Services.LoadProject(FullPath(folder), exact);
}

}  // namespace Wendril
