/*
 * Turns the paths given to a run into a list of test files, and runs one such file to a result.
 * Discover makes each path full, takes files as they are and walks folders under the rules of the
 * project found there. RunFile asks the selection for a plan, and unless the file is unchanged it
 * hands the work to RunFileHere on a thread with a large stack. That thread fills the result
 * through references, so RunFile reads it after the join. Cancellation leaves RunFile as a
 * TestRunStopped exception, while other failures end up in the result's Error.
 */
#include "Wendril.Test/TestRunner.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Markup/ScriptFiles.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Syntax/Text/Wording.h"
#include "Wendril.Test/TestLimit.h"
#include "Wendril.Test/TestPackage.h"
#include "Wendril.Test/TestRunnerParts.h"
#include "Wendril.Test/TestSession.h"

namespace Wendril::Testing {
namespace {

namespace fs = std::filesystem;
using Core::WendrilException;
using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// A test file's thread: the stack scripts get everywhere.
constexpr std::size_t kFileStack = 268435456;

// Makes a path absolute and removes "." and ".." by text alone, so the file need not exist and
// links are not resolved. If the absolute path can't be had, the path as written is normalised
// instead.
std::u16string Full(const std::u16string& path) {
  std::error_code error;
  fs::path full = fs::absolute(fs::path(Encode(path)), error);
  if (error) full = fs::path(Encode(path));
  return Decode(full.lexically_normal().string());
}

// The seconds of a time limit as messages write them: up to three decimals.
std::u16string Seconds(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  // Trailing zeros go first, then a bare dot: 2.5 is written "2.500" and shown as "2.5", and 10
  // goes from "10.000" through "10." to "10". The dot stops the loop before it reaches the zero of
  // the 10.
  std::string shown = text;
  while (!shown.empty() && shown.back() == '0') shown.pop_back();
  if (!shown.empty() && shown.back() == '.') shown.pop_back();
  return Decode(shown);
}

}  // namespace

// The code flag picks the spelling of the hint: the property form for a test written in code, the
// attribute form for one written in markup. Describe and RunTest both build their text here, so a
// time-out reads the same wherever it is noticed.
std::u16string TestRunner::TimedOutMessage(double seconds, std::u16string_view subject, bool code) {
  return u"Timed out: " + std::u16string(subject) + u" ran for more than " + Seconds(seconds) +
         u" seconds. " +
         (code ? u"Set timeout: ... on the test" : u"Set timeout=\"...\" on the <test>") +
         u", test.timeout in wendril.json, or --timeout.";
}

std::optional<std::u16string> TestRunner::Display(const std::optional<std::u16string>& path,
                                                  const std::optional<std::u16string>& root) {
  if (!path || path->empty()) return path;
  fs::path p(Encode(*path));
  // A path that is already relative is returned unchanged, its slashes included.
  if (!p.is_absolute()) return path;
  const std::u16string base = root ? *root : Decode(fs::current_path().string());
  // With root /work/app, /work/app/tests/a.xml gives "tests/a.xml". A path on another drive has no
  // relative form and gives an empty one, and a path above or beside the root starts with "..";
  // both fall back to the full path.
  fs::path relative = p.lexically_normal().lexically_relative(fs::path(Encode(base)));
  std::u16string shown = Decode(relative.string());
  if (relative.empty() || shown.rfind(u"..", 0) == 0) shown = Decode(p.lexically_normal().string());
  std::replace(shown.begin(), shown.end(), u'\\', u'/');
  return shown;
}

// Finding no project and failing to read or parse one both give null, and Walk then uses the
// general test file rule. RunFileIn does its own lookup for each file and puts such a failure in
// the file's Error.
std::shared_ptr<const Core::ProjectConfig> TestRunner::TryLoadProject(
    const std::u16string& folder) {
  try {
    std::optional<std::u16string> found = Core::ProjectConfig::Find(folder);
    if (!found) return nullptr;
    return std::make_shared<const Core::ProjectConfig>(
        Core::ProjectConfig::Parse(Core::ProjectConfig::DiskReadText(*found), *found));
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::vector<std::u16string> TestRunner::Walk(const std::u16string& folder,
                                             const Core::ProjectConfig* project) {
  std::vector<std::u16string> files;
  // The folders still to visit are kept on an explicit stack, so deep trees don't use up the call
  // stack.
  std::vector<fs::path> stack{fs::path(Encode(folder))};
  const fs::path project_root = project ? fs::path(Encode(project->Root)) : fs::path();
  // The project's include and exclude rules are asked just for paths under its root.
  auto inside = [&](const fs::path& path) {
    if (!project) return false;
    auto relative = path.lexically_relative(project_root).string();
    return !relative.empty() && relative.rfind("..", 0) != 0;
  };
  while (!stack.empty()) {
    fs::path current = stack.back();
    stack.pop_back();
    std::error_code error;
    fs::directory_iterator it(current, error);
    // A folder that can't be opened is passed over and the walk goes on.
    if (error) continue;
    std::vector<fs::path> folders;
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;
      const fs::path& entry = it->path();
      std::error_code kind;
      const std::u16string full = Decode(entry.lexically_normal().string());
      if (it->is_directory(kind)) {
        const std::u16string name = Decode(entry.filename().string());
        // Skipped folders are judged by name as they are met as entries. The starting folder isn't
        // tested, so naming a bin folder directly still walks it.
        if (!name.empty() && name[0] == u'.') continue;
        if (Syntax::TextCase::EqualsAscii(name, u"node_modules") ||
            Syntax::TextCase::EqualsAscii(name, u"bin") ||
            Syntax::TextCase::EqualsAscii(name, u"obj")) {
          continue;
        }
        if (inside(entry) && project->IsTestExcluded(full)) continue;
        folders.push_back(entry);
      } else if (it->is_regular_file(kind)) {
        const bool test =
            inside(entry) ? project->IsTestIncluded(full) : Syntax::ScriptFiles::IsTest(full);
        if (test) files.push_back(full);
      }
    }
    // Sorted in descending order because the stack hands back the last one pushed: a, b and c are
    // pushed as c, b, a and visited as a, b, c.
    std::sort(folders.begin(), folders.end(), std::greater<>());
    for (auto& sub : folders) stack.push_back(std::move(sub));
  }
  return files;
}

std::vector<std::u16string> TestRunner::Discover(const std::vector<std::u16string>& paths,
                                                 std::vector<std::u16string>* missing) {
  std::vector<std::u16string> files;
  std::set<std::u16string> taken;
  auto take = [&](const std::u16string& file) {
    // Paths that differ just in ASCII case count as one file, and the first spelling met is kept.
    // This also keeps a file from running twice when it is named both directly and through its
    // folder.
    if (taken.insert(Syntax::TextCase::ToLowerAscii(file)).second) files.push_back(file);
  };
  for (const std::u16string& given : paths) {
    const std::u16string full = Full(given);
    std::error_code error;
    const fs::path path(Encode(full));
    if (fs::is_regular_file(path, error)) {
      // A file named directly is taken without asking whether it looks like a test file.
      take(full);
    } else if (fs::is_directory(path, error)) {
      std::shared_ptr<const Core::ProjectConfig> project = TryLoadProject(full);
      std::vector<std::u16string> found = Walk(full, project.get());
      // Walk returns files in directory order; sorting here makes the order repeatable within each
      // given folder, while the order of the given paths is kept.
      std::sort(found.begin(), found.end());
      for (const auto& file : found) take(file);
    } else if (missing) {
      missing->push_back(given);
    }
  }
  return files;
}

TestFileResult TestRunner::RunFile(const std::u16string& path, const TestRunSettings* given,
                                   const OnResult& on_result) {
  TestRunSettings own;
  // Without settings the current folder is the root that shown paths are relative to.
  if (!given) own.Root = Decode(fs::current_path().string());
  const TestRunSettings& settings = given ? *given : own;
  TestFileResult result;
  result.Path = Full(path);
  result.Display = Display(result.Path, settings.Root).value_or(result.Path);
  RunnerParts::FileRun run{settings, on_result, result, TestFilePlan::Everything()};
  if (settings.Selection) run.Plan = settings.Selection->PlanFor(result.Path);
  // An unchanged file returns before a thread or host is made; its count of tests comes from the
  // selection's record.
  if (run.Plan.Unchanged) {
    result.Unchanged = true;
    result.UnchangedTests = settings.Selection->RecordedTests(result.Path);
    return result;
  }
  const auto started = std::chrono::steady_clock::now();
  // The thread body catches everything it throws and leaves it in these locals, which are read
  // after Join.
  std::exception_ptr unexpected;
  bool stopped = false;
  Core::StackThread thread(kFileStack, [&] {
    try {
      RunnerParts::RunFileHere(run);
    } catch (const TestRunStopped&) {
      stopped = true;
    } catch (...) {
      unexpected = std::current_exception();
    }
  });
  thread.Join();
  // Cancellation wins over a finished result, so a file that ended while the run was being stopped
  // is not reported as complete.
  if (stopped || settings.Cancellation.IsCancelled()) throw TestRunStopped{};
  // An Error that the file run has already set is kept. Tests that finished before the unexpected
  // failure stay in the result.
  if (unexpected && !result.Error) {
    WendrilException error = Core::ErrorReport::ToWendril(unexpected);
    result.Error = error.Type() + u": " + error.Message();
  }
  result.Duration = std::chrono::steady_clock::now() - started;
  return result;
}

}  // namespace Wendril::Testing
