// What the native type tests share: reading a text as a type, and reading a
// property of the value, each as a printable result.
#pragma once

#include <optional>
#include <string>

#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::Testing {

// The value of `text` as `type`, or unset with the problem in `problem`.
inline Value Parse(std::u16string_view type, std::u16string_view text, std::string* problem) {
  Value v;
  std::optional<std::u16string> why;
  if (!NativeTypeRegistry::Get(type)->Parse(text, v, why)) {
    if (problem) *problem = Syntax::Utf8::Encode(why.value_or(u""));
    return Value::Unset();
  }
  return v;
}

// The text form of `text` read as `type`, or "!" and the problem.
inline std::string Read(std::u16string_view type, std::u16string_view text) {
  std::string problem;
  Value v = Parse(type, text, &problem);
  return v.IsUnset() ? "!" + problem : Syntax::Utf8::Encode(Values::ToStr(v));
}

// A property of the parsed value as compact JSON.
inline std::string Property(std::u16string_view type, std::u16string_view text,
                            std::u16string_view name) {
  Value v = Parse(type, text, nullptr);
  if (v.IsUnset()) return "!unparsed";
  const NativeMember* member = NativeTypeRegistry::Get(type)->MemberTable().Find(name, true);
  if (!member) return "!no member";
  return Syntax::Utf8::Encode(Values::ToJson(member->Getter(v), false));
}

}  // namespace Wendril::Core::Testing
