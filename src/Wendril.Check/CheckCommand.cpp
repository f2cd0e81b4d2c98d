/*
 * Checks a list of files and folders and prints what is wrong with them, either as text lines or
 * as one JSON document. CheckCommand::Run puts a CheckRun on one big-stack thread; the run first
 * collects the complete file list, then analyses file by file, then prints a summary and picks the
 * exit code. Project settings are looked up per folder through two maps, one owning the parsed
 * projects and one pointing into it. Counters gathered along the way decide the result at the end.
 * In JSON mode the same loop runs against a buffer and a report, and only the finished document
 * reaches the caller's writer.
 */
#include "Wendril.Check/CheckCommand.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "Wendril.Check/ProjectChecker.h"
#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Projects/ProjectConfigException.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Interpreter/TimingNames.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Language/Rules/Fixer.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Check {

using Core::ProjectConfig;
using Syntax::Diagnostic;
using Syntax::DiagnosticSeverity;

namespace {

// Besides being the exit code, this value tells Run that the buffer holds a message to wrap as an
// error document, not the summary of a finished loop.
constexpr int kUsage = 2;

// Adds a plain "s" for every number but 1, so "0 files", "1 file", "2 files". A noun with an
// irregular plural would come out wrong, so pass regular ones.
std::u16string Count(int64_t n, std::u16string_view noun) {
  std::u16string text = Syntax::Utf8::Decode(std::to_string(n));
  text.append(u" ").append(noun);
  if (n != 1) text += u's';
  return text;
}

std::u16string Number(int64_t n) { return Syntax::Utf8::Decode(std::to_string(n)); }

// ReportDocument counts errors and warnings by comparing these words, so changing one here changes
// the totals there. Hint leaves the switch with break, which gives the function a result on every
// path.
std::u16string_view Label(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Error:
      return u"error";
    case DiagnosticSeverity::Warning:
      return u"warning";
    case DiagnosticSeverity::Information:
      return u"info";
    case DiagnosticSeverity::Hint:
      break;
  }
  return u"hint";
}

// Pairs with Label in Report. Information and hints share the last style.
std::u16string_view LabelStyle(DiagnosticSeverity severity) {
  if (severity == DiagnosticSeverity::Error) return u"1;31";
  if (severity == DiagnosticSeverity::Warning) return u"1;33";
  return u"36";
}

// The start folder's path to the project folder: "." for the folder itself.
std::u16string RelativeTo(const std::u16string& folder, const std::u16string& start) {
  namespace fs = std::filesystem;
  // Works on the path text alone, without asking the disk: from /p/src/a to /p it gives "../..".
  // The generic form keeps forward slashes on every platform.
  fs::path relative = fs::path(Syntax::Utf8::Encode(folder))
                          .lexically_relative(fs::path(Syntax::Utf8::Encode(start)));
  std::u16string text = Syntax::Utf8::Decode(relative.generic_string());
  return text.empty() ? u"." : text;
}

// One file of the run. Path is the spelling used for sorting and messages, and Named tells a file
// given on the command line from one found in a folder.
struct FileToCheck {
  std::u16string Path;
  bool Named = false;
  // Empty until Collect fills it in while dropping duplicates. Check needs it, since it reads,
  // rewrites and finds the project by this path.
  std::u16string Full;
};

// The checking loop: collects the files, checks each and prints the problems
// and the summary to the writer, or the problems into the JSON report.
class CheckRun {
 public:
  CheckRun(Output::TextWriter& writer, bool warnings_as_errors, bool fix, bool all,
           CheckCommand::JsonReport* report)
      : writer_(writer),
        out_(&writer),
        report_(report),
        fix_(fix),
        warnings_as_errors_(warnings_as_errors),
        checker_(nullptr, nullptr, all) {}

  // Takes its own copy of the paths because Collect may add the project folder to it. A broken
  // project file, met while collecting or while checking, ends the run with 2 and skips Finish, so
  // there is no summary and the checker isn't saved.
  int Run(std::vector<std::u16string> paths) {
    try {
      std::vector<FileToCheck> files;
      if (int code = Collect(paths, files); code != 0) return code;
      for (const auto& file : files) Check(file);
    } catch (const Core::ProjectConfigException&) {
      Core::ErrorReport::Write(writer_, std::current_exception());
      return kUsage;
    }
    return Finish();
  }

 private:
  // Looked up once per folder: every file of a folder has the same project.
  const Core::ProjectConfig* ConfigFor(const std::u16string& folder) {
    // A folder without a project is stored too, as null, so it isn't searched again for its other
    // files.
    auto it = folders_.find(folder);
    if (it == folders_.end()) {
      it = folders_.emplace(folder, CheckCommand::ConfigFor(folder, projects_, writer_)).first;
    }
    return it->second;
  }

  // Returns 0 with the list filled, or the exit code after printing why. Since it finishes before
  // the first check, one wrong path stops the run before any file is analysed or rewritten.
  int Collect(std::vector<std::u16string>& paths, std::vector<FileToCheck>& files) {
    const auto& disk = Core::HostServices::Files();
    if (paths.empty()) {
      std::u16string start = ProjectConfig::FullPath(u".");
      std::optional<std::u16string> project = ProjectConfig::Find(start);
      if (!project) {
        writer_.WriteLine(
            u"Usage: wendril check <file-or-folder>...   (or run it in a project with a "
            u"wendril.json)");
        return kUsage;
      }
      std::u16string folder = ProjectConfig::FullPath(*project);
      // Cuts the file name off: "/work/wendril.json" gives "/work". A project file at the root,
      // "/wendril.json", leaves an empty string, which the next statement turns into "/".
      folder = folder.substr(0, folder.find_last_of(u'/'));
      paths.push_back(RelativeTo(folder.empty() ? u"/" : folder, start));
    }
    for (const auto& path : paths) {
      if (disk.DirectoryExists(ProjectConfig::FullPath(path))) {
        auto lookup = [this](const std::u16string& folder) { return ConfigFor(folder); };
        for (auto& found : ProjectChecker::FilesIn(path, lookup, &disk)) {
          files.push_back({std::move(found), false, {}});
        }
        continue;
      }
      if (!disk.FileExists(ProjectConfig::FullPath(path))) {
        writer_.WriteLine(path + u": file not found");
        return kUsage;
      }
      // Only paths given as files must pass this test; folders leave the loop body above. It
      // follows the existence test, so a mistyped name is reported as not found, not as the wrong
      // kind.
      if (!ProjectChecker::IsScriptName(path) && !ProjectChecker::IsPageName(path)) {
        writer_.WriteLine(path +
                          u" is not a script or a page: scripts end in .wendril, or .wd.xml for "
                          u"the XML form, and pages in .html or .md.");
        return kUsage;
      }
      files.push_back({path, true, {}});
    }
    if (files.empty()) {
      std::u16string joined;
      for (size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) joined += u", ";
        joined += paths[i];
      }
      writer_.WriteLine(u"No Wendril files found in " + joined +
                        u". Scripts are .wendril or .wd.xml files; .html and .md pages are "
                        u"checked in folders with _layout.html, _components/, _layouts/ or "
                        u"wendril.json.");
      return kUsage;
    }
    // The first entry of a file wins, with its flag.
    std::set<std::u16string> seen;
    // With "src src/a.wendril" the file is first met in the folder, so Named stays false; with the
    // two arguments swapped it is true. Comparing full paths also catches "a.wendril" beside
    // "./a.wendril".
    std::erase_if(files, [&](FileToCheck& file) {
      file.Full = ProjectConfig::FullPath(file.Path);
      return !seen.insert(file.Full).second;
    });
    // Sorting has to wait until the duplicates are gone, because it destroys the command-line
    // order that decides which entry wins.
    std::stable_sort(files.begin(), files.end(),
                     [](const FileToCheck& a, const FileToCheck& b) { return a.Path < b.Path; });
    return 0;
  }

  // Counts first and then chooses the output, so both modes reach the same totals. Information and
  // hints are shown but never counted.
  void Report(const std::u16string& path, const std::shared_ptr<const Syntax::SourceText>& source,
              const Diagnostic& diagnostic) {
    if (diagnostic.Severity == DiagnosticSeverity::Error) ++errors_;
    if (diagnostic.Severity == DiagnosticSeverity::Warning) ++warnings_;
    if (report_) {
      report_->Problems.push_back({CheckCommand::DisplayPath(path, true), source, diagnostic,
                                   std::u16string(Label(diagnostic.Severity))});
      return;
    }
    const auto& style = out_.Style();
    Syntax::LinePosition at = source->GetPosition(diagnostic.Span.Start);
    std::u16string line = style.Apply(CheckCommand::DisplayPath(path, false), u"1");
    line += style.Apply(u"(" + Number(at.Line + 1) + u"," + Number(at.Column + 1) + u"):", u"90");
    line.append(u" ").append(
        style.Apply(Label(diagnostic.Severity), LabelStyle(diagnostic.Severity)));
    line.append(u" ").append(style.Apply(diagnostic.Code + u":", u"90"));
    line.append(u" ").append(diagnostic.Message);
    writer_.WriteLine(line);
  }

  // Adds a project's own errors once per project file, however many of its files are checked: 30
  // files under a project with two errors add 2, not 60. Text mode needs no output here, since
  // ConfigFor has already printed the messages.
  void CountProjectErrors(const ProjectConfig* config) {
    if (!config || config->Errors.empty() || !config->Path) return;
    if (!counted_.insert(*config->Path).second) return;
    errors_ += static_cast<int64_t>(config->Errors.size());
    if (!report_) return;
    // A JSON problem must carry a source to place its span in. The messages have no position, so
    // they share one empty text and the zero-length span at its start.
    static const auto empty = std::make_shared<const Syntax::SourceText>(u"");
    for (const auto& message : config->Errors) {
      report_->Problems.push_back({*config->Path, empty,
                                   Diagnostic({0, 0}, DiagnosticSeverity::Error, u"", message),
                                   u"error"});
    }
  }

  void Check(const FileToCheck& file) {
    const std::u16string& full = file.Full;
    // The lower bound of 1 keeps the slash for a file at the root: "/a.wendril" has its last slash
    // at 0 and gives "/", while "/work/a.wendril" gives "/work".
    const ProjectConfig* config = ConfigFor(full.substr(0, std::max<size_t>(full.rfind(u'/'), 1)));
    CountProjectErrors(config);
    // One project that asks for this switches it on for the whole run. Finish reads the flag after
    // the last file, so warnings counted earlier are covered as well.
    if (config && config->Lint.WarningsAsErrors) warnings_as_errors_ = true;
    std::u16string text = ProjectConfig::DiskReadText(full);
    if (fix_) {
      // Compares the exact title of the first fix, so rewording that title where it is made would
      // turn this test false.
      auto arm = [](const Diagnostic& d) {
        return !d.Fixes.empty() && d.Fixes.front().Title == u"Write it as an arm";
      };
      auto [fixed, count] =
          Language::Fixer::Apply(text, file.Path, file.Named ? nullptr : config, arm);
      // The fixed text goes to disk and also replaces the local one, so the analysis below reports
      // on what the file now holds, with matching positions. An unchanged text is neither written
      // nor counted.
      if (count > 0 && fixed != text) {
        Core::HostServices::Files().WriteText(full, fixed);
        text = std::move(fixed);
        fixes_ += count;
        ++rewritten_;
      }
    }
    Core::TimingRecorder::Frame timing;
    if (Core::TimingRecorder* recorder = Core::TimingRecorder::Current()) {
      std::u16string shown = RelativeTo(full, ProjectConfig::FullPath(u"."));
      timing =
          Core::TimingNames::Enter(*recorder, Core::TimingKind::File, shown.empty() ? u"?" : shown);
    }
    std::vector<Diagnostic> problems = checker_.Problems(file.Path, text, config, file.Named);
    // Lets go of the frame straight after the analysis, so that sorting and printing fall outside
    // it.
    timing = {};
    ++checked_;
    // Problems at the same offset keep the order in which the checker gave them.
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const Diagnostic& a, const Diagnostic& b) { return a.Span.Start < b.Span.Start; });
    if (problems.empty()) return;
    // Takes the text over, so nothing below may use it. The pointer is shared because JSON
    // problems keep their source until the document is written, after this function has returned.
    auto source = std::make_shared<const Syntax::SourceText>(std::move(text));
    for (const auto& problem : problems) Report(file.Path, source, problem);
  }

  // Typical summary: "12 files checked (10 unchanged): 1 error, 0 warnings."
  int Finish() {
    checker_.Save();
    int32_t reused = checker_.Reused();
    if (report_) report_->Files = checked_;
    std::u16string summary = Count(checked_, u"file") + u" checked";
    if (reused > 0) summary += u" (" + Number(reused) + u" unchanged)";
    summary += u": " + Count(errors_, u"error") + u", " + Count(warnings_, u"warning") + u".";
    // Three warnings and no errors give 0 normally and 1 when warnings count as errors.
    bool failed = errors_ > 0 || (warnings_as_errors_ && warnings_ > 0);
    // This summary lands in the buffer, which Run drops for exit codes 0 and 1.
    if (report_) {
      writer_.WriteLine(summary);
      return failed ? 1 : 0;
    }
    if (fixes_ > 0) {
      out_.Info(u"Fixed " + Count(fixes_, u"spelling") + u" in " + Count(rewritten_, u"file") +
                u".");
    }
    if (errors_ + warnings_ > 0) writer_.WriteLine();
    if (failed) {
      out_.Error(summary);
    } else if (warnings_ > 0) {
      out_.Warn(summary);
    } else {
      out_.Success(summary);
    }
    return failed ? 1 : 0;
  }

  Output::TextWriter& writer_;
  Output::CliOutput out_;
  CheckCommand::JsonReport* report_;
  bool fix_;
  bool warnings_as_errors_;
  ProjectChecker checker_;
  CheckCommand::Projects projects_;
  // Pointers borrowed from projects_, null for a folder without a project; they hold only while
  // projects_ keeps its entries.
  std::map<std::u16string, const Core::ProjectConfig*> folders_;
  std::set<std::u16string> counted_;
  int64_t errors_ = 0;
  int64_t warnings_ = 0;
  int64_t fixes_ = 0;
  int64_t rewritten_ = 0;
  int32_t checked_ = 0;
};

}  // namespace

// Removes a single prefix, so "././a" becomes "./a". With slashes set, ".\src\a" turns into
// "src/a"; without it, the inner backslash stays.
std::u16string CheckCommand::DisplayPath(std::u16string_view path, bool slashes) {
  if (path.starts_with(u"./") || path.starts_with(u".\\")) path.remove_prefix(2);
  std::u16string text(path);
  if (slashes) std::replace(text.begin(), text.end(), u'\\', u'/');
  return text;
}

// The returned pointer belongs to projects and is null when no project file is found. When parsing
// throws, nothing has been stored yet.
const ProjectConfig* CheckCommand::ConfigFor(const std::u16string& path, Projects& projects,
                                             Output::TextWriter& writer) {
  std::optional<std::u16string> file = ProjectConfig::Find(ProjectConfig::FullPath(path));
  if (!file) return nullptr;
  if (auto it = projects.find(*file); it != projects.end()) return it->second.get();
  auto config = std::make_shared<const ProjectConfig>(
      ProjectConfig::Parse(ProjectConfig::DiskReadText(*file), *file));
  projects.emplace(*file, config);
  auto contains = [](const std::vector<std::u16string>& list, const std::u16string& message) {
    return std::find(list.begin(), list.end(), message) != list.end();
  };
  // A message may stand in both lists. It is then printed once, here, as an error; the loop below
  // adds those that are only errors.
  for (const auto& message : config->Warnings) {
    writer.WriteLine(*file + u": " + (contains(config->Errors, message) ? u"error" : u"warning") +
                     u" " + message);
  }
  // Some errors are only in the errors list; each counts, so each is shown.
  for (const auto& message : config->Errors) {
    if (!contains(config->Warnings, message)) writer.WriteLine(*file + u": error " + message);
  }
  return config.get();
}

int CheckCommand::Run(const std::vector<std::u16string>& paths, Output::TextWriter& writer,
                      bool warnings_as_errors, bool json, bool fix, bool all) {
  int code = 0;
  // One thread with the analyzer's stack for the whole run: otherwise every
  // analysis starts a thread of its own, and a loaded machine makes each
  // hand-over wait.
  Core::StackThread::RunAndWait(Core::StackThread::kRunStack, [&] {
    // The lambda writes code by reference, which works because RunAndWait returns only after it
    // has finished.
    if (!json) {
      code = CheckRun(writer, warnings_as_errors, fix, all, nullptr).Run(paths);
      return;
    }
    // Catches everything the run prints, project messages included, so that the real writer
    // receives a single document.
    Output::StringWriter buffer;
    JsonReport report;
    code = CheckRun(buffer, warnings_as_errors, fix, all, &report).Run(paths);
    std::string document = code == kUsage ? ErrorDocument(buffer.Text()) : ReportDocument(report);
    writer.WriteLine(Syntax::Utf8::Decode(document));
  });
  return code;
}

}  // namespace Wendril::Check
