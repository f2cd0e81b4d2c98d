/*
 * Words hints in the script's own form, looks names up in the imported packages and turns source
 * offsets into positions. The lookups walk Packages in import order and the first match wins, so
 * reordering the imports can change what a name means.
 */
#include "Wendril.Core/Runtime/Interpreter/Module.h"

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

namespace Wendril::Core {

std::u16string Module::ImportHint(std::u16string_view package) const {
  if (IsCode) return u"import " + std::u16string(package);
  return u"<import package=\"" + std::u16string(package) + u"\" />";
}

std::u16string Module::ElementHint(std::u16string_view name) const {
  if (IsCode) return std::u16string(name);
  return u"<" + std::u16string(name) + u">";
}

const ElementDefinition* Module::FindElement(std::u16string_view name) const {
  for (const WendrilPackage* package : Packages) {
    if (const ElementDefinition* found = package->FindElement(name)) return found;
  }
  return nullptr;
}

const CommandDefinition* Module::FindCommand(std::u16string_view name) const {
  for (const WendrilPackage* package : Packages) {
    bool aliased = false;
    // An alias maps to a package, so finding out whether this one has any alias means scanning the
    // values. An aliased package's commands are skipped here, except for the core package; its
    // elements and variables are still found.
    for (const auto& [alias, p] : PackageAliases) aliased = aliased || p == package;
    if (aliased && package->Name != u"Wendril.Core") continue;
    if (const CommandDefinition* found = package->FindCommand(name)) return found;
  }
  return nullptr;
}

const VariableDefinition* Module::FindVariable(std::u16string_view name) const {
  for (const WendrilPackage* package : Packages) {
    for (const VariableDefinition& variable : package->Variables()) {
      if (variable.Name == name) return &variable;
    }
  }
  return nullptr;
}

std::pair<std::int32_t, std::int32_t> Module::PositionOf(std::int32_t offset) const {
  // Without source every offset maps to the start, 1:1.
  if (!Source) return {1, 1};
  const Syntax::LinePosition position = Source->GetPosition(offset);
  return {position.Line + 1, position.Column + 1};
}

}  // namespace Wendril::Core
