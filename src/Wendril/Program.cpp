#include "Wendril/Program.h"

#include <cstdio>

namespace Wendril {

int Program::Main(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--version") {
    std::fputs(WENDRIL_VERSION "\n", stdout);
    return 0;
  }
  std::fputs("ERROR This build of wendril only answers --version.\n", stderr);
  return 70;
}

}  // namespace Wendril
