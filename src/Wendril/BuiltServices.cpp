/*
 * Joins the subsystems into one program, by filling a table of hooks for the libraries and a set
 * of callbacks for the command line. Install puts the process-wide table in place first and then
 * assigns the callbacks, which do their work only when a command calls them. Callbacks that need
 * the packages install the package factories themselves before handing over to their subsystem.
 * The project file is read in two forms: a short ProjectFile for the command line, and the whole
 * ProjectConfig, parsed again from the same path, for serving, routes, Docker and OpenAPI.
 */
#include "Wendril/BuiltServices.h"

#include <utility>

#include "Wendril.Check/CheckCommand.h"
#include "Wendril.Cli/ConvertCommand.h"
#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/Console.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Projects/ProjectServices.h"
#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/ComponentElements.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Natives/NativeRuleTable.h"
#include "Wendril.Core/Runtime/Shapes/DerivedFields.h"
#include "Wendril.Core/Runtime/Shapes/Neighbours.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Data/Migrations/DbCommand.h"
#include "Wendril.Http/HttpServer.h"
#include "Wendril.Language/Rules/StrictChecker.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Test/ScriptChecks.h"
#include "Wendril.Test/TestCommand.h"
#include "Wendril/CommandLine.h"
#include "Wendril/CommandServices.h"
#include "Wendril/CommandTimings.h"
#include "Wendril/DockerServe.h"
#include "Wendril/ProgramPackages.h"
#include "Wendril/ScriptCheckValues.h"
#include "Wendril/ScriptRunner.h"

namespace Wendril {
namespace {

using Core::ProjectConfig;

// The project file around a folder, read for the parts the command line uses.
std::shared_ptr<const ProjectFile> LoadProject(const std::u16string& folder, bool exact) {
  // Stays empty when no project file applies, and the function then returns null. Callers have to
  // treat null as "no project", not as a failure.
  std::optional<std::u16string> path;
  // With exact, only a wendril.json directly in the folder counts; otherwise ProjectConfig::Find
  // chooses the file.
  if (exact) {
    std::u16string candidate = ProjectConfig::FullPath(folder + u"/wendril.json");
    if (ProjectConfig::DiskFileExists(candidate)) path = candidate;
  } else {
    std::u16string skipped;
    path = ProjectConfig::Find(folder, &skipped);
    // A project file of another user is never read; say so, or the user
    // would wonder why their settings are ignored.
    if (!skipped.empty()) Output::Console::Error().WriteLine(skipped);
  }
  if (!path) return nullptr;
  ProjectConfig config = ProjectConfig::Parse(ProjectConfig::DiskReadText(*path), *path);
  auto file = std::make_shared<ProjectFile>();
  // Falls back to the path just read, so ReadConfig has a path to open again even when the parsed
  // config holds none.
  file->Path = config.Path.value_or(*path);
  file->Root = config.Root;
  file->SiteRoot = config.SiteRoot();
  // Problems in the file are only carried along here, not printed, so whoever loads the project
  // has to report them.
  file->Warnings = config.Warnings;
  file->Errors = config.Errors;
  file->AppMain = config.App.Main;
  file->ServePort = config.Serve.Port;
  file->ServeHost = config.Serve.Host;
  file->ServeDocs = config.Serve.Docs;
  file->ServeDocsPort = config.Serve.DocsPort;
  file->DockerEnabled = config.Serve.Docker.Enabled;
  file->DockerComposeFile = config.Serve.Docker.ComposeFile;
  return file;
}

// The whole project file, for the commands that read its settings.
std::shared_ptr<const ProjectConfig> ReadConfig(const std::shared_ptr<const ProjectFile>& project) {
  // ProjectFile holds only some of the settings, so the file is read and parsed a second time. An
  // edit made since LoadProject is therefore seen here. No project gives a null config.
  if (!project) return nullptr;
  return std::make_shared<const ProjectConfig>(
      ProjectConfig::Parse(ProjectConfig::DiskReadText(project->Path), project->Path));
}

// What the project file reader asks of the libraries above it.
class ProjectReaderServices final : public Core::ProjectServices {
 public:
  std::optional<std::u16string> TypeRulesProblem(std::u16string_view type_name,
                                                 const Core::Value& rules,
                                                 std::u16string_view label) const override {
    return Core::TypeRules::ProjectProblem(type_name, rules, label);
  }
};

}  // namespace

// Only builds and returns the table; nothing takes effect until Install is called on it.
ProcessServices BuiltServices::Process() {
  // Static because the table keeps only its address: a local object would be gone once this
  // function returns.
  static const ProjectReaderServices project_services;
  ProcessServices table;
  table.CodeConverter = &Syntax::ScriptConverter::ForWording;
  table.Project = &project_services;
  // Derived type names (Post.fields, Post.title) resolve through the records.
  table.DerivedFields = &Core::DerivedFields::Resolve;
  // Like the entries around it, this stores a function's address and calls nothing yet. ErrorTypes
  // and StrictChecker differ: they hold what their functions return at this moment.
  table.DeclaredTypes = &Core::Shapes::Resolve;
  table.RefinedCheck = &Core::DerivedFields::CheckRefined;
  table.RefinedNeighbours = &Core::Neighbours::MethodMentions;
  // Records, shape conversions in calls and declared errors run through the
  // interpreter that made them.
  table.RecordEvaluator = &Core::ScriptTypes::EvaluatorOf;
  table.RefinedArguments = &Core::ScriptTypes::ArgumentsOf;
  table.ShapeCalls = &Core::ScriptTypes::CallPartsOf;
  table.ElementSurfaces = &Core::ComponentElements::PackageSurface;
  table.ErrorTypes = Core::ScriptTypes::ErrorServices();
  table.NativeRules = &Core::NativeRuleTable();
  // Strict scripts are checked before they run.
  table.StrictChecker = Language::StrictChecker::Checker();
  return table;
}

void BuiltServices::Install(CommandServices& services) {
  // Comes first, so the libraries' hooks are in place before any callback below can be called.
  Process().Install();
  // @check_script reaches the checker, which the test library can't link to.
  Testing::ScriptChecks::Install(&ScriptCheckValues::Of);
  services.LoadProject = LoadProject;
  services.RunScript = ScriptRunner::Run;
  services.WriteError = [](Output::TextWriter& writer, const std::exception_ptr& failure,
                           std::optional<bool> colour) {
    Core::ErrorReport::Write(writer, failure, colour);
  };
  // ToWendril turns whatever was thrown into a Wendril error first, so exceptions of other kinds
  // are judged by the type it gives them.
  services.IsInternal = [](const std::exception_ptr& failure) {
    return Core::ErrorReport::ToWendril(failure).Type() == u"Internal";
  };
  services.EnableStackTrace = [] { Core::ErrorReport::EnableStackTrace(); };
  services.StartTimings = CommandTimings::Start;
  // The key is the word that CommandLine::RunPlainCommand looks up; a word with no entry is
  // answered as not available. The token has no name because convert is run as a command that
  // can't be cancelled.
  services.Commands[u"convert"] = [](CommandLine& line, const std::vector<std::u16string>& args,
                                     const Core::CancellationToken&) {
    // Code-form arguments take their XML shapes from the packages' element descriptions.
    Core::PackageRegistry::InstallFactories(&ProgramPackages::All());
    return Cli::ConvertCommand::Run(args, line.Out(), line.Error());
  };
  services.Commands[u"db"] = [](CommandLine& line, const std::vector<std::u16string>& args,
                                const Core::CancellationToken&) {
    // Done inside the callback, so commands that don't need the packages never install them.
    Core::PackageRegistry::InstallFactories(&ProgramPackages::All());
    return Cli::DbCommand::Run(args, line.Out(), line.Error());
  };
  services.Check = [](CommandLine& line, const CheckRequest& request) {
    // The factories go in before the checker runs. The request arrives already parsed by
    // CommandLine::Check, and the value returned is the exit code.
    Core::PackageRegistry::InstallFactories(&ProgramPackages::All());
    return Check::CheckCommand::Run(request.Paths, line.Out(), request.WarningsAsErrors,
                                    request.Json, request.Fix, request.All);
  };
  // Needs no package factories. The target is empty when the user named no path.
  services.PrintConfig = [](CommandLine& line, const std::optional<std::u16string>& target) {
    return Check::CheckCommand::PrintConfig(target, line.Out());
  };
  services.Commands[u"test"] = [](CommandLine& line, const std::vector<std::u16string>& args,
                                  const Core::CancellationToken& token) {
    Core::PackageRegistry::InstallFactories(&ProgramPackages::All());
    // RunPlainCommand starts this word as cancellable, so the token passed on is the one that
    // Ctrl+C cancels.
    return Testing::TestCommand::Run(args, line.Out(), line.Error(), token, std::nullopt,
                                     std::nullopt);
  };
  services.ServeSite = [](CommandLine& line, const ServeRequest& request) {
    Core::PackageRegistry::InstallFactories(&ProgramPackages::All());
    // The catch blocks sit inside the cancellable call, so a server that fails to start ends as an
    // exit code and not as an exception passing through RunCancellable.
    return line.RunCancellable([&](const Core::CancellationToken& token) {
      try {
        // The project root is passed only when reloading was asked for; otherwise the server gets
        // no folder for it.
        return Http::HttpServer::Run(
            request.SiteFolder, ReadConfig(request.Project), request.Port, request.Host,
            &line.Out(), token, request.Production,
            request.Reload ? std::optional(request.ProjectRoot) : std::nullopt);
      } catch (const Core::WendrilException&) {
        // A Wendril error is written as it stands and ends with the usage code. Other standard
        // exceptions get the sentence about the server in front and end with the script error
        // code.
        Core::ErrorReport::Write(line.Error(), std::current_exception());
        return Core::ExitCodes::Usage;
      } catch (const std::exception&) {
        Core::ErrorReport::Write(line.Error(), u"Could not start the server.",
                                 std::current_exception());
        return Core::ExitCodes::ScriptError;
      }
    });
  };
  services.ListRoutes = [](CommandLine& line, const RoutesRequest& request) {
    // Route files may import every package (a controller's parameter typed as a model).
    Core::PackageRegistry::InstallFactories(&ProgramPackages::All());
    // A null project is fine here: ReadConfig passes the null on as the config.
    return Http::HttpServer::ListRoutes(request.SiteFolder, ReadConfig(request.Project), line.Out(),
                                        line.Error(), request.Verbose, request.Json);
  };
  services.ServeInDocker = [](CommandLine& line, const DockerServeRequest& request,
                              const Core::CancellationToken& token) {
    std::shared_ptr<const ProjectConfig> config = ReadConfig(request.Project);
    // Without a project file the Docker settings are the defaults. They are copied, so they don't
    // depend on how long config lives.
    Core::DockerServeSettings settings =
        config ? config->Serve.Docker : Core::DockerServeSettings{};
    return DockerServe::Run(request.ProjectRoot, settings, line.Error(), token, request.Reload,
                            request.Environment);
  };
  services.WriteOpenApi = [](CommandLine& line, const OpenApiRequest& request) {
    Core::PackageRegistry::InstallFactories(&ProgramPackages::All());
    // The config is read at the time of the call, as for ListRoutes, and the result is the
    // command's exit code.
    return Http::HttpServer::WriteOpenApi(request.SiteFolder, ReadConfig(request.Project),
                                          request.Yaml, request.OutputFile, line.Out(),
                                          line.Error());
  };
}

}  // namespace Wendril
