/*
 * Climbs from a folder through its parents until one holds wendril.json, and gives that folder or
 * nothing.
 */
#include "Wendril.Language/Analysis/ProjectUsage.h"

#include <filesystem>

#include "Wendril.Core/Host/IFileSystem.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

std::optional<std::u16string> ProjectUsage::ProjectRoot(const std::u16string& folder,
                                                        const Core::IFileSystem& files) {
  std::filesystem::path at(Syntax::Utf8::Encode(folder));
  // Deeper than any real tree: a loop of links never walks forever.
  for (int depth = 0; depth < 64; ++depth) {
    if (files.FileExists(Syntax::Utf8::Decode((at / "wendril.json").string()))) {
      return Syntax::Utf8::Decode(at.string());
    }
    // At the top of a file system the parent is the path itself, so climbing on would test the
    // same folder again.
    if (!at.has_parent_path() || at.parent_path() == at) break;
    at = at.parent_path();
  }
  return std::nullopt;
}

}  // namespace Wendril::Language
