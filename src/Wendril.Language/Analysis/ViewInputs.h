// The project's views as the view-name check sees them: the page files under
// its views folder, named as @view names them (relative path, slashes, no
// extension), and whether a name has a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {
class IFileSystem;
}

namespace Wendril::Language {

class ViewInputs {
 public:
  // Listing stops past this many: a views folder that large is not browsed by name.
  static constexpr std::size_t kMostNames = 2000;

  // None when the project has no views folder. `views` is that folder's
  // name under the root (the project's http.views).
  static std::optional<std::vector<std::u16string>> ViewNames(const std::u16string& root,
                                                              const Core::IFileSystem& files,
                                                              std::u16string_view views = u"views");
  static bool ViewExists(const std::u16string& root, std::u16string_view name,
                         const Core::IFileSystem& files, std::u16string_view views = u"views");
};

}  // namespace Wendril::Language
