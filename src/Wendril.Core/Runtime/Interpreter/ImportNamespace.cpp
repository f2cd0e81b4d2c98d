/*
 * Gives an import alias its members, from a package or from an imported script, depending on which
 * pointer is set. A package is asked to register before its commands or variables are read, while
 * a script's exports come straight from its module. Both are held by plain pointer, so they must
 * outlive the value.
 */
#include "Wendril.Core/Runtime/Interpreter/ImportNamespace.h"

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

namespace Wendril::Core {

Value ImportNamespace::Of(WendrilPackage& package) {
  return Value::Object(MakeRef<ImportNamespace>(&package, nullptr));
}

Value ImportNamespace::Of(const Module& module) {
  return Value::Object(MakeRef<ImportNamespace>(nullptr, &module));
}

std::u16string ImportNamespace::Display() const {
  return package_ ? package_->Name : module_->DisplayName;
}

std::vector<std::u16string> ImportNamespace::Names() const {
  std::vector<std::u16string> names;
  if (!package_) {
    for (const auto& [name, value] : module_->Exports) names.push_back(name);
    return names;
  }
  package_->EnsureRegistered();
  for (const auto& command : package_->Commands()) names.push_back(command->Name);
  return names;
}

// Commands are tried before variables, so a command hides a variable of the same name. `result` is
// left untouched when nothing is found.
bool ImportNamespace::TryGet(std::u16string_view name, Interpreter& interpreter, Module* module,
                             Value& result) const {
  if (!package_) {
    const auto found = module_->Exports.find(std::u16string(name));
    if (found == module_->Exports.end()) return false;
    result = found->second;
    return true;
  }
  package_->EnsureRegistered();
  if (const CommandDefinition* command = package_->FindCommand(name)) {
    result = Value::Object(MakeRef<NativeFunction>(*command));
    return true;
  }
  for (const VariableDefinition& variable : package_->Variables()) {
    // A variable's factory takes a module by reference, so without one no variable is found.
    if (variable.Name != name || !module) continue;
    result = variable.Factory(interpreter, *module);
    return true;
  }
  return false;
}

}  // namespace Wendril::Core
