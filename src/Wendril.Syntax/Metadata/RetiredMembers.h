// Retired methods (keyed "receiver:name") and retired method arguments
// (keyed "->member():argument"), with the advice that replaces them. Method
// dispatch, argument binding, the naming conventions and the catalogue read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Metadata/RetiredInfo.h"

namespace Wendril::Syntax {

struct RetiredMembers {
  struct Row {
    std::u16string_view Receiver;
    std::u16string_view Name;
    std::u16string_view Advice;
    std::optional<std::u16string_view> NewName;
  };
  using Map = std::unordered_map<std::u16string, RetiredInfo>;

  static const Map& Methods();
  // Keys in table order.
  static const std::vector<std::u16string>& MethodKeys();
  static const std::unordered_map<std::u16string, std::u16string>& Arguments();

  // "receiver:name", else "any:name"; nothing when either is absent.
  static const RetiredInfo* Method(std::optional<std::u16string_view> receiver,
                                   std::optional<std::u16string_view> name);
  static std::optional<std::u16string> Argument(std::u16string_view member,
                                                std::u16string_view argument);
  // Every retired method of that name, on all its receivers, in table order.
  static std::vector<std::pair<std::u16string, const RetiredInfo*>> Named(std::u16string_view name);

  static Map Table(const std::vector<Row>& rows);
};

}  // namespace Wendril::Syntax
