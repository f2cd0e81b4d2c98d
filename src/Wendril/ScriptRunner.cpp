// Finding what to run: a folder's entry script and a typed script path; and
// running one script: the console host, the interpreter with Ctrl+C
// cancellation, and the exit code of the way the script ended.
#include "Wendril/ScriptRunner.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Projects/ProjectConfigException.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril/CommandLine.h"
#include "Wendril/ProgramPackages.h"
#include "Wendril/ScriptPaths.h"

namespace Wendril {
namespace {

// Rethrows the failure to learn its type, since cancellation can arrive as WorkCancelled or as a
// script error of type Cancelled. True does not prove Ctrl+C was pressed, which is why Run asks
// the token as well.
bool IsCancellation(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const Core::WorkCancelled&) {
    return true;
  } catch (const Core::WendrilException& e) {
    return e.Type() == u"Cancelled";
  } catch (...) {
    return false;
  }
}

}  // namespace

// Reaches the runner through the service table; with that entry empty, the exit code is whatever
// NotAvailable returns.
int CommandLine::RunScript(const std::u16string& path, const std::vector<std::u16string>& args) {
  if (!Services.RunScript) return NotAvailable(u"Running scripts");
  return Services.RunScript(*this, path, args);
}

// Reads the project file first, so that a configuration error ends the run with the usage code
// before any script code runs. Then it sets up the console host and the packages and runs the
// script under a cancellation token. Failures inside the callback are turned into a message and an
// exit code there.
int ScriptRunner::Run(CommandLine& line, const std::u16string& path,
                      const std::vector<std::u16string>& args) {
  Core::InterpreterOptions options;
  try {
    std::u16string folder = path.substr(0, path.find_last_of(u'/'));
    if (auto file = Core::ProjectConfig::Find(folder)) {
      // The configuration serves only to raise its errors and print its warnings; it is dropped at
      // the end of this block.
      Core::ProjectConfig config =
          Core::ProjectConfig::Parse(Core::ProjectConfig::DiskReadText(*file), *file);
      for (const std::u16string& warning : config.Warnings) {
        line.Error().WriteLine(*file + u": " + warning);
      }
    }
  } catch (const Core::ProjectConfigException&) {
    Core::ErrorReport::Write(line.Error(), std::current_exception());
    return Core::ExitCodes::Usage;
  }
  // The host is made outside the callback so that it outlives the interpreter: the handlers below
  // flush it after the interpreter has been destroyed.
  auto host = Core::WendrilHost::Console();
  host->SetScriptArguments(args);
  Core::PackageRegistry::InstallFactories(&ProgramPackages::All());
  return line.RunCancellable([&](const Core::CancellationToken& token) {
    options.Cancellation = token;
    try {
      Core::Interpreter interpreter(host, nullptr, options);
      return interpreter.Run(interpreter.Load(path));
    } catch (const Core::ControlSignal&) {
      host->Flush();
      std::exception_ptr failure = std::current_exception();
      Core::ErrorReport::WriteMessage(line.Error(), Core::ErrorReport::Format(failure));
      return Core::ExitCodes::ScriptError;
    } catch (...) {
      std::exception_ptr failure = std::current_exception();
      // Flushes the script's output before the error is written, so that the message follows what
      // the script printed.
      host->Flush();
      // Both tests are needed: a script that raises Cancelled by itself, without a cancelled
      // token, is reported as an error, and so is an unrelated failure that comes after Ctrl+C.
      if (token.IsCancelled() && IsCancellation(failure)) return Core::ExitCodes::CtrlC;
      std::u16string text = Core::ErrorReport::Format(failure);
      // Rethrown only to reach the file and line of a WendrilException; for other types the text
      // stays as formatted.
      try {
        std::rethrow_exception(failure);
      } catch (const Core::WendrilException& e) {
        const char* paths = std::getenv("WENDRIL_ERROR_PATHS");
        if (paths && std::string_view(paths) == "full" && e.File() && e.Line() > 0) {
          std::u16string full = *e.File();
          const std::u16string name = full.substr(full.find_last_of(u'/') + 1);
          // A bare file name is placed in the folder of the started script: for /app/main.wendril,
          // an error text starting with "util.wendril" then starts with "/app/util.wendril". A
          // name that already has a slash is used as it is.
          if (full.find(u'/') == std::u16string::npos) {
            full = path.substr(0, path.find_last_of(u'/') + 1) + full;
          }
          // The text is changed only when it begins with the bare name; replacing just that prefix
          // keeps the rest of the message.
          if (text.starts_with(name)) text = full + text.substr(name.size());
        }
      } catch (...) {
      }
      Core::ErrorReport::WriteMessage(line.Error(), text);
      return Core::ErrorReport::ToWendril(failure).Type() == u"Internal"
                 ? Core::ExitCodes::Internal
                 : Core::ExitCodes::ScriptError;
    }
  });
}

// False means that a message has been written and exit_code is set. True can still leave entry
// empty, when the folder holds none of the default names, so callers must test entry too.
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
  // With a project, both app.main and the default names are looked up from the project's root and
  // not from the folder passed in.
  std::u16string root = project ? project->Root : FullPath(folder);
  if (project && project->AppMain) {
    std::u16string candidate = FullPath(root + u"/" + *project->AppMain);
    // A configured script that is missing is an error; the default names are not tried in its
    // place.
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

// Tries the typed path as it stands, then looks for a file name that differs only in case. The
// result carries the spelling on disk, not the typed one.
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
    // The whole typed text is compared with a bare file name, so a path with a folder in it, such
    // as sub/main.wendril, finds no match here.
    if (Syntax::TextCase::EqualsIgnoringCase(name, typed)) {
      return Syntax::Utf8::Decode(it->path().string());
    }
  }
  return std::nullopt;
}

}  // namespace Wendril
