/*
 * Pins down how command-line words split into global options and the rest that a command or script
 * receives. One table feeds TakeGlobalOptions word lists and compares the whole returned options
 * object, so a field set by mistake fails as surely as one missed. A second table expects
 * UsageError with exact message text. The last test covers cancelling through a shared
 * CancellationSource, where the order of the two calls matters.
 */
#include <gtest/gtest.h>

#include "Wendril/CommandLine.h"

namespace Wendril {
namespace {

using Args = std::vector<std::u16string>;
using Options = CommandLine::GlobalOptions;

// Name is printed when a case fails, since the word lists alone are hard to tell apart.
struct TakeCase {
  const char* Name;
  Args Arguments;
  Options Expected;
};

// Starts from default-constructed options, so a field that change leaves alone is expected to keep
// its default. The check on change is needed because calling an empty std::function throws
// std::bad_function_call.
Options With(Args rest, std::function<void(Options&)> change = {}) {
  Options options;
  options.Rest = std::move(rest);
  if (change) change(options);
  return options;
}

// Scanning passes over command words and their options but stops at a script path. For run --env x
// app.wendril --env y, the first pair gives Environment x, run stays in Rest, and everything from
// app.wendril on is kept, the second --env included.
TEST(GlobalOptionsTest, TakesGlobalOptionsUpToTheScriptPath) {
  const TakeCase cases[] = {
      {"env before a command",
       {u"--env", u"staging", u"serve", u"--port", u"9000"},
       With({u"serve", u"--port", u"9000"}, [](Options& o) { o.Environment = u"staging"; })},
      {"env after a command's options",
       {u"serve", u"--port", u"9000", u"--env", u"staging"},
       With({u"serve", u"--port", u"9000"}, [](Options& o) { o.Environment = u"staging"; })},
      {"options after a script belong to it",
       {u"app.wendril", u"--env", u"staging"},
       With({u"app.wendril", u"--env", u"staging"})},
      {"run takes options up to the script",
       {u"run", u"--env", u"x", u"app.wendril", u"--env", u"y"},
       With({u"run", u"app.wendril", u"--env", u"y"}, [](Options& o) { o.Environment = u"x"; })},
      {"equals form and the last one wins",
       {u"--env=a", u"check", u"--env=b"},
       With({u"check"}, [](Options& o) { o.Environment = u"b"; })},
      {"timings without a file",
       {u"--timings", u"check"},
       With({u"check"}, [](Options& o) { o.Timings = true; })},
      {"timings with a file",
       {u"--timings", u"out.JSON", u"check"},
       With({u"check"},
            [](Options& o) {
              // The word after --timings is taken as its file only if it ends in .json, in either
              // letter case; the spelling is kept. With out.txt the word stays in Rest and only
              // the flag is set.
              o.Timings = true;
              o.TimingsFile = u"out.JSON";
            })},
      {"a timings name that is no json stays an argument",
       {u"--timings", u"out.txt", u"check"},
       With({u"out.txt", u"check"}, [](Options& o) { o.Timings = true; })},
      {"timings equals form",
       {u"--timings=t.trace.json", u"fmt"},
       With({u"fmt"},
            [](Options& o) {
              // The equals form also switches timings on, so both fields change.
              o.Timings = true;
              o.TimingsFile = u"t.trace.json";
            })},
      {"the last colour choice wins",
       {u"--ansi", u"--no-ansi", u"fmt"},
       With({u"fmt"}, [](Options& o) { o.Ansi = false; })},
      {"breaks turn the debugger on",
       {u"--break", u"12", u"--break=lib/a.wendril:4", u"app.wendril"},
       With({u"app.wendril"},
            [](Options& o) {
              // No --debug is given here: a break alone implies it. Both spellings add to one
              // list, in the order typed.
              o.Debug = true;
              o.Breaks = {u"12", u"lib/a.wendril:4"};
            })},
      {"debug with run",
       {u"--debug", u"run", u"app.wendril"},
       With({u"run", u"app.wendril"}, [](Options& o) { o.Debug = true; })},
      {"jit with a script and no-jit with serve",
       {u"--jit", u"app.wendril"},
       With({u"app.wendril"}, [](Options& o) { o.Jit = true; })},
      {"no-jit with serve",
       {u"--no-jit", u"serve"},
       With({u"serve"}, [](Options& o) { o.Jit = false; })},
      {"stack trace and command options stay",
       {u"check", u"--stack-trace", u"-v", u"--fix"},
       With({u"check", u"-v", u"--fix"}, [](Options& o) { o.StackTrace = true; })},
      {"make: words are command words",
       {u"make:model", u"Post", u"--env", u"x"},
       With({u"make:model", u"Post"}, [](Options& o) { o.Environment = u"x"; })},
      {"options are compared exactly",
       {u"--ENV", u"x", u"check"},
       With({u"--ENV", u"x", u"check"})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandLine::TakeGlobalOptions(c.Arguments), c.Expected) << c.Name;
  }
}

// A blank value counts as missing, and an empty equals form doesn't borrow the next word: --env=
// followed by t.wd.xml is still an error. The jit checks don't depend on order, as help --no-jit
// shows.
TEST(GlobalOptionsTest, MisusedGlobalOptionsAreUsageErrors) {
  struct Case {
    Args Arguments;
    std::u16string Message;
  };
  // Only the opening of this message is fixed; the text after it just has to mention
  // --stack-trace.
  const std::u16string debug_start =
      u"--debug runs a script in the debugger, so it goes with wendril run or a script, not "
      u"wendril serve. ";
  const Case cases[] = {
      {{u"--env"}, u"--env needs a name, e.g. --env staging"},
      {{u"--env=", u"t.wd.xml"}, u"--env needs a name, e.g. --env staging"},
      {{u"--env", u"  ", u"t.wd.xml"}, u"--env needs a name, e.g. --env staging"},
      {{u"--break"},
       u"--break needs a line, e.g. --break 12, or file:line, e.g. --break lib/cart.wendril:4"},
      {{u"--break= ", u"t.wd.xml"},
       u"--break needs a line, e.g. --break 12, or file:line, e.g. --break lib/cart.wendril:4"},
      {{u"--jit", u"check"}, u"--jit goes with wendril serve or a script, not wendril check."},
      {{u"help", u"--no-jit"}, u"--no-jit goes with wendril serve or a script, not wendril help."},
      {{u"--timings=report.txt", u"check"},
       u"--timings writes a .json file, such as timings.json (a summary), timings.trace.json (for "
       u"Perfetto or chrome://tracing) or timings.speedscope.json (for speedscope), not "
       u"'report.txt'."},
  };
  for (const auto& c : cases) {
    try {
      CommandLine::TakeGlobalOptions(c.Arguments);
      // Without this line a call that returns normally would pass unnoticed, because the message
      // check sits in the catch block.
      ADD_FAILURE() << "no usage error";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.Message(), c.Message);
    }
  }
  try {
    CommandLine::TakeGlobalOptions({u"--break", u"12", u"serve"});
    ADD_FAILURE() << "no usage error";
  } catch (const UsageError& error) {
    EXPECT_EQ(error.Message().substr(0, debug_start.size()), debug_start);
    EXPECT_NE(error.Message().find(u"--stack-trace"), std::u16string::npos);
  }
}

// The first call cancels the source and returns true. The second finds it already cancelled and
// returns false, so both calls must share one source.
TEST(GlobalOptionsTest, FirstCtrlCCancelsAndTheSecondIsLeftToTheProcess) {
  Core::CancellationSource source;
  EXPECT_TRUE(CommandLine::StopOnFirstCtrlC(source));
  EXPECT_TRUE(source.IsCancelled());
  EXPECT_FALSE(CommandLine::StopOnFirstCtrlC(source));
}

}  // namespace
}  // namespace Wendril
