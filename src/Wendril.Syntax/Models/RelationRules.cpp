/*
 * Decides what kind of relation a model field is and builds the column names that go with it.
 * KindOf goes from explicit options to the field's shape and then to the fields pointing back; the
 * other functions each work alone on text.
 */
#include "Wendril.Syntax/Models/RelationRules.h"

#include "Wendril.Syntax/Text/NameCase.h"

namespace Wendril::Syntax {

RelationKind RelationRules::KindOf(bool is_list, bool required, bool has_by, bool has_through,
                                   const std::vector<bool>& back_required, bool& ambiguous) {
  ambiguous = false;
  if (has_through) return RelationKind::Through;
  if (has_by) return is_list ? RelationKind::HasMany : RelationKind::HasOne;
  if (is_list) {
    if (back_required.size() > 1) ambiguous = true;
    return back_required.empty() ? RelationKind::ManyToMany : RelationKind::HasMany;
  }
  // With no field pointing back, or several, this side holds the link. With exactly one, the
  // required flags decide.
  if (back_required.size() != 1) return RelationKind::BelongsTo;
  const bool other_required = back_required.front();
  if (!required && other_required) return RelationKind::HasOne;
  // Both optional or both required: neither side says which holds the link.
  if (required == other_required) ambiguous = true;
  return RelationKind::BelongsTo;
}

std::u16string RelationRules::LinkColumn(std::u16string_view field, std::u16string_view key) {
  return std::u16string(field) + u"_" + std::u16string(key);
}

std::u16string RelationRules::OnDeleteRule(std::u16string_view written) {
  std::u16string rule;
  for (char16_t c : written) {
    // Underscores and capitals are evened out first, so "SET_NULL" gives "set null". An unknown
    // rule gives an empty string.
    if (c == u'_') c = u' ';
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    rule += c;
  }
  if (rule == u"cascade" || rule == u"restrict" || rule == u"set null") return rule;
  return {};
}

// The model name is put in snake case, unlike the field in LinkColumn: BlogPost with id gives
// "blog_post_id".
std::u16string RelationRules::PivotColumn(std::u16string_view model, std::u16string_view key) {
  return NameCase::Snake(model) + u"_" + std::u16string(key);
}

}  // namespace Wendril::Syntax
