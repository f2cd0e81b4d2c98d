/*
 * Reads the text of an attribute's type into the source whose fields are named and the shape they
 * are written in, and recognises the table type. Text in no such form gives nullopt.
 */
#include "Wendril.Syntax/Metadata/FieldNameType.h"

#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

// Looks inside Source: "rows.item.fields[]" parses to the source "rows.item", and this gives
// "rows".
std::optional<std::u16string> FieldNameType::ItemsOf() const {
  constexpr std::u16string_view kItem = u".item";
  if (!Source.ends_with(kItem)) return std::nullopt;
  return Source.substr(0, Source.size() - kItem.size());
}

std::optional<FieldNameType> FieldNameType::Parse(std::optional<std::u16string_view> text) {
  if (!text) return std::nullopt;
  std::u16string_view t = Trimming::Trim(*text);
  if (t.empty()) return std::nullopt;
  constexpr std::u16string_view kFields = u".fields", kFieldsList = u".fields[]";
  if (t.starts_with(u'(') && t.ends_with(u")[]")) {
    // Drops the opening bracket and the three closing characters, 1 + 3 = 4. The two tests above
    // can't both pass on a shorter text.
    std::u16string_view inside = t.substr(1, t.size() - 4);
    size_t bar = inside.find(u'|');
    if (bar == std::u16string_view::npos || inside.find(u'|', bar + 1) != std::u16string_view::npos)
      return std::nullopt;
    std::u16string_view first = inside.substr(0, bar), second = inside.substr(bar + 1);
    // Both halves must name the same source: "(Self.fields|table.fields[])[]" is refused.
    if (!first.ends_with(kFields) || second != std::u16string(first) + u"[]") return std::nullopt;
    return FieldNameType{std::u16string(first.substr(0, first.size() - kFields.size())),
                         FieldNameShape::Groups};
  }
  if (t.ends_with(kFieldsList))
    return FieldNameType{std::u16string(t.substr(0, t.size() - kFieldsList.size())),
                         FieldNameShape::List};
  if (t.ends_with(kFields))
    return FieldNameType{std::u16string(t.substr(0, t.size() - kFields.size())),
                         FieldNameShape::One};
  return std::nullopt;
}

bool TableNameType::Is(const AttributeInfo* attribute) {
  return attribute && attribute->Kind == AttributeKind::String && attribute->Type &&
         *attribute->Type == u"table";
}

}  // namespace Wendril::Syntax
