#include "Wendril.Core/Host/ProgramBuild.h"

#include <cstdio>

#include <sys/stat.h>

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

#ifndef WENDRIL_VERSION
#define WENDRIL_VERSION "0.0.0"
#endif

// The program carries no revision from version control (a revision written into every object
// would rebuild everything on each commit), so the build is told apart by its program file:
// its size and modification time change with every link.
std::u16string Compute() {
  std::string text = WENDRIL_VERSION;
  struct stat info {};
  if (::stat("/proc/self/exe", &info) == 0) {
    char revision[64];
    std::snprintf(revision, sizeof revision, "+%llx.%llx.%lx",
                  static_cast<unsigned long long>(info.st_size),
                  static_cast<unsigned long long>(info.st_mtim.tv_sec),
                  static_cast<long>(info.st_mtim.tv_nsec));
    text += revision;
  }
  return Syntax::Utf8::Decode(text);
}

}  // namespace

const std::u16string& ProgramBuild::Current() {
  static const std::u16string build = Compute();
  return build;
}

}  // namespace Wendril::Core
