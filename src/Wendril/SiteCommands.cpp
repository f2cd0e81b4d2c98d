// wendril routes and wendril openapi: their options and the site folder they
// work on. Listing routes and writing the document belong to the HTTP layer.
#include <filesystem>

#include "Wendril.Core/CliFlags.h"
#include "Wendril.Core/CliReference.h"
#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril/CommandLine.h"
#include "Wendril/ScriptPaths.h"

namespace Wendril {
namespace {

using Core::ExitCodes;

// "/site/api.yaml" gives "/site" and "/api.yaml" gives "/", where cutting at the slash would leave
// empty text. A path without a slash gives the current folder.
std::u16string ParentFolder(const std::u16string& full_path) {
  size_t slash = full_path.find_last_of(u'/');
  if (slash == std::u16string::npos) return u".";
  if (slash == 0) return u"/";
  return full_path.substr(0, slash);
}

}  // namespace

// Both parameters are results as well as input. On false the error has already been printed, so
// callers only return the usage code. On true site_folder may still be empty, which callers read
// as the current folder.
bool CommandLine::TryFindSite(std::optional<std::u16string>& site_folder,
                              std::shared_ptr<const ProjectFile>& project) {
  try {
    project = LoadProject(site_folder.value_or(u"."), false);
  } catch (...) {
    WriteFailure(Error(), std::current_exception());
    return false;
  }
  if (project) {
    // Paths compare as the file system does: exactly.
    if (!site_folder || FullPath(*site_folder) == project->Root) {
      // Naming the project's root, or no folder at all, means the site configured in it. Another
      // folder keeps its own path but still gets the project.
      site_folder = project->SiteRoot;
    }
  }
  if (!ScriptPaths::IsFolder(FullPath(site_folder.value_or(u".")))) {
    Error().WriteLine(u"Site folder not found: " + site_folder.value_or(u""));
    return false;
  }
  return true;
}

int CommandLine::Routes(const std::vector<std::u16string>& arguments) {
  bool verbose = false;
  // An --output without a value empties this optional. Empty equals neither text nor json, so the
  // single check after the loop reports that case too.
  std::optional<std::u16string> format = u"text";
  std::optional<std::u16string> site_folder;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& arg = arguments[i];
    if (arg == u"-v" || arg == u"--verbose") {
      verbose = true;
    } else if (arg == u"--output") {
      format =
          i + 1 < arguments.size() ? std::optional<std::u16string>(arguments[++i]) : std::nullopt;
    } else if (arg.size() >= 9 && arg.compare(0, 9, u"--output=") == 0) {
      // Nine is the length of "--output=". With nothing after it the format is empty text, which
      // the check below refuses.
      format = arg.substr(9);
    } else if (!arg.empty() && arg[0] == u'-') {
      Error().WriteLine(Core::CliReference::UnknownOption(u"routes", arg));
      return ExitCodes::Usage;
    } else if (!site_folder) {
      // The first folder given is kept here, while OpenApi keeps the last.
      site_folder = arg;
    }
  }
  if (format != u"text" && format != u"json") {
    Error().WriteLine(u"wendril routes --output needs text or json.");
    return ExitCodes::Usage;
  }
  std::shared_ptr<const ProjectFile> project;
  if (!TryFindSite(site_folder, project)) return ExitCodes::Usage;
  if (!Services.ListRoutes) return NotAvailable(u"wendril routes");
  return Services.ListRoutes(
      *this, RoutesRequest{site_folder.value_or(u"."), project, verbose, format == u"json"});
}

int CommandLine::OpenApi(const std::vector<std::u16string>& arguments) {
  // Stays empty until --output is read, so that the output file's ending can choose the format.
  std::optional<bool> yaml;
  std::optional<std::u16string> output_file, site_folder;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& arg = arguments[i];
    bool has_next = i + 1 < arguments.size();
    if (auto retired = Core::CliFlags::Retired(u"openapi", arg)) {
      Error().WriteLine(*retired);
      return ExitCodes::Usage;
    }
    if (arg == u"--output") {
      // The value is looked at before the index moves, so a missing or wrong one is reported
      // without being consumed.
      if (!has_next || (arguments[i + 1] != u"json" && arguments[i + 1] != u"yaml")) {
        Error().WriteLine(u"--output needs json or yaml, e.g. --output yaml");
        return ExitCodes::Usage;
      }
      yaml = arguments[++i] == u"yaml";
    } else if (arg == u"--out" || arg == u"-o") {
      if (!has_next) {
        Error().WriteLine(u"--out needs a file name.");
        return ExitCodes::Usage;
      }
      output_file = arguments[++i];
    } else if (!arg.empty() && arg[0] == u'-') {
      Error().WriteLine(Core::CliReference::UnknownOption(u"openapi", arg));
      return ExitCodes::Usage;
    } else {
      site_folder = arg;
    }
  }
  if (output_file) {
    // The target folder is checked before the project is loaded, so a mistyped --out path ends the
    // command early. The file itself need not exist.
    std::u16string folder = ParentFolder(FullPath(*output_file));
    if (!ScriptPaths::IsFolder(folder)) {
      Error().WriteLine(u"Could not write " + *output_file + u": there is no folder at '" + folder +
                        u"'.");
      return ExitCodes::Usage;
    }
  }
  if (!yaml) {
    // An explicit --output wins over the file name: "--output json --out api.yaml" stays JSON.
    // Without it "api.yml" selects YAML, and any other ending or no file gives JSON. From here on
    // yaml holds a value, which the dereference below relies on.
    yaml = output_file && (Syntax::TextCase::EndsWithIgnoringCase(*output_file, u".yaml") ||
                           Syntax::TextCase::EndsWithIgnoringCase(*output_file, u".yml"));
  }
  std::shared_ptr<const ProjectFile> project;
  if (!TryFindSite(site_folder, project)) return ExitCodes::Usage;
  if (!Services.WriteOpenApi) return NotAvailable(u"wendril openapi");
  return Services.WriteOpenApi(
      *this, OpenApiRequest{site_folder.value_or(u"."), project, *yaml, output_file});
}

}  // namespace Wendril
