// What a native type declares for lists of its values: named filters for
// ->only and ->without, and methods of the list receiver ("semver[]"), each
// with its parameter text, summary, result type and example. Filled once by
// the type's DeclareListMembers; read-only afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class CallContext;

using NativeListTest = bool (*)(const Value& item);
using NativeListMethod = Value (*)(const Value& list, CallContext& context);

struct NativeListFilter {
  std::u16string Name;
  std::u16string Summary;
  NativeListTest Test = nullptr;
};

struct NativeListMethodInfo {
  std::u16string Name;
  std::u16string Parameters;
  std::u16string Summary;
  std::u16string Result;
  NativeListMethod Handler = nullptr;
  // The items unwrapped one step before the handler sees them.
  bool Unwrapped = false;
  std::u16string Example;
};

class NativeListMembers {
 public:
  explicit NativeListMembers(std::u16string type_name) : type_name_(std::move(type_name)) {}

  // Declaration faults are the type's own: std::logic_error.
  NativeListMembers& Filter(std::u16string_view name, std::u16string_view summary,
                            NativeListTest test);
  // A method whose handler gets a list of the items unwrapped one step.
  NativeListMembers& Method(std::u16string_view name, std::u16string_view parameters,
                            std::u16string_view summary, std::u16string_view result,
                            NativeListMethod handler, std::u16string_view example = {});
  // A method whose handler gets the list as it is.
  NativeListMembers& WithItems(std::u16string_view name, std::u16string_view parameters,
                               std::u16string_view summary, std::u16string_view result,
                               NativeListMethod handler, std::u16string_view example = {});

  // The first filter of that name, ignoring case.
  const NativeListFilter* Find(std::u16string_view name) const;
  const NativeListMethodInfo* FindMethod(std::u16string_view name) const;
  const std::vector<NativeListFilter>& Filters() const noexcept { return filters_; }
  const std::vector<NativeListMethodInfo>& Methods() const noexcept { return methods_; }
  // "semver[]".
  std::u16string Receiver() const { return type_name_ + u"[]"; }

 private:
  NativeListMembers& Add(std::u16string_view name, std::u16string_view parameters,
                         std::u16string_view summary, std::u16string_view result,
                         NativeListMethod handler, std::u16string_view example, bool unwrapped);

  std::u16string type_name_;
  std::vector<NativeListFilter> filters_;
  std::vector<NativeListMethodInfo> methods_;
};

}  // namespace Wendril::Core
