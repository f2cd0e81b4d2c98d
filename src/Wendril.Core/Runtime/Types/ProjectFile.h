// The project file as the runtime settings see it: where the nearest one is,
// its last-write time, and its settings read afresh. Strict mode and type
// defaults cache what they read per folder and use the write time to notice
// an edited file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Core {

class ProjectConfig;

struct ProjectFile {
  // The nearest project file at or above the folder, or none.
  static std::optional<std::u16string> Find(std::u16string_view folder);
  // The file's last-write time in the file system's ticks, or none when it
  // is gone.
  static std::optional<std::int64_t> WriteTime(const std::u16string& path);
  // Reads and parses the file; a file that is not valid JSON raises
  // ProjectConfigException, one that can't be read another exception.
  static ProjectConfig Read(const std::u16string& path);
  // Milliseconds of a steady clock, for entries that remember when they were seen.
  static std::int64_t NowMilliseconds();
};

}  // namespace Wendril::Core
