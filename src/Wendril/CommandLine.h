// The command line every run of wendril passes through: it holds the writers,
// the raw arguments and the choices of the global options, takes the global
// options out of the arguments, dispatches the first word to a command and
// maps what escapes a command to an exit code. Program::Main makes one for the
// process; tests make their own with string writers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Cancellation.h"
#include "Wendril/CommandServices.h"
#include "Wendril/UsageError.h"

namespace Wendril {

namespace Output {
class TextReader;
class TextWriter;
}  // namespace Output

// Where Ctrl+C goes while a command runs: the newest handler is asked first;
// when it answers false, or there is none, the process ends with 130.
class CtrlCHandlers {
 public:
  virtual ~CtrlCHandlers() = default;
  virtual int Install(std::function<bool()> handler) = 0;
  virtual void Remove(int id) = 0;
};

class CommandLine {
 public:
  struct GlobalOptions {
    std::vector<std::u16string> Rest;
    bool StackTrace = false;
    std::optional<bool> Ansi;
    std::optional<std::u16string> Environment;
    bool Debug = false;
    std::vector<std::u16string> Breaks;
    bool Timings = false;
    std::optional<std::u16string> TimingsFile;
    std::optional<bool> Jit;

    friend bool operator==(const GlobalOptions&, const GlobalOptions&) = default;
  };

  CommandLine();

  // Null writers and reader mean the console's.
  std::shared_ptr<Output::TextWriter> OutWriter;
  std::shared_ptr<Output::TextWriter> ErrorWriter;
  std::shared_ptr<Output::TextReader> InReader;
  // The raw standard streams for lsp, debug and mcp (file descriptors).
  std::function<int()> OpenInput;
  std::function<int()> OpenOutput;
  // Shows an error in a desktop window; does nothing until the desktop
  // package installs itself.
  std::function<void(const std::u16string& title, const std::u16string& message)> ShowError;
  // Null when the process is a compiled program.
  std::optional<std::vector<std::u16string>> Arguments;
  std::optional<std::u16string> Environment;
  std::function<void(const std::u16string& url)> BrowserOpener;
  // Set (possibly empty) exactly when the debugger was asked for.
  std::optional<std::vector<std::u16string>> Breaks;
  Core::CancellationToken Cancellation;
  std::optional<bool> Jit;

  // The folder the program was started in; relative paths typed on the
  // command line start here.
  std::u16string StartFolder;
  // The hooks into the other subsystems, and where Ctrl+C goes (none: the
  // process ends on the first one).
  CommandServices Services;
  CtrlCHandlers* CtrlC = nullptr;

  Output::TextWriter& Out() const;
  Output::TextWriter& Error() const;
  Output::TextReader& In() const;

  int Run(const std::vector<std::u16string>& arguments);
  static GlobalOptions TakeGlobalOptions(const std::vector<std::u16string>& arguments);
  int RunCommand(const GlobalOptions& options);

  // The body of every Ctrl+C handler: the first press cancels, a press after
  // that answers false so the process ends.
  static bool StopOnFirstCtrlC(Core::CancellationSource& source);
  // Runs `work` with a cancellation source linked to `Cancellation` and the
  // Ctrl+C rule installed, removed again afterwards, also on failure.
  int RunCancellable(const std::function<int(const Core::CancellationToken&)>& work);

  int Serve(const std::vector<std::u16string>& arguments, bool extras_allowed, bool full_serve);
  int Routes(const std::vector<std::u16string>& arguments);
  int OpenApi(const std::vector<std::u16string>& arguments);
  bool TryFindSite(std::optional<std::u16string>& site_folder,
                   std::shared_ptr<const ProjectFile>& project);

  int RunScript(const std::u16string& path, const std::vector<std::u16string>& args);
  int RunTests(const std::vector<std::u16string>& args);
  // False: a problem was printed and the caller ends with `exit_code`. True
  // with no entry: the folder has no entry script.
  bool TryFindEntry(const std::u16string& folder, bool exact, std::optional<std::u16string>& entry,
                    int& exit_code);
  std::optional<std::u16string> ResolveScriptPath(const std::u16string& typed) const;

  // The ERROR answer of a command whose subsystem is not in this build; 70.
  int NotAvailable(const std::u16string& what);
  // Writes a failure through the error report hook, or as a plain ERROR block.
  void WriteFailure(Output::TextWriter& writer, const std::exception_ptr& failure,
                    std::optional<bool> colour = std::nullopt);
  // A full path for a path typed on the command line.
  std::u16string FullPath(const std::u16string& path) const;

 private:
  int RunCommandWord(const GlobalOptions& options);
  int Check(const std::vector<std::u16string>& args);
  int RunPlainCommand(const std::u16string& word, const std::vector<std::u16string>& rest,
                      bool cancellable);
  int RunScriptOrFolder(std::vector<std::u16string> args);
  std::shared_ptr<const ProjectFile> LoadProject(const std::u16string& folder, bool exact);
};

}  // namespace Wendril
