// Where a file's project starts: the nearest folder at or above it that
// holds wendril.json. The checks that read project files (views, .env
// names, settings) all start from it.
#pragma once

#include <optional>
#include <string>

namespace Wendril::Core {
class IFileSystem;
}

namespace Wendril::Language {

class ProjectUsage {
 public:
  static std::optional<std::u16string> ProjectRoot(const std::u16string& folder,
                                                   const Core::IFileSystem& files);
};

}  // namespace Wendril::Language
