/*
 * Forwards each question about the project file to ProjectConfig, the host's file system or the
 * host's clock, and caches nothing here.
 */
#include "Wendril.Core/Runtime/Types/ProjectFile.h"

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IClock.h"
#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Core/Projects/ProjectConfig.h"

namespace Wendril::Core {

std::optional<std::u16string> ProjectFile::Find(std::u16string_view folder) {
  return ProjectConfig::Find(folder);
}

std::optional<std::int64_t> ProjectFile::WriteTime(const std::u16string& path) {
  return HostServices::Files().WriteTime(path);
}

ProjectConfig ProjectFile::Read(const std::u16string& path) { return ProjectConfig::Load(path); }

std::int64_t ProjectFile::NowMilliseconds() {
  // Integer division drops the part below a millisecond: 1,999,999 nanoseconds give 1.
  return HostServices::Clock().SteadyNanoseconds() / 1'000'000;
}

}  // namespace Wendril::Core
