// The vocabulary of the language's first version that was replaced: retired
// elements, attributes and commands with the advice that replaces them, and
// the renamed elements and attributes. Element resolution, command
// resolution, the naming conventions, the converter and the docs read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Wendril.Syntax/Metadata/RetiredInfo.h"

namespace Wendril::Syntax {

class ElementInfo;

struct Retired {
  using Map = std::unordered_map<std::u16string, RetiredInfo>;

  struct RenamedAttributeRow {
    std::u16string_view Element;
    std::u16string_view Old;
    std::optional<std::u16string_view> New;
    std::optional<std::u16string_view> Advice;
  };

  static const Map& Elements();
  static const Map& Attributes();
  static const Map& Commands();
  static const Map& RenamedElements();
  static const std::vector<RenamedAttributeRow>& RenamedAttributes();

  // Names in table order, for the docs and the catalogue.
  static const std::vector<std::u16string>& ElementNames();
  static const std::vector<std::u16string>& CommandNames();

  static const RetiredInfo* RenamedElement(std::optional<std::u16string_view> name);
  static std::optional<RetiredInfo> RenamedAttribute(const ElementInfo* info,
                                                     std::optional<std::u16string_view> name);

  struct Row {
    std::u16string_view Name;
    std::u16string_view Advice;
    std::optional<std::u16string_view> NewName;
  };
  // A table of not-renamed entries; each name occurs once.
  static Map Table(const std::vector<Row>& rows);
};

}  // namespace Wendril::Syntax
