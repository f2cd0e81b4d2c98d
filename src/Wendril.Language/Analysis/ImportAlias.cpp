/*
 * Matches paths as text after making them absolute and normal, so "a/../b.json" equals "b.json",
 * while differences in letter case remain.
 */
#include "Wendril.Language/Analysis/ImportAlias.h"

#include <filesystem>

#include "Wendril.Language/Analysis/Symbol.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

namespace {

std::u16string Absolute(std::u16string_view path) {
  std::error_code error;
  std::filesystem::path full =
      std::filesystem::absolute(std::filesystem::path(Syntax::Utf8::Encode(path)), error);
  // A path that can't be made absolute is compared as written.
  if (error) return std::u16string(path);
  return Syntax::Utf8::Decode(full.lexically_normal().string());
}

}  // namespace

Symbol* ImportAlias::For(const std::vector<Symbol*>& symbols,
                         std::optional<std::u16string_view> path) {
  if (!path) return nullptr;
  const std::u16string wanted = Absolute(*path);
  for (Symbol* symbol : symbols) {
    // An import with a package name is passed over even if it has a source path.
    if (symbol->Kind != SymbolKind::Import || symbol->PackageName() || !symbol->SourcePath())
      continue;
    if (Absolute(*symbol->SourcePath()) == wanted) return symbol;
  }
  return nullptr;
}

}  // namespace Wendril::Language
