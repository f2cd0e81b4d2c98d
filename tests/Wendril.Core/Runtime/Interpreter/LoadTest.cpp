// Loading a script gives a module or the exact error of what is wrong with
// it, in either script form; running one prints through the text host.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// One script and its expected outcome. Error holds the whole text with file, line and column, or
// `(loaded)` for a script that is accepted.
struct LoadCase {
  const char* Name;
  const char16_t* Path;
  const char16_t* Text;
  const char16_t* Error;
};

// Loads the script without running it and gives the error as text, or `(loaded)`. A new
// interpreter for each call keeps one case's module from affecting the next.
std::u16string LoadError(const char16_t* path, const char16_t* text) {
  Syntax::ScriptConverter::Install();
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  Interpreter interpreter(WendrilHost::Text());
  try {
    interpreter.LoadText(text, std::u16string(path));
  } catch (const WendrilException& error) {
    return error.ToString();
  }
  return u"(loaded)";
}

TEST(InterpreterLoad, RefusesBrokenScripts) {
  // Positions count lines and columns from 1. An unknown attribute is reported at its name, but a
  // bad value at the first character inside its quotes: in the enum case `format` starts at column
  // 16 and the error is at 24. The stray text has 43 characters and is quoted up to the 40th,
  // followed by an ellipsis. Paths under `/t/` pick the form by their ending, and messages name
  // just the file.
  const LoadCase cases[] = {
      {"only a comment", u"/t/a.wd.xml", u"<!-- nothing -->",
       u"a.wd.xml:1:1: Syntax: The script is empty. A script starts with <wendril> and ends with "
       u"</wendril>."},
      {"two roots", u"/t/a.wd.xml", u"<wendril></wendril>\n<wendril></wendril>",
       u"a.wd.xml:2:1: Syntax: A script has one root element, but this one has <wendril> and then "
       u"<wendril>. Put everything inside <wendril>."},
      {"root attribute", u"/t/a.wd.xml", u"<wendril debug=\"yes\"></wendril>",
       u"a.wd.xml:1:10: Syntax: <wendril> has no attributes, but this one has debug=\"...\"."},
      {"unknown element", u"/t/a.wd.xml", u"<wendril><ech>Hi</ech></wendril>",
       u"a.wd.xml:1:10: Syntax: Unknown element <ech>. Did you mean <echo>?"},
      {"stray text", u"/t/a.wd.xml",
       u"<wendril><if test=\"true\">0123456789012345678901234567890123456789XYZ</if></wendril>",
       u"a.wd.xml:1:26: Syntax: Text can't go directly inside <if>: "
       u"'0123456789012345678901234567890123456789…'. To print it, put it in <echo>."},
      {"import inside a block, xml", u"/t/a.wd.xml",
       u"<wendril><if test=\"true\"><import path=\"b.wendril\" /></if></wendril>",
       u"a.wd.xml:1:26: Import: <import> must be a direct child of <wendril>, before anything "
       u"that uses it."},
      {"bad alias", u"/t/a.wd.xml",
       u"<wendril><import package=\"Wendril.Core\" as=\"2x\" /></wendril>",
       u"a.wd.xml:1:45: Import: as=\"2x\" isn't a name. Use letters, digits and _, such as "
       u"as=\"math\"."},
      {"unknown attribute", u"/t/a.wd.xml", u"<wendril><break when=\"x\" /></wendril>",
       u"a.wd.xml:1:17: Syntax: <break> has no attribute 'when'. <break> has no attributes."},
      {"missing attribute", u"/t/a.wd.xml", u"<wendril><while><break /></while></wendril>",
       u"a.wd.xml:1:10: Syntax: <while> needs a test attribute: The condition, for example `$n < "
       u"10 and $name != ''` (in an XML attribute, `$n lt 10 and $name ne ''`)."},
      {"enum attribute", u"/t/a.wd.xml", u"<wendril><echo format=\"yaml\">x</echo></wendril>",
       u"a.wd.xml:1:24: Syntax: format=\"yaml\" isn't one of: text, json, markdown."},
      {"unknown element, code", u"/t/a.wendril", u"ech \"hi\"",
       u"a.wendril:1:1: Syntax: Unknown statement ech. Did you mean echo?"},
      {"unknown attribute, code", u"/t/a.wendril", u"echo(colour: red) \"x\"",
       u"a.wendril:1:6: Syntax: echo has no argument 'colour'. Its arguments are: value, format, "
       u"newline."},
      {"import inside a block, code", u"/t/a.wendril", u"if true {\n  import \"b.wendril\"\n}",
       u"a.wendril:2:3: Import: import goes at the top level of the file, not inside a block, "
       u"before anything that uses it."},
      {"a missing script", u"/t/a.wendril", u"import \"nothere.wendril\"",
       u"a.wendril:1:9: FileNotFound: There is no script at nothere.wendril (looked for "
       u"/t/nothere.wendril)."},
      {"strict after a statement, code", u"/t/a.wendril", u"echo \"x\"\nstrict",
       u"a.wendril:2:1: Syntax: strict goes at the top of the file, before anything but imports."},
      {"strict after a comment, xml", u"/t/a.wd.xml", u"<wendril><!-- note --><strict /></wendril>",
       u"a.wd.xml:1:23: Syntax: <strict /> goes at the top of <wendril>, before anything but "
       u"<import>."},
      {"strict after an import", u"/t/a.wd.xml",
       u"<wendril><import package=\"Wendril.Core\" /><strict /></wendril>", u"(loaded)"},
      {"a good script", u"/t/a.wendril", u"echo \"hi\"", u"(loaded)"},
  };
  for (const LoadCase& c : cases) {
    // Both sides are encoded to UTF-8 so that a mismatch prints as readable text, the ellipsis
    // included.
    EXPECT_EQ(Syntax::Utf8::Encode(LoadError(c.Path, c.Text)), Syntax::Utf8::Encode(c.Error))
        << c.Name;
  }
}

TEST(InterpreterRun, PrintsThroughTheTextHost) {
  // Each test installs the factories itself, so it passes alone and in any order.
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  // `1..=4` includes its end, so the sum is 1 + 2 + 3 + 4 = 10; echo adds the newline expected
  // below.
  Module& module = interpreter.LoadText(
      u"$sum = 0\nfor i in 1..=4 { $sum += $i }\necho \"sum {$sum}\"\n", u"/t/sum.wendril");
  EXPECT_EQ(interpreter.Run(module), 0);
  EXPECT_EQ(Syntax::Utf8::Encode(host->OutText()), "sum 10\n");
}

TEST(InterpreterRun, StepLimitStopsAnEndlessLoop) {
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  InterpreterOptions options;
  options.MaxSteps = 5000;
  Interpreter interpreter(WendrilHost::Text(), nullptr, options);
  Module& module = interpreter.LoadText(u"while true { $x = 1 }\n", u"/t/loop.wendril");
  try {
    interpreter.Run(module);
    // Reached only if Run returns normally; without it a limit that never fires would let the test
    // pass.
    FAIL() << "the loop ran to its end";
  } catch (const WendrilException& error) {
    EXPECT_EQ(Syntax::Utf8::Encode(error.ToString()),
              "loop.wendril:1:1: Limit: The script took more than 5,000 steps. Is there an endless "
              "loop?");
  }
}

}  // namespace
}  // namespace Wendril::Core

namespace Wendril::Core {
namespace {

// Runs a script under the given options and gives the error as text, or `(ran)` if it finishes.
// Loading stays outside the try block, so a script that doesn't load fails the test instead of
// being taken for one stopped by a limit.
std::string RunError(const InterpreterOptions& options, const char16_t* script) {
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  Interpreter interpreter(WendrilHost::Text(), nullptr, options);
  Module& module = interpreter.LoadText(script, u"/t/limit.wendril");
  try {
    interpreter.Run(module);
  } catch (const WendrilException& error) {
    return Syntax::Utf8::Encode(error.ToString());
  }
  return "(ran)";
}

TEST(InterpreterRun, LimitsStopTheRun) {
  InterpreterOptions depth;
  depth.MaxDepth = 3;
  EXPECT_EQ(RunError(depth, u"fn f(n) {\n  return f($n + 1)\n}\necho f(0)\n"),
            "limit.wendril:2:10: Limit: Too much recursion: more than 3 function calls inside "
            "each other.");
  InterpreterOptions time;
  time.Timeout = std::chrono::milliseconds(100);
  // Which element is running when the clock is read varies; the message does not.
  const std::string timed = RunError(time, u"$n = 0\nwhile true {\n  $n += 1\n}\n");
  // Only the part after the position is searched for. The 100 milliseconds appear in the message
  // as 0.1 seconds.
  EXPECT_NE(timed.find(": Limit: The script ran for more than 0.1 seconds."), std::string::npos)
      << timed;
  InterpreterOptions steps;
  steps.MaxSteps = 10;
  // The limit of 10 runs out inside the loop, so the position is that of the assignment in its
  // body, not of the while.
  EXPECT_EQ(RunError(steps, u"$n = 0\nwhile true {\n  $n += 1\n}\n"),
            "limit.wendril:3:3: Limit: The script took more than 10 steps. Is there an endless "
            "loop?");
}

TEST(InterpreterRun, CancellationStopsTheRun) {
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  CancellationSource source;
  // Cancelled before the run begins, so the outcome doesn't depend on timing. The loop has no end
  // of its own; the token has to stop it.
  source.Cancel();
  InterpreterOptions options;
  options.Cancellation = source.Token();
  Interpreter interpreter(WendrilHost::Text(), nullptr, options);
  Module& module = interpreter.LoadText(u"while true {\n  $n = 1\n}\n", u"/t/stop.wendril");
  // Cancellation arrives as its own exception type, which handlers for WendrilException don't
  // catch. Code that must tell a cancelled run from a failed one handles both, as the next test
  // does.
  EXPECT_THROW(interpreter.Run(module), WorkCancelled);
}

TEST(InterpreterRun, StepsCountedAtOnceMeetTheirChecksAsSingleSteps) {
  // Steps counted n at a time (one at a time where a check among them would stop the run, as
  // compiled code does) stop at the step, and with the error, that single steps stop at.
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  // Takes rounds of n steps until 5,000 are counted or a check throws, and gives the reason
  // together with the final count. Comparing that one string for both modes therefore checks the
  // error and the exact step it came at.
  auto run = [](std::int32_t n, bool at_once, std::optional<std::int64_t> limit,
                std::int64_t cancel_at) {
    CancellationSource source;
    InterpreterOptions options;
    options.MaxSteps = limit;
    options.Cancellation = source.Token();
    Interpreter interpreter(WendrilHost::Text(), nullptr, options);
    std::string stopped = "ran";
    try {
      while (interpreter.StepsTaken() < 5000) {
        // Cancellation is requested only between rounds. Both modes have the same count there, so
        // they see the request at the same point and stay comparable.
        if (interpreter.StepsTaken() >= cancel_at) source.Cancel();
        // A true result means that all n steps have been counted, so the round is done. On false
        // the steps are still to be taken, and the loop below takes them singly so that the check
        // among them stops at its exact step.
        if (at_once && interpreter.StepsPassing(n)) continue;
        for (std::int32_t i = 0; i < n; ++i) interpreter.Step();
      }
    } catch (const WendrilException& error) {
      stopped = Syntax::Utf8::Encode(error.Message());
    } catch (const WorkCancelled&) {
      stopped = "cancelled";
    }
    return stopped + " at " + std::to_string(interpreter.StepsTaken());
  };
  // The limits lie at the very start, on and beside 1024, just before 2048, and well past both.
  // The round sizes below include 1030, which is longer than 1024, so a single round can span a
  // whole interval between cancellation checks.
  const std::optional<std::int64_t> limits[] = {std::nullopt, 1,    2,    9,   1023,
                                                1024,         1025, 2047, 3001};
  for (std::int32_t n : {1, 2, 3, 7, 13, 1000, 1030}) {
    for (const std::optional<std::int64_t>& limit : limits) {
      // The first value is far beyond the 5,000 steps taken, so it never cancels; 0 cancels before
      // the first step and 1500 partway through.
      for (std::int64_t cancel_at : {std::int64_t{1} << 40, std::int64_t{0}, std::int64_t{1500}}) {
        // A run without a limit shows as -1 in the trace.
        SCOPED_TRACE(std::to_string(n) + " " + std::to_string(limit.value_or(-1)) + " " +
                     std::to_string(cancel_at));
        EXPECT_EQ(run(n, true, limit, cancel_at), run(n, false, limit, cancel_at));
      }
    }
  }
  // The checks do run: the reference stops where it should.
  EXPECT_EQ(run(7, false, 1025, std::int64_t{1} << 40),
            "The script took more than 1,025 steps. Is there an endless loop? at 1026");
  // Rounds of 7 first reach 1500 at 1505, where cancellation is requested, but it takes effect
  // only at 2048. The round starting at 2044 contains that check, so it is taken singly and stops
  // at its fourth step. A step limit is exact by contrast: 1,025 stops at 1026, the first step
  // past it.
  EXPECT_EQ(run(7, true, std::nullopt, 1500), "cancelled at 2048");
}

TEST(InterpreterRun, SpawnedThreadsJoinAtTheEnd) {
  PackageRegistry::InstallFactories(&CorePackage::Factories());
  auto host = WendrilHost::Text();
  Interpreter interpreter(host);
  // `0..1000` leaves out its end, so the sum is 0 + 1 + ... + 999 = 499500; including 1000 would
  // give 500500.
  Module& module = interpreter.LoadText(
      u"$totals = {}\nfn work(n) {\n  $sum = 0\n  for i in 0..1000 { $sum += $i }\n  echo "
      u"\"done {$n} {$sum}\"\n}\nspawn(fn: @work, args: [1])\n",
      u"/t/spawn.wendril");
  EXPECT_EQ(interpreter.Run(module), 0);
  // The output is read right after Run returns, with no wait in between, so the spawned function's
  // line is there only if Run joins its thread first.
  EXPECT_EQ(Syntax::Utf8::Encode(host->OutText()), "done 1 499500\n");
}

}  // namespace
}  // namespace Wendril::Core
