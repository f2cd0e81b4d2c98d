// One column as a migration describes it: an immutable value, changed only by making a new one.
// Also the fixed words by which migration files name column kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/Column.h"

namespace Wendril::Data {

struct ColumnSpec {
  std::u16string Name;
  ColumnKind Kind = ColumnKind::Text;
  bool Optional = false;
  std::optional<std::int32_t> Max;
  std::optional<std::vector<std::u16string>> Values;
  bool Key = false;
  bool Auto = false;
  // A boolean, a number or a text.
  std::optional<Core::Value> Default;
  std::optional<std::u16string> References;
  std::optional<std::u16string> ReferencesColumn;
  // "cascade", "set null" or "restrict".
  std::optional<std::u16string> OnDelete;
  std::optional<std::u16string> ForeignKeyName;

  // A copy with each given member replaced.
  ColumnSpec With(std::optional<std::u16string> name, std::optional<std::u16string> foreign_key,
                  std::optional<bool> optional) const;
  // The data layer's column, without the foreign key (DDL adds constraints apart).
  Column ToColumn() const;
  // The same definition, names and constraint names aside.
  bool SameAs(const ColumnSpec& other) const;

  // Comparable text of a default: the text 5 and the number 5 differ.
  static std::optional<std::u16string> DefaultText(const std::optional<Core::Value>& value);
  static std::u16string WordOf(ColumnKind kind);
  static std::optional<ColumnKind> KindOf(std::u16string_view word);
};

}  // namespace Wendril::Data
