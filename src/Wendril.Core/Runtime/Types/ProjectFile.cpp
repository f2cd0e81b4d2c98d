#include "Wendril.Core/Runtime/Types/ProjectFile.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

std::optional<std::u16string> ProjectFile::Find(std::u16string_view folder) {
  return ProjectConfig::Find(folder);
}

std::optional<std::int64_t> ProjectFile::WriteTime(const std::u16string& path) {
  std::error_code error;
  const auto time =
      std::filesystem::last_write_time(std::filesystem::path(Syntax::Utf8::Encode(path)), error);
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(time.time_since_epoch().count());
}

ProjectConfig ProjectFile::Read(const std::u16string& path) { return ProjectConfig::Load(path); }

std::int64_t ProjectFile::NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace Wendril::Core
