// Statement blocks: the variables their assignments declare or write, handlers that are one
// value, a block that must do something, statements that can't have an effect, method calls
// whose result, a new value, is thrown away, and live attributes outside a <live> block.
#include <functional>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/ExpressionRegion.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/TextBits.h"
#include "Wendril.Syntax/Metadata/HandlerShorthands.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;
using TextBits::Trim;

namespace {

// Searches the whole subtree, so an error deep inside an argument counts too.
// CheckStatementEffects uses this so that a statement that didn't parse isn't also said to do
// nothing.
bool HoldsError(ExprPtr node) {
  for (const ExprNode* inner : node->DescendantsAndSelf()) {
    if (inner->Is<ErrorNode>()) return true;
  }
  return false;
}

// What a statement that does something is: a call, or a form that throws, catches or
// chooses between what it holds.
bool IsCall(ExprPtr node) {
  // A command without brackets, such as @refresh, has no argument list: it names the function and
  // doesn't run it.
  if (const auto* command = node->As<CommandCallNode>()) return command->ArgumentList != nullptr;
  return node->Is<MethodCallNode>() || node->Is<CallNode>() || node->Is<PipeNode>() ||
         node->Is<ThrowNode>() || node->Is<CatchExpressionNode>() || node->Is<TryEachNode>() ||
         node->Is<ConditionalNode>() || node->Is<MatchNode>();
}

// The two halves of DroppedResult's message: Never is the reason the receiver stays as it was, New
// is what the method gives instead. Both are views, so they must point at text that outlives the
// message, as the literals below do.
struct Unchanging {
  std::u16string_view Never;
  std::u16string_view New;
};

// A type with no entry gives nullopt, which keeps DroppedResult silent about its methods. Adding a
// type here turns the warning on for it.
std::optional<Unchanging> UnchangingWords(std::u16string_view type) {
  if (type == u"string"sv) return Unchanging{u"text never changes", u"new text"};
  if (type == u"list"sv) return Unchanging{u"lists never change", u"a new list"};
  if (type == u"map"sv) return Unchanging{u"maps never change", u"a new map"};
  if (type == u"date"sv) return Unchanging{u"dates never change", u"a new date"};
  if (type == u"bool"sv) return Unchanging{u"true and false never change", u"a new value"};
  if (type == u"number"sv) return Unchanging{u"numbers never change", u"a new number"};
  return std::nullopt;
}

// A method that runs a function it is given can have effects through that function, so its dropped
// result proves nothing. One such parameter in one signature is enough.
bool TakesFunction(const CallableInfo& method) {
  for (const Signature& signature : method.Signatures) {
    for (const ParameterInfo& parameter : signature.Parameters) {
      if (parameter.Callback || (parameter.Type && *parameter.Type == u"fn"sv)) return true;
    }
  }
  return false;
}

// Inside a try, an expect_error or an expect with throws: a call may be made for its error
// alone.
bool ForItsError(const ExpressionRegion& region) {
  for (const MarkupElement* up = region.Element; up; up = up->Parent) {
    const std::u16string_view name = ElementInfo::BareName(up->Name);
    if (name == u"try"sv || name == u"expect_error"sv) return true;
    if (name == u"expect"sv && up->GetAttribute(u"throws"sv)) return true;
  }
  return false;
}

// Empty text is blank too. Space, tab and the two line break characters are the ones that count;
// other Unicode spaces do not.
bool IsBlank(std::u16string_view text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

}  // namespace

// Gives null for blank text and the new region otherwise. A handler that is one variable leaves
// early; other blocks have their effects checked first, then each root goes through after_each,
// which declares, references or type-checks the variable it assigns. With declares set, a plain =
// makes a new variable even when the name exists; with actions unset, anything but an assignment
// is an error.
ExpressionRegion* Analyzer::AnalyzeStatements(const DecodedText& text, const MarkupElement& element,
                                              const MarkupAttribute* attribute,
                                              Analysis::Scope& scope, bool declares, bool actions) {
  if (IsBlank(text.Value())) return nullptr;
  ExpressionRegion* region = NewRegion(element, attribute, text, RegionKind::Statements, scope);
  // A statements region's roots are its parse's (no template), seen in place.
  const NodeList<ExprNode> statements = region->Parse->Nodes;
  // This must come before CheckStatementEffects, which would say of a lone $save that it does
  // nothing, while as a handler it names what to call.
  if (attribute && actions && statements.size() == 1) {
    if (const auto* variable = statements.front()->As<VariableNode>()) {
      ReportSyntaxErrors(*region, region->Parse->Errors);
      CheckHandlerValue(*variable, *region, scope);
      return region;
    }
  }
  CheckStatementEffects(*region, scope, actions);
  const bool do_block = !attribute && ElementInfo::BareName(element.Name) == u"do"sv;
  // Pages, handlers and type bodies keep a name their block gives a value to: their runs
  // declare it (a type's fields are the type checks' to declare).
  // So does a function's body, which may reach a name the script's top level gives a value
  // to after the function.
  bool in_function = false;
  // The walk starts at the parent, so an fn element doesn't count as being inside itself.
  for (const MarkupElement* up = element.Parent; up && !in_function; up = up->Parent) {
    in_function = ElementInfo::BareName(up->Name) == u"fn"sv;
  }
  const bool lenient = attribute || PageContext() || IsInsideDeclaration(element) || in_function;
  // Handed over by reference: the step captures too much to stand inside the std::function.
  auto after_each = [&](ExprPtr root) {
    // Roots that StatementElementOf takes are finished there and must not be handled as
    // assignments as well.
    if (StatementElementOf(root, *region, scope)) return;
    const auto* assignment = root->As<AssignmentNode>();
    if (!assignment) return;
    AnalyzeAssignmentTarget(*assignment, *region, scope);
    if (!assignment->Name) return;
    // A store into a member or an item reads its owner, which the expression walk checked.
    if (assignment->Target && !assignment->Target->Is<VariableNode>() &&
        !assignment->Target->Is<IdentifierNode>()) {
      // The item type is checked for a plain = and not for +=, whose right side alone is not what
      // the item ends up holding.
      if (const auto* item = assignment->Target->As<IndexNode>();
          item && assignment->Operator == u"="sv) {
        KeepsItemType(*item, assignment->Value, *region, scope, region->ToSource(root->Span.Start));
      }
      return;
    }
    // Inferred before the name is declared below, so in $x = $x + 1 the right side still sees the
    // earlier $x.
    TypeShape* shape = Inference().Infer(assignment->Value, *region);
    const auto* variable = assignment->Target ? assignment->Target->As<VariableNode>() : nullptr;
    const TextSpan name_span =
        region->ToSource(variable ? variable->NameSpan() : assignment->NameSpan);
    const int32_t at = name_span.Start;
    // The variable becomes visible at the end of its statement, held to a character inside the
    // text. For the whole text "$a = 1", with length 6, the end is 6 and the last index 5, so 5 is
    // used; with "; $b = $a" after it the end stays 6. The text isn't blank here, so there is a
    // last index.
    const int32_t visible_from = region->ToSource(
        std::max(0, std::min(root->Span.End(), static_cast<int32_t>(text.Value().size()) - 1)));
    const bool plain = assignment->Operator == u"="sv;
    Symbol* existing = scope.Innermost(at)->LookupVariable(*assignment->Name, at);
    // A script's own variable may take the name of one Wendril provides.
    const bool provided = existing && (existing->Kind == SymbolKind::BuiltIn ||
                                       existing->Kind == SymbolKind::FrontMatter);
    // Three ways to declare: a plain = where the caller asked for declarations; a plain = in a do
    // block of a code file, for a name that is new or provided by Wendril; or any operator on an
    // unknown name where the block is lenient. So $n += 1 in a handler with no $n declares it,
    // while the same line in a do block outside the lenient places goes on as a reference to an
    // unknown name.
    const bool declare =
        (plain && (declares || ((!existing || provided) && do_block && IsCode()))) ||
        (!existing && lenient);
    if (declare) {
      Symbol* symbol = NewVariable(*assignment->Name, region->ToSource(assignment->NameSpan),
                                   &element, SymbolKind::Variable, shape);
      NoteKnownText(symbol, assignment->Value);
      // Declared last, once the shape and the known text are on the symbol, and from visible_from
      // on, so reads earlier in the block don't find it.
      scope.Declare(symbol, visible_from);
      return;
    }
    // Inside a try the run's refusal is the script's to catch.
    if (!existing && FaultsHandled()) return;
    existing = ReferenceVariable(*assignment->Name, name_span, scope, true, !FaultsHandled(), at);
    // A written type is a promise the value is checked against; without one, the variable's shape
    // is widened to take in the new value. Compound operators do neither.
    if (existing && plain && existing->VariableType()) {
      KeepsDeclaredType(assignment->Value, *region, *existing, scope,
                        region->ToSource(root->Span.Start));
    } else if (existing && plain) {
      Widen(existing, shape);
    }
  };
  // When the checks have nothing to add, the assignments are applied straight from the roots, in
  // source order, without walking their expressions. Order matters, as a later statement may read
  // an earlier variable.
  if (DeclaresWithoutChecks(*region)) {
    for (ExprPtr root : statements) after_each(root);
    return region;
  }
  AnalyzeRegion(*region, std::ref(after_each));
  return region;
}

// True when nothing is being reported and the region is a plain one that parsed without errors.
// Both shortcuts below start from this, so a condition added here narrows them together.
bool Analyzer::GathersWithoutChecks(const ExpressionRegion& region) const {
  // A partial page's reads may declare its inputs as they are checked.
  return !reports_ && !(kind_ != 0 && analysis_->IsPartial) &&
         region.Kind != RegionKind::Template && !region.Template && region.Parse->Errors.empty();
}

// One root that isn't an assignment to a variable sends the entire block to the full walk: $a[0] =
// 1 or a call is enough. The values must also pass ChecksKeepInference, because their checks are
// skipped.
bool Analyzer::DeclaresWithoutChecks(const ExpressionRegion& region) const {
  if (!GathersWithoutChecks(region)) return false;
  for (ExprPtr root : region.Parse->Nodes) {
    const auto* assignment = root ? root->As<AssignmentNode>() : nullptr;
    if (!assignment || !assignment->Target || !assignment->Target->Is<VariableNode>() ||
        !ChecksKeepInference(assignment->Value)) {
      return false;
    }
  }
  // Inside a try the declarations read the faults as handled, which the checks' walk sets.
  return !InsideTry(region.Element);
}

// Asks whether skipping the walk loses nothing. A root passes by itself, or as a call with
// brackets to a known function whose argument values all pass; a name that isn't found, or isn't a
// function, makes the answer false.
bool Analyzer::LeavesChecksUnwalked(const ExpressionRegion& region) const {
  if (!GathersWithoutChecks(region) || !region.Scope) return false;
  for (ExprPtr root : region.Parse->Nodes) {
    if (ChecksKeepInference(root)) continue;
    // The command's checks look the name up where its call's walk does.
    const auto* call = root ? root->As<CommandCallNode>() : nullptr;
    if (!call || !call->ArgumentList || call->Name.empty()) return false;
    // The + 1 looks one place past the start of the name: for a name span starting at 40 the
    // lookup is made at 41. Both lookups have to agree on this place, or they could find different
    // symbols.
    const Symbol* function =
        region.Scope->Lookup(call->Name, region.ToSource(call->NameSpan).Start + 1, true);
    if (!function || function->Kind != SymbolKind::Function) return false;
    for (const ArgumentNode* argument : call->ArgumentList->Items) {
      if (!ChecksKeepInference(argument->Value)) return false;
    }
  }
  return true;
}

// Settles what a handler made of one variable means, in this order: a function or component method
// of that name, then, by the type of the value, something callable, a bool that needs toggle, or
// an error.
bool Analyzer::CheckHandlerValue(const VariableNode& variable, const ExpressionRegion& region,
                                 Analysis::Scope& scope) {
  const std::u16string name(variable.Name);
  const TextSpan span = region.ToSource(variable.NameSpan());
  const TextSpan statement = region.ToSource(variable.Span);
  Analysis::Scope& inner = *scope.Innermost(span.Start);
  // The same name can be found both as a value and as a function, so both are looked up before
  // either is chosen.
  Symbol* value = inner.Lookup(variable.Name, span.Start, false);
  Symbol* function = inner.Lookup(variable.Name, span.Start, true);
  if (function && function->Kind != SymbolKind::Function) function = nullptr;
  if (!function) {
    // A component's method, through the component itself.
    if (Symbol* self = inner.Lookup(u"this", span.Start, false); self && self->Shape) {
      if (Symbol* const* method = self->Shape->Methods.Find(variable.Name)) function = *method;
    }
  }
  // A value that holds a function doesn't rule out the function found by name. A value of another
  // type does, so a local $save holding a number is judged as a number even when a function save
  // exists.
  const bool value_is_function =
      value && (value->Kind == SymbolKind::Function || value->Shape->Type() == u"fn"sv);
  // The reference is recorded by hand because this path returns before the region is walked.
  if (function && (!value || value_is_function)) {
    analysis_->AddReference({function, false, false, false, span, false});
    return true;
  }
  // No function was meant, so the variable is read like any other expression. The walk comes
  // before its type is asked for.
  AnalyzeRegion(region);
  const std::u16string type(Inference().Infer(&variable, region)->Type());
  // A type of any might be a function, so it isn't reported.
  const bool callable = type == u"fn"sv || type == u"any"sv;
  // Handled before the bool case: with call: a bool gets the error about needing a function, not
  // the offer to toggle it.
  if (shorthand_ == u"call"sv) {
    if (value && !callable) {
      Report(span, DiagnosticSeverity::Error, u"WD5005",
             Wording::Format(u"call: needs a function or one of the component's methods, and $",
                             name, u" is ", type, u"."));
    }
    return true;
  }
  if (type == u"bool"sv) {
    ReferenceVariable(variable.Name, span, scope, true, false, span.Start);
    const MarkupAttribute* attribute = region.Attribute;
    // In a code file a bare bool is accepted when the attribute is an argument; elsewhere it is an
    // error with a fix.
    if (!(attribute && attribute->IsArgument && IsCode())) {
      Report(statement, DiagnosticSeverity::Error, u"WD2003",
             Wording(HandlerShorthands::BareBoolMessage(u"$" + name)),
             {QuickFix(u"Change to toggle: $" + name,
                       {TextChange{TextSpan(statement.Start, 0), u"toggle: "}})});
    }
    return true;
  }
  // With no value found there is no type to complain about, so this message is left out.
  if (value && !callable) {
    Report(span, DiagnosticSeverity::Error, u"WD2003",
           Wording::Format(u"A handler that is one value calls a function, and $", name, u" is ",
                           type, u". Write statements instead, such as ", name, u" = …."));
  }
  return true;
}

// Looks through all the ancestors, so the block may be any number of levels up. The attribute's
// own element is not looked at.
void Analyzer::RequireLive(const MarkupElement& element, const MarkupAttribute& attribute) {
  // A component's HTML and the files other pages draw in (components, partials, layouts)
  // stand wherever they are used.
  if (html_mode_ || analysis_->IsPartial || kind_ == 0) return;
  for (const MarkupElement* up = element.Parent; up; up = up->Parent) {
    if (up->Name == u"live"sv) return;
  }
  Report(
      attribute.NameSpan, DiagnosticSeverity::Error, u"WD3007",
      Wording::Format(attribute.Name,
                      u" only works inside a <live> block, e.g. <live id=\"counter\">...</live>."));
}

// Gives the warning's text, or nullopt as soon as something suggests the call could matter: a
// place that waits for its error, a receiver of unknown or other type, a method the catalog
// doesn't list, or a function passed in. Doubt leads to silence.
std::optional<std::u16string> Analyzer::DroppedResult(const MethodCallNode& call,
                                                      const ExpressionRegion& region) {
  if (ForItsError(region)) return std::nullopt;
  const TypeShape* receiver = Inference().Infer(call.Target, region);
  if (!receiver) return std::nullopt;
  const std::optional<Unchanging> words = UnchangingWords(receiver->Type());
  // A method the receiver's own shape holds under this name may be different from the catalog's,
  // so the catalog's facts aren't applied to it.
  if (!words || receiver->Methods.Contains(call.Name)) return std::nullopt;
  bool found = false;
  for (const CallableInfo* method : catalog_.MethodsFor(receiver->Type(), nullptr)) {
    if (method->Name != call.Name) continue;
    // The loop doesn't stop at the first match, because another entry of the same name may take a
    // function and that one settles it.
    if (TakesFunction(*method)) return std::nullopt;
    found = true;
  }
  if (!found) return std::nullopt;
  if (call.ArgumentList) {
    for (const ArgumentNode* argument : call.ArgumentList->Items) {
      if (argument->Value &&
          (argument->Value->Is<LambdaNode>() || argument->Value->Is<FunctionBlockNode>())) {
        return std::nullopt;
      }
    }
  }
  // The call is quoted as written. Its span counts from the start of the region's text, so it cuts
  // that text directly, without ToSource.
  const std::u16string text(Trim(region.Source.Value().substr(
      static_cast<std::size_t>(call.Span.Start), static_cast<std::size_t>(call.Span.Length))));
  const std::u16string method(call.Name);
  // With a variable as receiver the advice can store the result back: $name->trim() becomes $name
  // = $name->trim(). Any other receiver has no name to write to, so the advice uses $result.
  if (const auto* variable = call.Target->As<VariableNode>()) {
    const std::u16string name(variable->Name);
    return u"->" + method + u"() doesn't change $" + name + u": " + std::u16string(words->Never) +
           u", so it gives " + std::u16string(words->New) +
           u", and this line throws it away. Keep it: $" + name + u" = " + text + u".";
  }
  return u"->" + method + u"() gives " + std::u16string(words->New) +
         u", and this line throws it away. Keep it: $result = " + text + u".";
}

// Chooses the advice by what the name stands for: a value should be assigned, a function called. A
// name that isn't found gets the function wording.
std::u16string Analyzer::NoEffectReference(const CommandCallNode& command,
                                           const ExpressionRegion& region, Analysis::Scope& scope) {
  const std::u16string name(command.Name);
  const int32_t at = region.ToSource(command.Span.Start);
  const Symbol* found = scope.Innermost(at)->Lookup(command.Name, at, true);
  if (found && found->Kind != SymbolKind::Function) {
    return u"This statement does nothing: it reads @" + name + u" and drops it. Assign it ($x = @" +
           name + u") or remove it.";
  }
  return u"This statement does nothing: @" + name +
         u" without brackets is the function itself. Call it with @" + name + u"() or remove it.";
}

// Widens a statement to its whole line, break included, so that removing it leaves no empty line.
// In "  @ping\r\n" the statement is 2 to 7 and the result 0 to 9. If anything but spaces and tabs
// shares the line, the span comes back unchanged and its neighbours stay.
TextSpan Analyzer::StatementLine(TextSpan span) const {
  const std::u16string_view text = source_->Text();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  int32_t start = span.Start;
  while (start > 0 && blank(text[static_cast<std::size_t>(start - 1)])) --start;
  if (start > 0 && text[static_cast<std::size_t>(start - 1)] != u'\n' &&
      text[static_cast<std::size_t>(start - 1)] != u'\r') {
    return span;
  }
  auto end = static_cast<std::size_t>(span.End());
  while (end < text.size() && blank(text[end])) ++end;
  if (end < text.size() && text[end] != u'\n' && text[end] != u'\r') return span;
  // The two tests in a row take \r\n as one break and also accept either character alone. A blank
  // line after it is kept.
  if (end < text.size() && text[end] == u'\r') ++end;
  if (end < text.size() && text[end] == u'\n') ++end;
  return TextSpan::FromBounds(start, static_cast<int32_t>(end));
}

// Calling comes first when it makes sense, and removal is offered in all cases. A name with a dot
// gets no call fix.
std::vector<QuickFix> Analyzer::NoEffectFixes(ExprPtr statement, TextSpan span) const {
  std::vector<QuickFix> fixes;
  if (const auto* command = statement->As<CommandCallNode>();
      command && !command->ArgumentList && command->Name.find(u'.') == std::u16string_view::npos) {
    fixes.push_back(QuickFix(u"Call it: @" + std::u16string(command->Name) + u"()",
                             {TextChange{TextSpan(span.End(), 0), u"()"}}));
  }
  fixes.push_back(QuickFix::Replace(u"Remove the statement", StatementLine(span), u""));
  return fixes;
}

// Goes through the roots that aren't assignments and reports those whose result goes nowhere. It
// changes no symbols, so it has nothing to do while reporting is off.
void Analyzer::CheckStatementEffects(const ExpressionRegion& region, Analysis::Scope& scope,
                                     bool actions) {
  if (!reports_) return;
  // Only statements regions come here: their roots are the parse's.
  for (ExprPtr statement : region.Parse->Nodes) {
    if (statement->Is<AssignmentNode>()) continue;
    const TextSpan span = region.ToSource(statement->Span);
    ExprPtr inner = statement;
    // A not or ! in front changes no outcome, so the statement is judged by what it holds: !$a ==
    // 1 or not @save() is looked at beneath the operator. Spans still cover the whole statement.
    while (const auto* unary = inner->As<UnaryNode>()) {
      if (unary->Operator != u"not"sv && unary->Operator != u"!"sv) break;
      inner = unary->Operand;
    }
    // Where actions aren't allowed even a call is wrong, so the finer tests below don't apply.
    if (!actions) {
      Report(span, DiagnosticSeverity::Error, u"WD2003",
             Wording(u"Expected an assignment such as $x = 3."));
      continue;
    }
    if (const auto* call = inner->As<MethodCallNode>()) {
      if (std::optional<std::u16string> message = DroppedResult(*call, region)) {
        std::vector<QuickFix> fixes;
        if (const auto* variable = call->Target->As<VariableNode>()) {
          const std::u16string name(variable->Name);
          // Inserted before the statement, which turns $name->trim() into $name = $name->trim().
          fixes.push_back(QuickFix(u"Write $" + name + u" = ...",
                                   {TextChange{TextSpan(span.Start, 0), u"$" + name + u" = "}}));
        }
        Report(span, DiagnosticSeverity::Warning, u"WD2003", Wording(*message), std::move(fixes));
      }
    }
    // A method call leaves here whether or not it was warned about above, so it can't get a second
    // message.
    if (IsCall(inner) || HoldsError(statement)) continue;
    std::u16string message;
    // Commands with brackets left with the calls above, so this one is a bare name.
    if (const auto* command = inner->As<CommandCallNode>()) {
      message = NoEffectReference(*command, region, scope);
    } else if (const auto* binary = inner->As<BinaryNode>();
               binary && (binary->Operator == u"=="sv || binary->Operator == u"==="sv) &&
               binary->Left->Is<VariableNode>()) {
      const std::u16string x(binary->Left->As<VariableNode>()->Name);
      message = u"This compares $" + x + u" and does nothing with the answer. To give $" + x +
                u" a value, write $" + x + u" = ...; to test it, write if $" + x + u" == ... { }.";
    } else {
      message = u"This statement does nothing. Assign it ($x = ...) or call something.";
    }
    Report(span, DiagnosticSeverity::Error, u"WD2003", Wording(message),
           NoEffectFixes(inner, span));
  }
}

}  // namespace Wendril::Language
