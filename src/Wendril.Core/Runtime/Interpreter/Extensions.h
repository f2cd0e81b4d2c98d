// Methods a script adds to a type with an extend block: the block's handler,
// the module's table of them (imported scripts bring theirs along), the
// lookup method calls make before the packages' methods, and the call that
// binds `this` to the receiver.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"

namespace Wendril::Core {

class RecordType;

struct ExtensionMethod {
  // The receiver type name and the method name, without a leading "@".
  std::u16string Receiver;
  std::u16string Name;
  const ElementPlan* Element = nullptr;
  // The scope the extend block ran in.
  ScopeRef Scope;
  Module* From = nullptr;
  bool Override = false;

  // "{script} line {line}" of the fn element.
  std::u16string Where() const;
};

struct Extensions {
  // The handler of the extend element.
  static ElementResult Declare(ElementRun& run);
  // The extension of that name for the receiver's type, or null.
  static const ExtensionMethod* TryFind(const Module* module, const Value& receiver,
                                        std::u16string_view name);
  static Value Call(Interpreter& interpreter, const ExtensionMethod& method, const Value& receiver,
                    std::span<const Value> positional,
                    const std::vector<std::pair<std::u16string, Value>>* named, Scope* scope,
                    Module* module);
  // Copies the source's extensions into the target; the target's own stay.
  static void Import(Module& target, const Module& source);

  // The receiver name of a basic type (integer gives number), else the text.
  static std::u16string Receiver(std::u16string_view type);
  static std::vector<std::u16string> BuiltInTypes();
  static std::vector<std::u16string> KnownTypes(Interpreter& interpreter);
  static bool HasBuiltIn(const Module& module, std::u16string_view receiver,
                         const RecordType* declared, std::u16string_view name);
  // "An email", "A url": only a, e, i and o take "An".
  static std::u16string Article(std::u16string_view type);
  static std::u16string Holding(std::u16string_view element);
};

}  // namespace Wendril::Core
