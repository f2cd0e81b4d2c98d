// `wendril serve` inside the project's Docker Compose service: finds the Compose file, makes the
// folders its named volumes need inside the project, runs `docker compose run` (no shell; every
// argument its own) and, on Ctrl+C, kills that process tree and stops the named container.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Cancellation.h"
#include "Wendril.Core/Projects/ServeSettings.h"

namespace Wendril::Output {
class TextWriter;
}

namespace Wendril {

class DockerServe {
 public:
  // The configured file (whether or not it exists), else the first of the four names that
  // exists, else none.
  static std::optional<std::u16string> ComposeFile(const std::u16string& root,
                                                   const Core::DockerServeSettings& settings);
  // The program's arguments after "docker"; a `Config` problem is raised as its message.
  static std::vector<std::u16string> Arguments(const std::u16string& root,
                                               const Core::DockerServeSettings& settings,
                                               const std::u16string& container,
                                               std::optional<std::u16string> environment,
                                               bool reload);
  // Makes the folders of the service's named volumes below the mount.
  static void PrepareVolumeDirectories(const std::u16string& root, const std::u16string& mount,
                                       const std::u16string& service, const std::string& json);
  static int Run(const std::u16string& root, const Core::DockerServeSettings& settings,
                 Output::TextWriter& error, const Core::CancellationToken& token, bool reload,
                 std::optional<std::u16string> environment);
};

// A problem of the project's Docker setup: its message goes to the error stream, exit 2.
struct DockerProblem {
  std::u16string Message;
};

}  // namespace Wendril
