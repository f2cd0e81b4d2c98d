// The kind of a relation field, decided from the field alone and the fields of the other model
// that point back, and the names its link is stored under. The models infer their relations
// with it; the checker calls KindOf with the same meaning of its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

enum class RelationKind : std::uint8_t {
  BelongsTo = 0,
  HasOne = 1,
  HasMany = 2,
  ManyToMany = 3,
  Through = 4
};

struct RelationRules {
  // `back_required` holds, per field of the other model that points back (in field order),
  // whether it is required. `ambiguous` is set when the two sides don't say which holds the
  // link.
  static RelationKind KindOf(bool is_list, bool required, bool has_by, bool has_through,
                             const std::vector<bool>& back_required, bool& ambiguous);
  // The foreign-key column: the field's (or the back field's) name, "_", the key.
  static std::u16string LinkColumn(std::u16string_view field, std::u16string_view key);
  // The on-delete rule as written (set_null), with "_" as a space and lower-cased; empty when
  // it is not cascade, restrict or set null.
  static std::u16string OnDeleteRule(std::u16string_view written);
  // The pivot column of one side: the model's snake name and "_key"; for a model related to
  // itself the target side is the singular of the field's name.
  static std::u16string PivotColumn(std::u16string_view model, std::u16string_view key);
};

}  // namespace Wendril::Syntax
