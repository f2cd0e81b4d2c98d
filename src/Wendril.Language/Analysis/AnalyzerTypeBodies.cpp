// Filling a declared type: what its bases provide, its own fields, its method
// signatures and methods (a model's query methods apart), a model's implicit
// fields and relations, and the value a refinement type reads as.
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/ExpressionRegion.h"
#include "Wendril.Language/Analysis/TypeInference.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// Completes the shapes of declared types in two separate passes. FillType copies members from the
// bases and then adds the type's own, while ApplyComputedValue settles what a refinement, a shape
// with a Base, reads as. Both reach their bases through BaseShapeOf, which runs the same pass on a
// base before its shape is used, and both stop at an element already in the caller's visited set.
// ComputesValue only answers whether a value rule applies, and carries no such set; the depth here
// ends its recursion.
constexpr int kMaxComputedDepth = 31;

}  // namespace

// `fill` chooses the pass run on a base declared by an element: FillType when true,
// ApplyComputedValue when false. In a cycle the base was already visited, so its shape comes back
// as far as it has got. Null means the name led to no shape.
TypeShape* Analyzer::BaseShapeOf(const MarkupElement& element, std::u16string_view bare,
                                 std::unordered_set<const MarkupElement*>& visited, bool fill) {
  if (const MarkupElement* declaring = TypeElementNamed(bare)) {
    auto found = analysis_->DeclaredShapes.find(declaring);
    if (found != analysis_->DeclaredShapes.end()) {
      if (fill) {
        FillType(*declaring, found->second, visited);
      } else {
        ApplyComputedValue(*declaring, found->second, visited);
      }
      return found->second;
    }
  }
  Symbol* symbol = analysis_->RootScope->Lookup(bare, element.Span.Start, false);
  return symbol && symbol->Shape ? symbol->Shape->Instance : nullptr;
}

void Analyzer::FillType(const MarkupElement& element, TypeShape* value,
                        std::unordered_set<const MarkupElement*>& visited) {
  // Ends cycles: if A extends B and B extends A, filling A fills B, which finds A visited and
  // copies only what A holds by then.
  if (!visited.insert(&element).second) return;
  const bool refinement = value->Base != nullptr;
  const bool model = IsModelElement(element) && !IsModelMixin(element);
  for (const std::u16string& name : WithNames(element)) {
    const std::u16string bare = TypeInference::WithoutTypeArguments(name);
    TypeShape* base = BaseShapeOf(element, bare, visited, true);
    if (refinement && value->Type() == u"list") {
      TypeShape* item = base ? base->Element() : nullptr;
      if (!base) {
        // The full name is needed here, because `bare` has lost its type arguments and with them
        // the item type.
        TypeShape* named = Inference().TypeNamed(name, element.Span.Start);
        item = named ? named->Element() : nullptr;
      }
      value->SetElement(item);
      // A frozen shape is shared between analyses, so only a base of this analysis may be given
      // the item type.
      if (!value->Base->IsFrozen()) value->Base->SetElement(item);
    }
    if (!base) {
      // A base the checker can't see (a package's mixin, a type it can't
      // read) may add fields: the record stays open rather than report them.
      if (!refinement && !WType::IsBuiltInName(bare)) value->Closed = false;
      continue;
    }
    if (!refinement) {
      const bool record_base = base->Keyword() && *base->Keyword() == u"record";
      for (const auto& entry : base->Fields) {
        // A model leaves out the record base's fields that have no place in the source;
        // FillModelFields adds the model's own implicit fields later.
        if (model && record_base && !entry.Value.Span) continue;
        value->Fields.Set(entry.Name, entry.Value);
      }
      // Openness spreads: one open base leaves the type open, whatever the other bases say.
      if (!base->Closed) value->Closed = false;
    }
    if (refinement) CopyNeighbours(base, value);
    for (const auto& entry : base->Methods) value->Methods.Set(entry.Name, entry.Value);
    for (const auto& entry : base->Scopes) {
      // The scope is made anew because it must return a query of this type: one that Employee
      // takes from Person has to give Employee rows, not Person rows.
      value->Scopes.Set(entry.Name, InheritedScope(entry.Value, value));
    }
    for (const auto& entry : base->MethodSignatures()) {
      // The first signature under a name stays, so an earlier base goes before a later one, and an
      // inherited signature before the type's own, added below.
      if (!value->MethodSignatures().Contains(entry.Name)) {
        value->Edit().MethodSignatures.Add(entry.Name, entry.Value);
      }
    }
  }
  if (!refinement && value->Type() == u"map") {
    // Runs after the bases have been copied, so the type's own fields are laid over the inherited
    // ones.
    FillFields(element, value);
    // The whole trimmed attribute must be `Mask`. A `symbols` field that the type declares or
    // inherits is kept; otherwise an optional one is added.
    if (Trimming::Trim(element.GetAttributeValue(u"extends")
                           ? *element.GetAttributeValue(u"extends")
                           : std::u16string()) == u"Mask" &&
        !value->Fields.Contains(u"symbols")) {
      FieldInfo symbols(u"symbols", analysis_->New<TypeShape>(u"map"));
      symbols.Description = u"What each character of the layout matches.";
      symbols.WrittenType = u"map";
      symbols.Optional = true;
      symbols.Automatic = true;
      value->Fields.Set(u"symbols", std::move(symbols));
    }
    if (model) {
      FillModelFields(element, value);
      FillRelations(element, value);
    }
  }
  for (const MarkupElement* child : element.ChildElements()) {
    if (!ElementNamed(*child, u"fn") || !child->GetAttribute(u"signature")) continue;
    Core::MethodSignature signature = Core::MethodSignature::From(*child);
    if (signature.Name && !signature.Name->empty() &&
        !value->MethodSignatures().Contains(*signature.Name)) {
      value->Edit().MethodSignatures.Add(*signature.Name, std::move(signature));
    }
  }
  for (const MarkupElement* child : element.ChildElements()) {
    if (!ElementNamed(*child, u"fn") || child->GetAttribute(u"signature")) continue;
    const MarkupAttribute* name_attribute = child->GetAttribute(u"name");
    if (!name_attribute || !name_attribute->Value) continue;
    const std::u16string name(Trimming::Trim(name_attribute->Value->Value()));
    if (name.empty()) continue;
    auto* method = analysis_->New<Symbol>(name, SymbolKind::Function);
    method->Span = TrimmedSpan(*name_attribute->Value);
    method->Element = child;
    method->Shape = analysis_->New<TypeShape>(u"fn");
    method->Edit().Description = child->Documentation();
    // Without a carried return for this position, the return shape is left unset here.
    if (TypeShape* const* carried = CarriedReturn(child->Span.Start))
      method->ReturnShape = *carried;
    method->Edit().Location = SiteOf(method->Span);
    if (const MarkupAttribute* params = child->GetAttribute(u"params"); params && params->Value) {
      method->Parameters = ParseParameters(*params->Value, false);
    }
    analysis_->Symbols.push_back(method);
    analysis_->AddReference({method, true, true, false, method->Span, false});
    functions_.emplace(child, method);
    // A model's method whose first parameter is named `query` is stored as a scope instead of a
    // method. The scope drops that parameter, which its caller doesn't write: `query, low, high`
    // is offered as `low, high`.
    if (IsModelElement(element) && !method->Parameters.empty() &&
        method->Parameters.front().Name == u"query") {
      auto* scope = analysis_->New<Symbol>(name, SymbolKind::Function);
      scope->Span = method->Span;
      scope->Element = child;
      scope->Shape = method->Shape;
      scope->Edit().Description = method->Description();
      scope->Edit().Location = method->Location();
      scope->Parameters =
          FunctionParameters::List(method->Parameters.begin() + 1, method->Parameters.end());
      auto* query = analysis_->New<TypeShape>(u"query");
      query->Name = value->Name;
      // The query keeps the model's shape as its instance, so what follows the call still knows
      // which model it is about.
      query->Instance = value;
      scope->ReturnShape = query;
      // Leads from the shortened scope back to the method with its full parameter list.
      query_methods_[scope] = method;
      value->Scopes.Set(name, scope);
    } else {
      value->Methods.Set(name, method);
    }
  }
  if (refinement) {
    AddPatternGroups(element, value);
    AddNeighbours(element, value);
  }
}

// Copies the symbol rather than changing it, since the base still needs its own return shape. The
// function shape is shared; only the query shape is new.
Symbol* Analyzer::InheritedScope(Symbol* scope, TypeShape* value) {
  auto* copy = analysis_->New<Symbol>(scope->Name, SymbolKind::Function);
  copy->Span = scope->Span;
  copy->Element = scope->Element;
  copy->Shape = scope->Shape;
  copy->Edit().Description = scope->Description();
  copy->Edit().Location = scope->Location();
  copy->Container = scope->Container;
  copy->Parameters = scope->Parameters;
  auto* query = analysis_->New<TypeShape>(u"query");
  query->Name = value->Name;
  query->Instance = value;
  copy->ReturnShape = query;
  // The copy leads to the same full method as the original, so a scope inherited through several
  // types keeps its link.
  if (auto made = query_methods_.find(scope); made != query_methods_.end()) {
    query_methods_[copy] = made->second;
  }
  return copy;
}

// Looks at direct children only, and the first `value` element wins.
const MarkupElement* Analyzer::ComputedRule(const MarkupElement& element) const {
  for (const MarkupElement* child : element.ChildElements()) {
    if (ElementNamed(*child, u"value")) return child;
  }
  return nullptr;
}

bool Analyzer::ComputesValue(const MarkupElement& element, int depth) {
  // Counted from 0, depth 31 is still examined and 32 gives false. Two types that extend each
  // other therefore end here instead of recursing without limit.
  if (depth > kMaxComputedDepth) return false;
  if (ComputedRule(element)) return true;
  for (const std::u16string& name : WithNames(element)) {
    const std::u16string bare = TypeInference::WithoutTypeArguments(name);
    const MarkupElement* declaring = TypeElementNamed(bare);
    if (declaring && declaring != &element && ComputesValue(*declaring, depth + 1)) return true;
    Symbol* symbol = analysis_->RootScope->Lookup(bare, element.Span.Start, false);
    // Covers a base known through the root scope, whose shape may already have been given a value
    // to read as.
    if (symbol && symbol->Shape->Instance && symbol->Shape->Instance->ReadFrom()) return true;
  }
  return false;
}

// Makes a new shape with the type, display text, declaration and element of the given one. Fields,
// methods, base and computed value are not carried over, and the element is shared, not copied.
TypeShape* Analyzer::ReadShape(const TypeShape* shape) {
  auto* out = analysis_->New<TypeShape>(shape->Type());
  if (shape->DisplayText()) out->Edit().DisplayText = shape->DisplayText();
  out->Declared = shape->Declared;
  out->SetElement(shape->Element());
  return out;
}

void Analyzer::ApplyComputedValue(const MarkupElement& element, TypeShape* value,
                                  std::unordered_set<const MarkupElement*>& visited) {
  // The element is marked as visited even when it has no base. FillType marks elements in the same
  // way, so this pass needs a set of its own: with FillType's set it would return at once.
  if (!visited.insert(&element).second || !value->Base) return;
  const MarkupElement* rule = ComputedRule(element);
  if (!rule) {
    // Without a rule of its own, the type takes the value of the first base that has one.
    // BaseShapeOf settles each base first, so a rule several levels up still arrives here.
    for (const std::u16string& name : WithNames(element)) {
      const std::u16string bare = TypeInference::WithoutTypeArguments(name);
      TypeShape* base = BaseShapeOf(element, bare, visited, false);
      if (base && base->ReadFrom()) {
        value->ReadAs(base, value->Base);
        return;
      }
    }
    return;
  }
  const MarkupAttribute* attribute = rule->GetAttribute(u"value");
  // A rule without the attribute leaves the type as it was.
  if (!attribute) return;
  // A region of its own, not recorded: the walk checks the rule's text where it stands.
  ExpressionRegion region;
  if (attribute->Value) region.Source = *attribute->Value;
  const Syntax::ParseResult parsed = ExpressionParser::ParseExpression(region.Source.Value());
  region.Parse = parsed;
  region.Element = rule;
  region.Attribute = attribute;
  ExprPtr root = region.Parse->Root();
  // An expression without a root still reaches ReadAs, with null as its result. Otherwise the
  // result is inferred with both the underlying base and the refinement itself at hand.
  value->ReadAs(root ? Inference().ComputedResult(root, value->Base, value, region) : nullptr,
                value->Base);
}

}  // namespace Wendril::Language
