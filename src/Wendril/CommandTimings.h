// The `--timings` wrapper of a command: starts the process's timing recorder
// before the command runs and, when it ends, writes the file `--timings`
// named and prints the summary on the error stream.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Wendril {

class CommandLine;

namespace CommandTimings {

// Makes the recorder current; the returned call finishes and reports.
std::function<void(CommandLine&)> Start(CommandLine& line,
                                        const std::optional<std::u16string>& file);

}  // namespace CommandTimings
}  // namespace Wendril
