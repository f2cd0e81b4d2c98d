// The process entry: takes the command-line arguments and returns the exit
// code. Nothing of the system's own runs before it. It remembers the start
// folder, watches Ctrl+C, installs the services of the other subsystems and
// hands the arguments to a CommandLine.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace Wendril {

class CommandLine;

struct Program {
  static int Main(const std::vector<std::u16string>& arguments);
  // Prints a failure that escaped everything to the console's standard error.
  static void ReportUnhandled(const std::exception_ptr& failure);
  // The folder the program was started in: the current folder, or PWD when
  // that folder no longer exists.
  static std::u16string RememberStartFolder();
};

}  // namespace Wendril
