/*
 * Converts scripts between the .wendril code form and the .wd.xml form, leaving the originals, and
 * then updates the names other files use for them. Run checks the options, gathers the files and
 * loads the project files around them before anything is written. It must fill Converting with the
 * whole set before the first ConvertFile, because imports and mentions are renamed when their
 * target is in that set or already has a converted twin on disk. UpdateProjectFiles comes last and
 * does the same for project files, pages, Makefiles and other scripts. A file that fails is
 * counted and the run goes on.
 */
#include "Wendril.Cli/ConvertCommand.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include "Wendril.Core/CliReference.h"
#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Output/CliArgs.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/CompiledRegex.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Markup/ScriptFiles.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Cli {

namespace {

using Core::ExitCodes;
using Core::ProjectConfig;
using Syntax::ScriptConverter;
using Syntax::TextCase::EndsWithIgnoringCase;

constexpr std::u16string_view kCode = u".wendril";
constexpr std::u16string_view kXml = u".wd.xml";

const Core::IFileSystem& Files() { return Core::HostServices::Files(); }

bool IsScriptName(std::u16string_view path) {
  return EndsWithIgnoringCase(path, kCode) || EndsWithIgnoringCase(path, kXml);
}

std::u16string FolderOf(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string_view::npos) return u".";
  if (slash == 0) return u"/";
  return std::u16string(path.substr(0, slash));
}

// A path that starts with a slash stands by itself; any other is taken from the folder, so "/p/a"
// and "../b.wendril" become "/p/a/../b.wendril" before FullPath.
std::u16string Join(std::u16string_view folder, std::u16string_view path) {
  if (!path.empty() && path.front() == u'/') return ProjectConfig::FullPath(path);
  return ProjectConfig::FullPath(std::u16string(folder) + u"/" + std::u16string(path));
}

std::u16string Decimal(int64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The scripts of a folder and its subfolders, sorted by path.
std::vector<std::u16string> ScriptsIn(const std::u16string& folder,
                                      const std::optional<std::u16string>& syntax) {
  std::vector<std::u16string> found;
  std::vector<std::u16string> pending{folder};
  while (!pending.empty()) {
    const std::u16string next = std::move(pending.back());
    pending.pop_back();
    for (auto& file : Files().ListFiles(next)) {
      const bool code = EndsWithIgnoringCase(file, kCode);
      const bool xml = EndsWithIgnoringCase(file, kXml);
      // The syntax names the wanted result, so the scripts picked are those in the other form:
      // "xml" picks .wendril files. Without a syntax both forms are picked, each to be turned into
      // the other.
      if ((syntax == u"xml" && code) || (syntax == u"wendril" && xml) ||
          (!syntax && (code || xml))) {
        found.push_back(std::move(file));
      }
    }
    for (auto& sub : Files().ListDirectories(next)) pending.push_back(std::move(sub));
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Every file of a folder and its subfolders, sorted by path, leaving out the
// folders no project file names.
std::vector<std::u16string> FilesIn(const std::u16string& folder) {
  std::vector<std::u16string> found;
  std::vector<std::u16string> pending{folder};
  while (!pending.empty()) {
    const std::u16string next = std::move(pending.back());
    pending.pop_back();
    for (auto& file : Files().ListFiles(next)) found.push_back(std::move(file));
    for (auto& sub : Files().ListDirectories(next)) {
      // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
      const std::u16string_view name = std::u16string_view(sub).substr(sub.rfind(u'/') + 1);
      if (name == u".git" || name == u"node_modules" || name == u"_templates") continue;
      pending.push_back(std::move(sub));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::shared_ptr<const Core::CompiledRegex> Pattern(std::u16string_view pattern) {
  Core::CompiledRegex::CompileError error;
  auto compiled = Core::CompiledRegex::Compile(pattern, 0, error);
  // The patterns are literals in this code, so a failure here is a programming mistake and not bad
  // input.
  if (!compiled) throw std::logic_error("convert: a pattern of its own does not compile");
  return compiled;
}

const Core::CompiledRegex& MentionPattern() {
  // Matches a relative script path inside running text. The look-behind refuses a start in the
  // middle of a word or path, so an absolute path does not match. The look-ahead refuses
  // "a.wendril.bak" and "a.wendril/x" but lets "a.wendril." at the end of a sentence through,
  // because a dot only counts against it when a word character follows.
  static const auto pattern = Pattern(
      u"(?<![\\w/.\\-])((?:\\.\\.?/)*[\\w\\-]+(?:/[\\w\\-.]+)*?\\.(?:wd\\.xml|wendril))"
      u"(?![\\w\\-/]|\\.\\w)");
  return *pattern;
}

const Core::CompiledRegex& IncludePattern() {
  // Matches a quoted glob such as "*.test.wd.xml". Group 1 is what stands before the star, and
  // group 2 is "test." when it is there.
  static const auto pattern = Pattern(u"\"([^\"\\s]*)\\*\\.(test\\.)?wd\\.xml\"");
  return *pattern;
}

// Each match of the pattern replaced by what `with` gives for it; a match it
// gives nothing for stays as written.
template <typename With>
std::u16string ReplaceMatches(std::u16string_view text, const Core::CompiledRegex& pattern,
                              const With& with) {
  std::u16string out;
  // copied is the end of the text already dealt with in the output, start is where the next search
  // begins. They differ after a match that is left as written.
  size_t copied = 0;
  size_t start = 0;
  Core::RegexMatch match;
  while (start <= text.size() && pattern.Match(text, start, match)) {
    const auto whole = *match.Groups[0];
    // An empty match still moves the search on by one, without which the loop would not end. This
    // can take start one past the end, which the loop condition catches.
    start = whole.Start + std::max<size_t>(whole.Length, 1);
    const std::optional<std::u16string> replaced =
        with(text.substr(whole.Start, whole.Length), match);
    // copied stays behind, so the untouched match goes out with the next piece of plain text.
    if (!replaced) continue;
    out.append(text.substr(copied, whole.Start - copied));
    out += *replaced;
    copied = whole.Start + whole.Length;
  }
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

// Elements as the packages of this build describe them, so that code-form
// arguments take their XML shapes.
const Syntax::ElementInfo* PackageElement(std::u16string_view name) {
  auto& registry = Core::PackageRegistry::Shared();
  // Both lookups, first for the package and then for the definition in it, go by the bare name.
  // Null means no package describes the element. The result points into the package's definition
  // and is not owned by the caller.
  const std::u16string_view bare = Syntax::ElementInfo::BareName(name);
  Core::WendrilPackage* package = registry.FindElement(bare, {});
  if (!package) return nullptr;
  const Core::ElementDefinition* definition = package->FindElement(bare);
  return definition ? &definition->Info : nullptr;
}

struct Options {
  std::optional<std::u16string> Syntax;
  std::optional<std::u16string> Out;
  bool Stdout = false;
  bool Force = false;
};

struct Conversion {
  // Holds what one run shares between its files. The two writers are references and must outlive
  // it.
  Options Given;
  Output::TextWriter& Out;
  Output::TextWriter& Error;
  // Full paths of all the inputs, complete before the first file is converted.
  ConvertCommand::PathSet Converting;
  // The folders given as arguments, in full; mentions are also resolved from these.
  std::vector<std::u16string> Folders;
  // Counts files that could not be converted or written. Any count above zero turns the exit code
  // into Problems.
  int Failures = 0;

  // Converts one file (full path, and as the messages show it); false when the
  // run must stop (a file that is not a script).
  bool ConvertFile(const std::u16string& file, const std::u16string& shown);
};

bool Conversion::ConvertFile(const std::u16string& file, const std::u16string& shown) {
  if (!IsScriptName(file)) {
    std::u16string message = shown + u" is not a script: scripts end in " + std::u16string(kCode) +
                             u", or " + std::u16string(kXml) + u" for the XML form.";
    if (auto renamed = Syntax::ScriptFiles::RenamedFrom(shown)) {
      message += u" Rename it to " + *renamed + u" first.";
    }
    Error.WriteLine(message);
    return false;
  }
  const bool is_code = EndsWithIgnoringCase(file, kCode);
  // A file already in the wanted form is passed over with a message and is not a failure, so a
  // list of mixed files still succeeds.
  if ((Given.Syntax == u"wendril" && is_code) || (Given.Syntax == u"xml" && !is_code)) {
    Error.WriteLine(shown + u" is already " + (is_code ? std::u16string(kCode) : u"XML") +
                    u"; skipped.");
    return true;
  }
  const bool to_code = !is_code;
  auto source = std::make_shared<const Syntax::SourceText>(Files().ReadText(file));
  Syntax::MarkupDocument document =
      is_code ? Syntax::CodeParser::Parse(source)
              : Syntax::MarkupParser::Parse(source, Syntax::DocumentKind::Script, true);
  for (const auto& diagnostic : document.Diagnostics) {
    if (diagnostic.Severity != Syntax::DiagnosticSeverity::Error) continue;
    const auto position = source->GetPosition(diagnostic.Span.Start);
    Error.WriteLine(shown + u"(" + Decimal(position.Line + 1) + u"," +
                    Decimal(position.Column + 1) + u"): " + diagnostic.Message +
                    u" Fix it before converting.");
    ++Failures;
    return true;
  }

  // Filled by ImportPath while the converter runs, so it is complete only once the conversion
  // result exists.
  std::vector<std::u16string> kept;
  ScriptConverter::PathMap paths = [&](std::u16string_view import) {
    return ConvertCommand::ImportPath(file, import, to_code, Converting, kept);
  };
  ScriptConverter::ElementLookup lookup = PackageElement;
  const auto names = ScriptConverter::NameListFrom(lookup);
  const Syntax::ConversionResult result =
      is_code ? ScriptConverter::ToXml(document, paths, names, lookup)
              : ScriptConverter::ToCode(document, paths, names, lookup);
  // Two spellings of one target: the full path for the file system, and the path as the user gave
  // it for the messages.
  const std::u16string target =
      Given.Out ? ProjectConfig::FullPath(*Given.Out) : ScriptConverter::ConvertedPath(file);
  const std::u16string shown_target =
      Given.Out ? *Given.Out : ScriptConverter::ConvertedPath(shown);
  // Runs over the converted text, so imports renamed by the converter already end in the new form
  // and are passed over.
  const std::u16string text =
      ConvertCommand::RenameMentions(result.Text, file, to_code, Converting, Folders);

  // A file imported several times is named in one note only.
  std::vector<std::u16string> noted;
  for (const auto& import : kept) {
    if (std::find(noted.begin(), noted.end(), import) != noted.end()) continue;
    noted.push_back(import);
    Error.WriteLine(shown + u": imports " + import + u", which has no " +
                    (to_code ? std::u16string(kCode) : u"XML") +
                    u" version yet, so the import is kept as it is. Convert that file too, or the "
                    u"whole folder, to keep every import in one format.");
  }
  for (const auto& warning : result.Warnings) Error.WriteLine(shown + u": " + warning);

  // Leaves before the checks on the target, so --stdout works without --force even when the
  // converted file exists.
  if (Given.Stdout) {
    Out.Write(text);
    return true;
  }
  if (Files().FileExists(target) && !Given.Force) {
    Error.WriteLine(shown_target +
                    u" already exists. Use --force to replace it, or --out to pick another name.");
    ++Failures;
    return true;
  }
  const std::u16string folder = FolderOf(target);
  if (!Files().DirectoryExists(folder)) {
    Error.WriteLine(u"Could not write " + shown_target + u": there is no folder at '" +
                    FolderOf(shown_target) + u"'.");
    ++Failures;
    return true;
  }
  // A write that throws is counted like the other failures instead of ending the run.
  try {
    Files().WriteText(target, text);
  } catch (const std::exception& failure) {
    Error.WriteLine(u"Could not write " + shown_target + u": " +
                    Syntax::Utf8::Decode(failure.what()));
    ++Failures;
    return true;
  }
  Out.WriteLine(shown + u" -> " + shown_target);
  return true;
}

}  // namespace

// Two paths that differ only in case are one entry, in line with the extension tests, which ignore
// case too.
bool ConvertCommand::PathComparer::operator()(const std::u16string& a,
                                              const std::u16string& b) const {
  return Syntax::TextCase::CompareIgnoringCase(a, b) < 0;
}

void ConvertCommand::PrintUsage(Output::TextWriter& writer) {
  writer.WriteLine(Core::CliReference::Usage(u"convert"));
  writer.WriteLine(
      u"  Writes the .wendril version of an XML script (x.wd.xml -> x.wendril), or the XML "
      u"version of a .wendril file.");
  writer.WriteLine(
      u"  The original is left as it is. A folder converts every script in it (*.wendril and "
      u"*.wd.xml, tests too).");
  writer.WriteLine(
      u"  Imports, and file names in comments and strings, that point at a converted script are "
      u"changed to its new name.");
}

// Tells whether the path is an output of this run. The set holds the inputs, so each is turned
// into its converted name and compared; the cost grows with the size of the set.
bool ConvertCommand::IsConverted(std::u16string_view path, const PathSet& converting) {
  for (const auto& file : converting) {
    if (Syntax::TextCase::EqualsIgnoringCase(ScriptConverter::ConvertedPath(file), path)) {
      return true;
    }
  }
  return false;
}

std::u16string ConvertCommand::ImportPath(std::u16string_view file, std::u16string_view import,
                                          bool to_code, const PathSet& converting,
                                          std::vector<std::u16string>& kept) {
  const std::u16string written(import);
  // An import with a scheme, a brace or a dollar sign is not treated as a file path. It comes back
  // as written and is not noted in kept.
  if (import.empty() || import.find(u"://") != std::u16string_view::npos ||
      import.find(u'{') != std::u16string_view::npos ||
      import.find(u'$') != std::u16string_view::npos) {
    return written;
  }
  const bool code = EndsWithIgnoringCase(import, kCode);
  const bool xml = EndsWithIgnoringCase(import, kXml);
  // Left alone: imports that are not scripts, and those already in the form being written.
  if ((!code && !xml) || (to_code && code) || (!to_code && xml)) return written;
  const std::u16string resolved = Join(FolderOf(file), import);
  // The new name is used when the target is part of this run or its converted version is already
  // on disk. Going to code, "lib/b.wd.xml" in /p/a.wd.xml is looked up as /p/lib/b.wd.xml and
  // becomes "lib/b.wendril". The import as written is converted, not the resolved path, so it
  // stays relative.
  if (converting.count(resolved) != 0 ||
      Files().FileExists(ScriptConverter::ConvertedPath(resolved))) {
    return ScriptConverter::ConvertedPath(import);
  }
  // Renaming here would point at a file that does not exist. The caller reports these imports.
  kept.push_back(written);
  return written;
}

std::u16string ConvertCommand::RenameMentions(std::u16string_view text, std::u16string_view file,
                                              bool to_code, const PathSet& converting,
                                              const std::vector<std::u16string>& folders) {
  // The file's own folder comes first, then the folder arguments in order. The first place where
  // the mention leads to a converted script decides.
  std::vector<std::u16string> places{FolderOf(file)};
  places.insert(places.end(), folders.begin(), folders.end());
  return ReplaceMatches(text, MentionPattern(),
                        [&](std::u16string_view mention, const Core::RegexMatch&) {
                          std::optional<std::u16string> renamed;
                          // A mention already in the target form stays, as does one that leads to
                          // no converted script from any place.
                          if (to_code == EndsWithIgnoringCase(mention, kCode)) return renamed;
                          for (const auto& folder : places) {
                            const std::u16string resolved = Join(folder, mention);
                            if (converting.count(resolved) != 0 ||
                                Files().FileExists(ScriptConverter::ConvertedPath(resolved))) {
                              renamed = ScriptConverter::ConvertedPath(mention);
                              break;
                            }
                          }
                          return renamed;
                        });
}

void ConvertCommand::UpdateProjectFiles(const std::vector<std::u16string>& files,
                                        const PathSet& converting,
                                        const std::vector<std::u16string>& folders,
                                        Output::TextWriter& out) {
  // One direction serves all the updates: a single XML file among the inputs makes it the code
  // direction.
  const bool to_code = std::any_of(files.begin(), files.end(), [](const std::u16string& file) {
    return !EndsWithIgnoringCase(file, kCode);
  });
  // The set finds repeats, while the vector keeps the projects in the order they were met.
  PathSet seen;
  std::vector<std::u16string> projects;
  for (const auto& file : files) {
    auto project = ProjectConfig::Find(FolderOf(file));
    if (project && seen.insert(*project).second) projects.push_back(*project);
  }
  auto rewrite = [&](const std::u16string& path, bool project) {
    const std::u16string before = Files().ReadText(path);
    std::u16string after = RenameMentions(before, path, to_code, converting, folders);
    if (project && to_code) {
      // Adds a pattern beside the old one instead of replacing it, because the XML originals stay
      // on disk: "*.test.wd.xml" becomes "*.test.wd.xml", "*.test.wendril". The lambda may read
      // after, as it is assigned only once ReplaceMatches has returned; the group offsets refer to
      // that text.
      after = ReplaceMatches(after, IncludePattern(),
                             [&](std::u16string_view included, const Core::RegexMatch& match) {
                               const auto prefix = *match.Groups[1];
                               std::u16string twin =
                                   u"\"" + after.substr(prefix.Start, prefix.Length) + u"*.";
                               if (match.Groups.size() > 2 && match.Groups[2]) twin += u"test.";
                               twin += u"wendril\"";
                               std::optional<std::u16string> twinned;
                               // If the twin is already somewhere in the file nothing is added, so
                               // a second run does not repeat it.
                               if (after.find(twin) == std::u16string::npos)
                                 twinned = std::u16string(included) + u", " + twin;
                               return twinned;
                             });
    }
    // An unchanged file is neither written nor reported, which keeps its write time.
    if (after == before) return;
    Files().WriteText(path, after);
    out.WriteLine(path + u": now names the converted files");
  };
  for (const auto& project : projects) rewrite(project, true);

  PathSet done(projects.begin(), projects.end());
  for (const auto& folder : folders) {
    for (const auto& path : FilesIn(folder)) {
      const std::u16string_view name = std::u16string_view(path).substr(path.rfind(u'/') + 1);
      const bool page = EndsWithIgnoringCase(name, u".html") || EndsWithIgnoringCase(name, u".md");
      const bool script = IsScriptName(name);
      // Page and script endings ignore case, but Makefile must match exactly.
      if (!page && !script && name != u"Makefile") continue;
      // Inputs are left as they are, and outputs had their mentions renamed in ConvertFile.
      if (script && (converting.count(path) != 0 || IsConverted(path, converting))) continue;
      // Nested arguments such as a and a/b list the same file twice; it is handled once.
      if (!done.insert(path).second) continue;
      rewrite(path, false);
    }
  }
}

int ConvertCommand::Run(const std::vector<std::u16string>& args, Output::TextWriter& out,
                        Output::TextWriter& error) {
  const Output::CliArgs parsed = Core::CliReference::Parse(u"convert", args);
  // Tested before the option problems, so help is shown even when another option is wrong.
  if (parsed.Has(u"help")) {
    PrintUsage(out);
    return ExitCodes::Success;
  }
  if (auto problem = Core::CliReference::OptionProblem(u"convert", parsed)) {
    error.WriteLine(*problem);
    return ExitCodes::Usage;
  }
  Options given;
  if (parsed.Has(u"syntax")) {
    given.Syntax = parsed.Value(u"syntax");
    // An option without a value is unequal to both names and so gets the same message.
    if (given.Syntax != u"wendril" && given.Syntax != u"xml") {
      error.WriteLine(u"--syntax needs wendril or xml, e.g. --syntax wendril");
      return ExitCodes::Usage;
    }
  }
  if (parsed.Has(u"out")) {
    given.Out = parsed.Value(u"out");
    if (!given.Out || given.Out->empty() || *given.Out == u"true") {
      error.WriteLine(u"--out needs a file name.");
      return ExitCodes::Usage;
    }
  }
  given.Stdout = parsed.Flag(u"stdout").value_or(false);
  given.Force = parsed.Flag(u"force").value_or(false);
  if (parsed.Positionals.empty()) {
    PrintUsage(error);
    return ExitCodes::Usage;
  }

  Conversion run{given, out, error, {}, {}, 0};
  std::vector<std::u16string> files;
  std::vector<std::u16string> shown;
  // files and shown grow together: entry i of one belongs to entry i of the other.
  for (const auto& argument : parsed.Positionals) {
    const std::u16string full = ProjectConfig::FullPath(argument);
    if (Files().DirectoryExists(full)) {
      run.Folders.push_back(full);
      for (auto& file : ScriptsIn(full, given.Syntax)) {
        // Shown under the folder as it was given.
        std::u16string_view inside = std::u16string_view(file).substr(full.size());
        while (inside.starts_with(u'/')) inside.remove_prefix(1);
        // For the argument "src", the file /p/src/a.wd.xml is shown as "src/a.wd.xml"; for "."
        // just as "a.wd.xml". The view inside points into file, so file may be moved only after
        // this.
        shown.push_back(argument == u"." ? std::u16string(inside)
                                         : argument + (argument.ends_with(u'/') ? u"" : u"/") +
                                               std::u16string(inside));
        files.push_back(std::move(file));
      }
    } else if (Files().FileExists(full)) {
      files.push_back(full);
      shown.push_back(argument);
    } else {
      error.WriteLine(u"There is no file or folder at '" + argument + u"'.");
      return ExitCodes::Usage;
    }
  }
  // Counts files, not arguments, so a folder that yields exactly one script is accepted with
  // --out.
  if (given.Out && files.size() != 1) {
    error.WriteLine(
        u"--out works with one file. For a folder, each file is written next to its original.");
    return ExitCodes::Usage;
  }
  // Every project file around the files must be readable before anything is written.
  PathSet folders_read;
  for (const auto& file : files) {
    const std::u16string folder = FolderOf(file);
    if (!folders_read.insert(folder).second) continue;
    try {
      // The loaded config is dropped; the call is made for the exception it throws on a project
      // file it cannot load. Each folder is tried once.
      if (auto project = ProjectConfig::Find(folder)) ProjectConfig::Load(*project);
    } catch (...) {
      Core::ErrorReport::Write(error, std::current_exception());
      return ExitCodes::Usage;
    }
  }
  run.Converting.insert(files.begin(), files.end());
  for (size_t i = 0; i < files.size(); ++i) {
    // Stops at the first file that is not a script. Files converted before it stay written, and
    // the project files are not updated.
    if (!run.ConvertFile(files[i], shown[i])) return ExitCodes::Usage;
  }
  // With --stdout there is no new file to name, and with --out the file need not have the name
  // that the renaming would put in.
  if (!given.Stdout && !given.Out) UpdateProjectFiles(files, run.Converting, run.Folders, out);
  return run.Failures > 0 ? ExitCodes::Problems : ExitCodes::Success;
}

}  // namespace Wendril::Cli
