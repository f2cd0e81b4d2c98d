// Attribute types that name fields of a record, a model or rows ("Self.fields",
// "table.fields[]", "(Self.fields|Self.fields[])[]"), and the type that names
// a database table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax {

class AttributeInfo;

enum class FieldNameShape : uint8_t { One = 0, List = 1, Groups = 2 };

struct FieldNameType {
  std::u16string Source;
  FieldNameShape Shape = FieldNameShape::One;

  bool IsSelf() const { return Source == u"Self"; }
  bool IsList() const { return Shape != FieldNameShape::One; }
  std::optional<std::u16string> ItemsOf() const;
  static std::optional<FieldNameType> Parse(std::optional<std::u16string_view> text);
  bool operator==(const FieldNameType&) const = default;
};

struct TableNameType {
  // A String attribute whose Type is exactly "table".
  static bool Is(const AttributeInfo* attribute);
};

}  // namespace Wendril::Syntax
