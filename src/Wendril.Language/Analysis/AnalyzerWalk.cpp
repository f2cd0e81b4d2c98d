// The walk over elements: each element's expressions become expression
// regions in the scope in force there, blocks open scopes, functions declare
// their parameters and record what they return, and assignments declare or
// widen their variables. The checks of the expressions themselves hang off
// these regions.
#include <unordered_set>

#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/BlockValues.h"

namespace Wendril::Language {

using namespace Wendril::Syntax;

// The walk's own steps, kept apart from the driver.
class AnalyzerWalk {
 public:
  AnalyzerWalk(Analyzer& analyzer) : a_(analyzer), analysis_(*analyzer.analysis_) {}

  void Children(const MarkupNodeList& nodes, Analysis::Scope& scope) {
    // Nesting deeper than the stack allows is left unwalked rather than crash.
    if (Core::StackThread::StackLeft() < TypeInference::kStackReserve) return;
    for (const auto& node : nodes) {
      if (const MarkupElement* element = AsElement(node.get())) {
        Element(*element, scope);
      } else if (const MarkupText* text = AsText(node.get())) {
        if (!text->IsVerbatim && !text->IsWhitespace()) TextRegion(*text, scope);
      }
    }
  }

 private:
  void Element(const MarkupElement& element, Analysis::Scope& scope) {
    ++analysis_.Steps;
    const std::u16string& name = element.Name;
    if (a_.ElementNamed(element, u"fn")) return Function(element, scope);
    if (name == u"do") return Statements(element, scope);
    if (name == u"let" || name == u"const" || name == u"set") return Assign(element, scope);
    if (name == u"for") return Loop(element, scope);
    for (const MarkupAttribute& attribute : element.Attributes)
      AttributeRegion(element, attribute, scope);
    if (element.Children.empty()) return;
    auto* inner = Open(scope, element.ContentSpan);
    Children(element.Children, *inner);
  }

  Analysis::Scope* Open(Analysis::Scope& parent, TextSpan span) {
    return analysis_.New<Analysis::Scope>(&parent, span.Start, span.Length);
  }

  // A region for an attribute that holds code: `{ }` parts, or an expression
  // where the element's description takes one.
  ExpressionRegion* AttributeRegion(const MarkupElement& element, const MarkupAttribute& attribute,
                                    Analysis::Scope& scope) {
    if (!attribute.Value) return nullptr;
    const std::u16string& value = attribute.Value->Value();
    const ElementInfo* info = a_.catalog_.GetElement(element.Name);
    const AttributeInfo* described = info ? info->GetAttribute(attribute.Name) : nullptr;
    const bool known_expression =
        attribute.Name == u"value" || attribute.Name == u"test" || attribute.Name == u"in";
    RegionKind kind;
    if (analysis_.Markup->Syntax == SourceSyntax::Code && !attribute.IsArgument &&
        !attribute.IsNormalised) {
      // A statement's own part in the code form is written as code, no braces.
      if (described && described->Kind == AttributeKind::TemplateText) {
        kind = RegionKind::Template;
      } else if (described && described->Kind == AttributeKind::Expressions) {
        kind = RegionKind::ExpressionList;
      } else if ((described && described->Kind == AttributeKind::Expression) ||
                 (!described && known_expression) ||
                 (described && known_expression &&
                  described->Kind != AttributeKind::DeclareVariable)) {
        kind = RegionKind::Expression;
      } else {
        return nullptr;
      }
    } else if (value.find(u'{') != std::u16string::npos ||
               value.find(u'$') != std::u16string::npos) {
      kind = RegionKind::Template;
    } else if (described && described->Kind == AttributeKind::Expression) {
      kind = RegionKind::Expression;
    } else {
      return nullptr;
    }
    return MakeRegion(element, &attribute, *attribute.Value, kind, scope);
  }

  // The text lives in the shared tree: its parse is made once and reused by later runs.
  ExpressionRegion* MakeRegion(const MarkupElement& element, const MarkupAttribute* attribute,
                               const DecodedText& text, RegionKind kind, Analysis::Scope& scope) {
    auto* region = analysis_.New<ExpressionRegion>();
    region->Kind = kind;
    region->Source = text;
    region->Element = &element;
    region->Attribute = attribute;
    region->Scope = &scope;
    const Analyzer::RegionParse& parse = a_.ParseRegion(text, kind);
    region->Parse = parse.Parse;
    region->Template = parse.Template;
    analysis_.AddRegion(region);
    NoteCalls(*region, parse.Calls);
    return region;
  }

  void TextRegion(const MarkupText& text, Analysis::Scope& scope) {
    if (!text.Parent) return;
    const std::u16string& value = text.Text.Value();
    if (value.find(u'{') == std::u16string::npos && value.find(u'$') == std::u16string::npos)
      return;
    MakeRegion(*text.Parent, nullptr, text.Text, RegionKind::Template, scope);
  }

  // The shapes calls pass to script functions' parameters, for the next run.
  void NoteCalls(const ExpressionRegion& region, const std::vector<const CommandCallNode*>& calls) {
    for (const CommandCallNode* call : calls) {
      Symbol* function =
          a_.Inference().FunctionNamed(call->Name, region.ToSource(call->NameSpan.Start));
      if (!function || !function->Element || function->SourcePath) continue;
      for (const auto& [parameter, argument] : TypeInference::ArgumentsOf(*function, *call)) {
        if (!argument->Value) continue;
        a_.NoteCallArgument({parameter->Name, function->Element->Span.Start},
                            a_.Inference().Infer(argument->Value, region));
      }
    }
  }

  // The first root of the region's value, or null.
  static ExprPtr Root(const ExpressionRegion* region) {
    if (!region) return nullptr;
    std::vector<ExprPtr> nodes = region->Nodes();
    return nodes.empty() ? nullptr : nodes.front();
  }

  void Function(const MarkupElement& element, Analysis::Scope& scope) {
    bool has_body = false;
    for (const auto& child : element.Children) {
      const MarkupElement* child_element = AsElement(child.get());
      const MarkupText* text = AsText(child.get());
      if ((child_element && child_element->Name != u"catch") || (text && !text->IsWhitespace())) {
        has_body = true;
      }
    }
    if (has_body && element.GetAttribute(u"value")) {
      a_.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD1004",
                Wording::Prose(u"<fn> has both a value and a body. Use one."));
    }
    // Over the whole element, so that a one-line function's value sees its parameters.
    auto* body = Open(scope, element.Span);
    auto hoisted = a_.functions_.find(&element);
    if (Symbol* function = hoisted == a_.functions_.end() ? nullptr : hoisted->second) {
      for (const FunctionParameter& parameter : function->Parameters) {
        TypeShape* shape = a_.InferredParameterShape(parameter, element.Span.Start);
        Symbol* symbol =
            a_.NewVariable(parameter.Name, parameter.Span, &element, SymbolKind::Parameter,
                           shape ? shape : a_.ParameterShape(parameter, element.Span.Start));
        symbol->ShapeFromCalls = shape != nullptr;
        symbol->ParameterType = parameter.Type;
        body->Declare(symbol, element.Span.Start);
      }
    }
    for (const MarkupAttribute& attribute : element.Attributes) {
      if (attribute.Name == u"params" || attribute.Name == u"name") continue;
      AttributeRegion(element, attribute, *body);
    }
    Children(element.Children, *body);
    a_.RecordReturnShape(element);
  }

  void Statements(const MarkupElement& element, Analysis::Scope& scope) {
    for (const auto& child : element.Children) {
      const MarkupText* text = AsText(child.get());
      if (!text) continue;
      ExpressionRegion* region =
          MakeRegion(element, nullptr, text->Text, RegionKind::Statements, scope);
      for (ExprPtr root : region->Nodes()) {
        const auto* assignment = root->As<AssignmentNode>();
        if (!assignment || !assignment->Name) continue;
        TypeShape* shape = a_.Inference().Infer(assignment->Value, *region);
        const int32_t at = region->ToSource(assignment->NameSpan.Start);
        Symbol* existing = scope.Innermost(at)->LookupVariable(*assignment->Name, at);
        if (existing) {
          Analyzer::Widen(existing, shape);
          analysis_.AddReference(
              {existing, false, true, false, region->ToSource(assignment->NameSpan), false});
        } else {
          Symbol* symbol = a_.NewVariable(std::u16string(*assignment->Name),
                                          region->ToSource(assignment->NameSpan), &element,
                                          SymbolKind::Variable, shape);
          scope.Declare(symbol, element.Span.End());
        }
      }
    }
  }

  void Assign(const MarkupElement& element, Analysis::Scope& scope) {
    ExpressionRegion* value = nullptr;
    for (const MarkupAttribute& attribute : element.Attributes) {
      if (attribute.Name == u"name") continue;
      ExpressionRegion* region = AttributeRegion(element, attribute, scope);
      if (attribute.Name == u"value") value = region;
    }
    const MarkupAttribute* name_attribute = element.GetAttribute(u"name");
    if (!name_attribute || !name_attribute->Value) return;
    std::u16string name = name_attribute->Value->Value();
    while (!name.empty() && (name.front() == u'$' || name.front() == u' ')) name.erase(0, 1);
    while (!name.empty() && name.back() == u' ') name.pop_back();
    if (name.empty()) return;
    TypeShape* shape =
        value && Root(value) ? a_.Inference().Infer(Root(value), *value) : TypeShape::Unknown();
    const TextSpan span = Analyzer::TrimmedSpan(*name_attribute->Value);
    if (element.Name == u"set") {
      if (Symbol* existing = scope.LookupVariable(name, element.Span.Start)) {
        Analyzer::Widen(existing, shape);
        analysis_.AddReference({existing, false, true, false, span, false});
      }
      return;
    }
    // A name declared again in the same scope: a constant may not be.
    for (const Symbol* earlier : scope.OwnDeclarations(name)) {
      if (earlier->Kind == SymbolKind::Function || earlier->Kind == SymbolKind::BuiltIn) continue;
      if (earlier->IsConst()) {
        a_.Report(span, DiagnosticSeverity::Error, u"WD4003",
                  Wording::Format(u"$", name, u" is a constant and is already declared."));
      }
      break;
    }
    const SymbolKind kind = element.Name == u"const" ? SymbolKind::Constant : SymbolKind::Variable;
    Symbol* symbol = a_.NewVariable(name, span, &element, kind, shape);
    if (const std::u16string* type = element.GetAttributeValue(u"type"))
      symbol->VariableType = *type;
    scope.Declare(symbol, element.Span.End());
  }

  void Loop(const MarkupElement& element, Analysis::Scope& scope) {
    ExpressionRegion* items = nullptr;
    for (const MarkupAttribute& attribute : element.Attributes) {
      ExpressionRegion* region = AttributeRegion(element, attribute, scope);
      if (attribute.Name == u"in") items = region;
    }
    auto* body = Open(scope, element.ContentSpan);
    const MarkupAttribute* each = element.GetAttribute(u"each");
    if (!each) each = element.GetAttribute(u"item");
    if (each && each->Value) {
      TypeShape* list = items && Root(items) ? a_.Inference().Infer(Root(items), *items) : nullptr;
      TypeShape* item = list && list->Element() ? list->Element() : TypeShape::Unknown();
      if (list && !list->Element()) {
        if (TypeShape* native = a_.Inference().NativeItems(list)) item = native;
      }
      for (const auto& [name, span] : Analyzer::SplitNames(*each->Value)) {
        Symbol* symbol = a_.NewVariable(name, span, &element, SymbolKind::LoopVariable, item);
        body->Declare(symbol, element.ContentSpan.Start);
        // A second name is the position.
        item = analysis_.New<TypeShape>(u"number");
      }
    }
    Children(element.Children, *body);
  }

  Analyzer& a_;
  DocumentAnalysis& analysis_;
};

void Analyzer::WalkChildren(const MarkupNodeList& nodes, Analysis::Scope& scope) {
  AnalyzerWalk(*this).Children(nodes, scope);
}

void Analyzer::RecordReturnShape(const MarkupElement& fn, const std::vector<TypeShape*>* starting) {
  auto hoisted = functions_.find(&fn);
  if (hoisted == functions_.end()) return;
  Symbol* function = hoisted->second;
  std::optional<std::u16string> declared;
  if (const std::u16string* returns = fn.GetAttributeValue(u"returns")) {
    std::u16string trimmed = *returns;
    while (!trimmed.empty() && trimmed.front() == u' ') trimmed.erase(0, 1);
    while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
    if (!trimmed.empty()) declared = trimmed;
  }
  std::vector<TypeShape*> shapes = starting ? *starting : std::vector<TypeShape*>{};
  for (const ExpressionRegion* region : analysis_->ValueRegionsOf(&fn)) {
    std::vector<ExprPtr> roots = region->Nodes();
    if (roots.empty()) continue;
    TypeShape* shape = Inference().Infer(roots.front(), *region);
    if (declared && *declared == u"Component" && shape->Type() != u"any" &&
        shape->Type() != u"Component") {
      Report(region->Source.SourceSpan(), DiagnosticSeverity::Error, u"WD3006",
             Wording::Prose(u"Returning a Component requires a fenced HTML block or a function "
                            u"that returns one."));
    } else if (declared && *declared == u"ComponentStyle" && shape->Type() != u"any" &&
               shape->Type() != u"ComponentStyle") {
      Report(region->Source.SourceSpan(), DiagnosticSeverity::Error, u"WD3006",
             Wording::Prose(u"Returning a ComponentStyle requires a CSS or Wendril CSS fence (css "
                            u"or wd.css)."));
    }
    shapes.push_back(shape);
  }
  if (!starting && declared && !declared->ends_with(u'?') && *declared != u"any" &&
      *declared != u"null" && *declared != u"Component") {
    const std::u16string* value = fn.GetAttributeValue(u"value");
    const std::u16string* signature = fn.GetAttributeValue(u"signature");
    const bool gives = (value && !value->empty()) || (signature && !signature->empty()) ||
                       BlockValues::GivesValue(fn);
    if (!gives) {
      Report(function->Span, DiagnosticSeverity::Error, u"WD5005",
             Wording::Format(function->Name, u"() says it returns ", *declared,
                             u", but it never returns a value, so every call gets null. Return "
                             u"one: return ..., or write ",
                             *declared, u"? if it may give nothing."));
    }
  }
  TypeShape* result = nullptr;
  if (declared && (*declared == u"Component" || *declared == u"ComponentStyle")) {
    result = analysis_->New<TypeShape>(*declared);
  } else if (declared) {
    result = Inference().TypeNamed(*declared, fn.Span.Start);
  }
  if (!result) result = Unify(*analysis_, shapes);
  if (!starting && result->Type() == u"any" && function->ReturnShape->Type() != u"any") return;
  function->ReturnShape = result;
}

}  // namespace Wendril::Language
