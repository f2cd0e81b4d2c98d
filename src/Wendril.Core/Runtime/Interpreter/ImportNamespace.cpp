#include "Wendril.Core/Runtime/Interpreter/ImportNamespace.h"

#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

namespace Wendril::Core {

Value ImportNamespace::Of(WendrilPackage& package) {
  return Value::Object(MakeRef<ImportNamespace>(package));
}

std::u16string ImportNamespace::Display() const { return package_.Name; }

std::vector<std::u16string> ImportNamespace::Names() const {
  package_.EnsureRegistered();
  std::vector<std::u16string> names;
  for (const auto& command : package_.Commands()) names.push_back(command->Name);
  return names;
}

bool ImportNamespace::TryGet(std::u16string_view name, Interpreter& interpreter, Module* module,
                             Value& result) const {
  package_.EnsureRegistered();
  if (const CommandDefinition* command = package_.FindCommand(name)) {
    result = Value::Object(MakeRef<NativeFunction>(*command));
    return true;
  }
  for (const VariableDefinition& variable : package_.Variables()) {
    if (variable.Name != name || !module) continue;
    result = variable.Factory(interpreter, *module);
    return true;
  }
  return false;
}

}  // namespace Wendril::Core
