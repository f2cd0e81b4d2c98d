// A union with at least one member that is a type, such as int|uuid: the
// type members and the word members in written order, and the scope and
// module where the members are resolved. Conversion to it is the shape
// mapper's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Types/DeclaredType.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class TypeRef;
class ITypeScope;
class ITypeModule;

class UnionType final : public HeapObject, public IWObject, public IDeclaredType {
 public:
  UnionType(std::u16string name, std::vector<std::shared_ptr<const TypeRef>> types,
            std::vector<std::u16string> words, const ITypeScope* scope, const ITypeModule* module)
      : HeapObject(ValueKind::Object),
        Types(std::move(types)),
        Words(std::move(words)),
        Scope(scope),
        Module(module),
        name_(std::move(name)) {}

  const std::vector<std::shared_ptr<const TypeRef>> Types;
  const std::vector<std::u16string> Words;
  const ITypeScope* const Scope;
  const ITypeModule* const Module;

  std::u16string Name() const override { return name_; }

  std::u16string TypeName() const override { return u"type"; }
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return name_; }
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return name_; }
  std::u16string_view ClassName() const override { return u"union"; }

 private:
  const std::u16string name_;
};

}  // namespace Wendril::Core
