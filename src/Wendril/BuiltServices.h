// The one list of the services of other subsystems that this build holds:
// the process-wide table of the libraries' hooks, and the command line's
// services. A subsystem joins the program by adding its hooks here.
#pragma once

#include "Wendril/ProcessServices.h"

namespace Wendril {

struct CommandServices;

struct BuiltServices {
  // The libraries' hooks as this build fills them.
  static ProcessServices Process();
  // Installs Process() for the whole process and fills the command line's
  // services. Called once at start-up, before any thread starts.
  static void Install(CommandServices& services);
};

}  // namespace Wendril
