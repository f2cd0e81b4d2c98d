// The core methods that pick items by type or by a filter of the items' native
// type (->only, ->without, ->is_a), and the item type an empty result keeps,
// so that a list method of that type is still found on it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class CallContext;
class NativeType;
class PackageBuilder;

struct ListFilters {
  // ->only, ->without and ->is_a.
  static void Register(PackageBuilder& builder);

  // The item type an empty list was made to hold, or none.
  static std::optional<std::u16string> DeclaredElementType(const Value& list);
  // The native type every item has (or the empty list remembers), or null.
  static const NativeType* ElementTypeOf(const Value& list);
  // The items `keep` keeps, in order; an empty result remembers `type_name`,
  // or the source's common item type.
  static Value Where(const Value& list, const std::function<bool(const Value&)>& keep,
                     std::optional<std::u16string_view> type_name);
  static bool IsOfType(const Value& value, std::u16string_view type_name);
  // IsOfType, or a text that reads as that native type.
  static bool MatchesType(const Value& value, std::u16string_view type_name);
  static bool IsTypeName(std::u16string_view word);
  // The body of ->only (keep true) and ->without (keep false).
  static Value Filter(const Value& list, std::u16string_view word, bool keep);
};

}  // namespace Wendril::Core
