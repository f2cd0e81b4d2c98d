// The Self, Self?, Self[] and Self[column] result types of model and query
// methods, and the check of a callable's declared Self result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax {

class CallableInfo;

struct SelfType {
  bool List = false;
  bool Optional = false;
  std::optional<std::u16string> FieldOf;

  static std::optional<SelfType> Parse(std::optional<std::u16string_view> text);
  static std::optional<std::u16string> Problem(const CallableInfo& callable);
  bool operator==(const SelfType&) const = default;
};

}  // namespace Wendril::Syntax
