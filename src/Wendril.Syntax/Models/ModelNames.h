// The naming rules of models: which texts are names, a model's table and key from its settings,
// plural and singular words, the storage kind a built-in type name gives and the words
// migration files name storage kinds by. The models use
// them when a model is declared; the checker uses them to check declarations it never runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Syntax/Models/ColumnKind.h"

namespace Wendril::Syntax::ModelNames {

// Not empty, a letter or "_" first, then letters, decimal digits and "_" (Unicode letters and
// digits count, so café passes).
bool IsName(std::u16string_view text);
// The `table` setting unquoted (or trimmed) when not empty, else the plural of the model's name
// in snake case: BlogPost gives blog_posts.
std::u16string TableOf(std::optional<std::u16string_view> setting, std::u16string_view model);
// The `key` setting unquoted when not empty, else id.
std::u16string KeyOf(std::optional<std::u16string_view> setting);
std::u16string Plural(std::u16string_view word);
std::u16string Singular(std::u16string_view word);
// The kind of a built-in type name (any case); every other name is Json.
ColumnKind KindOf(std::u16string_view type_name);
// The word migration files name a column kind by (string for Text, int for Integer, ...), and
// the kind a migration's type word names (its own words and text, integer and float), or none.
std::u16string ColumnWordOf(ColumnKind kind);
std::optional<ColumnKind> ColumnKindOfWord(std::u16string_view word);
// The pivot table of a many-to-many relation without a `pivot` option: the two models' snake
// names in ordinal order joined by "_", or for a model related to itself its snake name and
// the field's name.
std::u16string PivotTable(std::u16string_view owner, std::u16string_view target,
                          std::u16string_view field);

}  // namespace Wendril::Syntax::ModelNames
