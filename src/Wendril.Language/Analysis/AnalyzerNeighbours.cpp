// Neighbours: a refined value read into a typed list knows the values after
// (.ahead) and before (.behind) it. The checker gives refined types the two
// fields and reports the reads the run refuses: one outside the type's own
// methods, and a method that reads them on a value made on its own.
#include <unordered_set>

#include "Wendril.Core/Runtime/Shapes/Neighbours.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

constexpr std::u16string_view kNames[] = {u"ahead", u"behind"};

std::u16string WithoutQuestion(std::u16string text) {
  if (!text.empty() && text.back() == u'?') text.pop_back();
  return text;
}

}  // namespace

void Analyzer::AddNeighbours(const MarkupElement& element, TypeShape* shape) {
  if (!shape || shape->Fields.Contains(u"ahead")) return;
  if (shape->Methods.empty() && !element.GetAttribute(u"factory")) return;
  // A name the type writes itself, as a field or an option, stays its own.
  for (std::u16string_view name : kNames) {
    if (element.GetAttribute(name)) return;
    for (const MarkupElement* child : element.ChildElements()) {
      const std::u16string_view* own = child->GetAttributeValue(u"name");
      if (own && Trimming::Trim(*own) == name) return;
    }
  }
  // The root is the type that refines a built-in one: its values are the
  // ones the run links, whatever refinement of it a list holds.
  const MarkupElement* root = &element;
  TypeShape* root_shape = shape;
  std::unordered_set<const MarkupElement*> seen{&element};
  for (;;) {
    const std::vector<std::u16string> names = WithNames(*root);
    if (names.empty()) break;
    const MarkupElement* next = TypeElementNamed(TypeInference::WithoutTypeArguments(names[0]));
    if (!next || !seen.insert(next).second) break;
    auto found = analysis_->DeclaredShapes.find(next);
    if (found == analysis_->DeclaredShapes.end() || !found->second || !found->second->Base) break;
    root = next;
    root_shape = found->second;
  }
  if (!root_shape->Name) return;
  for (std::u16string_view name : kNames) {
    FieldInfo field(std::u16string(name), root_shape);
    field.Description = Core::Neighbours::Description(name);
    field.WrittenType = *root_shape->Name + u"?";
    field.Optional = true;
    field.Nullable = true;
    field.Automatic = true;
    shape->Fields.Set(std::u16string(name), std::move(field));
  }
}

void Analyzer::CopyNeighbours(const TypeShape* from, TypeShape* to) {
  if (!from || !to || from == to) return;
  for (std::u16string_view name : kNames) {
    const FieldInfo* field = from->Fields.Find(name);
    if (field && !to->Fields.Contains(name)) to->Fields.Set(std::u16string(name), *field);
  }
}

bool Analyzer::IsNeighbour(const FieldInfo& field) {
  return field.Automatic && !field.Symbol && Core::Neighbours::IsName(field.Name) &&
         field.Description == Core::Neighbours::Description(field.Name);
}

bool Analyzer::CheckNeighbour(const TypeShape* target, const MemberNode& member,
                              const ExpressionRegion& region, Analysis::Scope& scope) {
  if (!target || member.Name.empty()) return false;
  const FieldInfo* field = target->Fields.Find(member.Name);
  if (!field || !IsNeighbour(*field) || !field->WrittenType) return false;
  const TextSpan span = region.ToSource(member.NameSpan);
  const TypeShape* self = ThisAt(&scope, span.Start, region);
  // Inside a method whose `this` the checker can't see yet, stay silent.
  if (self && self->IsVague()) return true;
  if (self) {
    const FieldInfo* own = self->Fields.Find(member.Name);
    if (own && own->WrittenType == field->WrittenType) return true;
  }
  if (!reports_ || FaultsHandled()) return true;
  const std::u16string type = WithoutQuestion(*field->WrittenType);
  const std::u16string name(member.Name);
  Report(span, DiagnosticSeverity::Error, u"WD5010",
         Wording::Prose(u"." + name + u" is read inside " + type +
                        u"'s own methods, such as fn next(): " + type + u"? => ." + name +
                        u", where a value knows the list it was read into."));
  return true;
}

void Analyzer::CheckMadeAlone(const MethodCallNode& call, const TypeShape* receiver,
                              const ExpressionRegion& region) {
  if (!reports_ || FaultsHandled() || !receiver || !receiver->Name) return;
  const FieldInfo* ahead = receiver->Fields.Find(u"ahead");
  if (!ahead || !IsNeighbour(*ahead) || !ahead->WrittenType) return;
  Symbol* const* method = receiver->Methods.Find(call.Name);
  if (!method || !*method || !(*method)->Element ||
      !Core::Neighbours::Mentions(*(*method)->Element)) {
    return;
  }
  ExprPtr made = call.Target;
  if (const auto* variable = made ? made->As<VariableNode>() : nullptr) {
    const int32_t at = region.ToSource(variable->Span).Start;
    Symbol* symbol = region.Scope ? region.Scope->Lookup(variable->Name, at, false) : nullptr;
    made = symbol && symbol->Kind == SymbolKind::Variable ? LastAssignment(*symbol, at).Value
                                                          : nullptr;
  }
  const auto* construct = made ? made->As<CallNode>() : nullptr;
  const auto* callee =
      construct && construct->Callee ? construct->Callee->As<IdentifierNode>() : nullptr;
  if (!callee || callee->Name != *receiver->Name) return;
  Report(region.ToSource(call.NameSpan), DiagnosticSeverity::Error, u"WD5005",
         Wording::Prose(Core::Neighbours::MadeAlone(
             call.Name, *receiver->Name, WithoutQuestion(*ahead->WrittenType),
             Core::Neighbours::FirstRead(*(*method)->Element))));
}

}  // namespace Wendril::Language
