// What the command line calls in subsystems that are built apart from it: the
// commands themselves, the project file, the error report and the start-up
// steps of other subsystems. Each is a hook that the program installs at
// start-up (tests install their own). An empty hook behaves as the system does
// without that subsystem: a command that is missing says so, a missing project
// reader means no project file, a missing error report prints a plain ERROR
// block.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Cancellation.h"

namespace Wendril {

namespace Output {
class TextWriter;
}

class CommandLine;

// The parts of a read project file (wendril.json) that the command line
// itself uses.
struct ProjectFile {
  // Full path of wendril.json, and of the folder holding it.
  std::u16string Path;
  std::u16string Root;
  // Root joined with serve.root, as a full path.
  std::u16string SiteRoot;
  std::vector<std::u16string> Warnings;
  std::vector<std::u16string> Errors;
  std::optional<std::u16string> AppMain;
  std::optional<int> ServePort;
  std::optional<std::u16string> ServeHost;
  std::optional<bool> ServeDocs;
  std::optional<int> ServeDocsPort;
  std::optional<bool> DockerEnabled;
  std::optional<std::u16string> DockerComposeFile;
};

struct CheckRequest {
  std::vector<std::u16string> Paths;
  bool WarningsAsErrors = false;
  bool Json = false;
  bool Fix = false;
  bool All = false;
};

struct RoutesRequest {
  std::u16string SiteFolder;
  std::shared_ptr<const ProjectFile> Project;
  bool Verbose = false;
  bool Json = false;
};

struct OpenApiRequest {
  std::u16string SiteFolder;
  std::shared_ptr<const ProjectFile> Project;
  bool Yaml = false;
  // None: standard output.
  std::optional<std::u16string> OutputFile;
};

// A local serve whose options and settings passed every check.
struct ServeRequest {
  std::u16string SiteFolder;
  std::u16string ProjectRoot;
  std::shared_ptr<const ProjectFile> Project;
  int Port = 8080;
  std::u16string Host;
  std::optional<std::u16string> Environment;
  bool Production = false;
  bool ExtrasAllowed = true;
  bool FullServe = true;
  bool Reload = true;
  bool Migrate = false;
  bool Docs = false;
  std::optional<int> DocsPort;
  bool Worker = false;
  bool Scheduler = false;
};

struct DockerServeRequest {
  std::u16string ProjectRoot;
  std::shared_ptr<const ProjectFile> Project;
  std::optional<std::u16string> Environment;
  bool Reload = true;
};

// A command that takes the arguments after its word.
using CommandRun = std::function<int(CommandLine& line, const std::vector<std::u16string>& args,
                                     const Core::CancellationToken& token)>;

struct CommandServices {
  // By command word: version, update, ide, compile, watch, agents, fmt, docs,
  // css, convert, test, worker, schedule, db, queue, repo, lib, publish, make,
  // lsp, debug, mcp.
  std::map<std::u16string, CommandRun> Commands;

  std::function<int(CommandLine&, const CheckRequest&)> Check;
  std::function<int(CommandLine&, const std::optional<std::u16string>& target)> PrintConfig;
  std::function<int(CommandLine&, const RoutesRequest&)> ListRoutes;
  std::function<int(CommandLine&, const OpenApiRequest&)> WriteOpenApi;
  std::function<int(CommandLine&, const ServeRequest&)> ServeSite;
  std::function<int(CommandLine&, const DockerServeRequest&, const Core::CancellationToken&)>
      ServeInDocker;
  // Runs one script file (full path) with its arguments.
  std::function<int(CommandLine&, const std::u16string& path,
                    const std::vector<std::u16string>& args)>
      RunScript;

  // Reads the project file for a folder: upward from it, or only directly in
  // it when `exact`. Null when there is none; throws when the file can't be
  // used (the error is reported and the command ends with 2).
  std::function<std::shared_ptr<const ProjectFile>(const std::u16string& folder, bool exact)>
      LoadProject;

  // Writes a failure as an ERROR-labelled report; colour unset means decided
  // from the writer.
  std::function<void(Output::TextWriter&, std::exception_ptr, std::optional<bool> colour)>
      WriteError;
  // Whether a failure is an error of type Internal (exit 70 instead of 1).
  std::function<bool(std::exception_ptr)> IsInternal;
  // Turns on the platform details in error reports (--stack-trace).
  std::function<void()> EnableStackTrace;

  // A compiled program runs its manifest's main script instead of the command
  // line; gives its exit code when the process is one.
  std::function<std::optional<int>(CommandLine&, const std::vector<std::u16string>& args)>
      RunCompiled;
  // May run the whole command in another installed version or the companion
  // runtime; gives its exit code when it did.
  std::function<std::optional<int>(const std::vector<std::u16string>& args)> SwitchVersion;
  std::function<std::optional<int>(CommandLine&, bool for_serve, const std::u16string& root)>
      HandOver;
  // Start-up steps of other subsystems, run in the order the process needs.
  std::function<void()> InstallStrictChecker;
  std::function<void()> InstallProjectCheck;
  std::function<void()> AddProjectOutputs;
  std::function<void()> CleanupPreviousBinary;
  // --timings: starts recording; the returned call finishes and reports.
  std::function<std::function<void(CommandLine&)>(CommandLine&,
                                                  const std::optional<std::u16string>& file)>
      StartTimings;
};

}  // namespace Wendril
