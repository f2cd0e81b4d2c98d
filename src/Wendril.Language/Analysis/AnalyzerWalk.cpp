// The walk over elements: each element's expressions become expression
// regions in the scope in force there, blocks open scopes, functions declare
// their parameters and record what they return, and assignments declare or
// widen their variables. The checks of the expressions themselves hang off
// these regions.
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <unordered_set>

#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Values/JsonText.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/ElementRecords.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Expressions/TemplateParser.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Metadata/BlockValues.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/TypeText.h"
#include "Wendril.Syntax/Text/UnitScan.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;
using Syntax::UnitScan::Same;

// Whether the checks of a value's tree leave every answer inference gives for its nodes as it
// was: they read variables and judge plain literals, lists and operators (other than . and ??,
// whose checks record money and fallback reads), declaring and widening nothing, and a tree
// without bare words holds no pattern literal. The shapes its checks inferred are then what a
// fresh inference after them gives. Deep trees are not looked through.
bool Analyzer::ChecksKeepInference(ExprPtr node, int depth) {
  if (!node || depth > 16) return false;
  switch (node->NodeKind) {
    case ExprKind::Variable:
      return true;
    case ExprKind::Literal:
      return !static_cast<const LiteralNode&>(*node).Template;
    case ExprKind::List:
      for (ExprPtr item : static_cast<const ListNode&>(*node).Items) {
        if (!ChecksKeepInference(item, depth + 1)) return false;
      }
      return true;
    case ExprKind::Binary: {
      const auto& binary = static_cast<const BinaryNode&>(*node);
      return binary.Operator != u"."sv && binary.Operator != u"??"sv &&
             ChecksKeepInference(binary.Left, depth + 1) &&
             ChecksKeepInference(binary.Right, depth + 1);
    }
    default:
      return false;
  }
}

// The walk's own steps, kept apart from the driver.
class AnalyzerWalk {
 public:
  AnalyzerWalk(Analyzer& analyzer) : a_(analyzer), analysis_(*analyzer.analysis_) {}

  // One node as the children walk takes it.
  void Node(const MarkupNode& node, Analysis::Scope& scope, bool markup) {
    WalkOne(node, scope, markup);
  }
  ExpressionRegion* Attribute(const MarkupElement& element, const MarkupAttribute& attribute,
                              Analysis::Scope& scope) {
    return AttributeRegion(element, attribute, scope);
  }
  ExpressionRegion* Region(const MarkupElement& element, const MarkupAttribute* attribute,
                           const DecodedText& text, RegionKind kind, Analysis::Scope& scope) {
    return MakeRegion(element, attribute, text, kind, scope);
  }

  // Statement mode reads the children as statements; markup mode as HTML
  // content, where text is a template and unknown tags are HTML.
  void Children(const MarkupNodeList& nodes, Analysis::Scope& scope, bool markup) {
    // Nesting deeper than the stack allows is left unwalked rather than crash.
    if (Core::StackThread::StackLeft() < TypeInference::kStackReserve) return;
    // The element before, for the elements that must come straight after another: blank
    // text and comments between them don't count, other text does.
    const MarkupElement* previous = nullptr;
    for (const auto& node : nodes) {
      if (const MarkupElement* element = AsElement(node.get())) {
        previous_ = previous;
        Element(*element, scope, markup);
        previous = element;
      } else if (const MarkupText* text = AsText(node.get())) {
        const bool blank = text->IsWhitespace();
        if (!blank) previous = nullptr;
        if (markup) {
          const bool raw_template =
              text->Parent && (TextCase::EqualsIgnoringCase(text->Parent->Name, u"title") ||
                               TextCase::EqualsIgnoringCase(text->Parent->Name, u"textarea"));
          if (!text->IsVerbatim || raw_template) TextRegion(*text, scope);
        } else if (!blank) {
          a_.Report(Analyzer::TrimmedSpan(text->Text), DiagnosticSeverity::Warning, u"WD3008",
                    Wording::Prose(u"Text here is ignored. To print it, put it in <echo>."));
        }
      }
    }
  }

 private:
  void Element(const MarkupElement& element, Analysis::Scope& scope, bool markup) {
    ++analysis_.Steps;
    // A run that only gathers shapes leaves out the statements that give none.
    if (!a_.reports_ && !markup && !a_.PageContext() && !a_.gathering_tested_) {
      // The top level's statements may have been judged before the walk.
      const bool top = !a_.gathering_plan_.empty() && element.Parent && !element.Parent->Parent;
      auto planned = top ? a_.gathering_plan_.find(&element) : a_.gathering_plan_.end();
      if (planned != a_.gathering_plan_.end() && planned->second) return;
      if (Analyzer::IsPlainStatement(element.Name)) {
        if (planned == a_.gathering_plan_.end() && a_.GivesNoShapes(element)) return;
        a_.gathering_tested_ = true;
        ElementWalk(element, scope, markup);
        a_.gathering_tested_ = false;
        return;
      }
    }
    ElementWalk(element, scope, markup);
  }

  void ElementWalk(const MarkupElement& element, Analysis::Scope& scope, bool markup) {
    const ElementInfo* info = a_.ResolveElement(element, markup);
    if (!info) return Other(element, scope, markup);
    // These checks only report: a run that gathers passes over them without their calls.
    if (a_.reports_) {
      a_.CheckElement(element, *info);
      a_.CheckAttributes(element, *info);
      a_.CheckPlacement(element, *info, previous_);
      a_.CheckStep(element, *info);
    }
    previous_ = nullptr;
    // Compared as a view: its length tells most of the names below apart at once.
    const std::u16string_view name = info->Name;
    if ((Same(name, u"layout"sv) || Same(name, u"include"sv)) && a_.PageContext())
      DrawnFile(element);
    if (Same(name, u"fn"sv)) return Function(element, scope, markup);
    if ((Same(name, u"type"sv) || Same(name, u"model"sv) || Same(name, u"event"sv)) &&
        a_.IsTypeElement(element)) {
      return a_.AnalyzeType(element, *info, scope, scope, markup);
    }
    if (Same(name, u"field"sv)) return a_.AnalyzeField(element, *info, scope);
    a_.CheckErrorTypeAttributes(element, *info, scope);
    if (Same(name, u"error"sv)) return ErrorElement(element, scope, markup);
    if (Same(name, u"enum"sv)) return EnumElement(element, scope);
    if (Same(name, u"do"sv)) return Statements(element, scope);
    if (Same(name, u"let"sv) || Same(name, u"state"sv) || Same(name, u"set"sv) ||
        Same(name, u"const"sv)) {
      return Assign(element, name, scope);
    }
    if (Same(name, u"call"sv) || Same(name, u"spawn"sv)) a_.CheckCallArguments(element);
    TypeShape* extended = Same(name, u"extend"sv) ? a_.AnalyzeExtend(element) : nullptr;
    // A catch opens its own scopes: a body scope opened here too would be an
    // empty twin of its body's, which a lookup by offset may find instead.
    if (Same(name, u"catch"sv)) return Catch(element, scope, markup);
    // A body that declares nothing of its own (an expression, a template of text alone) is
    // given no scope: an empty one would answer every lookup as the enclosing one does.
    const bool declares =
        extended || Same(name, u"for"sv) || Same(name, u"match"sv) || BodyDeclares(element, *info);
    Analysis::Scope* own = declares ? OwnScope(element, scope) : &scope;
    if (extended && own != &scope) {
      const std::u16string_view* type = element.GetAttributeValue(u"type"sv);
      a_.DeclareImplicit(
          *own, u"this", extended,
          u"The " + std::u16string(type ? Trim(*type) : u"value") + u" the method is called on.",
          element);
    }
    if (Same(name, u"for"sv)) return Loop(element, scope, *own, markup);
    if (Same(name, u"match"sv)) {
      for (const MarkupAttribute& attribute : element.Attributes)
        AttributeRegion(element, attribute, scope);
      Symbol* it = analysis_.New<Symbol>(u"it", SymbolKind::BuiltIn);
      static const SymbolDetails kIt = SymbolDetails::Described(u"The value being matched.");
      it->ShareDetails(kIt);
      it->Element = &element;
      analysis_.Symbols.push_back(it);
      own->Declare(it, element.ContentSpan.Start);
      return Children(element.Children, *own, markup);
    }
    // The attributes' descriptions serve their regions too when the element's name is read
    // as written (no prefix taken off).
    const bool as_written = !element.Attributes.empty() && Catalogued(element) == info;
    for (std::size_t i = 0; i < element.Attributes.size(); ++i) {
      const MarkupAttribute& attribute = element.Attributes[i];
      const AttributeInfo* described = a_.AttributeInfoAt(element, *info, i);
      ExpressionRegion* region = as_written ? DescribedRegion(element, attribute, described, scope)
                                            : AttributeRegion(element, attribute, scope);
      if (described && described->NeedsRecord && region) a_.CheckRecordValue(attribute, *region);
      if (described && described->Kind == AttributeKind::Path && attribute.Value) {
        a_.CheckPath(Trim(attribute.Value->Value()), Analyzer::TrimmedSpan(*attribute.Value), name);
      }
      if (described && described->Kind == AttributeKind::Function && attribute.Value) {
        a_.ReferenceFunctionByName(*attribute.Value, scope);
      }
      if (described && described->Kind == AttributeKind::Functions && !Same(name, u"import"sv)) {
        a_.CheckFunctionList(attribute, *described, scope);
      }
      if (described && described->Kind == AttributeKind::Variable) {
        a_.ReferenceAssignedVariable(attribute, scope);
      }
    }
    Content(element, *info, scope, *own, markup);
    // The variable an element fills is known only after the element.
    if (Same(name, u"import"sv)) return;
    for (std::size_t i = 0; i < element.Attributes.size(); ++i) {
      const MarkupAttribute& attribute = element.Attributes[i];
      const AttributeInfo* described = a_.AttributeInfoAt(element, *info, i);
      if (!described || described->Kind != AttributeKind::DeclareVariable) continue;
      TypeShape* shape = analysis_.New<TypeShape>(info->IntoType.value_or(u"string"));
      a_.DeclareFromAttribute(element, attribute.Name, scope, element.Span.End(),
                              SymbolKind::Variable, shape);
    }
  }

  // An error type: its checks, its attributes, its message as a template
  // in a scope where the fields are variables, then its children. The name
  // was declared when the errors were hoisted.
  void ErrorElement(const MarkupElement& element, Analysis::Scope& scope, bool markup) {
    a_.AnalyzeError(element);
    const MarkupAttribute* message = nullptr;
    for (const MarkupAttribute& attribute : element.Attributes) {
      if (Same(attribute.Name, u"message"sv)) {
        message = &attribute;
        continue;
      }
      AttributeRegion(element, attribute, scope);
    }
    if (message && message->Value) {
      MakeTemplate(element, *message, *a_.ErrorMessageScope(element, scope));
    }
    Children(element.Children, *OwnScope(element, scope), markup);
  }

  void EnumElement(const MarkupElement& element, Analysis::Scope& scope) {
    for (const MarkupAttribute& attribute : element.Attributes) {
      AttributeRegion(element, attribute, scope);
    }
    a_.AnalyzeEnum(element, scope);
  }

  // Whether what Content walks of the element may declare names in the element's own scope:
  // statements, markup, or elements inside its template.
  bool BodyDeclares(const MarkupElement& element, const ElementInfo& info) const {
    switch (info.Content) {
      case ContentKind::Empty:
        return a_.PageContext() && element.Name == u"slot"sv;
      case ContentKind::Statements:
      case ContentKind::Markup:
        return true;
      case ContentKind::Template:
        return std::any_of(element.Children.begin(), element.Children.end(),
                           [](const auto& child) { return AsElement(child.get()) != nullptr; });
      case ContentKind::Expression:
      case ContentKind::AssignmentStatements:
        return false;
    }
    return true;
  }

  // The scope of an element's body: none of its own for a self-closing or
  // unclosed element, whose body (if any) sees the enclosing one.
  Analysis::Scope* OwnScope(const MarkupElement& element, Analysis::Scope& scope) {
    if (element.IsSelfClosing || !element.IsStartTagClosed) return &scope;
    return Open(scope, element.ContentSpan);
  }

  void Content(const MarkupElement& element, const ElementInfo& info, Analysis::Scope& outer,
               Analysis::Scope& own, bool markup) {
    switch (info.Content) {
      case ContentKind::Empty:
        // A page's slot draws its children when nothing fills it.
        if (a_.PageContext() && element.Name == u"slot"sv) {
          return Children(element.Children, own, true);
        }
        a_.CheckNoContent(element);
        return;
      case ContentKind::Statements:
        return Children(element.Children, own, markup);
      case ContentKind::Template: {
        // Raw text is never filled in; literal JSON is read as written.
        if (info.Literals == ContentLiterals::Raw) return;
        const std::u16string_view* format = element.GetAttributeValue(u"format"sv);
        const MarkupText* single = element.SingleText();
        if (format && *format == u"json"sv && single &&
            Core::JsonText::IsValid(single->Text.Value())) {
          return;
        }
        for (const auto& child : element.Children) {
          if (const MarkupText* text = AsText(child.get())) {
            TextRegion(*text, outer);
          } else if (const MarkupElement* inner = AsElement(child.get())) {
            Element(*inner, own, true);
          }
        }
        return;
      }
      case ContentKind::Expression:
        if (const MarkupText* text = element.SingleText(); text && !text->IsWhitespace()) {
          MakeRegion(element, nullptr, text->Text, RegionKind::Expression, outer);
        }
        return;
      case ContentKind::AssignmentStatements:
        return Statements(element, outer);
      case ContentKind::Markup:
        return Children(element.Children, own, true);
    }
  }

  // An element the catalogue doesn't resolve: an HTML tag in markup, else an
  // unknown statement whose child elements are still walked.
  void Other(const MarkupElement& element, Analysis::Scope& scope, bool markup) {
    Analysis::Scope* own = OwnScope(element, scope);
    if (markup) {
      const std::u16string_view* type = element.GetAttributeValue(u"type"sv);
      if (TextCase::EqualsIgnoringCase(element.Name, u"script") && type &&
          TextCase::EqualsIgnoringCase(Trim(*type), u"text/wendril")) {
        return Children(element.Children, *own, false);
      }
      const std::optional<std::u16string> component = a_.CheckComponent(element);
      if (component) a_.CheckTemplateInputs(element, *component);
      for (const MarkupAttribute& attribute : element.Attributes) {
        if (a_.CheckPageTagAttribute(element, attribute, component)) continue;
        if (component && TemplateContract::IsLoadCallback(attribute.Name) &&
            a_.CheckLoadCallback(attribute)) {
          continue;
        }
        if (!attribute.Value) continue;
        if (Same(attribute.Name, u"bind"sv) && a_.PageContext()) {
          a_.CheckBinding(element, attribute, scope);
        } else if (IsEventHandler(attribute)) {
          EventHandler(element, attribute, scope);
        } else if (!Directive(element, attribute, scope)) {
          MakeTemplate(element, attribute, scope);
        }
      }
      return Children(element.Children, *own, true);
    }
    if (a_.ComponentDrawnBy(element)) {
      a_.WalkComponentElement(element, scope);
      for (const MarkupAttribute& attribute : element.Attributes) {
        if (attribute.Value) MakeTemplate(element, attribute, scope);
      }
      return Children(element.Children, *own, false);
    }
    a_.ReportUnknownElement(element);
    for (const auto& child : element.Children) {
      if (const MarkupElement* inner = AsElement(child.get())) Element(*inner, *own, false);
    }
    if (a_.catalog_.GetRetiredElement(element.Name)) {
      a_.DeclareFromAttribute(element, u"id", scope, element.Span.End(), SymbolKind::Variable);
    }
  }

  // The props a layout or include passes to the file its path names, when the path is
  // written out and the file is there.
  void DrawnFile(const MarkupElement& element) {
    const MarkupAttribute* path = element.GetAttribute(u"path"sv);
    if (!path || !path->Value || path->Value->Value().find(u'{') != std::u16string::npos) return;
    const std::optional<std::u16string> file = a_.SiteFile(Trim(path->Value->Value()));
    if (file && a_.files_.Exists(*file)) a_.CheckTemplateInputs(element, *file);
  }

  // A directive of a page tag, read by its own reader: true when it was one.
  bool Directive(const MarkupElement& element, const MarkupAttribute& attribute,
                 Analysis::Scope& scope) {
    if (!a_.PageContext()) return false;
    const std::u16string& name = attribute.Name;
    if (Same(name, u"class-if"sv)) {
      a_.AnalyzeClassDirective(attribute, element, scope);
    } else if (Same(name, u"show"sv) || Same(name, u"live-disable"sv)) {
      a_.AnalyzeConditionDirective(attribute, element, scope);
    } else if (Same(name, u"focus"sv)) {
      a_.AnalyzeFocusDirective(attribute, element, scope);
    } else if (Same(name, u"pending"sv)) {
      a_.AnalyzePendingDirective(attribute, element, scope);
    } else if (Same(name, u"drag"sv)) {
      a_.AnalyzeDragDirective(attribute, element, scope);
    } else {
      return false;
    }
    return true;
  }

  static bool IsEventHandler(const MarkupAttribute& attribute) {
    return attribute.Name.size() > 3 &&
           TextCase::EqualsIgnoringCase(std::u16string_view(attribute.Name).substr(0, 3), u"on-");
  }

  // An on-* handler of a page tag runs its value as statements, in a scope of
  // its own where $event is the event it runs for; a value of named steps
  // (toggle: ...) is a shorthand of steps and modifiers.
  void EventHandler(const MarkupElement& element, const MarkupAttribute& attribute,
                    Analysis::Scope& scope) {
    a_.RequireLive(element, attribute);
    std::u16string_view value = attribute.Value->Value();
    if (IsBlank(value)) return;
    const TextSpan span = attribute.Value->SourceSpan();
    Analysis::Scope* own = Open(scope, span);
    own->Declare(a_.BuiltIn(u"event"), span.Start);
    if (Syntax::ExpressionParser::StartsWithNamedArgument(value)) {
      return a_.AnalyzeShorthands(attribute, element, *own);
    }
    a_.AnalyzeStatements(*attribute.Value, element, &attribute, *own, false, true);
  }

  static bool IsBlank(std::u16string_view text) {
    for (char16_t c : text) {
      if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
    }
    return true;
  }

  static std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
    return text;
  }

  void MakeTemplate(const MarkupElement& element, const MarkupAttribute& attribute,
                    Analysis::Scope& scope) {
    std::u16string_view value = attribute.Value->Value();
    if (value.find(u'{') == std::u16string::npos && value.find(u'$') == std::u16string::npos)
      return;
    MakeRegion(element, &attribute, *attribute.Value, RegionKind::Template, scope);
  }

  Analysis::Scope* Open(Analysis::Scope& parent, TextSpan span) {
    return analysis_.New<Analysis::Scope>(&parent, span.Start, span.Length);
  }

  // A region for an attribute that holds code: `{ }` parts, or an expression
  // where the element's description takes one.
  // `handed`, when given, receives the shape of the region's value as inferred right after its
  // checks, while their shapes are kept, when the checks change no inference (else it stays null).
  ExpressionRegion* AttributeRegion(const MarkupElement& element, const MarkupAttribute& attribute,
                                    Analysis::Scope& scope, TypeShape** handed = nullptr) {
    if (!attribute.Value) return nullptr;
    const ElementInfo* info = Catalogued(element);
    return DescribedRegion(element, attribute,
                           info ? a_.AttributeInfoOf(element, *info, attribute) : nullptr, scope,
                           handed);
  }

  // Whether the element has a type attribute (as GetAttribute finds it), kept for the element
  // last asked: an assignment, which finds it among its named attributes, hands it in.
  bool Typed(const MarkupElement& element) {
    if (&element != typed_element_) {
      typed_element_ = &element;
      typed_ = element.GetAttribute(u"type"sv) != nullptr;
    }
    return typed_;
  }

  // The catalogue's description of the element's name as written, asked once per element.
  const ElementInfo* Catalogued(const MarkupElement& element) {
    if (&element != catalogued_element_) {
      catalogued_element_ = &element;
      catalogued_ = a_.CatalogElement(element.Name);
    }
    return catalogued_;
  }

  // AttributeRegion, given the attribute's description under the element's name as written.
  ExpressionRegion* DescribedRegion(const MarkupElement& element, const MarkupAttribute& attribute,
                                    const AttributeInfo* described, Analysis::Scope& scope,
                                    TypeShape** handed = nullptr) {
    if (!attribute.Value) return nullptr;
    if (a_.AnalyzeComponentBlock(element, attribute, scope)) return nullptr;
    std::u16string_view value = attribute.Value->Value();
    const bool known_expression = Same(attribute.Name, u"value"sv) ||
                                  Same(attribute.Name, u"test"sv) || Same(attribute.Name, u"in"sv);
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
    } else if (described && !attribute.IsArgument) {
      // As the run reads the attribute: its kind decides, not its text.
      switch (described->Kind) {
        case AttributeKind::Expression:
          if (IsBlank(value)) return nullptr;
          kind = RegionKind::Expression;
          break;
        case AttributeKind::Expressions:
          if (IsBlank(value)) return nullptr;
          kind = RegionKind::ExpressionList;
          break;
        case AttributeKind::TemplateText:
          kind = RegionKind::Template;
          break;
        default:
          if (!described->ReadsAsTemplate(value)) return nullptr;
          kind = RegionKind::Template;
          break;
      }
    } else if (described && described->Kind == AttributeKind::Expression && attribute.IsArgument &&
               !attribute.Quote && !IsBlank(value)) {
      // A code-form argument's value is code as written: a map's braces are its own.
      kind = RegionKind::Expression;
    } else if (value.find(u'{') != std::u16string::npos ||
               value.find(u'$') != std::u16string::npos) {
      kind = RegionKind::Template;
    } else if (described && described->Kind == AttributeKind::Expression) {
      kind = RegionKind::Expression;
    } else {
      return nullptr;
    }
    // A typed value reads its words as that type's literals (1.2.0 for a
    // semver), which the typed-literal checks judge, not the expression walk.
    const bool typed =
        (Same(attribute.Name, u"value"sv) || Same(attribute.Name, u"default"sv)) && Typed(element);
    if (handed && !typed && kind == RegionKind::Expression) {
      return ValueRegion(element, attribute, scope, *handed);
    }
    return MakeRegion(element, &attribute, *attribute.Value, kind, scope, !typed);
  }

  // The text lives in the shared tree: its parse is made once and reused by later runs.
  ExpressionRegion* MakeRegion(const MarkupElement& element, const MarkupAttribute* attribute,
                               const DecodedText& text, RegionKind kind, Analysis::Scope& scope,
                               bool analyse = true) {
    ExpressionRegion* region = a_.NewRegion(element, attribute, text, kind, scope);
    // Statements are walked one by one, as each declares what the next reads.
    if (kind != RegionKind::Statements && analyse && !a_.LeavesChecksUnwalked(*region)) {
      a_.AnalyzeRegion(*region);
    }
    return region;
  }

  // An expression attribute's region whose value's shape is inferred as its checks end, while
  // the shapes they inferred are kept: in a run that reports, its checks infer its operands.
  ExpressionRegion* ValueRegion(const MarkupElement& element, const MarkupAttribute& attribute,
                                Analysis::Scope& scope, TypeShape*& handed) {
    ExpressionRegion* region =
        a_.NewRegion(element, &attribute, *attribute.Value, RegionKind::Expression, scope);
    const ExprPtr root = Root(region);
    // A page's partial reads may declare its inputs as they are checked.
    const bool partial = a_.kind_ != 0 && analysis_.IsPartial;
    // Checks that keep inference as it was only report and note references: a gathering run,
    // which keeps neither, passes over them, and the value's shape is inferred afresh.
    if (!a_.reports_ && root && !partial && region->Parse->Nodes.size() == 1 &&
        Analyzer::ChecksKeepInference(root)) {
      return region;
    }
    if (!a_.reports_ || !root || partial || !Analyzer::ChecksKeepInference(root)) {
      a_.AnalyzeRegion(*region);
      return region;
    }
    // One pointer, so that the callback stands inside its std::function, not on the heap.
    struct Hand {
      TypeInference& Inference;
      const ExpressionRegion& Region;
      ExprPtr Root;
      TypeShape*& Handed;
    } hand{a_.Inference(), *region, root, handed};
    a_.AnalyzeRegion(*region, [at = &hand](ExprPtr checked) {
      if (checked == at->Root) at->Handed = at->Inference.Infer(at->Root, at->Region);
    });
    return region;
  }

  void TextRegion(const MarkupText& text, Analysis::Scope& scope) {
    if (!text.Parent) return;
    std::u16string_view value = text.Text.Value();
    if (value.find(u'{') == std::u16string::npos && value.find(u'$') == std::u16string::npos)
      return;
    MakeRegion(*text.Parent, nullptr, text.Text, RegionKind::Template, scope);
  }

  // The run's arena, for the details of the symbols the walk declares (each run makes its own).
  std::pmr::memory_resource& Memory() { return *analysis_.Arena->Memory(); }

  // The first root of the region's value, or null.
  static ExprPtr Root(const ExpressionRegion* region) {
    if (!region) return nullptr;
    return region->FirstNode().value_or(nullptr);
  }

  void Function(const MarkupElement& element, Analysis::Scope& scope, bool markup) {
    bool has_body = false;
    for (const auto& child : element.Children) {
      const MarkupElement* child_element = AsElement(child.get());
      const MarkupText* text = AsText(child.get());
      if ((child_element && child_element->Name != u"catch"sv) || (text && !text->IsWhitespace())) {
        has_body = true;
        break;
      }
    }
    // Over the whole element, so that a one-line function's value sees its parameters.
    auto* body = Open(scope, element.Span);
    if (TypeShape* refined = RefinedOwner(element)) {
      a_.DeclareImplicit(
          *body, u"this", refined,
          u"The " + Analyzer::DeclarationName(*element.Parent) + u" this method was called on.",
          element);
    }
    auto hoisted = a_.functions_.find(&element);
    if (Symbol* function = hoisted == a_.functions_.end() ? nullptr : hoisted->second) {
      // A function has a few parameters: their symbols stand on the stack, and on the heap
      // only past it.
      std::array<std::byte, 8 * sizeof(const Symbol*)> memory;
      std::pmr::monotonic_buffer_resource local(memory.data(), memory.size());
      std::pmr::vector<const Symbol*> declared(&local);
      declared.reserve(function->Parameters.size());
      for (const FunctionParameter& parameter : function->Parameters) {
        TypeShape* shape = a_.InferredParameterShape(parameter, element.Span.Start);
        // A parameter written with its $ (an old spelling the spelling check
        // reports) is still read as $name.
        std::u16string_view name = parameter.Name;
        if (name.size() > 1 && name.front() == u'$') name.remove_prefix(1);
        Symbol* symbol =
            a_.NewVariable(name, parameter.Span, &element, SymbolKind::Parameter,
                           shape ? shape : a_.ParameterShape(parameter, element.Span.Start));
        symbol->ShapeFromCalls = shape != nullptr;
        if (parameter.Type) symbol->Edit(Memory()).ParameterType = parameter.Type;
        symbol->IsFunctionParameter = true;
        declared.push_back(symbol);
        body->Declare(symbol, element.Span.Start);
      }
      a_.CheckParameterTypes(element, function->Parameters, declared);
      a_.CheckWrittenParameters(element, scope);
    }
    for (const MarkupAttribute& attribute : element.Attributes) {
      if (Same(attribute.Name, u"params"sv) || Same(attribute.Name, u"name"sv)) continue;
      AttributeRegion(element, attribute, *body);
    }
    // The attributes read by name below, found in one pass.
    static constexpr std::u16string_view kNamed[] = {u"name", u"optional", u"signature", u"value"};
    const MarkupAttribute* named[std::size(kNamed)];
    element.GetAttributes(kNamed, named);
    const auto [name, optional, signature, value] = named;
    // The name's check only reports: a run that gathers passes over it.
    if (name && name->Value && a_.reports_) a_.CheckIdentifier(&*name->Value, false);
    if (optional && optional->Value && !signature) {
      a_.Report(optional->Value->SourceSpan(), DiagnosticSeverity::Error, u"WD3006",
                Wording::Prose(u"Only a method signature can be optional."));
    }
    if (has_body && value) {
      a_.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD1004",
                Wording::Prose(u"<fn> has both a value and a body. Use one."));
    }
    // The catch blocks first: they see the parameters, not the body's names.
    for (const auto& child : element.Children) {
      const MarkupElement* inner = AsElement(child.get());
      if (inner && a_.ElementNamed(*inner, u"catch"sv)) Element(*inner, *body, markup);
    }
    auto* inner = Open(*body, element.ContentSpan);
    for (const auto& child : element.Children) {
      const MarkupElement* catch_element = AsElement(child.get());
      if (catch_element && a_.ElementNamed(*catch_element, u"catch"sv)) continue;
      WalkOne(*child, *inner, markup);
    }
    a_.RecordReturnShape(element);
  }

  // One child node as Children walks it.
  void WalkOne(const MarkupNode& node, Analysis::Scope& scope, bool markup) {
    if (const MarkupElement* element = AsElement(&node)) return Element(*element, scope, markup);
    const MarkupText* text = AsText(&node);
    if (!text) return;
    if (markup) {
      if (!text->IsVerbatim) TextRegion(*text, scope);
    } else if (!text->IsWhitespace()) {
      a_.Report(Analyzer::TrimmedSpan(text->Text), DiagnosticSeverity::Warning, u"WD3008",
                Wording::Prose(u"Text here is ignored. To print it, put it in <echo>."));
    }
  }

  // The type made from one other type whose body the element stands in, or null: its methods
  // and catches have the value as $this.
  TypeShape* RefinedOwner(const MarkupElement& element) const {
    if (!element.Parent) return nullptr;
    auto found = analysis_.DeclaredShapes.find(element.Parent);
    if (found == analysis_.DeclaredShapes.end() || !found->second->Base) return nullptr;
    return found->second;
  }

  void Catch(const MarkupElement& element, Analysis::Scope& scope, bool markup) {
    Analysis::Scope* outer = &scope;
    while (outer->Parent && !outer->Holds(element.Span.Start)) outer = outer->Parent;
    auto* own = Open(*outer, element.Span);
    if (TypeShape* refined = RefinedOwner(element)) {
      a_.DeclareImplicit(
          *own, u"this", refined,
          u"The " + Analyzer::DeclarationName(*element.Parent) + u" whose method was called.",
          element);
    }
    TypeShape* caught = a_.CaughtErrorShape(element, scope);
    if (!element.GetAttribute(u"as"sv)) {
      Symbol* err = analysis_.New<Symbol>(u"err", SymbolKind::BuiltIn);
      err->Shape = caught;
      static const SymbolDetails kErr =
          SymbolDetails::Described(u"The error this catch is handling.");
      err->ShareDetails(kErr);
      err->Element = &element;
      analysis_.Symbols.push_back(err);
      own->Declare(err, element.Span.Start);
    }
    a_.DeclareFromAttribute(element, u"as", *own, element.Span.Start, SymbolKind::Variable, caught);
    for (const MarkupAttribute& attribute : element.Attributes) {
      if (!Same(attribute.Name, u"as"sv)) AttributeRegion(element, attribute, *own);
    }
    Children(element.Children, *Open(*own, element.ContentSpan), markup);
  }

  void Statements(const MarkupElement& element, Analysis::Scope& scope) {
    const bool actions = ElementInfo::BareName(element.Name) == u"do"sv;
    const MarkupText* only = element.SingleText();
    if (actions && (!only || only->IsWhitespace()) && element.ChildElements().empty()) {
      a_.Report(element.NameSpan, DiagnosticSeverity::Warning, u"WD2003",
                Wording::Prose(u"<do> is empty."));
    }
    for (const auto& child : element.Children) {
      const MarkupText* text = AsText(child.get());
      if (!text) continue;
      // Blank text gets a region too: the editor asks what is visible in it.
      if (text->IsWhitespace()) {
        MakeRegion(element, nullptr, text->Text, RegionKind::Statements, scope);
        continue;
      }
      a_.AnalyzeStatements(text->Text, element, nullptr, scope, false, actions);
    }
  }

  void Assign(const MarkupElement& element, std::u16string_view name, Analysis::Scope& scope) {
    const bool declaring = !Same(name, u"set"sv);
    const std::u16string& written_name = element.Name;
    for (const auto& child : element.Children) {
      if (const MarkupElement* inner = AsElement(child.get())) {
        a_.Report(
            inner->NameSpan, DiagnosticSeverity::Error, u"WD3007",
            Wording::Format(u"<", written_name, u"> holds a value or assignments, not elements."));
      }
    }
    const MarkupText* text = element.SingleText();
    if (text && text->IsWhitespace()) text = nullptr;
    // The attributes read by name below, found in one pass.
    static constexpr std::u16string_view kNamed[] = {u"value", u"name", u"op", u"type", u"const"};
    const MarkupAttribute* named[std::size(kNamed)];
    // Found once for all runs, with the name's check (see DeclareFromAttribute).
    if (!records_) records_ = &a_.Records();
    if ((a_.record_ = records_->Of(element))) {
      a_.record_->FindNamed(kNamed, named);
    } else {
      element.GetAttributes(kNamed, named);
    }
    const auto [value_attribute, name_attribute, op_attribute, type_attribute, const_attribute] =
        named;
    typed_element_ = &element;
    typed_ = type_attribute != nullptr;
    if (!name_attribute) {
      if (value_attribute || op_attribute) {
        a_.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3005",
                  Wording::Format(u"<", written_name, u"> needs a 'name' for its value."));
      }
      for (const MarkupAttribute& attribute : element.Attributes) {
        if (!Same(attribute.Name, u"value"sv) && !Same(attribute.Name, u"op"sv))
          AttributeRegion(element, attribute, scope);
      }
      if (text) {
        a_.AnalyzeStatements(text->Text, element, nullptr, scope, declaring, false);
        return;
      }
      if (declaring) {
        a_.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3005",
                  Wording(u"<let> needs a name and a value: <let name=\"x\" value=\"3\" /> or "
                          u"<let>$x = 3</let>.",
                          u"A variable needs a name and a value: $x = 3."));
      } else {
        a_.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3005",
                  Wording(u"<set> needs a name and a value: <set name=\"x\" value=\"3\" /> or "
                          u"<set>$x = 3</set>.",
                          u"An assignment needs a name and a value: $x = 3."));
      }
      return;
    }
    if (text && value_attribute) {
      a_.Report(
          value_attribute->NameSpan, DiagnosticSeverity::Error, u"WD1004",
          Wording::Format(u"<", written_name, u"> has both a value attribute and text. Use one."));
    }
    ExpressionRegion* value = nullptr;
    // The value's shape from its own checks, when no attribute's region comes after it.
    TypeShape* handed = nullptr;
    for (const MarkupAttribute& attribute : element.Attributes) {
      if (Same(attribute.Name, u"name"sv)) continue;
      const bool is_value = Same(attribute.Name, u"value"sv);
      const bool last = &attribute == &element.Attributes.back();
      ExpressionRegion* region =
          AttributeRegion(element, attribute, scope, is_value && last ? &handed : nullptr);
      if (is_value) value = region;
    }
    if (!(value_attribute && value_attribute->Value)) {
      if (text) {
        value = MakeRegion(element, nullptr, text->Text, RegionKind::Expression, scope);
      } else {
        a_.Report(element.NameSpan, DiagnosticSeverity::Error, u"WD3005",
                  Wording::Prose(declaring ? u"<let> needs a value: a value attribute or text."
                                           : u"<set> needs a value: a value attribute or text."));
      }
    }
    if (!name_attribute->Value) return;
    TypeShape* shape = !value || !Root(value) ? TypeShape::Unknown()
                       : handed               ? handed
                                              : a_.Inference().Infer(Root(value), *value);
    std::optional<std::u16string> type;
    if (const std::u16string_view* written =
            type_attribute ? type_attribute->ValueText() : nullptr) {
      std::u16string_view trimmed = Trim(*written);
      if (!trimmed.empty()) type = std::u16string(trimmed);
    }
    if (type && value && Root(value)) a_.CheckCsvBlock(Root(value), *type, value->Source);
    const std::size_t before = a_.analysis_->Diagnostics.size();
    if (type) {
      TypeShape* named = a_.Inference().TypeNamed(*type, element.Span.Start);
      shape = named ? named : TypeShape::Unknown();
      if (value) a_.CheckTypedValue(*value, *type, scope, element.Span.Start);
    }
    if (!declaring) {
      // A body whose members no check declares leaves its writes to the run.
      const TextSpan span = Analyzer::TrimmedSpan(*name_attribute->Value);
      std::u16string_view written = name_attribute->Value->Value();
      while (!written.empty() && (written.front() == u' ' || written.front() == u'$'))
        written.remove_prefix(1);
      while (!written.empty() && written.back() == u' ') written.remove_suffix(1);
      if (!a_.MembersDeclared(element) && !scope.LookupVariable(written, span.Start)) {
        return;
      }
      Symbol* existing = a_.ReferenceVariableByName(&*name_attribute->Value, scope, true, true);
      const std::u16string_view* op = op_attribute ? op_attribute->ValueText() : nullptr;
      if (existing && (!op || Trim(*op) == u"="sv)) {
        if (existing->VariableType() && value && Root(value)) {
          a_.KeepsDeclaredType(Root(value), *value, *existing, scope, element.Span.Start);
        } else {
          Analyzer::Widen(existing, shape);
        }
      }
      return;
    }
    const std::u16string_view* flag = const_attribute ? const_attribute->ValueText() : nullptr;
    const bool constant = Same(name, u"const"sv) || (flag && FlagText::Read(*flag).value_or(false));
    Symbol* symbol =
        a_.DeclareFromAttribute(element, name_attribute, scope, element.Span.End(),
                                constant ? SymbolKind::Constant : SymbolKind::Variable, shape);
    if (!symbol) return;
    if (!type && value) a_.NoteKnownText(symbol, Root(value));
    if (type) symbol->Edit(Memory()).VariableType = *type;
    // A value of another kind than the type, which the literal checks don't judge.
    if (type && value && Root(value) && a_.reports_ && !a_.FaultsHandled() &&
        !a_.InsideTry(&element) && a_.analysis_->Diagnostics.size() == before) {
      a_.ReportKindForType(Root(value), *value, *symbol, TypeText::WithoutOptional(*type));
    }
    // A description is read by reports and the editor: a run that gathers keeps none.
    if (!a_.reports_) return;
    if (std::optional<std::u16string> doc = a_.DocumentationOf(element)) {
      symbol->Edit(Memory()).Description =
          symbol->Description() ? *symbol->Description() + u"\n\n" + *doc : *doc;
    }
  }

  void Loop(const MarkupElement& element, Analysis::Scope& scope, Analysis::Scope& body,
            bool markup) {
    ExpressionRegion* items = nullptr;
    for (const MarkupAttribute& attribute : element.Attributes) {
      if (Same(attribute.Name, u"each"sv) || Same(attribute.Name, u"at"sv)) continue;
      ExpressionRegion* region = AttributeRegion(element, attribute, scope);
      if (Same(attribute.Name, u"in"sv)) items = region;
    }
    const int32_t from = element.ContentSpan.Start;
    TypeShape* list = items && Root(items) ? a_.Inference().Infer(Root(items), *items) : nullptr;
    TypeShape* item = list && list->Element() ? list->Element() : TypeShape::Unknown();
    if (list && !list->Element()) {
      if (TypeShape* native = a_.Inference().NativeItems(list)) item = native;
    }
    static constexpr std::u16string_view kNames[] = {u"each", u"at"};
    const MarkupAttribute* names_given[std::size(kNames)];
    element.GetAttributes(kNames, names_given);
    const auto [each, at] = names_given;
    const Symbol* item_symbol = nullptr;
    std::size_t item_names = 1;
    if (each && each->Value) {
      const auto names = Analyzer::SplitNames(*each->Value);
      item_names = names.size();
      if (names.size() > 2) {
        a_.Report(Analyzer::TrimmedSpan(*each->Value), DiagnosticSeverity::Error, u"WD3006",
                  Wording::Prose(u"each takes one name, or two (key, value) for maps."));
      }
      for (std::size_t i = 0; i < names.size(); ++i) {
        TypeShape* shape = item;
        if (names.size() == 2) {
          const bool listed = list && (list->Type() == u"list"sv || list->Type() == u"set"sv);
          shape = i == 0 ? analysis_.New<TypeShape>(listed ? u"number" : u"string")
                         : TypeShape::Unknown();
        }
        Symbol* symbol = a_.NewVariable(names[i].first, names[i].second, &element,
                                        SymbolKind::LoopVariable, shape);
        body.Declare(symbol, from);
        if (i == 0) item_symbol = symbol;
      }
    }
    // What a leading dot in the body reads; a key and value pair's item is
    // left unknown.
    a_.NoteLoopItem(element, item_symbol, item_names == 1 ? item : TypeShape::Unknown());
    // The shape only for a loop that names its position.
    if (at) {
      a_.DeclareFromAttribute(element, at, body, from, SymbolKind::LoopVariable,
                              analysis_.New<TypeShape>(u"number"));
    }
    if (&body != &scope) {
      Symbol* loop = analysis_.New<Symbol>(u"loop", SymbolKind::LoopVariable);
      loop->Shape = LoopShape();
      static const SymbolDetails kLoop = SymbolDetails::Described(u"The current loop iteration.");
      loop->ShareDetails(kLoop);
      loop->Element = &element;
      analysis_.Symbols.push_back(loop);
      body.Declare(loop, from);
    }
    Children(element.Children, body, markup);
  }

  // The fields of `$loop`; a page's loops know no count or last. One shape
  // serves every loop of the run.
  TypeShape* LoopShape() {
    if (loop_shape_) return loop_shape_;
    auto* shape = loop_shape_ = analysis_.New<TypeShape>(u"map");
    auto field = [&](std::u16string name, std::u16string type, std::u16string description) {
      FieldInfo info(name, analysis_.New<TypeShape>(type));
      info.WrittenType = type;
      info.Description = std::move(description);
      shape->Fields.Add(name, std::move(info));
    };
    field(u"index", u"number", u"The zero-based index of this iteration.");
    field(u"first", u"bool", u"Whether this is the first iteration.");
    if (!a_.PageContext()) {
      field(u"last", u"bool", u"Whether this is the last iteration.");
      field(u"count", u"number", u"The number of items in the loop.");
    }
    return shape;
  }

  Analyzer& a_;
  // The element before the one being walked among its siblings, or none.
  const MarkupElement* previous_ = nullptr;
  // The last element Catalogued answered for, and its answer: an element's attributes are
  // walked together. The tree outlives the walk, so an address is one element's.
  const MarkupElement* catalogued_element_ = nullptr;
  const ElementInfo* catalogued_ = nullptr;
  // The last element Typed answered for, and its answer.
  const MarkupElement* typed_element_ = nullptr;
  bool typed_ = false;
  DocumentAnalysis& analysis_;
  TypeShape* loop_shape_ = nullptr;
  // The analysis' element records, once asked for.
  ElementRecords* records_ = nullptr;
};

void Analyzer::WalkChildren(const MarkupNodeList& nodes, Analysis::Scope& scope, bool markup) {
  AnalyzerWalk(*this).Children(nodes, scope, markup);
}

void Analyzer::WalkNode(const MarkupNode& node, Analysis::Scope& scope, bool markup) {
  AnalyzerWalk(*this).Node(node, scope, markup);
}

ExpressionRegion* Analyzer::AnalyzeAttributeRegion(const MarkupElement& element,
                                                   const MarkupAttribute& attribute,
                                                   Analysis::Scope& scope) {
  return AnalyzerWalk(*this).Attribute(element, attribute, scope);
}

ExpressionRegion* Analyzer::AnalyzeExpressionRegion(const MarkupElement& element,
                                                    const MarkupAttribute* attribute,
                                                    const DecodedText& text, RegionKind kind,
                                                    Analysis::Scope& scope) {
  return AnalyzerWalk(*this).Region(element, attribute, text, kind, scope);
}

void Analyzer::RecordReturnShape(const MarkupElement& fn, const std::vector<TypeShape*>* starting) {
  auto hoisted = functions_.find(&fn);
  if (hoisted == functions_.end()) return;
  Symbol* function = hoisted->second;
  std::optional<std::u16string> declared;
  if (const std::u16string_view* returns = fn.GetAttributeValue(u"returns"sv)) {
    std::u16string trimmed(*returns);
    while (!trimmed.empty() && trimmed.front() == u' ') trimmed.erase(0, 1);
    while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
    if (!trimmed.empty()) declared = trimmed;
  }
  // A function returns from a few places: the list stands on the stack, and on the heap only
  // past it.
  std::array<std::byte, 16 * sizeof(TypeShape*)> memory;
  std::pmr::monotonic_buffer_resource local(memory.data(), memory.size());
  std::pmr::vector<TypeShape*> shapes(&local);
  if (starting) shapes.assign(starting->begin(), starting->end());
  for (const ExpressionRegion* region : analysis_->ValueRegionsOf(&fn)) {
    const std::optional<ExprPtr> root = region->FirstNode();
    if (!root) continue;
    TypeShape* shape = Inference().Infer(*root, *region);
    if (declared && *declared == u"Component"sv && shape->Type() != u"any"sv &&
        shape->Type() != u"Component"sv) {
      Report(region->Source.SourceSpan(), DiagnosticSeverity::Error, u"WD3006",
             Wording::Prose(u"Returning a Component requires a fenced HTML block or a function "
                            u"that returns one."));
    } else if (declared && *declared == u"ComponentStyle"sv && shape->Type() != u"any"sv &&
               shape->Type() != u"ComponentStyle"sv) {
      Report(region->Source.SourceSpan(), DiagnosticSeverity::Error, u"WD3006",
             Wording::Prose(u"Returning a ComponentStyle requires a CSS or Wendril CSS fence (css "
                            u"or wd.css)."));
    }
    shapes.push_back(shape);
  }
  if (!starting && declared && !declared->ends_with(u'?') && *declared != u"any"sv &&
      *declared != u"null"sv && *declared != u"Component"sv) {
    const std::u16string_view* value = fn.GetAttributeValue(u"value"sv);
    const std::u16string_view* signature = fn.GetAttributeValue(u"signature"sv);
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
  if (declared && (*declared == u"Component"sv || *declared == u"ComponentStyle"sv)) {
    result = analysis_->New<TypeShape>(*declared);
  } else if (declared) {
    result = Inference().TypeNamed(*declared, fn.Span.Start);
  }
  if (!result) result = Unify(*analysis_, shapes);
  if (!starting && result->Type() == u"any"sv && function->ReturnShape->Type() != u"any"sv) return;
  function->ReturnShape = result;
}

}  // namespace Wendril::Language
