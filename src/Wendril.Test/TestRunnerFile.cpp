// One test file on its own thread: a host whose output the file result keeps,
// the top level run once to fill the session, then each planned test in a
// fresh scope with its hooks, its output capture and its time limit.
#include <chrono>
#include <filesystem>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/SourceFingerprint.h"
#include "Wendril.Core/Runtime/Interpreter/TimingNames.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Syntax/Text/Wording.h"
#include "Wendril.Test/TestLimit.h"
#include "Wendril.Test/TestPackage.h"
#include "Wendril.Test/TestRunnerParts.h"
#include "Wendril.Test/TestSession.h"

namespace Wendril::Testing::RunnerParts {
namespace {

namespace fs = std::filesystem;
using Core::WendrilException;
using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// In seconds, for when neither the run's settings nor a project gives a limit.
constexpr double kDefaultTimeout = 10;

// An input that is always at its end: test files read nothing.
class NoInput final : public Output::TextReader {
 public:
  // Returning false on the first call makes a read in a test file end at once instead of waiting
  // for the console.
  bool ReadLine(std::u16string&) override { return false; }
};

// The full path of the file an error is in: errors keep only a file name, which names the test
// file itself unless the module that raised it says otherwise.
std::optional<std::u16string> ErrorFile(const WendrilException& error, const std::u16string& test) {
  // The raising module is asked first because its path is full, while error.File() may be just a
  // name that several folders share.
  if (const Core::Module* module = error.OffsetModule(); module && module->Path) {
    return module->Path;
  }
  if (!error.File()) return test;
  // The bare name is swapped for the test's full path so that Display can make it relative to the
  // root; Display returns a bare name as it is.
  if (*error.File() == Decode(fs::path(Encode(test)).filename().string())) return test;
  return error.File();
}

// Time limit and run cancellation meet in one TestLimit, so a fired limit counts as a time-out
// just when the run itself was not cancelled.
bool TimedOut(const TestLimit& limit, const TestRunSettings& settings) {
  return limit.Fired() && !settings.Cancellation.IsCancelled();
}

// The failure text of a script error, for "the test" or "the file's top-level code".
std::u16string Describe(const WendrilException& error, const TestRunSettings& settings,
                        const TestLimit& limit, double seconds, std::u16string_view subject,
                        bool code, const std::u16string& test_file) {
  // A Cancelled error becomes the time-out text if the limit caused it; otherwise it is described
  // like other errors.
  if (error.Type() == u"Cancelled" && TimedOut(limit, settings)) {
    return TestRunner::TimedOutMessage(seconds, subject, code);
  }
  if (error.Type() == u"Assertion") return error.Message();
  // A test has its own Location field, so its message carries no position. A file result has none,
  // so a top-level error is written with its place in front, as in "tests/a.xml:4:7: Argument:
  // ...".
  if (subject == u"the test" || error.Line() < 1) return error.Type() + u": " + error.Message();
  const std::u16string file =
      TestRunner::Display(ErrorFile(error, test_file), settings.Root).value_or(u"");
  return file + u":" + Decode(std::to_string(error.Line())) + u":" +
         Decode(std::to_string(error.Column())) + u": " + error.Type() + u": " + error.Message();
}

// Runs the host's per-test clean-ups, last registered first; the first error is kept.
std::optional<WendrilException> EndTest(Core::WendrilHost& host) {
  // The list is moved out before it is run, so a clean-up that registers another one doesn't
  // change the vector being walked.
  std::vector<std::function<void()>> cleanups = std::move(host.TestCleanups);
  host.TestCleanups.clear();
  std::optional<WendrilException> held;
  for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) {
    try {
      (*it)();
    } catch (const WendrilException& error) {
      // A failed clean-up doesn't stop the remaining ones.
      if (!held) held = error;
    }
  }
  return held;
}

std::u16string Number(std::int32_t n) { return Decode(std::to_string(n)); }

// Runs the before-each hooks, the body, the after-each hooks and the clean-ups under one limit and
// one output capture, and then settles the outcome from the failure that was kept. A script
// failure is returned as a Failed result rather than thrown.
TestResult RunTest(FileRun& run, const TestCase& test, Core::Interpreter& interpreter,
                   TestSession& session, double seconds) {
  TestResult result;
  result.File = run.Result.Path;
  result.Name = test.Name;
  result.Groups = test.Groups;
  result.FullName = test.FullName();
  result.Line = test.Line;
  Output::StringWriter output;
  const auto started = std::chrono::steady_clock::now();
  // Hooks and body share this one child scope, made anew for each test, so names declared here
  // don't carry over to the next test.
  Core::ScopeRef scope = Core::Scope::Child(test.Scope.Get());
  std::vector<const TestGroup*> chain = test.Group->Chain();
  Core::DependencyTrace::SetRef outer = Core::DependencyTrace::Current();
  if (run.Settings.Selection) {
    // While the test runs, its reaches are traced into a set of its own; the file's set is put
    // back once the clean-ups are done.
    result.Dependencies = std::make_shared<Core::DependencySet>();
    Core::DependencyTrace::Current(result.Dependencies);
  }
  Core::WendrilHost& host = interpreter.Host();
  // The limit covers hooks and clean-ups too, so a slow before-each hook uses up part of the
  // test's time.
  TestLimit limit(run.Settings.Cancellation, seconds);
  std::optional<WendrilException> error;
  std::optional<std::u16string> message;
  bool other_failure = false;
  {
    Core::WendrilHost::Pushed capture = host.CaptureOutput(output);
    interpreter.SetCancellation(limit.Token());
    session.Running = &test;
    host.InTest = true;
    try {
      try {
        // Before-each hooks follow the chain's order and after-each hooks go through it backwards,
        // so the group that set up last is torn down first.
        for (const TestGroup* group : chain) {
          for (const TestHook& hook : group->BeforeEach) {
            interpreter.ExecuteNodes(hook.Element->Children, *scope, *hook.Module);
          }
        }
        interpreter.ExecuteNodes(test.Element->Children, *scope, *test.Module);
      } catch (...) {
        // The after-each hooks run whatever happened; the first failure stays the test's.
        for (auto group = chain.rbegin(); group != chain.rend(); ++group) {
          for (const TestHook& hook : (*group)->AfterEach) {
            try {
              // Each hook has its own try, so one failing hook doesn't keep the others from
              // running.
              interpreter.ExecuteNodes(hook.Element->Children, *scope, *hook.Module);
            } catch (const WendrilException&) {
            }
          }
        }
        // Passes the first failure on to the outer handlers, which sort it into error, exit or
        // other signal.
        throw;
      }
      // The way out when the body passed: the first after-each failure becomes the test's, though
      // the remaining hooks still run.
      std::optional<WendrilException> held;
      for (auto group = chain.rbegin(); group != chain.rend(); ++group) {
        for (const TestHook& hook : (*group)->AfterEach) {
          try {
            interpreter.ExecuteNodes(hook.Element->Children, *scope, *hook.Module);
          } catch (const WendrilException& failure) {
            if (!held) held = failure;
          }
        }
      }
      // Thrown outside the inner try, so the handler above doesn't run the after-each hooks a
      // second time.
      if (held) throw *held;
    } catch (const WendrilException& failure) {
      error = failure;
    } catch (const Core::ExitSignal& exit) {
      message = Syntax::Wording::Prose(u"The test called <exit> (code " + Number(exit.Code()) +
                                       u"). Use @run_script() to test a script that exits.")
                    .For(test.Module->IsCode);
      // An exit or other control signal carries no script error; this flag gives the result its
      // error type further down.
      other_failure = true;
    } catch (const Core::ControlSignal& signal) {
      message = signal.Message();
      other_failure = true;
    }
    session.Running = nullptr;
    host.InTest = false;
    // EndTest is called in the initialiser, so the clean-ups run even after a failure; their error
    // is used just when the test had none. They run before the capture ends, so what they print
    // belongs to the test.
    if (std::optional<WendrilException> cleanup = EndTest(host); cleanup && !error && !message) {
      error = cleanup;
    }
    Core::DependencyTrace::Current(outer);
  }
  const bool code = test.Module->IsCode;
  if (error) {
    message = Describe(*error, run.Settings, limit, seconds, u"the test", code, result.File);
    result.ErrorType = error->Type();
  } else if (other_failure) {
    result.ErrorType = u"Error";
  }
  // A test can pass its limit and still end normally or with some other error. It then fails as
  // timed out, and dropping the error makes the location fall back to the test's own line.
  if (TimedOut(limit, run.Settings) && !(error && error->Type() == u"Cancelled")) {
    error.reset();
    message = TestRunner::TimedOutMessage(seconds, u"the test", code);
    result.ErrorType = u"Error";
  }
  // Released after the last TimedOut check, since that check reads whether the limit fired.
  limit.Release();
  result.Duration = std::chrono::steady_clock::now() - started;
  result.Output = TestPackage::Tidy(output.Text());
  // The presence of a message decides the outcome; without one the result keeps its default,
  // Passed.
  if (message) {
    result.Outcome = TestOutcome::Failed;
    result.Message = message;
    if (error && error->Line() >= 1) {
      const std::u16string file =
          TestRunner::Display(ErrorFile(*error, result.File), run.Settings.Root).value_or(u"");
      result.Location = file + u":" + Number(error->Line()) + u":" + Number(error->Column());
    } else {
      result.Location = TestRunner::Display(result.File, run.Settings.Root).value_or(u"") + u":" +
                        Number(test.Line);
    }
  }
  return result;
}

bool Contains(std::u16string_view text, std::u16string_view part) {
  return Syntax::TextCase::ToLowerAscii(text).find(Syntax::TextCase::ToLowerAscii(part)) !=
         std::u16string::npos;
}

// Loads the project settings, runs the top level so that its declarations fill the session, then
// goes through the declared tests in order. If the settings can't be read or the top level raises
// a script error, Error is set and no test runs.
void RunFileIn(FileRun& run, Core::WendrilHost& host, Output::StringWriter& file_output) {
  const TestRunSettings& settings = run.Settings;
  TestFileResult& result = run.Result;
  std::optional<Core::ProjectConfig> project;
  try {
    const std::u16string folder = Decode(fs::path(Encode(result.Path)).parent_path().string());
    if (std::optional<std::u16string> found = Core::ProjectConfig::Find(folder)) {
      project = Core::ProjectConfig::Parse(Core::ProjectConfig::DiskReadText(*found), *found);
    }
  } catch (const std::exception& failure) {
    result.Error = Decode(failure.what());
    return;
  }
  // The run's timeout goes before the project's, and the project's before the default. A test's
  // own timeout beats them all: with 5 given for the run and 2 on a test, the top level gets 5
  // seconds and that test 2.
  const double seconds = settings.Timeout ? *settings.Timeout
                         : project        ? project->Test.Timeout
                                          : kDefaultTimeout;
  Core::InterpreterOptions options;
  if (project) {
    options.DefaultImports = project->Packages;
    for (const auto& name : project->Test.Packages) options.DefaultImports.push_back(name);
  }
  // Added for every file, so tests need not import the test package, with or without a project.
  options.DefaultImports.push_back(u"Wendril.Test");
  auto session = std::make_shared<TestSession>();
  TestSession::Attach(host, session);
  std::optional<TestLimit> limit;
  limit.emplace(settings.Cancellation, seconds);
  // This token serves the top level; RunTest gives the interpreter a new one for each test.
  options.Cancellation = limit->Token();
  Core::PackageRegistry* registry =
      settings.Registry ? settings.Registry : &Core::PackageRegistry::Shared();
  // The interpreter takes the host as shared; this one lives on the file thread's stack.
  std::shared_ptr<Core::WendrilHost> shared(&host, [](Core::WendrilHost*) {});
  Core::Interpreter interpreter(shared, registry, std::move(options));
  Core::Module* module = nullptr;
  try {
    module = &interpreter.Load(result.Path);
    interpreter.Run(*module);
  } catch (const WendrilException& error) {
    // Other kinds of exception, such as an exit signal, pass through here and are turned into
    // Error by RunFile.
    result.Error = Describe(error, settings, *limit, seconds, u"the file's top-level code",
                            !Syntax::TextCase::EndsWithAscii(result.Path, u".xml"), result.Path);
    result.Output = TestPackage::Tidy(file_output.Text());
    return;
  }
  // The top level's limit ends here, so the time the tests take doesn't count against it.
  limit->Release();
  limit.reset();
  // Read before the tests start, so it holds what the top level printed; each test's output goes
  // to its own capture.
  result.Output = TestPackage::Tidy(file_output.Text());
  // Hashes cover every declared test, before filter, plan and skips are applied, so a filtered run
  // still lists them all.
  if (settings.Selection) {
    std::vector<std::pair<std::u16string, std::u16string>> hashes;
    for (const TestCase& test : session->Tests) {
      // Held here: the source text is handed out as a copy.
      const std::u16string source = test.Module->Source ? test.Module->Source->Text() : u"";
      hashes.emplace_back(test.FullName(),
                          test.Element->Element
                              ? Core::SourceFingerprint::TestHash(*test.Element->Element, source)
                              : u"");
    }
    result.TestHashes = std::move(hashes);
  }
  bool any_only = false;
  // Worked out over all declared tests, before the filter. If A is marked only and the filter
  // matches just B, B is reported as skipped and A is not reported.
  for (const TestCase& test : session->Tests) any_only = any_only || test.Only;
  for (const TestCase& test : session->Tests) {
    // Checked between tests; RunFile makes the same check after the thread ends, which covers a
    // stop during the last test.
    if (settings.Cancellation.IsCancelled()) throw TestRunStopped{};
    if (settings.Filter && !settings.Filter->empty() &&
        !Contains(test.FullName(), *settings.Filter)) {
      // A filtered test leaves no result, and since this comes before the plan it isn't counted as
      // unchanged either.
      continue;
    }
    // An empty ShouldRun means that the plan holds nothing back.
    if (run.Plan.ShouldRun && !run.Plan.ShouldRun(test)) {
      ++result.UnchangedTests;
      continue;
    }
    TestResult test_result;
    // A skipped test is filled in by hand and never reaches RunTest, so none of its hooks run. Its
    // own skip reason goes before the "not marked only" text.
    if (test.SkipReason || (any_only && !test.Only)) {
      test_result.File = result.Path;
      test_result.Name = test.Name;
      test_result.Groups = test.Groups;
      test_result.FullName = test.FullName();
      test_result.Line = test.Line;
      test_result.Outcome = TestOutcome::Skipped;
      test_result.Message = test.SkipReason ? *test.SkipReason : u"not marked only";
    } else {
      // With --timings each test is a key of its own: its full name at file:line.
      Core::TimingRecorder::Frame timing;
      // Without a recorder the frame stays empty. It is declared in this block so that it lives
      // until RunTest has returned.
      if (Core::TimingRecorder* recorder = Core::TimingRecorder::Current()) {
        const std::u16string name = test.FullName().empty() ? u"?" : test.FullName();
        const std::u16string where =
            (test.Module->Path ? Decode(fs::path(Encode(*test.Module->Path)).filename().string())
                               : u"script") +
            u":" + Number(test.Line);
        timing = Core::TimingNames::Enter(*recorder, Core::TimingKind::Test, name, where);
      }
      test_result = RunTest(run, test, interpreter, *session, test.Timeout.value_or(seconds));
    }
    result.Tests.push_back(std::move(test_result));
    // The callback runs on the file's thread and gets a reference into Tests, which the next
    // push_back may invalidate, so it must copy what it keeps.
    if (run.OnResult) run.OnResult(result.Tests.back());
  }
}

}  // namespace

void RunFileHere(FileRun& run) {
  // Everything of this file, its top level too, runs on this thread's big stack.
  Core::RunState::Current().RunThread = true;
  Core::DependencyTrace::SetRef outer = Core::DependencyTrace::Current();
  if (run.Settings.Selection) {
    // Takes the reaches of the top level; while a test runs, RunTest puts the test's own set in
    // its place.
    run.Result.Dependencies = std::make_shared<Core::DependencySet>();
    Core::DependencyTrace::Current(run.Result.Dependencies);
  }
  Output::StringWriter output;
  NoInput input;
  // One writer serves as both outputs, so the two kinds of text stay in the order they were
  // written.
  Core::WendrilHost host(&output, &output, &input);
  host.SetInteractive(false);
  // Relative paths start from the test file's folder, wherever the command was called.
  host.SetWorkingFolder(Decode(fs::path(Encode(run.Result.Path)).parent_path().string()));
  host.TestFile = run.Result.Path;
  // Routes the tests call run on hosts of their own, in this test's flow.
  Core::AppFolders::TestHostScope test_host(&host);
  // Does its work in the destructor so that it happens on a normal return and on an exception
  // alike. It is declared after the host and is therefore destroyed first, while the host the
  // clean-ups use still exists.
  struct After {
    Core::WendrilHost& host;
    Core::DependencyTrace::SetRef outer;
    ~After() {
      for (auto& cleanup : host.FileCleanups) {
        // An exception that left this destructor would end the process, so each clean-up's failure
        // is dropped and the next one runs.
        try {
          cleanup();
        } catch (...) {
        }
      }
      host.FileCleanups.clear();
      // Put back after the clean-ups, so that what they reach is still traced for this file.
      Core::DependencyTrace::Current(outer);
    }
  } after{host, outer};
  RunFileIn(run, host, output);
}

}  // namespace Wendril::Testing::RunnerParts
