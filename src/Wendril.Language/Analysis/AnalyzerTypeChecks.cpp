// The walk's check of a type, model or event declaration: what its body may
// hold, whether it has fields at all, the option, base and contract checks,
// and the scopes its code runs in, with the implicit names this, value and
// match. The declaration was hoisted and filled before the walk.
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

namespace {

// An absent attribute and a blank one both give an empty string, so callers need only one empty()
// test.
std::u16string TrimmedValue(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  return value ? std::u16string(Trimming::Trim(*value)) : std::u16string();
}

// The nearest enclosing fn, type or model element.
const MarkupElement* OwningDeclaration(const MarkupElement* element) {
  // The search starts at the parent, so an element is never its own owner. A return inside a
  // method therefore belongs to the fn and not to the type around it.
  for (const MarkupElement* at = element ? element->Parent : nullptr; at; at = at->Parent) {
    if (at->Name == u"fn" || at->Name == u"type" || at->Name == u"model") return at;
  }
  return nullptr;
}

}  // namespace

// Adds a name that the script never declares itself. A null shape becomes Unknown, so the symbol
// always has one. The name is declared from the start of the element, which makes it usable
// throughout that element's code.
Symbol* Analyzer::DeclareImplicit(Analysis::Scope& scope, std::u16string_view name,
                                  TypeShape* shape, std::u16string description,
                                  const MarkupElement& element, std::optional<TextSpan> span) {
  auto* symbol = analysis_->New<Symbol>(std::u16string(name), SymbolKind::Parameter);
  symbol->Shape = shape ? shape : TypeShape::Unknown();
  symbol->Edit().Description = std::move(description);
  symbol->Element = &element;
  // AnalyzeType passes a span only for a record's fields. These point back to where the field is
  // written and are remembered in own_fields_; value, this and match have no such place.
  if (span) {
    symbol->Span = *span;
    own_fields_.insert(symbol);
  }
  analysis_->Symbols.push_back(symbol);
  scope.Declare(symbol, element.Span.Start);
  return symbol;
}

// True only for an element in a refinement, so after a true result the node can be used as an
// element without another null check. A validate in a record gives false and is walked in the
// type's own scope, where the fields are visible.
bool Analyzer::RefinementRule(const MarkupNode& node, bool refinement) const {
  const MarkupElement* element = AsElement(&node);
  return refinement && element &&
         (ElementNamed(*element, u"validate") || ElementNamed(*element, u"normalize") ||
          ElementNamed(*element, u"value"));
}

// Judges the children one by one and adds each accepted field name to names. The set arrives
// holding the fields written in the type's head, so a name given in both places is found as a
// duplicate. AnalyzeType then reads the set to see whether the type has fields at all.
void Analyzer::CheckTypeBody(const MarkupElement& element, TypeShape* value,
                             std::unordered_set<std::u16string>& names) {
  // With no shape both flags are false, so the body is judged neither as a refinement nor as a
  // record.
  const bool refinement = value && value->Base;
  const bool record_type = ElementNamed(element, u"type") && value && !refinement;
  const std::u16string type_name = DeclarationName(element);
  std::vector<const MarkupElement*> children;
  // The fields of a record's construct are appended right after it, so they share the duplicate
  // check with the fields declared directly in the body. Other elements inside construct aren't
  // judged here.
  for (const MarkupElement* child : element.ChildElements()) {
    children.push_back(child);
    if (child->Name == u"construct" && record_type) {
      for (const MarkupElement* inner : child->ChildElements()) {
        if (ElementNamed(*inner, u"field")) children.push_back(inner);
      }
    }
  }
  bool value_seen = false;
  bool construct_seen = false;
  for (const MarkupElement* child : children) {
    if (ElementNamed(*child, u"validate") || ElementNamed(*child, u"normalize") ||
        ElementNamed(*child, u"fn") || ElementNamed(*child, u"catch")) {
      continue;
    }
    // The parent test keeps this to a value rule of the type itself. A record gets the first
    // message for each one it holds, while a refinement may have one and is told about the second.
    if (child->Name == u"value" && child->Parent == &element) {
      if (!refinement) {
        Report(child->NameSpan, DiagnosticSeverity::Error, u"WD3007",
               Wording::Prose(u"value: only goes in a type made from one other type, such as type "
                              u"MultiplierEntry with [string] { value: .group(1)->to_int() }. A "
                              u"type with fields reads as its record."));
      } else if (value_seen) {
        Report(child->NameSpan, DiagnosticSeverity::Error, u"WD4004",
               Wording::Prose(u"A type can only have one value: rule."));
      }
      value_seen = true;
      continue;
    }
    if (child->Name == u"construct" && record_type) {
      if (construct_seen) {
        Report(child->NameSpan, DiagnosticSeverity::Error, u"WD4004",
               Wording::Format(type_name, u" has two construct blocks. Keep one."));
      }
      construct_seen = true;
      continue;
    }
    // Has to come before the next test: what remains there is a type, model, enum or error in a
    // place where it can't be nested.
    if (ComponentScript::IsNestedDeclaration(child)) continue;
    if (ElementNamed(*child, u"type") || ElementNamed(*child, u"model") ||
        ElementNamed(*child, u"enum") || ElementNamed(*child, u"error")) {
      Report(child->NameSpan, DiagnosticSeverity::Error, u"WD3007",
             Wording::Prose(ComponentScript::NestedOnlyInComponent(*child)));
      continue;
    }
    if (ElementNamed(*child, u"field")) {
      // A parent other than the type means the field came from construct. Its name isn't added to
      // the set, because the report asks for it to be moved.
      if (child->Parent != &element && child->GetAttribute(u"value")) {
        Report(child->NameSpan, DiagnosticSeverity::Error, u"WD3007",
               Wording::Format(u"construct lists what a caller may pass, so '",
                               CleanFieldName(TrimmedValue(*child, u"name")),
                               u"' can't be worked out with =>. Declare it below construct."));
        continue;
      }
      // Comes before the refinement report, so that extra or path written in a refinement's body
      // is explained as an option and not as a stray field. The call does its own reporting.
      if (OptionWrittenAsField(element, *child, value, refinement)) continue;
      if (refinement) {
        Report(child->NameSpan, DiagnosticSeverity::Error, u"WD3007",
               Wording::Format(type_name, u" refines ", RefinedRoot(element).value_or(u""),
                               u", so it has no fields. Use with [...] with record types to add "
                               u"fields."));
        continue;
      }
      const std::u16string name = CleanFieldName(TrimmedValue(*child, u"name"));
      // A field without a name still goes into the set, so the type doesn't count as empty, but
      // two nameless fields aren't called duplicates.
      if (!names.insert(name).second && !name.empty()) {
        const MarkupAttribute* attribute = child->GetAttribute(u"name");
        Report(attribute && attribute->Value ? TrimmedSpan(*attribute->Value) : child->NameSpan,
               DiagnosticSeverity::Error, u"WD4004",
               Wording::Format(u"The field '", name, u"' is listed twice."));
      }
      continue;
    }
    // Whatever no branch above accepted ends up here.
    Report(child->NameSpan, DiagnosticSeverity::Error, u"WD3007",
           Wording::Format(u"<type> can only hold <field>, <construct>, <validate>, <normalize>, "
                           u"<value>, <fn> and <catch> elements, not <",
                           child->Name, u">."));
  }
}

// Works in a fixed order: the attributes, the checks of the head and body, the scopes with their
// implicit names, then the walk of the children in those scopes. The return shapes come last
// because they are read from regions that have to exist by then.
void Analyzer::AnalyzeType(const MarkupElement& element, const ElementInfo& info,
                           Analysis::Scope& attribute_scope, Analysis::Scope& enclosing,
                           bool walk) {
  (void)info;
  // The parse and factory code reads implicit names such as value, so each is analysed further
  // down in a scope that declares them. Here it would be resolved in attribute_scope, without
  // those names.
  for (const MarkupAttribute& attribute : element.Attributes) {
    if (attribute.Name == u"parse" || attribute.Name == u"factory" ||
        attribute.Name == u"variants") {
      continue;
    }
    AnalyzeAttributeRegion(element, attribute, attribute_scope);
  }
  // A declaration fault inside a try is the script's to catch: the run raises it there.
  const bool judged = !InsideTry(&element);
  // Shared by the inline fields and the body. The inline ones are checked first, so it is the
  // repeat in the body that gets reported.
  std::unordered_set<std::u16string> names;
  if (const MarkupAttribute* fields = element.GetAttribute(u"fields");
      judged && fields && fields->Value) {
    for (const TextPart& part : SplitTopLevel(fields->Value->Value())) {
      CheckInlineField(part.Text, part.Start, *fields->Value, names);
    }
  }
  TypeShape* value = nullptr;
  // The shape can be missing, in which case value stays null and the checks and scopes that need
  // it are skipped.
  if (auto found = analysis_->DeclaredShapes.find(&element);
      found != analysis_->DeclaredShapes.end()) {
    value = found->second;
  }
  const bool refinement = value && value->Base;
  if (judged) CheckTypeBody(element, value, names);
  const std::u16string type_name = DeclarationName(element);
  const MarkupAttribute* name_attribute = element.GetAttribute(u"name");
  const TextSpan name_span = name_attribute && name_attribute->Value
                                 ? TrimmedSpan(*name_attribute->Value)
                                 : element.NameSpan;
  // A type with an empty set can still get its content from path, with, extends or the type it
  // refines, so each of these rules the report out, as does being a model mixin.
  if (judged && names.empty() && TrimmedValue(element, u"path").empty() &&
      TrimmedValue(element, u"with").empty() && TrimmedValue(element, u"extends").empty() &&
      !IsModelMixin(element) && !refinement) {
    bool has_method = false;
    for (const MarkupElement* child : element.ChildElements()) {
      has_method = has_method || ElementNamed(*child, u"fn");
    }
    // Methods alone are enough for a type but not for an event, which is reported even when it has
    // an fn.
    if (!(has_method && !IsEventElement(element))) {
      Report(name_span, DiagnosticSeverity::Error, u"WD3005",
             CodeArguments::TypeNeedsFields(type_name));
    }
  }
  if (const std::u16string path = TrimmedValue(element, u"path"); judged && !path.empty()) {
    const std::optional<std::u16string> full = ResolvePath(path);
    // The warning is for a file that exists but gives no JSON shape. A path that can't be resolved
    // or doesn't exist passes without a report here.
    if (full && files_.Exists(*full) && analysis_->JsonShapeOf && !analysis_->JsonShapeOf(path)) {
      // The attribute and its value can be used without a check, since path would be empty if
      // either were missing.
      Report(TrimmedSpan(*element.GetAttribute(u"path")->Value), DiagnosticSeverity::Warning,
             u"WD3006",
             Wording::Format(u"'", path,
                             u"' isn't a JSON file the editor can read, so the type's fields from "
                             u"it aren't known."));
    }
  }
  // Checks that only report wait for a run whose reports are kept.
  if (reports_ && judged) {
    CheckWithNames(element);
    if (value) CheckTypeOptionKinds(element, value);
    CheckInheritedMembers(element);
    if (IsModelElement(element)) CheckModelHooks(element);
    if (value) CheckMethodContract(element, value);
  }

  // Defaults see the enclosing scope, not the type's fields.
  for (const MarkupElement* child : element.ChildElements()) {
    // A construct is replaced by its own children, so defaults written inside it are covered too.
    // Any other child is looked at as a list of one.
    std::vector<const MarkupElement*> fields{child};
    if (child->Name == u"construct") fields = child->ChildElements();
    for (const MarkupElement* field : fields) {
      if (!ElementNamed(*field, u"field")) continue;
      const MarkupAttribute* fallback = field->GetAttribute(u"default");
      if (!fallback || !fallback->Value) continue;
      const TextSpan span = fallback->Value->SourceSpan();
      // The scope covers just the text of the default and hangs directly under the enclosing one.
      // It is stored by field ahead of the walk of the children below.
      default_scopes_[field] = analysis_->New<Analysis::Scope>(&enclosing, span.Start, span.Length);
    }
  }

  // Parent of the scopes made for refinement rules, and the scope of ordinary children. Fields and
  // this are declared here and not in the enclosing scope, so they don't leak out of the type.
  auto* type_scope =
      analysis_->New<Analysis::Scope>(&enclosing, element.Span.Start, element.Span.Length);
  if (value) {
    if (refinement) {
      // When the refinement has a ReadFrom shape, code in the body sees value as what the type
      // reads as. Otherwise value has the shape of the base.
      if (value->ReadFrom()) {
        TypeShape* read = ReadShape(value);
        DeclareImplicit(*type_scope, u"value", read, ComputedValues::ReadValue(read->Display(0)),
                        element);
      } else {
        DeclareImplicit(*type_scope, u"value", value->Base,
                        u"The underlying " + value->Base->Display(0) + u" value.", element);
      }
    } else {
      // Each field of a record can be named directly in its code, next to this for the whole
      // record.
      for (const auto& entry : value->Fields) {
        const FieldInfo& field = entry.Value;
        DeclareImplicit(*type_scope, field.Name, field.Shape,
                        field.Description.value_or(u"The " + field.Name + u" field."), element,
                        field.Span);
      }
      DeclareImplicit(*type_scope, u"this", value, u"The " + type_name + u" itself.", element);
    }
  }
  // Stays null when the type isn't a refinement or factory is absent or blank. CheckFactory is
  // still called then and has to accept null.
  const ExpressionRegion* factory_region = nullptr;
  if (const MarkupAttribute* factory = element.GetAttribute(u"factory");
      refinement && factory && factory->Value && !Trimming::Trim(factory->Value->Value()).empty()) {
    const TextSpan span = TrimmedSpan(*factory->Value);
    // The factory sees the enclosing scope and a value with the base's shape. It doesn't hang
    // under type_scope, so this isn't declared for it.
    auto* scope = analysis_->New<Analysis::Scope>(&enclosing, span.Start, span.Length);
    DeclareImplicit(
        *scope, u"value", value->Base,
        u"The " + value->Base->Display(0) + u" value, which has passed " + type_name + u"'s rules.",
        element);
    factory_region =
        AnalyzeExpressionRegion(element, factory, *factory->Value, RegionKind::Expression, *scope);
  }
  if (reports_ && judged) CheckFactory(element, value, factory_region);
  if (const MarkupAttribute* parse = element.GetAttribute(u"parse");
      parse && parse->Value && !Trimming::Trim(parse->Value->Value()).empty()) {
    const TextSpan span = TrimmedSpan(*parse->Value);
    // The parse code works on text before there is a value of the type, so value is a string here
    // whatever the base is, and neither the fields nor this are in scope.
    auto* scope = analysis_->New<Analysis::Scope>(&enclosing, span.Start, span.Length);
    DeclareImplicit(*scope, u"value", analysis_->New<TypeShape>(u"string"), u"The text being read.",
                    element);
    DeclareImplicit(*scope, u"match", analysis_->New<TypeShape>(u"map"),
                    u"The pattern's match: { text, index, groups, captures }.", element);
    AnalyzeExpressionRegion(element, parse, *parse->Value, RegionKind::Expression, *scope);
  }

  if (reports_) OfferNestedMoves(element);
  for (const auto& child : element.Children) {
    const MarkupElement* child_element = AsElement(child.get());
    // A nested declaration is walked in the enclosing scope, so its code doesn't pick up this
    // type's fields or its this.
    if (child_element && ComponentScript::IsNestedDeclaration(child_element)) {
      WalkNode(*child, enclosing, walk);
    } else if (RefinementRule(*child, refinement)) {
      // Each rule gets a scope of its own under type_scope, and the value declared in it hides the
      // one declared there.
      auto* scope =
          analysis_->New<Analysis::Scope>(type_scope, child->Span.Start, child->Span.Length);
      // Rules work on the value before it is read. With a ReadFrom shape that differs from the
      // value other code in the body sees, so the declaration in type_scope wouldn't do.
      TypeShape* checked = value->ReadFrom() ? value->ReadFrom() : value->Base;
      const std::u16string display = checked->Display(0);
      if (child_element->Name == u"value" || value->ReadFrom()) {
        DeclareImplicit(*scope, u"value", checked,
                        u"The " + display +
                            u" value being checked, after normalize:. value: works out what it "
                            u"reads as.",
                        *child_element);
      } else {
        DeclareImplicit(*scope, u"value", checked, u"The underlying " + display + u" value.",
                        *child_element);
      }
      // A normalize rule gets only value. The validate and value rules also have this.
      if (!ElementNamed(*child_element, u"normalize")) {
        DeclareImplicit(*scope, u"this", value, u"The " + type_name + u" being checked.",
                        *child_element);
      }
      WalkNode(*child, *scope, walk);
    } else {
      WalkNode(*child, *type_scope, walk);
    }
  }

  // From here on the work is only for a type with a catch: what its own blocks return can become
  // the result of a method, so those shapes are passed to every fn.
  bool has_catch = false;
  for (const MarkupElement* child : element.ChildElements()) {
    has_catch = has_catch || ElementNamed(*child, u"catch");
  }
  if (!has_catch) return;
  std::vector<TypeShape*> returns;
  // Goes through all the regions of the analysis, so this has to follow the walk above that visits
  // the children.
  for (const ExpressionRegion* region : analysis_->Regions) {
    if (!region->Element || region->Element->Name != u"return" || !region->Attribute ||
        region->Attribute->Name != u"value") {
      continue;
    }
    const std::optional<ExprPtr> root = region->FirstNode();
    // A return inside an fn has that fn as its owner and is dropped. What is left are returns in
    // the type's own blocks, such as catch.
    if (!root || OwningDeclaration(region->Element) != &element) continue;
    returns.push_back(Infer(*root, *region));
  }
  if (returns.empty()) return;
  // Every method gets the same list, as a catch on the type isn't tied to one of them.
  for (const MarkupElement* child : element.ChildElements()) {
    if (ElementNamed(*child, u"fn")) RecordReturnShape(*child, &returns);
  }
}

}  // namespace Wendril::Language
