/*
 * Copies, converts and compares column descriptions, so that migration steps can work on plain
 * values. ToColumn hands a description to the data layer, while SameAs decides whether two
 * descriptions define the same column, using DefaultText to compare defaults of different types.
 */
#include "Wendril.Data/Migrations/ColumnSpec.h"

#include <utility>

#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Text/NumberFormat.h"

namespace Wendril::Data {

ColumnSpec ColumnSpec::With(std::optional<std::u16string> name,
                            std::optional<std::u16string> foreign_key,
                            std::optional<bool> optional) const {
  // An argument left out means "keep", so With can set a foreign key name but can't clear one.
  ColumnSpec copy = *this;
  if (name) copy.Name = std::move(*name);
  if (foreign_key) copy.ForeignKeyName = std::move(*foreign_key);
  if (optional) copy.Optional = *optional;
  return copy;
}

Column ColumnSpec::ToColumn() const {
  Column column;
  column.Name = Name;
  column.Field = Name;
  column.Kind = Kind;
  column.Nullable = Optional;
  // HasMax tells a missing limit from a limit of 0, since Max reads 0 in both cases.
  column.HasMax = Max.has_value();
  column.Max = Max.value_or(0);
  if (Values) column.EnumWords = *Values;
  column.IsKey = Key;
  column.AutoKey = Auto;
  column.Default = Default;
  return column;
}

bool ColumnSpec::SameAs(const ColumnSpec& other) const {
  if (Kind != other.Kind || Optional != other.Optional || Max != other.Max || Key != other.Key ||
      Auto != other.Auto) {
    return false;
  }
  // A missing word list and an empty one count as equal.
  static const std::vector<std::u16string> kNone;
  if ((Values ? *Values : kNone) != (other.Values ? *other.Values : kNone)) return false;
  if (DefaultText(Default) != DefaultText(other.Default)) return false;
  if (References != other.References) return false;
  // Without a reference on either side, leftover ReferencesColumn and OnDelete values don't
  // matter.
  if (!References) return true;
  return ReferencesColumn == other.ReferencesColumn && OnDelete == other.OnDelete;
}

std::optional<std::u16string> ColumnSpec::DefaultText(const std::optional<Core::Value>& value) {
  if (!value) return std::nullopt;
  if (value->IsBool()) return value->AsBool() ? u"true" : u"false";
  if (value->IsNumber()) return Syntax::NumberFormat::Shortest(value->AsNumber());
  // The leading quote keeps types apart: the text true gives 'true, the boolean gives true. It is
  // a comparison key, not SQL.
  return u"'" + Core::Values::ToStr(*value);
}

std::u16string ColumnSpec::WordOf(ColumnKind kind) {
  return Syntax::ModelNames::ColumnWordOf(kind);
}

std::optional<ColumnKind> ColumnSpec::KindOf(std::u16string_view word) {
  return Syntax::ModelNames::ColumnKindOfWord(word);
}

}  // namespace Wendril::Data
