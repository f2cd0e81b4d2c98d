/*
 * Carries out the test command, from its arguments to an exit code. Run first settles the
 * WENDRIL_ENV variable, then RunTests parses the arguments into a Command and hands it to RunOnce,
 * which finds the test files, runs them in turn, prints a block for those with something to show
 * and ends with a summary. RunOnce serves the first run and also the later ones under --watch,
 * with the Command as the state they share. In a project a TestSelection decides which tests can
 * be left out, and the graph behind it is saved after the files have run. A run gives 0 on
 * success, 1 for failures or no tests, 2 for a path that isn't there and 130 when stopped.
 */
#include "Wendril.Test/TestCommand.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "Wendril.Core/CliFlags.h"
#include "Wendril.Core/CliReference.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/CliStyle.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Test/TestRunner.h"
#include "Wendril.Test/TestSelection.h"

namespace Wendril::Testing {
namespace {

namespace fs = std::filesystem;
using Output::CliOutput;
using Output::CliStyle;
using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  // A text shorter than the prefix is cut to its own length and so compares unequal, without an
  // out-of-range error.
  return text.substr(0, prefix.size()) == prefix;
}

std::u16string Joined(const std::u16string& folder, const std::u16string& path) {
  // An absolute path is kept and a relative one is put under the folder. Normalizing works on the
  // text alone, so the path needn't exist: a/../b in /p becomes /p/b.
  fs::path p(Encode(path));
  if (p.is_relative()) p = fs::path(Encode(folder)) / p;
  return Decode(p.lexically_normal().string());
}

bool IsFile(const std::u16string& path) {
  std::error_code error;
  // The error_code overload makes a missing or unreadable path count as "not a file" instead of
  // throwing; IsFolder does the same.
  return fs::is_regular_file(fs::path(Encode(path)), error);
}

bool IsFolder(const std::u16string& path) {
  std::error_code error;
  return fs::is_directory(fs::path(Encode(path)), error);
}

std::u16string ParentOf(const std::u16string& path) {
  return Decode(fs::path(Encode(path)).parent_path().string());
}

// Throws what reading or parsing the project file throws.
std::optional<Core::ProjectConfig> ProjectAbove(const std::u16string& folder) {
  std::optional<std::u16string> found = Core::ProjectConfig::Find(folder);
  if (!found) return std::nullopt;
  return Core::ProjectConfig::Parse(Core::ProjectConfig::DiskReadText(*found), *found);
}

// Reads a whole number or a fraction, with blanks around it allowed. Negative numbers are returned
// as they are, and the caller refuses them.
std::optional<double> ReadSeconds(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  std::size_t start = ascii.find_first_not_of(" \t\r\n");
  std::size_t end = ascii.find_last_not_of(" \t\r\n");
  if (start == std::string::npos) return std::nullopt;
  ascii = ascii.substr(start, end - start + 1);
  // A leading plus is removed because from_chars doesn't accept one.
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  double value = 0;
  auto [at, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // The number has to use up the whole text: "30s" stops at the s and gives nothing, as does a
  // number out of range.
  if (error != std::errc() || at != ascii.data() + ascii.size()) return std::nullopt;
  return value;
}

std::u16string Count(std::size_t n) { return Decode(std::to_string(n)); }

// The shared state of one command.
struct Command {
  // Kept as the user typed them, for messages; RunOnce joins them to the folder anew on each run.
  std::vector<std::u16string> Paths;
  // Both writers are borrowed from the caller and must outlive the command.
  Output::TextWriter& Out;
  Output::TextWriter& Error;
  std::optional<bool> Colour;
  std::u16string Folder;
  // Its Selection pointer is set by RunOnce for the length of one run and cleared again
  // afterwards.
  TestRunSettings Settings;
  // RunTests refuses a command line that sets more than one of these.
  bool All = false, Failed = false, Changed = false;
  // Unset without --changed, and empty text when --changed came without a base. MakeSelection
  // relies on the difference.
  std::optional<std::u16string> ChangedBase;
  std::optional<std::u16string> JUnit;
  // Whether a path on the command line is a file rather than a folder. On the first run this asks
  // for all of its tests, changed or not.
  bool Named = false;
};

// The selection of a run in a project, or none outside one.
std::unique_ptr<TestSelection> MakeSelection(const std::vector<std::u16string>& files,
                                             const Command& command, bool first) {
  // The project is looked for from the first path alone; the loop below then makes sure that the
  // files of the other paths belong to it too.
  std::u16string start = Joined(command.Folder, command.Paths.front());
  if (!IsFolder(start)) start = ParentOf(start);
  std::optional<Core::ProjectConfig> project;
  // RunTests has already reported a project file it couldn't read, but under --watch the file can
  // be broken by a later edit. The run then goes on without a selection.
  try {
    project = ProjectAbove(start);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!project) return nullptr;
  const fs::path root = fs::path(Encode(project->Root)).lexically_normal();
  // One file outside the project root is enough to give up the selection. With root /p, the file
  // /q/a.test.wendril becomes ../q/a.test.wendril, and a path that can't be made relative comes
  // out empty.
  for (const std::u16string& file : files) {
    const std::string relative = fs::path(Encode(file)).lexically_relative(root).string();
    if (relative.empty() || relative.rfind("..", 0) == 0) return nullptr;
  }
  const bool named =
      command.Named || (command.Settings.Filter && !command.Settings.Filter->empty());
  // The order of the cases matters: --changed and --failed win over a named file or filter, and
  // over a CI environment. The flags, names and filter count on the first run only; later watch
  // runs use Affected, or All in CI.
  TestSelectionMode mode = TestSelectionMode::Affected;
  std::optional<GitChanges::Changes> changes;
  if (first && command.ChangedBase) {
    mode = TestSelectionMode::Changed;
    // An empty base is passed on as no base at all. A GitFailure is not caught here but in
    // RunOnce, which turns it into a usage message.
    changes = GitChanges::Since(Decode(root.string()),
                                command.ChangedBase->empty() ? std::nullopt : command.ChangedBase);
  } else if (first && command.Failed) {
    mode = TestSelectionMode::Failed;
  } else if ((first && (command.All || named)) || TestSelection::InCi()) {
    mode = TestSelectionMode::All;
  }
  return std::make_unique<TestSelection>(Decode(root.string()),
                                         TestGraph::Load(Decode(root.string())), mode, changes);
}

int RunOnce(Command& command, bool first) {
  std::vector<std::u16string> joined;
  // Stays parallel to command.Paths, index for index, so that a missing path can be traced back to
  // what the user typed.
  for (const auto& path : command.Paths) joined.push_back(Joined(command.Folder, path));
  std::vector<std::u16string> missing;
  std::vector<std::u16string> files = TestRunner::Discover(joined, &missing);
  if (!missing.empty()) {
    CliOutput errors(&command.Error, command.Colour);
    for (const std::u16string& path : missing) {
      // Named as the user typed it, not as joined to the folder.
      const auto at = std::find(joined.begin(), joined.end(), path);
      errors.Error(u"There is no file or folder at '" +
                   (at == joined.end() ? path : command.Paths[at - joined.begin()]) + u"'.");
    }
    // RunTests doesn't start watching after a 2, so a mistyped path ends the command even with
    // --watch.
    return 2;
  }
  if (files.empty()) {
    std::u16string paths;
    for (const auto& path : command.Paths) paths += (paths.empty() ? u"" : u", ") + path;
    CliOutput(&command.Error, command.Colour)
        .Error(u"No test files found in " + paths +
               u". Test files are named like greet.test.wendril (or greet.test.wd.xml); create "
               u"one with wendril make test greet.");
    return 1;
  }
  CliOutput output(&command.Out, command.Colour);
  const CliStyle& style = output.Style();
  std::unique_ptr<TestSelection> selection;
  try {
    selection = MakeSelection(files, command, first);
  } catch (const GitFailure& failure) {
    return TestCommand::Fail(command.Error, u"--changed needs git: " + failure.Message);
  }
  // The settings hold a plain pointer to a selection that this function owns.
  command.Settings.Selection = selection.get();
  // Declared after the selection and so destroyed before it: the pointer is cleared on every way
  // out, including the early return for a stop, while the selection still exists.
  struct Unset {
    TestRunSettings& settings;
    ~Unset() { settings.Selection = nullptr; }
  } unset{command.Settings};
  // Explains why a run that was meant to be selective covers everything. Nothing is printed when
  // every test was asked for in the first place.
  if (selection && selection->Mode != TestSelectionMode::All && selection->Reason &&
      !selection->Reason->empty() && selection->Graph) {
    command.Out.WriteLine(style.Apply(u"  Running every test: " + *selection->Reason + u".", u"2"));
    command.Out.WriteLine();
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<TestFileResult> results;
  // Test lines are collected in a buffer, since the PASS, FAIL or SKIP label that goes above them
  // is known only once the file has finished.
  for (const std::u16string& file : files) {
    Output::StringWriter capture;
    TestFileResult result;
    try {
      result = TestRunner::RunFile(file, &command.Settings, [&](const TestResult& test) {
        TestCommand::PrintResult(capture, style, test);
      });
    } catch (const TestRunStopped&) {
      // A stop prints the lines the current file has so far, without a label. It returns before
      // the summary, the JUnit report and the saving of the graph, so this run leaves no mark on
      // later selections.
      command.Out.Write(capture.Text());
      command.Out.Flush();
      command.Error.WriteLine(u"Stopped.");
      return 130;
    }
    // Nothing is printed for an unchanged file, but its result is kept for the counts and for the
    // update of the graph.
    if (result.Unchanged) {
      results.push_back(std::move(result));
      continue;
    }
    Output::StringWriter block;
    if (result.Error) {
      // Every line is indented and then the blanks in front of the first are cut, because that one
      // follows the cross on the same line while the others stand below it.
      std::u16string error = TestCommand::Indent(*result.Error, 4);
      std::size_t lead = error.find_first_not_of(u" \t\r\n");
      error = lead == std::u16string::npos ? u"" : error.substr(lead);
      block.WriteLine(u"  " + style.Apply(u"\u2717", u"31") + u" " +
                      style.Apply(u"Could not run the file:", u"31") + u" " + error);
      if (!result.Output.empty()) {
        block.WriteLine(
            style.Apply(u"    Output:\n" + TestCommand::Indent(result.Output, 6), u"2"));
      }
    } else if (result.Tests.empty()) {
      // A file whose tests were all filtered out or left out as unchanged is passed over silently,
      // though still counted. The note about having no tests is for files that really came up
      // empty.
      const bool filtered = command.Settings.Filter && !command.Settings.Filter->empty();
      if (filtered || result.UnchangedTests > 0) {
        results.push_back(std::move(result));
        continue;
      }
      block.WriteLine(style.Apply(u"  (no tests in this file)", u"2"));
    }
    // Starts as false for a file without tests, which then doesn't get the SKIP label.
    bool all_skipped = !result.Tests.empty();
    for (const TestResult& test : result.Tests) {
      all_skipped = all_skipped && test.Outcome == TestOutcome::Skipped;
    }
    const std::u16string shown = TestRunner::Display(result.Path, command.Folder).value_or(u"");
    // Failure is tested first, and SKIP needs every test to be skipped: one skipped and one passed
    // test give PASS.
    if (result.Failed()) {
      output.Label(u"FAIL", u"1;97;41", shown, false);
    } else if (all_skipped) {
      output.Label(u"SKIP", u"1;30;43", shown, false);
    } else {
      output.Label(u"PASS", u"1;97;42", shown, false);
    }
    command.Out.Write(block.Text());
    command.Out.Write(capture.Text());
    command.Out.WriteLine();
    command.Out.Flush();
    results.push_back(std::move(result));
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // Saved once, after the loop, from the results of all files including the unchanged ones. The
  // failures recorded by the tests have no bearing on whether it is saved.
  if (selection) TestGraph::Save(selection->Update(results), selection->Root);

  std::size_t failed = 0, passed = 0, skipped = 0, total = 0, failed_files = 0, broken = 0;
  std::size_t unchanged_files = 0, left_out = 0;
  // Tests that were left out appear in no file's list, so they are added up separately from those
  // that ran.
  for (const TestFileResult& file : results) {
    if (file.Unchanged) ++unchanged_files;
    if (file.Failed()) ++failed_files;
    if (file.Error) ++broken;
    left_out += static_cast<std::size_t>(file.UnchangedTests);
    for (const TestResult& test : file.Tests) {
      ++total;
      if (test.Outcome == TestOutcome::Failed) ++failed;
      if (test.Outcome == TestOutcome::Passed) ++passed;
      if (test.Outcome == TestOutcome::Skipped) ++skipped;
    }
  }
  // Zero counts are dropped from the line, while the total is always there.
  std::vector<std::u16string> parts;
  if (failed) parts.push_back(style.Apply(Count(failed) + u" failed", u"1;31"));
  if (passed) parts.push_back(style.Apply(Count(passed) + u" passed", u"1;32"));
  if (skipped) parts.push_back(style.Apply(Count(skipped) + u" skipped", u"1;33"));
  if (left_out) {
    // Without a selection there is no mode to ask, and the wording for Affected is used.
    const TestSelectionMode mode = selection ? selection->Mode : TestSelectionMode::Affected;
    const std::u16string why = mode == TestSelectionMode::Failed ? u" not run (passed last time)"
                               : mode == TestSelectionMode::Changed
                                   ? u" not affected by the changes"
                                   : u" unchanged since the last run";
    parts.push_back(style.Apply(Count(left_out) + why, u"2"));
  }
  // The total includes tests that didn't run: 3 run and 7 left out give "10 total".
  parts.push_back(Count(total + left_out) + u" total");
  std::u16string tests;
  for (const auto& part : parts) tests += (tests.empty() ? u"" : u", ") + part;
  command.Out.WriteLine(u"  " + style.Apply(u"Tests:", u"90") + u"    " + tests);
  std::u16string files_line = u"  " + style.Apply(u"Files:", u"90") + u"    ";
  if (failed_files) files_line += style.Apply(Count(failed_files) + u" failed", u"1;31") + u", ";
  if (unchanged_files) {
    files_line += style.Apply(Count(unchanged_files) + u" unchanged", u"2") + u", ";
  }
  files_line += Count(results.size()) + u" total";
  if (broken) files_line += u" (" + Count(broken) + u" could not run)";
  command.Out.WriteLine(files_line);
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.2fs", std::chrono::duration<double>(elapsed).count());
  command.Out.WriteLine(u"  " + style.Apply(u"Duration:", u"90") + u" " + Decode(seconds));
  // Written after the summary, so the results are on screen even if the file can't be written.
  // That failure makes the exit code 1 although the tests may have passed.
  if (command.JUnit) {
    const std::u16string path = Joined(command.Folder, *command.JUnit);
    try {
      TestCommand::WriteJUnit(path, results,
                              std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
    } catch (const std::exception&) {
      Core::ErrorReport::Write(command.Error, u"Could not write " + *command.JUnit + u".",
                               std::current_exception());
      return 1;
    }
    output.Info(u"Wrote the JUnit report to [" + *command.JUnit + u"].");
  }
  command.Out.Flush();
  // No test ran and no file broke. Whether this is a success depends on the reason: a selection
  // that found nothing to do returns 0, while having no tests, or none that match the filter,
  // returns 1.
  if (total == 0 && broken == 0) {
    if (selection && selection->Selective()) {
      command.Out.WriteLine();
      std::u16string why;
      switch (selection->Mode) {
        case TestSelectionMode::Failed:
          why = u"No test failed in the last run. Use --all to run every test.";
          break;
        case TestSelectionMode::Changed:
          if (selection->ChangedFiles().empty()) {
            why = u"git shows no changes. Use --all to run every test.";
          } else {
            const auto& changed = selection->ChangedFiles();
            // Names the first three changed files and hints at the rest: five changes read as "a,
            // b, c, ...".
            for (std::size_t i = 0; i < changed.size() && i < 3; ++i) {
              why += (i ? u", " : u"") + changed[i];
            }
            if (changed.size() > 3) why += u", ...";
            why = u"No test reaches what changed (" + why + u").";
          }
          break;
        case TestSelectionMode::Affected:
        case TestSelectionMode::All:
          why = u"Nothing the tests reach changed since the last run. Use --all to run every test.";
          break;
      }
      output.Info(why);
      command.Out.Flush();
      return 0;
    }
    const bool filtered = command.Settings.Filter && !command.Settings.Filter->empty();
    CliOutput(&command.Error, command.Colour)
        .Warn(filtered ? u"No tests match '" + *command.Settings.Filter + u"'."
                       : u"No tests found.");
    return 1;
  }
  // A file that couldn't run counts as a failure even when no single test failed.
  return failed || broken ? 1 : 0;
}

}  // namespace

// Reports the exception and gives the exit code 2, so that callers can return the result directly.
int TestCommand::Fail(Output::TextWriter& error, const std::exception_ptr& failure) {
  Core::ErrorReport::Write(error, failure);
  return 2;
}

int TestCommand::Fail(Output::TextWriter& error, std::u16string_view message) {
  return Output::CliFail::Usage(error, message);
}

bool TestCommand::IgnoredByWatch(std::u16string_view relative) {
  std::size_t start = 0;
  // Equality is allowed so that an empty last segment is still looked at; after the last one,
  // start is past the end and the loop stops.
  while (start <= relative.size()) {
    std::size_t end = relative.find(u'/', start);
    if (end == std::u16string_view::npos) end = relative.size();
    const std::u16string_view segment = relative.substr(start, end - start);
    if (segment == u".git" || segment == u"bin" || segment == u"obj" ||
        segment == u"node_modules" || segment == u".wendril" ||
        (segment.size() >= 4 && segment.substr(segment.size() - 4) == u".tmp")) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Looks ahead in the arguments for the first path, because the environment must be known before
// RunTests parses them properly. An option that takes a value has to be treated as it is there, or
// its value would be taken for a path: in --filter slug tests, the path is tests.
std::optional<std::u16string> TestCommand::TestEnvironment(
    const std::vector<std::u16string>& arguments, const std::u16string& folder) {
  std::optional<std::u16string> path;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& arg = arguments[i];
    if (arg == u"--filter" || arg == u"-f" || arg == u"--timeout" || arg == u"--junit") {
      if (i + 1 < arguments.size() && !StartsWith(arguments[i + 1], u"--")) ++i;
      continue;
    }
    if (arg == u"--changed") {
      // The base is optional, so the next argument is taken as one only if it is neither an option
      // nor an existing file or folder: --changed master skips master, while --changed tests
      // leaves a folder named tests as the path.
      if (i + 1 < arguments.size() && !StartsWith(arguments[i + 1], u"-") &&
          !IsFile(Joined(folder, arguments[i + 1])) &&
          !IsFolder(Joined(folder, arguments[i + 1]))) {
        ++i;
      }
      continue;
    }
    if (StartsWith(arg, u"-")) continue;
    path = arg;
    break;
  }
  std::u16string start = path ? Joined(folder, *path) : folder;
  if (IsFile(start)) start = ParentOf(start);
  // Problems with the path or the project file are passed over quietly here, since RunTests and
  // RunOnce meet them again and report them.
  if (!IsFolder(start)) return std::nullopt;
  try {
    std::optional<Core::ProjectConfig> project = ProjectAbove(start);
    if (!project) return std::nullopt;
    return project->Test.Env;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int TestCommand::Run(const std::vector<std::u16string>& arguments, Output::TextWriter& out,
                     Output::TextWriter& error, const Core::CancellationToken& token,
                     std::optional<bool> colour, std::optional<std::u16string> folder) {
  const std::u16string here = folder ? *folder : Decode(fs::current_path().string());
  std::optional<std::u16string> set = Core::ProcessEnvironment::Get(u"WENDRIL_ENV");
  // A WENDRIL_ENV that is already set and not empty wins over the environment in the project file,
  // which then isn't read at this point.
  if (set && !set->empty()) return RunTests(arguments, out, error, token, colour, here);
  std::optional<std::u16string> environment = TestEnvironment(arguments, here);
  if (!environment || environment->empty()) {
    return RunTests(arguments, out, error, token, colour, here);
  }
  Core::ProcessEnvironment::Export(u"WENDRIL_ENV", *environment);
  // Takes the variable away again when the run returns or throws, so the test environment doesn't
  // leak into the rest of the process.
  struct Unset {
    ~Unset() { Core::ProcessEnvironment::Remove(u"WENDRIL_ENV"); }
  } unset;
  return RunTests(arguments, out, error, token, colour, here);
}

int TestCommand::RunTests(const std::vector<std::u16string>& arguments, Output::TextWriter& out,
                          Output::TextWriter& error, const Core::CancellationToken& token,
                          std::optional<bool> colour, const std::u16string& folder) {
  // The values are matched to the fields of Command by position, so a field added or moved there
  // needs the same change here.
  Command command{{}, out, error, colour, folder, {}, false, false, false, {}, {}, false};
  command.Settings.Root = folder;
  command.Settings.Cancellation = token;
  bool watch = false;
  // Takes the next argument as an option's value and moves the loop's index past it. An argument
  // that begins with two dashes is refused, so --filter --all reports a missing text; one with a
  // single dash is accepted.
  auto value = [&](std::size_t& i) -> std::optional<std::u16string> {
    if (i + 1 >= arguments.size() || StartsWith(arguments[i + 1], u"--")) return std::nullopt;
    return arguments[++i];
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& arg = arguments[i];
    // Answers at once, ignoring whatever follows, though a faulty option in front of it has
    // already ended the command.
    if (arg == u"-h" || arg == u"--help") {
      const Core::CliCommand* entry = Core::CliReference::Find(u"test");
      out.WriteLine(u"Usage: " + (entry ? entry->Usage : u""));
      out.WriteLine(
          u"Runs *.test.wendril and *.test.wd.xml files (or the files test.include names in "
          u"wendril.json). With no paths, runs the current project's tests.");
      out.WriteLine(
          u"In a project, runs only the tests a change since the last run can affect. --all "
          u"runs every test; --failed runs the tests that failed last time;");
      out.WriteLine(
          u"--changed runs the tests git's uncommitted changes (or the changes since a base, "
          u"such as --changed master) can affect; --watch runs again as you save, only the tests "
          u"a change can affect.");
      return 0;
    }
    if (arg == u"--all") {
      command.All = true;
    } else if (arg == u"--failed") {
      command.Failed = true;
    } else if (arg == u"--changed") {
      command.Changed = true;
      // Empty text records that --changed was given without a base, and a base found below
      // replaces it.
      command.ChangedBase = u"";
      if (i + 1 < arguments.size() && !StartsWith(arguments[i + 1], u"-") &&
          !IsFile(Joined(folder, arguments[i + 1])) &&
          !IsFolder(Joined(folder, arguments[i + 1]))) {
        command.ChangedBase = arguments[++i];
      }
    } else if (arg == u"--watch" || arg == u"-w") {
      watch = true;
    } else if (arg == u"--filter" || arg == u"-f") {
      std::optional<std::u16string> text = value(i);
      if (!text) return Fail(error, u"--filter needs some text, e.g. --filter \"slugify\"");
      command.Settings.Filter = text;
    } else if (arg == u"--timeout") {
      std::optional<std::u16string> text = value(i);
      std::optional<double> seconds = text ? ReadSeconds(*text) : std::nullopt;
      // Missing, unreadable and negative values share one message. Zero is let through.
      if (!seconds || *seconds < 0) {
        return Fail(error,
                    u"--timeout needs a number of seconds, e.g. --timeout 30 (0 for no limit)");
      }
      command.Settings.Timeout = *seconds;
    } else if (arg == u"--junit") {
      std::optional<std::u16string> file = value(i);
      if (!file)
        return Fail(error, u"--junit needs a file to write, e.g. --junit test-results.xml");
      command.JUnit = file;
    } else if (arg.size() >= 2 && StartsWith(arg, u"--")) {
      // A retired option gets its own explanation, so it has to be looked up before the general
      // message for unknown ones.
      if (std::optional<std::u16string> retired = Core::CliFlags::Retired(u"test", arg)) {
        return Fail(error, *retired);
      }
      return Fail(error, Core::CliReference::UnknownOption(u"test", arg));
    } else {
      command.Paths.push_back(arg);
    }
  }
  if (static_cast<int>(command.All) + static_cast<int>(command.Failed) +
          static_cast<int>(command.Changed) >
      1) {
    return Fail(error, u"Use one of --all, --failed and --changed.");
  }
  // Done before the default path is filled in below, so this looks at what the user typed alone.
  for (const auto& path : command.Paths)
    command.Named = command.Named || IsFile(Joined(folder, path));
  // Without paths the run covers the whole project even when started from a folder inside it, or
  // the current folder when there is no project.
  if (command.Paths.empty()) {
    try {
      std::optional<Core::ProjectConfig> project = ProjectAbove(folder);
      command.Paths.push_back(project ? project->Root : folder);
    } catch (const std::exception&) {
      return Fail(error, std::current_exception());
    }
  }
  // Reads the project file above each path for its errors alone and drops the result, so a broken
  // one stops the command before any test runs. Paths that don't exist are skipped here and
  // reported by RunOnce.
  for (const auto& path : command.Paths) {
    std::u16string full = Joined(folder, path);
    if (IsFile(full)) full = ParentOf(full);
    if (!IsFolder(full)) continue;
    try {
      ProjectAbove(full);
    } catch (const std::exception&) {
      return Fail(error, std::current_exception());
    }
  }
  const int first = RunOnce(command, true);
  // Failing tests, which give 1, don't prevent watching, as fixing them is what a watch is for; a
  // missing path or a stop does.
  if (!watch || first == 2 || first == 130) return first;
  // The watch covers the project of the first path, and falls back to the starting folder when
  // there is none or its file can't be read.
  std::u16string root = folder;
  try {
    std::u16string start = Joined(folder, command.Paths.front());
    if (!IsFolder(start)) start = ParentOf(start);
    if (std::optional<Core::ProjectConfig> project = ProjectAbove(start)) root = project->Root;
  } catch (const std::exception&) {
    root = folder;
  }
  // Later runs pass false, so --all, --failed and --changed shape the first run alone. The
  // callback refers to the local command, which lives until Watch returns.
  return TestCommand::Watch(root, out, colour, token, [&] { return RunOnce(command, false); });
}

}  // namespace Wendril::Testing
