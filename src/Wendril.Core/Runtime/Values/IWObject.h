// The interface of every host object that scripts may see as a value (sets,
// uuids, regexes, error types, native values, package objects): a type name,
// members read with a dot, methods called with "->" and a text form.
// `ISemanticText` adds the canonical text of values that are text with a meaning.
#pragma once

#include <string>
#include <string_view>

namespace Wendril::Core {

class Value;
// The interpreter's call context: the interpreter, the callable's name and the
// positional and named arguments. Defined by the interpreter.
class CallContext;

class IWObject {
 public:
  virtual ~IWObject() = default;
  virtual std::u16string TypeName() const = 0;
  virtual bool TryGetMember(std::u16string_view name, Value& result) = 0;
  virtual bool TryCallMethod(CallContext& context, std::u16string_view name, Value& result) = 0;
  virtual std::u16string ToText() const = 0;
};

class INativeType;

class ISemanticText : public IWObject {
 public:
  // The value's canonical text.
  virtual std::u16string Text() const = 0;
  // The registered native type of the value when the value keeps it (native texts do), so
  // that operators find it without looking its name up; null otherwise.
  virtual const INativeType* OwnType() const { return nullptr; }
};

}  // namespace Wendril::Core
