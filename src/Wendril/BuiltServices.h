// The one list of the services of other subsystems that this build holds,
// installed into a command line at start-up. A subsystem joins the program by
// adding its hooks here.
#pragma once

namespace Wendril {

struct CommandServices;

struct BuiltServices {
  static void Install(CommandServices& services);
};

}  // namespace Wendril
