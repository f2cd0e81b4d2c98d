// The process entry: takes the command-line arguments and returns the exit
// code. Nothing of the system's own runs before it.
#pragma once

#include <string>
#include <vector>

namespace Wendril {

struct Program {
  static int Main(const std::vector<std::string>& args);
};

}  // namespace Wendril
