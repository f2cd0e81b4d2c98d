// The options a type declaration takes, which kind of type each suits
// (records or types made from one built-in type), and the messages for a
// misplaced option and for the factory rule (TypeFactory).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Metadata/AttributeInfo.h"

namespace Wendril::Syntax {

struct TypeOptions {
  struct Row {
    std::u16string_view Option;
    TypeKinds Suits;
  };
  static const std::vector<Row>& Table();
  static std::vector<std::u16string> RecordOnly();
  static std::vector<std::u16string> RefinementOnly();
  static std::u16string Describe(TypeKinds kind);
  static std::u16string Example(std::optional<std::u16string_view> option);
  static std::u16string NotOnRefinement(std::u16string_view option, std::u16string_view type,
                                        std::u16string_view base);
  static std::u16string NotOnRecord(std::u16string_view option, std::u16string_view type);
  static std::u16string WrittenAsField(std::u16string_view option, std::u16string_view type,
                                       std::u16string_view value);
};

struct TypeFactory {
  static std::u16string VariantsRetired(std::u16string_view written_list);
  static std::u16string OnRecord(std::u16string_view type);
  static std::u16string NoneFits(std::u16string_view value,
                                 const std::vector<std::u16string>& names);
  static std::u16string NotItsType(std::u16string_view type, std::u16string_view given);
  static std::u16string NotAChild(std::u16string_view type, std::u16string_view given,
                                  std::optional<std::u16string_view> given_base);
  static std::u16string CallsItself(std::u16string_view type);
};

}  // namespace Wendril::Syntax
