// The entry points through which commands reach the HTTP application: serving
// a site (`serve`), listing its routes (`routes`) and the route listing's text.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Wendril.Core/Cancellation.h"
#include "Wendril.Core/Projects/ProjectConfig.h"

namespace Wendril::Output {
class TextWriter;
class CliOutput;
}  // namespace Wendril::Output

namespace Wendril::Http {

class RouteTable;

struct HttpServer {
  // Serves until the token fires; the exit code. Start-up failures are thrown. With a folder to
  // watch, open pages reload when a file below it changes.
  static int Run(const std::u16string& site_folder,
                 std::shared_ptr<const Core::ProjectConfig> config, int port,
                 const std::u16string& host, Output::TextWriter* output,
                 const Core::CancellationToken& token, bool production,
                 const std::optional<std::u16string>& reload_folder = std::nullopt);
  static int ListRoutes(const std::u16string& site_folder,
                        std::shared_ptr<const Core::ProjectConfig> config,
                        Output::TextWriter& output, Output::TextWriter& error, bool verbose,
                        bool json);
  static int WriteOpenApi(const std::u16string& site_folder,
                          std::shared_ptr<const Core::ProjectConfig> config, bool yaml,
                          const std::optional<std::u16string>& output_file,
                          Output::TextWriter& output, Output::TextWriter& error);
  static std::u16string Print(const RouteTable& table, const std::u16string& site_root,
                              const Output::CliOutput* terminal, bool verbose);
  // The package factory list of this build: the core package and this one.
  static void InstallPackages();
};

}  // namespace Wendril::Http
