// A script a package ships (a data model, a mix-in), which every module importing the package
// sees, unless the project keeps its own copy of the model. Registered with
// PackageBuilder::Source; declared into importing modules by Interpreter::DeclarePackageSources.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {

struct PackageSource {
  std::u16string Package;
  // The script's path relative to the package, such as "models/user.wendril".
  std::u16string Name;
  // With every "\r\n" turned into "\n".
  std::u16string Text;
  // The root, the package's name and `Name` joined.
  std::u16string Path;
  bool IsModel = false;

  PackageSource(std::u16string package, std::u16string name, std::u16string_view text,
                bool is_model);

  // The folder "wendril-package-sources" in the system's temporary folder, computed once.
  static const std::u16string& Root();
  // Whether the path lies inside the root.
  static bool IsSource(std::optional<std::u16string_view> path);
  // For a model, the project's own file for it among the project's model files; else none.
  std::optional<std::u16string> ProjectCopy(const std::vector<std::u16string>& model_files) const;
};

}  // namespace Wendril::Core
