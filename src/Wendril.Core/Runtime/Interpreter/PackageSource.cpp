/*
 * Gives each shipped script its text with line endings made uniform and a path under one shared
 * root, by which later code tells such scripts from a project's own files.
 */
#include "Wendril.Core/Runtime/Interpreter/PackageSource.h"

#include <filesystem>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

PackageSource::PackageSource(std::u16string package, std::u16string name, std::u16string_view text,
                             bool is_model)
    : Package(std::move(package)), Name(std::move(name)), IsModel(is_model) {
  Text.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the "\r" of a pair is dropped: "a\r\nb\rc" becomes "a\nb\rc".
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    Text += text[i];
  }
  Path = Root() + u"/" + Package + u"/" + Name;
}

const std::u16string& PackageSource::Root() {
  static const std::u16string root = [] {
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) temp = "/tmp";
    return Syntax::Utf8::Decode((temp / "wendril-package-sources").lexically_normal().string());
  }();
  return root;
}

bool PackageSource::IsSource(std::optional<std::u16string_view> path) {
  if (!path) return false;
  const std::u16string& root = Root();
  // The slash must follow the root directly, so a sibling folder whose name merely begins like the
  // root's doesn't count, nor does the root itself. The size test comes first and keeps the index
  // in range.
  return path->size() > root.size() && path->starts_with(root) && (*path)[root.size()] == u'/';
}

std::optional<std::u16string> PackageSource::ProjectCopy(
    const std::vector<std::u16string>& model_files) const {
  if (!IsModel) return std::nullopt;
  return ProjectConfig::ModelFileFor(model_files, ProjectConfig::ScriptName(Name));
}

}  // namespace Wendril::Core
