// Finding what to run: a folder's entry script and a typed script path; and
// the hand-off of one script to the script runner.
#include <filesystem>
#include <system_error>

#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril/CommandLine.h"
#include "Wendril/ScriptPaths.h"

namespace Wendril {

int CommandLine::RunScript(const std::u16string& path, const std::vector<std::u16string>& args) {
  if (!Services.RunScript) return NotAvailable(u"Running scripts");
  return Services.RunScript(*this, path, args);
}

bool CommandLine::TryFindEntry(const std::u16string& folder, bool exact,
                               std::optional<std::u16string>& entry, int& exit_code) {
  entry.reset();
  exit_code = 0;
  std::shared_ptr<const ProjectFile> project;
  try {
    project = LoadProject(folder, exact);
  } catch (...) {
    WriteFailure(Error(), std::current_exception());
    exit_code = Core::ExitCodes::Usage;
    return false;
  }
  std::u16string root = project ? project->Root : FullPath(folder);
  if (project && project->AppMain) {
    std::u16string candidate = FullPath(root + u"/" + *project->AppMain);
    if (!ScriptPaths::IsFile(candidate)) {
      Output::CliOutput(&Error()).Error(u"app.main in wendril.json names " + *project->AppMain +
                                        u", but there is no script at '" + candidate + u"'.");
      exit_code = Core::ExitCodes::Usage;
      return false;
    }
    entry = candidate;
    return true;
  }
  entry = ScriptPaths::DefaultEntry(root);
  return true;
}

std::optional<std::u16string> CommandLine::ResolveScriptPath(const std::u16string& typed) const {
  namespace fs = std::filesystem;
  std::u16string full = FullPath(typed);
  if (ScriptPaths::IsFile(full)) return full;
  // A name typed in another letter case than the file's, on a file system
  // that tells case apart; only for files directly in the start folder.
  std::error_code error;
  for (fs::directory_iterator it(fs::path(Syntax::Utf8::Encode(StartFolder)), error), end;
       !error && it != end; it.increment(error)) {
    std::error_code type_error;
    if (it->is_directory(type_error)) continue;
    std::u16string name = Syntax::Utf8::Decode(it->path().filename().string());
    if (ScriptPaths::EqualsIgnoringCase(name, typed)) {
      return Syntax::Utf8::Decode(it->path().string());
    }
  }
  return std::nullopt;
}

}  // namespace Wendril
