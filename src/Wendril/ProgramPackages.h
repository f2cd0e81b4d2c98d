// The one list of the packages this program holds: the core package and the packages built
// above it, which the registry makes by name on a script's first import of them.
#pragma once

#include <vector>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

namespace Wendril::ProgramPackages {

const std::vector<Core::PackageRegistry::Entry>& All();

}  // namespace Wendril::ProgramPackages
