/*
 * Builds the table that pairs each exit code with its explanation. The vector is made on the first
 * call and kept for the life of the process, so callers can hold the returned reference.
 */
#include "Wendril.Core/ExitCodes.h"

namespace Wendril::Core {

const std::vector<ExitCode>& ExitCodes::All() {
  static const std::vector<ExitCode> all = {
      {Success, u"Everything worked."},
      {Problems,
       u"The command ran and found problems: checks or tests failed, or a --check found something "
       u"out of date."},
      {Usage,
       u"The command line or the settings are wrong: an unknown command or option, a missing "
       u"file, or a wendril.json that can't be used."},
      {ScriptError, u"A script stopped with an error."},
      {Internal, u"An error inside wendril itself."},
      {CtrlC,
       u"Stopped with Ctrl+C. (serve and watch run until they are stopped, so they end with 0.)"},
  };
  return all;
}

}  // namespace Wendril::Core
