// Helpers of the body compiler tests: the compile modes' names, for the traces of tests that run a
// program in each.
#pragma once

#include "Wendril.Core/Runtime/Interpreter/BodyCompiler.h"

namespace Wendril::Core {

inline const char* ModeName(Compilation mode) {
  switch (mode) {
    case Compilation::Full:
      return "full";
    case Compilation::Regions:
      return "regions";
    case Compilation::Scopes:
      return "scopes";
    case Compilation::Off:
      return "interpreted";
  }
  return "?";
}

}  // namespace Wendril::Core
