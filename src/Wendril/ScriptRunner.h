// Runs one script file from the command line: the console host, the
// interpreter with Ctrl+C cancellation, the error report and the exit code
// (0, an exit's code or main's whole-number result; 3 for a script error, 70
// for an internal one, 130 for Ctrl+C). Installed as the RunScript service.
#pragma once

#include <string>
#include <vector>

namespace Wendril {

class CommandLine;

struct ScriptRunner {
  static int Run(CommandLine& line, const std::u16string& path,
                 const std::vector<std::u16string>& args);
};

}  // namespace Wendril
