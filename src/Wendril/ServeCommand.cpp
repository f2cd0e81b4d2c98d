// wendril serve up to the start of the server: its options, the project file,
// the Docker decision, the port and host checks and the start-up warnings.
// The server itself, Docker Compose and the side tasks are services.
#include <charconv>
#include <string>

#include "Wendril.Core/CliReference.h"
#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/Console.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril/CommandLine.h"
#include "Wendril/ScriptPaths.h"
#include "Wendril/ServeWarnings.h"

namespace Wendril {
namespace {

using Core::ExitCodes;

constexpr std::u16string_view kLoopbackHost = u"localhost";

// A whole number with blanks around it and a sign allowed.
std::optional<int> ParseWhole(const std::u16string& text) {
  // from_chars reads plain char, so the text is encoded to bytes before it is trimmed and parsed.
  std::string bytes = Syntax::Utf8::Encode(text);
  size_t start = 0, end = bytes.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (start < end && blank(bytes[start])) ++start;
  while (end > start && blank(bytes[end - 1])) --end;
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over here: " +80 "
  // gives 80.
  if (start < end && bytes[start] == '+') ++start;
  if (start == end) return std::nullopt;
  int value = 0;
  auto [ptr, ec] = std::from_chars(bytes.data() + start, bytes.data() + end, value);
  // The number has to fill the whole trimmed text. "80a" stops at the "a" and a value too big for
  // int sets ec, and both give nullopt.
  if (ec != std::errc() || ptr != bytes.data() + end) return std::nullopt;
  return value;
}

// to_string yields only ASCII digits and a minus, so each char widens to one UTF-16 unit without
// decoding.
std::u16string Digits(int value) {
  std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

std::optional<std::u16string> ReadEnv(const std::u16string& name) {
  auto value = Output::Console::GetEnv(Syntax::Utf8::Encode(name).c_str());
  if (!value) return std::nullopt;
  return Syntax::Utf8::Decode(*value);
}

// A compose file named by the project decides alone: when it is missing, the four usual names are
// not tried. An absolute path is used as it stands, a relative one is joined to root.
bool ComposeFileExists(const std::u16string& root, const ProjectFile* project) {
  if (project && project->DockerComposeFile) {
    std::u16string file = *project->DockerComposeFile;
    return ScriptPaths::IsFile(!file.empty() && file[0] == u'/' ? file : root + u"/" + file);
  }
  for (const char16_t* name :
       {u"compose.yaml", u"compose.yml", u"docker-compose.yaml", u"docker-compose.yml"}) {
    if (ScriptPaths::IsFile(root + u"/" + name)) return true;
  }
  return false;
}

}  // namespace

int CommandLine::Serve(const std::vector<std::u16string>& arguments, bool extras_allowed,
                       bool full_serve) {
  // Outside a full serve the variable is ignored, while the --migrate flag is refused with a
  // message.
  bool migrate = full_serve && ReadEnv(u"WENDRIL_SERVE_MIGRATE") == u"1";
  // Only the exact text "0" turns reloading off. An unset variable is an empty optional, which
  // differs from any text, so it leaves reloading on.
  bool reload = ReadEnv(u"WENDRIL_LIVE_RELOAD") != u"0";
  std::optional<std::u16string> site_folder, host;
  std::optional<int> port, docs_port;
  // Empty means the command line said nothing, which is different from false: only then may the
  // project file or a later default decide.
  std::optional<bool> docs, docker_choice;
  bool worker = false, scheduler = false;

  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& arg = arguments[i];
    bool has_next = i + 1 < arguments.size();
    if (arg == u"--host") {
      if (!has_next) {
        Error().WriteLine(u"--host needs a value, e.g. --host 0.0.0.0");
        return ExitCodes::Usage;
      }
      // The increment consumes the value, so the loop does not read it again as an option or as
      // the site folder.
      host = arguments[++i];
    } else if (arg == u"--port" || arg == u"-p") {
      // Only the number's form is checked here. The range test comes after the project's port is
      // merged in, so one check covers both sources.
      std::optional<int> value = has_next ? ParseWhole(arguments[++i]) : std::nullopt;
      if (!value) {
        Error().WriteLine(u"--port needs a number, e.g. --port 8080");
        return ExitCodes::Usage;
      }
      port = value;
    } else if (arg == u"--docker" || arg == u"--no-docker") {
      // Each of the two flags overwrites the choice, so the last one given wins.
      docker_choice = arg == u"--docker";
    } else if (arg == u"--migrate") {
      migrate = true;
      if (!full_serve) {
        Error().WriteLine(
            u"Apply migrations with wendril db migrate before starting a compiled "
            u"site.");
        return ExitCodes::Usage;
      }
    } else if (arg == u"--with-docs" || arg == u"--no-docs") {
      docs = arg == u"--with-docs";
    } else if (arg == u"--docs-port") {
      std::optional<int> value = has_next ? ParseWhole(arguments[++i]) : std::nullopt;
      if (!value || *value < 1 || *value > 65535) {
        Error().WriteLine(u"--docs-port needs a number, e.g. --docs-port 4180");
        return ExitCodes::Usage;
      }
      docs_port = value;
      // A docs port implies docs, but an explicit flag wins in either order: "--no-docs
      // --docs-port 4180" leaves docs false.
      if (!docs) docs = true;
    } else if (arg == u"--no-reload") {
      reload = false;
    } else if (arg == u"--with-worker") {
      worker = true;
    } else if (arg == u"--with-scheduler") {
      // A lone "-" is too short to be an option and is taken as the site folder.
      scheduler = true;
    } else if (arg.size() > 1 && arg[0] == u'-') {
      Error().WriteLine(Core::CliReference::UnknownOption(u"serve", arg));
      return ExitCodes::Usage;
    } else {
      site_folder = arg;
    }
  }

  std::shared_ptr<const ProjectFile> project;
  try {
    project = LoadProject(site_folder.value_or(u"."), false);
  } catch (...) {
    // The handler takes any exception type, and current_exception has to be read while it is still
    // being handled.
    WriteFailure(Error(), std::current_exception());
    return ExitCodes::Usage;
  }
  // A project file with errors stops serve here, after its warnings. The later loop over warnings
  // is reached only without errors, so no warning is printed twice.
  if (project && !project->Errors.empty()) {
    for (const auto& warning : project->Warnings)
      Error().WriteLine(project->Path + u": " + warning);
    for (const auto& error : project->Errors) Error().WriteLine(project->Path + u": " + error);
    return ExitCodes::Usage;
  }

  std::u16string root = project ? project->Root : FullPath(site_folder.value_or(u"."));
  std::optional<std::u16string> environment = Environment ? Environment : ReadEnv(u"WENDRIL_ENV");
  bool production = ServeWarnings::IsProduction(environment);
  bool in_docker = ReadEnv(u"WENDRIL_SERVE_IN_DOCKER") == u"1";

  auto is_root = [&](const std::u16string& folder) {
    // Paths compare as the file system does: exactly.
    return project && FullPath(folder) == project->Root;
  };
  // True only for a folder that was given and is not the project's own root. Without a project it
  // stays false.
  bool off_root = site_folder && project && !is_root(*site_folder);
  // These are tests for "was given", so --no-docs counts as well as --with-docs. It must run
  // before the project's values are merged in below, or a port from the project file would count
  // as a local option.
  bool local_options = port || host || docs || docs_port || worker || scheduler;

  bool launch_docker = false;
  // The first rule that applies decides: the command-line flag, then production (no Docker), then
  // the project's setting, and last whether a compose file exists. Inside the container none of
  // this runs, so serve does not launch Docker from within Docker.
  if (full_serve && !in_docker) {
    if (docker_choice) {
      launch_docker = *docker_choice;
    } else if (production) {
      launch_docker = false;
    } else if (project && project->DockerEnabled) {
      launch_docker = *project->DockerEnabled;
    } else if (!off_root && !local_options) {
      launch_docker = ComposeFileExists(root, project.get());
    }
  }

  // A returned code ends serve here, before the project and host warnings are printed. An empty
  // result means serving goes on in this process.
  if (full_serve && !launch_docker && Arguments && Services.HandOver) {
    if (auto code = Services.HandOver(*this, true, root)) return *code;
  }
  if (project) {
    for (const auto& warning : project->Warnings)
      Error().WriteLine(project->Path + u": " + warning);
  }
  if (in_docker) {
    if (auto warning = ServeWarnings::DockerStorage(ReadEnv)) Error().WriteLine(*warning);
  }

  if (launch_docker) {
    // This and the next check matter when the flag or the project's setting chose Docker. The
    // compose-file rule already requires both to be false.
    if (off_root) {
      Error().WriteLine(
          u"Use the project folder with --docker. Set serve.root for the site served inside "
          u"Docker.");
      return ExitCodes::Usage;
    }
    if (local_options) {
      Error().WriteLine(
          u"Set Docker ports and the service command in Compose, or use --no-docker with local "
          u"server options.");
      return ExitCodes::Usage;
    }
    if (!Services.ServeInDocker) return NotAvailable(u"wendril serve --docker");
    DockerServeRequest request{root, project, environment, reload};
    return RunCancellable([&](const Core::CancellationToken& token) {
      return Services.ServeInDocker(*this, request, token);
    });
  }

  // The project fills only what the command line left empty, so options win over the project file.
  if (project) {
    // Naming the project's root means the site inside it, so it is replaced by SiteRoot. Any other
    // folder is served as given.
    if (!site_folder || is_root(*site_folder)) site_folder = project->SiteRoot;
    if (!port) port = project->ServePort;
    if (!host) host = project->ServeHost;
    if (!docs_port) docs_port = project->ServeDocsPort;
    if (!docs) docs = project->ServeDocs;
  }
  if (port && (*port < 1 || *port > 65535)) {
    Error().WriteLine(Digits(*port) +
                      u" isn't a port. Use a number from 1 to 65535, e.g. --port 8080");
    return ExitCodes::Usage;
  }
  // Apart from localhost and "*", only literal addresses pass; other host names are refused.
  if (host && *host != kLoopbackHost && *host != u"*" && !ServeWarnings::IsIpAddress(*host)) {
    Error().WriteLine(u"'" + *host + u"' isn't an address this computer can listen on. Use " +
                      std::u16string(kLoopbackHost) +
                      u", an IP address such as 127.0.0.1, or 0.0.0.0 for every network, e.g. "
                      u"--host 0.0.0.0");
    return ExitCodes::Usage;
  }
  // These warnings are printed but do not stop the start.
  for (const auto& warning : ServeWarnings::For(host, environment, in_docker, ReadEnv)) {
    Error().WriteLine(warning);
  }

  if (!Services.ServeSite) return NotAvailable(u"wendril serve");
  ServeRequest request;
  request.SiteFolder = site_folder.value_or(u".");
  request.ProjectRoot = root;
  request.Project = project;
  request.Port = port.value_or(8080);
  request.Host = host.value_or(std::u16string(kLoopbackHost));
  request.Environment = environment;
  request.Production = production;
  request.ExtrasAllowed = extras_allowed;
  request.FullServe = full_serve;
  // Reloading needs all three: in production it stays off even when nothing asked for that.
  request.Reload = full_serve && reload && !production;
  request.Migrate = migrate;
  // Docs, worker and scheduler are switched off without a message when extras are not allowed.
  request.Docs = extras_allowed && docs.value_or(false);
  request.DocsPort = docs_port;
  request.Worker = extras_allowed && worker;
  request.Scheduler = extras_allowed && scheduler;
  return Services.ServeSite(*this, request);
}

}  // namespace Wendril
