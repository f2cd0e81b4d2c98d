// The properties and methods one native type declares for its values: each with
// its parameter text, summary, result type and one example, so the editor and
// the documentation show the same table that dispatch reads. Filled once by the
// type's DeclareMembers; read-only afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Syntax/Metadata/Signature.h"

namespace Wendril::Core {

class CallContext;

using NativeGetter = Value (*)(const Value& self);
using NativeMethod = Value (*)(const Value& self, CallContext& context);

struct NativeMember {
  std::u16string Name;
  bool Property = false;
  // Empty for a method without parameters and for every property.
  std::u16string Parameters;
  // A method's parameter text read once, and its name as messages give it ("->iso()"), for
  // the argument count check every call runs.
  Syntax::Signature Signature;
  std::u16string Display;
  std::u16string Summary;
  std::u16string Result;
  NativeGetter Getter = nullptr;
  NativeMethod Handler = nullptr;
  // A call that leaves out a required argument is refused before the handler runs, as other
  // methods' calls are; false where the handler words what a left-out argument should be.
  bool RefusesMissing = false;
  // "hex->to_number" or "hex.bytes", and its script.
  std::u16string ExampleTarget;
  std::u16string Example;
};

class NativeMembers {
 public:
  explicit NativeMembers(std::u16string type_name) : type_name_(std::move(type_name)) {}

  // Declaration faults (a second member of one name, no summary) are the
  // type's own: std::logic_error.
  NativeMembers& Field(std::u16string_view name, std::u16string_view result,
                       std::u16string_view summary, NativeGetter getter);
  NativeMembers& Method(std::u16string_view name, std::u16string_view parameters,
                        std::u16string_view summary, std::u16string_view result,
                        NativeMethod handler);
  // Marks the method declared last as `RefusesMissing`: its handler would answer a left-out
  // argument quietly (false, null).
  NativeMembers& RefusesMissing();
  // `target` is "type->method" or "type.property" of a member declared before.
  NativeMembers& Examples(std::u16string_view target, std::u16string_view script);

  const std::u16string& TypeName() const noexcept { return type_name_; }
  const NativeMember* Find(std::u16string_view name, bool property) const;
  const std::vector<NativeMember>& All() const noexcept { return members_; }

 private:
  NativeMember& Add(std::u16string_view name, bool property, std::u16string_view summary);

  std::u16string type_name_;
  std::vector<NativeMember> members_;
};

}  // namespace Wendril::Core
