// Private members: a field or method declared private may be used only
// inside the type that declares it (or a type whose own shape gives the
// same owner, such as one built with it).
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

// Finds the type that owns a private member and reports a use outside it. PrivateOwner takes a
// field's owner from its PrivateTo and a method's from the name on the element around its
// declaration. CheckPrivate asks it for the shape being used and then for each declared type or
// model around the use, and an equal owner lets the use pass.
std::optional<std::u16string> Analyzer::PrivateOwner(const TypeShape* shape,
                                                     std::u16string_view name, bool is_method) {
  if (!shape) return std::nullopt;
  // A declaration's shape is swapped for that of its values, where the members are looked up.
  if (shape->Instance) shape = shape->Instance;
  if (!is_method) {
    const FieldInfo* field = shape->Fields.Find(name);
    if (!field || !field->PrivateTo || field->PrivateTo->empty()) return std::nullopt;
    return field->PrivateTo;
  }
  Symbol* const* method = shape->Methods.Find(name);
  if (!method || !*method || !TypeBody::IsPrivate((*method)->Element)) return std::nullopt;
  const MarkupElement* parent = (*method)->Element->Parent;
  const std::u16string_view* owner = parent ? parent->GetAttributeValue(u"name") : nullptr;
  if (!owner) return std::nullopt;
  return std::u16string(Trimming::Trim(*owner));
}

void Analyzer::CheckPrivate(const TypeShape* shape, std::u16string_view name, bool is_method,
                            TextSpan span, const ExpressionRegion& region) {
  if (!reports_ || FaultsHandled()) return;
  const std::optional<std::u16string> owner = PrivateOwner(shape, name, is_method);
  if (!owner) return;
  for (const MarkupElement* up : Enclosing(region.Element)) {
    if (up->Name != u"type" && up->Name != u"model") continue;
    auto found = analysis_->DeclaredShapes.find(up);
    // An element without a kept shape is skipped, and the search goes on outwards.
    if (found == analysis_->DeclaredShapes.end()) continue;
    // `owner` is set at this point, so an enclosing type without such a private member yields
    // nothing and can't match.
    if (PrivateOwner(found->second, name, is_method) == owner) return;
  }
  Report(span, DiagnosticSeverity::Error, u"WD5010",
         Wording(TypeBody::PrivateMessage(name, *owner)));
}

}  // namespace Wendril::Language
