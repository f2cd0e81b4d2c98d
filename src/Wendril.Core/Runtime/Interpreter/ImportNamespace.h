// What an import alias evaluates to: a package (`import Wendril.Math as math`, then `math`), whose
// commands and variables are read as members (`math.sqrt`), or an imported script, whose
// exported names are. Made by the evaluator for a bare name that is an alias; its members are
// read by `Interpreter`.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Interpreter;
class Module;
class WendrilPackage;

class ImportNamespace final : public HeapObject, public IWObject {
 public:
  explicit ImportNamespace(WendrilPackage* package, const Module* module) noexcept
      : HeapObject(ValueKind::Object), package_(package), module_(module) {}
  static Value Of(WendrilPackage& package);
  static Value Of(const Module& module);

  // The package's name or the script's display name, as messages show the alias.
  std::u16string Display() const;
  // A package's commands' names, or a script's exported names, for suggestions.
  std::vector<std::u16string> Names() const;
  // A package's command of that name as a function value, else its variable's value; a
  // script's export of that name; false when there is none.
  bool TryGet(std::u16string_view name, Interpreter& interpreter, Module* module,
              Value& result) const;

  std::u16string TypeName() const override { return u"import"; }
  // Read through `TryGet`, which needs the interpreter.
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return Display(); }
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return Display(); }
  bool OwnEquals(const HeapObject& other) const override {
    const auto* alias = dynamic_cast<const ImportNamespace*>(&other);
    return alias && alias->package_ == package_ && alias->module_ == module_;
  }
  std::size_t OwnHash() const override {
    return package_ ? std::hash<const void*>()(package_) : std::hash<const void*>()(module_);
  }
  std::u16string_view ClassName() const override { return u"import_namespace"; }

 private:
  // Exactly one of the two.
  WendrilPackage* package_;
  const Module* module_;
};

}  // namespace Wendril::Core
