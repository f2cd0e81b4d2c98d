// What a bound argument is compared with: the kind its parameter's type asks
// for, nonempty text, types written as types, lengths of time, callbacks that
// don't fit or give nothing, types that miss their parameter's constraint, and for
// a function of the script the type its parameter declares.
#include <regex>

#include "Wendril.Core/Runtime/Interpreter/Lowering.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Analysis/TypeInference.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Metadata/ArgumentKinds.h"
#include "Wendril.Syntax/Metadata/BlockValues.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using Syntax::ArgumentNode;
using Syntax::DiagnosticSeverity;
using Syntax::ExprPtr;
using Syntax::LiteralKind;
using Syntax::LiteralNode;
using Syntax::QuickFix;
using Syntax::TextSpan;
using Syntax::Wording;

namespace {

// Reduces a written type to the form the comparisons below use. One trailing ? is dropped, so
// "string ?" becomes "string" and "int[]?" becomes "int[]". Only the outermost mark goes: "int?[]"
// stays as it is.
std::u16string Normalised(std::u16string_view type) {
  std::u16string_view text = Syntax::Trimming::Trim(type);
  if (text.ends_with(u'?')) text.remove_suffix(1);
  return std::u16string(Syntax::Trimming::Trim(text));
}

// Cuts a node's own text out of its region, so a fix or a raw word keeps the spelling and spacing
// of the source. The node's span counts from the start of the region's text, not of the document.
std::u16string Written(ExprPtr node, const ExpressionRegion& region) {
  std::u16string_view text = region.Source.Value();
  // Both ends are clamped because substr throws when its start lies past the end. With 10
  // characters, a span at 8 of length 5 gives start 8 and length 2, and a negative length gives
  // empty text.
  const auto start =
      static_cast<size_t>(std::clamp(node->Span.Start, 0, static_cast<int32_t>(text.size())));
  const size_t length =
      std::min(static_cast<size_t>(std::max(node->Span.Length, 0)), text.size() - start);
  return std::u16string(Syntax::Trimming::Trim(std::u16string_view(text).substr(start, length)));
}

// Whether a value of the kind fits the written type, as ArgumentKinds::Problem judges it for a
// value not written as text. The last answer is kept: the calls of one method, and one call's
// arguments, ask about the same pair one after another, and asking the table takes its lock.
const std::optional<std::u16string>& KindProblem(std::u16string_view type,
                                                 std::u16string_view kind) {
  struct Last {
    int32_t Version = -1;
    std::u16string Type;
    std::u16string Kind;
    std::optional<std::u16string> Answer;
  };
  // One answer per thread, so reading it needs no lock. The reference handed back points into this
  // slot and the next call on the thread overwrites it, so a caller has to copy the answer before
  // asking again.
  thread_local Last last;
  // Read before asking: a registration in between moves the version on, so the next call asks
  // again.
  const int32_t version = Syntax::NativeTypes::Version();
  if (last.Version != version || last.Type != type || last.Kind != kind) {
    last.Answer = Syntax::ArgumentKinds::Problem(type, kind, std::nullopt);
    last.Type = type;
    last.Kind = kind;
    last.Version = version;
  }
  return last.Answer;
}

}  // namespace

// Gives the literal only when its text is final as written: templates and block tags are turned
// away along with other kinds and a null value. Callers can therefore judge Text itself.
const LiteralNode* Analyzer::PlainTextLiteral(ExprPtr value) {
  const auto* literal = value ? value->As<LiteralNode>() : nullptr;
  if (!literal || literal->Kind != LiteralKind::String || literal->Template || literal->BlockTag)
    return nullptr;
  return literal;
}

// Compares kinds only and returns the words that follow "needs X, but ". An empty result means
// that no misfit can be told, not that the value fits: a missing or vague shape, or a pairing not
// listed below, gives no claim.
std::optional<std::u16string> Analyzer::AssignProblem(const TypeShape* shape,
                                                      std::optional<std::u16string_view> type) {
  if (!shape || !type || shape->Type().empty() || shape->IsVague()) return std::nullopt;
  const std::u16string& word = shape->Type();
  std::u16string words;
  if (word == u"list"sv) {
    words = u"a list";
  } else if (word == u"map"sv) {
    // A map with a name or an instance is more than a plain map. ClaimTyped asks RecordProblem
    // next, which compares named shapes by their fields.
    if (shape->Name || shape->Instance) return std::nullopt;
    words = u"a map";
  } else if (word == u"string"sv) {
    if (shape->Declaration || shape->DisplayText()) return std::nullopt;
    words = u"text";
  } else if (word == u"number"sv) {
    words = u"a number";
  } else if (word == u"bool"sv) {
    words = u"true or false";
  } else {
    // Any other kind, a function for instance, ends here, so the tests below only meet the five
    // words handled above.
    return std::nullopt;
  }
  const std::u16string declared = Normalised(*type);
  auto among = [&](std::initializer_list<std::u16string_view> kinds) {
    for (std::u16string_view kind : kinds)
      if (kind == word) return true;
    return false;
  };
  // Only the list itself is judged, not its items: a list of texts given to int[] passes here.
  if (Syntax::TypeText::IsList(declared)) {
    if (among({u"string", u"number", u"bool", u"map"}))
      return u"this value is " + words + u", not a list";
    return std::nullopt;
  }
  if (declared == u"string"sv) {
    if (among({u"list", u"map", u"number", u"bool"}))
      return u"this value is " + words + u", not text";
    return std::nullopt;
  }
  // Text is left out of the kinds refused, so it goes on to CheckTypedLiteral in ClaimTyped. From
  // there it is int? rather than int that reaches this test, since the plain number words go to
  // CheckNumberArgument first.
  if (declared == u"int"sv || declared == u"float"sv || declared == u"number"sv) {
    if (among({u"list", u"map", u"bool"})) return u"this value is " + words + u", not a number";
    return std::nullopt;
  }
  // Numbers and text given to a bool parameter get no claim here; only a list or a map is refused.
  if (declared == u"bool"sv && among({u"list", u"map"}))
    return u"this value is " + words + u", not true or false";
  return std::nullopt;
}

// Compares two named records by the presence of fields, not by the fields' types. If the wanted
// type requires id and name and the value's type has only name, the words end in "which has no id
// field". The offset is the source position at which the wanted type's name is looked up.
std::optional<std::u16string> Analyzer::RecordProblem(const TypeShape* shape,
                                                      std::optional<std::u16string_view> type,
                                                      int32_t offset) {
  if (!shape || !shape->Name || shape->Fields.empty() || !type) return std::nullopt;
  const std::u16string declared = Normalised(*type);
  if (declared.empty() || Syntax::TypeText::IsList(declared)) return std::nullopt;
  const TypeShape* wanted = TypeNamed(declared, offset);
  // Equal names end the comparison at once. A wanted type that is unknown, unnamed or without
  // fields gives nothing to compare, so it makes no claim either.
  if (!wanted || !wanted->Name || wanted->Fields.empty() || *wanted->Name == *shape->Name) {
    return std::nullopt;
  }
  std::vector<std::u16string> missing;
  for (const auto& entry : wanted->Fields) {
    // An absent field counts only when the wanted type requires it; a record may lack the others
    // and still pass.
    if (entry.Value.Required && !shape->Fields.Contains(entry.Name)) missing.push_back(entry.Name);
  }
  if (missing.empty()) return std::nullopt;
  std::u16string names;
  for (const std::u16string& name : missing) names += (names.empty() ? u"" : u", ") + name;
  return u"this value is a " + *shape->Name + u", which has no " + names +
         (missing.size() == 1 ? u" field" : u" fields");
}

// Offers a repair only where a number or a bool meets a text parameter, optional or not. A literal
// is put in quotes, so 5 becomes '5'; any other expression gets a conversion call, so a + b
// becomes (a + b)->to_string().
std::optional<std::vector<QuickFix>> Analyzer::TextFixes(ExprPtr node, const TypeShape* shape,
                                                         std::optional<std::u16string_view> type,
                                                         const ExpressionRegion& region) {
  if (!node || !shape || !type || (shape->Type() != u"number"sv && shape->Type() != u"bool"sv) ||
      Normalised(*type) != u"string"sv) {
    return std::nullopt;
  }
  const TextSpan span = region.ToSource(node->Span);
  std::u16string written = Written(node, region);
  const auto* literal = node->As<LiteralNode>();
  bool plain =
      literal && (literal->Kind == LiteralKind::Number || literal->Kind == LiteralKind::Bool);
  // A signed number such as -5 is a unary node over a literal, so the test above misses it.
  // Counting it as plain gives '-5' instead of a conversion call around the sign.
  if (const auto* unary = node->As<Syntax::UnaryNode>()) {
    const auto* operand = unary->Operand ? unary->Operand->As<LiteralNode>() : nullptr;
    plain = (unary->Operator == u"-"sv || unary->Operator == u"+"sv) && operand &&
            operand->Kind == LiteralKind::Number;
  }
  // The text goes between single quotes unescaped, so a quote or a line break inside it would end
  // or split the new literal. Such text falls through to the conversion call.
  if (plain && written.find_first_of(u"'\n\r") == std::u16string::npos) {
    return std::vector<QuickFix>{
        QuickFix::Replace(u"Write '" + written + u"'", span, u"'" + written + u"'")};
  }
  // Without the brackets the added call could attach to the last operand instead of the whole
  // expression.
  if (node->Is<Syntax::BinaryNode>() || node->Is<Syntax::UnaryNode>() ||
      node->Is<Syntax::ConditionalNode>() || node->Is<Syntax::PipeNode>()) {
    written = u"(" + written + u")";
  }
  return std::vector<QuickFix>{
      QuickFix::Replace(u"Add ->to_string()", span, written + u"->to_string()")};
}

// Records what type is expected at the argument's place in the source, without judging the value.
// An argument with no value or a parameter with no type adds no entry.
void Analyzer::NoteExpected(const ArgumentNode& argument, const ParameterSlot& slot,
                            const ExpressionRegion& region) {
  if (!argument.Value || !slot.Type) return;
  // Made where it stays: every typed argument of every call adds one.
  ExpectedType& expected = analysis_->ExpectedTypes.emplace_back();
  expected.Span = region.ToSource(argument.Value->Span);
  expected.Type = *slot.Type;
  // The parameter's own values come first; its item values stand in only when it has none.
  expected.Values = slot.Values ? slot.Values : slot.ItemValues;
}

// Reports a literal that is blank or isn't text. '  ' trims to nothing and is reported as "empty",
// while 42 is reported by its kind, "number".
void Analyzer::CheckNonEmptyText(ExprPtr value, std::u16string_view name,
                                 const ExpressionRegion& region) {
  if (!value) return;
  const TypeShape* shape = Infer(value, region);
  const std::u16string word = shape ? shape->Type() : u"any";
  const LiteralNode* literal = PlainTextLiteral(value);
  const bool blank = literal && Syntax::Trimming::Trim(literal->Text).empty();
  // A value of unknown kind may still turn out to be text, and text that isn't a blank literal may
  // be nonempty, so neither is reported. A missing shape counts as "any" for the same reason.
  if ((word == u"any"sv || word == u"string"sv) && !blank) return;
  // Only values whose kind is plain where they are written: a literal.
  if (!value->Is<LiteralNode>() && !value->Is<Syntax::ListNode>() && !value->Is<Syntax::MapNode>())
    return;
  Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5005",
         Wording(u"'" + std::u16string(name) + u"' needs nonempty text, but this value is " +
                 (word == u"string"sv ? std::u16string(u"empty") : word) + u"."));
}

// Returns true only after a report, which tells ClaimTyped to stop so that one argument doesn't
// get a second message from the later checks.
bool Analyzer::CheckArgumentKind(const ArgumentNode& argument, const ParameterSlot& slot,
                                 const ExpressionRegion& region) {
  if (!argument.Value || !slot.Type || slot.IsEnum()) return false;
  ExprPtr value = argument.Value;
  // Kinds are judged only where the value shows its kind as written.
  const bool plain = value->Is<LiteralNode>() || value->Is<Syntax::ListNode>() ||
                     value->Is<Syntax::MapNode>() || value->Is<Syntax::LambdaNode>();
  if (!plain) return false;
  // A lambda's kind is a function's, whatever its body: told without a shape made for it
  // (what inference would answer, short of a stack too deep to infer on).
  std::u16string_view kind;
  const auto* lambda = value->As<Syntax::LambdaNode>();
  if (lambda && !lambda->IsBareDot() &&
      Core::StackThread::StackLeft() >= TypeInference::kStackReserve) {
    kind = u"fn"sv;
  } else {
    const TypeShape* shape = Infer(value, region);
    if (!shape || shape->Type().empty()) return false;
    kind = shape->Type();
  }
  std::optional<std::u16string> problem;
  // The answer for written text can depend on the text itself, so it is passed along and the kept
  // answer isn't used: KindProblem's key holds only the type and the kind.
  if (const LiteralNode* literal = PlainTextLiteral(value)) {
    problem = Syntax::ArgumentKinds::Problem(*slot.Type, kind, literal->Text);
  } else if (const std::optional<std::u16string>& kept = KindProblem(*slot.Type, kind)) {
    problem = kept;
  }
  if (!problem) return false;
  std::vector<QuickFix> fixes;
  // The fix replaces the whole argument, name and value together, with the bare parameter name. An
  // argument given by position has no name to reduce to, so it gets the report alone.
  if (slot.Flag && argument.Name) {
    fixes.push_back(QuickFix::Replace(u"Write " + slot.Name + u" on its own",
                                      region.ToSource(argument.Span), slot.Name));
  }
  Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5005",
         Wording(Syntax::ArgumentKinds::Message(slot.Name, *problem, *slot.Type)),
         std::move(fixes));
  return true;
}

// Handles only a parameter whose type is exactly "type". True means that nothing more is to be
// said here about the argument, which is not the same as a report having been made: quoted text
// that doesn't look like a type name and a bare name both return true silently.
bool Analyzer::CheckTypeWords(const ArgumentNode& argument, const ParameterSlot& slot,
                              const ExpressionRegion& region) {
  if (!slot.Type || *slot.Type != u"type"sv || !argument.Value) return false;
  ExprPtr value = argument.Value;
  const TextSpan span = region.ToSource(value->Span);
  if (const LiteralNode* literal = PlainTextLiteral(value)) {
    // Static, so the pattern is compiled once. It takes a name followed by any number of [] pairs:
    // Price and Price[][] match, Price? and "a b" don't. The wide form is used because the
    // standard library has no regex traits for char16_t, hence the copy into a wstring below.
    static const std::wregex kTypeName(L"^[A-Za-z_]\\w*(?:\\[\\])*$");
    const std::u16string text(Syntax::Trimming::Trim(literal->Text));
    if (std::regex_match(std::wstring(text.begin(), text.end()), kTypeName)) {
      Report(span, DiagnosticSeverity::Error, u"WD5005",
             Wording(u"A type is written without quotes: " + slot.Name + u": " + text + u"."),
             {QuickFix::Replace(u"Change to " + text, span, text)});
    }
    return true;
  }
  if (const auto* list = value->As<Syntax::ListNode>()) {
    std::optional<std::u16string> suggestion;
    // Only a list of a single name can be rewritten with certainty: [Repo] becomes Repo[]. For any
    // other list the message shows Price[] as a sample and no fix is offered.
    if (list->Items.size() == 1 && list->Items[0] && list->Items[0]->Is<Syntax::IdentifierNode>()) {
      suggestion = std::u16string(list->Items[0]->As<Syntax::IdentifierNode>()->Name) + u"[]";
    }
    std::vector<QuickFix> fixes;
    if (suggestion)
      fixes.push_back(QuickFix::Replace(u"Change to " + *suggestion, span, *suggestion));
    Report(span, DiagnosticSeverity::Error, u"WD5005",
           Wording(u"A list type is written as a declaration writes it: " + slot.Name + u": " +
                   suggestion.value_or(u"Price[]") + u"."),
           std::move(fixes));
    return true;
  }
  // A bare name that may name a type: the type checks judge it.
  return value->Is<Syntax::IdentifierNode>();
}

// Compares the number of parameters a written lambda declares with what the parameter's signature
// takes; its body isn't looked at. Item functions, slots without a signature and calls whose
// faults are handled are left alone. True means a report was made.
bool Analyzer::CheckCallbackFits(ExprPtr value, const ParameterSlot& slot,
                                 const ExpressionRegion& region, std::u16string_view label) {
  const auto* lambda = value ? value->As<Syntax::LambdaNode>() : nullptr;
  if (!lambda || lambda->IsItemFunction || lambda->ItemMember || !slot.FunctionSignature ||
      FaultsHandled()) {
    return false;
  }
  const Syntax::Signature& callback = *slot.FunctionSignature;
  const std::size_t count = lambda->Parameters.size();
  // A list of picks spreads each pick over a lambda of that many parameters.
  if (call_receiver_ && FillsPicks(*call_receiver_, count)) return false;
  // The lambda's own signature is written out only for the report.
  if (callback.TakesNamesOnly(count)) return false;
  // The lambda's parameters carry only their names here, which is enough for the message to show
  // both signatures side by side.
  std::vector<Syntax::ParameterInfo> parameters;
  parameters.reserve(count);
  for (const Syntax::ParameterNode* parameter : lambda->Parameters) {
    parameters.emplace_back(std::u16string(parameter->Name));
  }
  const Syntax::Signature own(std::move(parameters));
  // A positional-only parameter can't be written by name, so the message is built without one.
  std::optional<std::u16string> name;
  if (!slot.PositionalOnly) name = slot.Name;
  Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5005",
         Wording(Syntax::ParameterList::CallbackDoesNotFit(label.empty() ? u"The call" : label,
                                                           name, callback.View(), own.View())));
  return true;
}

// Reports a function block passed where the call uses the callback's result, when the block gives
// none. Every doubtful case returns false: no block body, a result that isn't used, a type other
// than fn or fn?, or a fault that may be caught.
bool Analyzer::CheckBlockGivesValue(ExprPtr value, const ParameterSlot& slot,
                                    const ExpressionRegion& region) {
  const auto* lambda = value ? value->As<Syntax::LambdaNode>() : nullptr;
  if (!lambda || !lambda->Body || !lambda->Body->Is<Syntax::FunctionBlockNode>() ||
      !slot.UsesResult || !slot.Type || FaultsHandled()) {
    return false;
  }
  if (*slot.Type != u"fn"sv && *slot.Type != u"fn?"sv) return false;
  // Inside a function value the call runs where that value is called, which
  // may be inside a try.
  if (lambda_depth_ > 0) return false;
  // A call written inside a function block also runs wherever that function is called, so the same
  // doubt about an enclosing try applies.
  for (const Syntax::MarkupElement* up = region.Element; up; up = up->Parent) {
    if (up->IsFunctionBlock) return false;
  }
  // Function blocks are keyed by where they start in the source, so the body's start has to be
  // converted from region to source before the lookup. A start with no entry makes no claim.
  const int32_t start = region.ToSource(lambda->Body->Span.Start);
  auto found = analysis_->Markup->FunctionBlocks.find(start);
  if (found == analysis_->Markup->FunctionBlocks.end() || !found->second ||
      Syntax::BlockValues::GivesValue(*found->second)) {
    return false;
  }
  Report(TextSpan(start, 1), DiagnosticSeverity::Error, u"WD5005",
         Wording(Syntax::BlockValues::NoValue(slot.Name, *found->second)));
  return true;
}

// False only where null is sure to be refused, because ClaimTyped reports an error on it. An empty
// type, any, string, an optional type and text that doesn't parse as a type all answer true.
bool Analyzer::ParameterTakesNull(std::u16string_view type) {
  const std::u16string_view written = Syntax::Trimming::Trim(type);
  if (written.empty() || written == u"any"sv || written == u"string"sv) return true;
  // The run gives null only to an optional type; a type parameter (T) or a
  // type of the script's own is left to the run.
  const Core::TypeRefPtr parsed = Core::TypeRef::Parse(written);
  if (!parsed || parsed->Optional) return true;
  // List marks are peeled off one pair at a time, so int[][] is judged by int: a list of a
  // built-in type refuses null just as the type itself does.
  std::u16string_view base = written;
  while (base.ends_with(u"[]")) base = Syntax::Trimming::Trim(base.substr(0, base.size() - 2));
  return !Syntax::WType::IsBuiltInName(base);
}

// Splits misfits by how certain they are. A value whose kind is visible in the argument itself is
// an error; one known through a symbol or by inference goes to WarnUnless, which gets the symbol
// as well.
void Analyzer::CheckNumberArgument(const ArgumentNode& argument, const ParameterSlot& slot,
                                   const ExpressionRegion& region) {
  ExprPtr value = argument.Value;
  if (!value || !region.Scope || FaultsHandled()) return;
  Symbol* used = nullptr;
  // NotANumber gives the words for the message and also sets used when its answer rests on a
  // symbol, so used has to be read after this call.
  const std::optional<std::u16string> problem = NotANumber(value, region, *region.Scope, used);
  if (!problem) return;
  const std::u16string message =
      u"The '" + slot.Name + u"' argument needs a number, but " + *problem + u".";
  const TextSpan span = region.ToSource(value->Span);
  const auto* literal = value->As<LiteralNode>();
  const bool written = (literal && literal->Kind == LiteralKind::String && !literal->Template) ||
                       value->Is<Syntax::ListNode>() || value->Is<Syntax::MapNode>();
  if (!used && written) {
    Report(span, DiagnosticSeverity::Error, u"WD5005", Wording::Prose(message));
    return;
  }
  WarnUnless(used, span, u"WD5005", message);
}

// Finds the text a raw-text parameter reads from an unquoted word, with its place in the source.
// Empty means the argument is an ordinary expression. A result also implies that region.Scope is
// set, which ClaimTyped relies on when it dereferences the scope.
std::optional<Analyzer::WrittenWord> Analyzer::WordAsWritten(const ArgumentNode& argument,
                                                             const ParameterSlot& slot,
                                                             const ExpressionRegion& region) {
  if (!slot.RawText || !argument.Value || !region.Scope) return std::nullopt;
  const Analysis::Scope& scope = *region.Scope;
  if (const BareWordAnswer bare = BareWord(argument); bare.Found) {
    const TextSpan span = region.ToSource(bare.Identifier->Span);
    // A name the scope holds stands for its value, not for its spelling, and a negated word isn't
    // a plain word either.
    if (bare.Negated || scope.Lookup(*bare.Word, span.Start, false)) return std::nullopt;
    return WrittenWord{*bare.Word, span};
  }
  // A raw word (dark-blue, en-GB) is read as written unless a name in it is
  // one the scope holds, which makes it arithmetic; a handle's @word is not.
  ExprPtr value = argument.Value;
  // dark-blue parses as dark minus blue, so only a binary node can be such a word. One that
  // CheckMoneyLiteral accepts is turned away too.
  if (*slot.RawText == u"handle"sv || !value->Is<Syntax::BinaryNode>() ||
      !Core::Lowering::IsRawWord(value, true) ||
      CheckMoneyLiteral(value, region, region.Scope, false)) {
    return std::nullopt;
  }
  bool bound = false;
  // Walks the expression with its own stack and stops at the first name in scope. If blue is a
  // variable, dark-blue is a subtraction and no word is returned.
  std::vector<const Syntax::ExprNode*> pending = {value};
  while (!pending.empty() && !bound) {
    const Syntax::ExprNode* node = pending.back();
    pending.pop_back();
    if (const auto* identifier = node->As<Syntax::IdentifierNode>()) {
      bound = scope.Lookup(identifier->Name, region.ToSource(identifier->Span.Start), false);
      continue;
    }
    node->ForEachChild([&](const Syntax::ExprNode* child) {
      if (child) pending.push_back(child);
    });
  }
  if (bound) return std::nullopt;
  return WrittenWord{Written(value, region), region.ToSource(value->Span)};
}

// Checks the type an argument stands for, not the value's own kind: the type comes from the
// shape's instance or from a type name written as text. An optional parameter given a literal null
// is passed over.
void Analyzer::CheckTypeConstraint(ExprPtr value, const ParameterSlot& slot,
                                   const ExpressionRegion& region) {
  using Syntax::TypeArgumentConstraint;
  if (!value || slot.TypeConstraint == TypeArgumentConstraint::None) return;
  const auto* literal = value->As<LiteralNode>();
  if (!slot.Required && literal && literal->Kind == LiteralKind::Null) return;
  const TypeShape* inferred = Infer(value, region);
  const TypeShape* named = inferred->Instance;
  // Text can name a type, so it is looked up from where it stands in the source. DeclaredRecord is
  // left out: text doesn't count as a type for that constraint.
  if (slot.TypeConstraint != TypeArgumentConstraint::DeclaredRecord && literal &&
      literal->Kind == LiteralKind::String) {
    named = TypeNamed(literal->Text, region.ToSource(value->Span.Start));
  }
  // Nothing is known about this value, so no claim is made. A value of known kind that names no
  // type does go on, with an empty type word that meets none of the constraints.
  if (inferred->Type() == u"any"sv && !named) return;
  const std::u16string type = named ? named->Type() : u"";
  bool holds = true;
  std::u16string_view constraint;
  switch (slot.TypeConstraint) {
    case TypeArgumentConstraint::None:
      return;
    case TypeArgumentConstraint::DeclaredRecord:
      constraint = u"DeclaredRecord";
      // The type word is empty when named is null, so testing for map first also guards the
      // dereferences after it. A map shape without a name, or one with a keyword, isn't a declared
      // record.
      holds = type == u"map"sv && named->Name && !named->Keyword();
      break;
    case TypeArgumentConstraint::Array:
      constraint = u"Array";
      holds = type == u"list"sv;
      break;
    case TypeArgumentConstraint::Iterable: {
      constraint = u"Iterable";
      const Syntax::NativeTypePtr native = type.empty() ? nullptr : Syntax::NativeTypes::Get(type);
      // Besides lists, maps, numbers and text, a native type counts when it has an iteration of
      // its own.
      holds = type == u"list"sv || type == u"map"sv || type == u"number"sv || type == u"string"sv ||
              (native && !native->Iteration.empty());
      break;
    }
    case TypeArgumentConstraint::Mappable:
      constraint = u"Mappable";
      holds = type == u"list"sv || type == u"map"sv;
      break;
  }
  if (holds || FaultsHandled()) return;
  Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5005",
         Wording(u"The '" + slot.Name + u"' argument requires a type with the " +
                 std::u16string(constraint) + u" constraint."));
}

// Runs the checks in a fixed order and stops at the first that reports or owns the argument. Kind,
// callback and special parameter checks come first; the comparison with a declared type comes last
// and only for functions of the script. Moving a step changes which message an argument gets, and
// some later steps count on earlier ones having returned.
void Analyzer::ClaimTyped(const ArgumentNode& argument, const ParameterSlot& slot,
                          const ExpressionRegion& region, std::u16string_view label) {
  (void)label;
  ExprPtr value = argument.Value;
  // A leading-dot word becomes what its parameter takes; the dot checks judge it.
  if (!value ||
      (value->Is<Syntax::LambdaNode>() && value->As<Syntax::LambdaNode>()->IsItemFunction))
    return;
  // A function of the script checks its own parameters' types below.
  if (!slot.ScriptParameter && CheckArgumentKind(argument, slot, region)) return;
  if (slot.NonEmptyText) {
    CheckNonEmptyText(value, slot.Name, region);
    return;
  }
  if (CheckCallbackFits(value, slot, region, label)) return;
  if (CheckBlockGivesValue(value, slot, region)) return;
  if (slot.AcceptsModel) {
    CheckModelArgument(value, region, slot.Type && *slot.Type == u"model|string"sv);
    return;
  }
  if (slot.ScriptParameter && slot.Type && !FaultsHandled()) {
    // Only a literal null is judged, since a variable's value isn't known here. A null that passes
    // is dropped again further down, before the shape comparison.
    if (const auto* literal = value->As<LiteralNode>();
        literal && literal->Kind == LiteralKind::Null && !ParameterTakesNull(*slot.Type)) {
      Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5005",
             Wording(u"The '" + slot.Name + u"' argument needs " +
                     std::u16string(Syntax::Trimming::Trim(*slot.Type)) +
                     u", but this value is null."));
      return;
    }
  }
  if (slot.ScriptParameter && slot.Type && region.Scope) {
    const Core::TypeRefPtr written = Core::TypeRef::Parse(Syntax::Trimming::Trim(*slot.Type));
    // The built-in handling of Mask applies only while the script declares no Mask itself. The
    // lookup uses the largest position there is, so no declaration can lie after it.
    if (written && written->Name == u"Mask"sv && analysis_->RootScope &&
        !analysis_->RootScope->Lookup(u"Mask", INT32_MAX, false)) {
      CheckMasksNamed(value, region, u"The '" + slot.Name + u"' argument", 0);
      return;
    }
  }
  // The match is on the exact words, so int? isn't caught here and goes on to the declared type
  // checks when the function is the script's.
  if (slot.Type &&
      (*slot.Type == u"number"sv || *slot.Type == u"int"sv || *slot.Type == u"float"sv)) {
    CheckNumberArgument(argument, slot, region);
    return;
  }
  // An @name that names nothing is the word a handle parameter reads.
  if (slot.RawText && *slot.RawText == u"handle"sv && region.Scope &&
      IsUnknownReference(value, region, *region.Scope)) {
    // The argument is remembered by its address, so the entry stands for this very node and not
    // for others with the same name. It is noted even when the parameter has no type to check
    // against.
    taken_references_.insert(&argument);
    if (!slot.Type) return;
    const TextSpan span = region.ToSource(value->Span);
    CheckLiteralFits({u"@" + std::u16string(value->As<Syntax::CommandCallNode>()->Name), 0},
                     *slot.Type, span, *region.Scope, span.Start, false, std::nullopt);
    return;
  }
  if (!slot.Type || slot.IsEnum()) return;
  const std::u16string& type = *slot.Type;
  // A word the run reads as text for a function of the script is checked as
  // that text against the parameter's type when the call binds.
  if (slot.ScriptParameter) {
    if (std::optional<WrittenWord> word = WordAsWritten(argument, slot, region)) {
      CheckLiteralFits({word->Text, 0}, type, word->Span, *region.Scope, word->Span.Start, true,
                       std::nullopt);
      return;
    }
  }
  // Only a literal number or text shows its unit, or the lack of one, as written. Any other value
  // given to a duration ends here without a claim.
  if (type == u"duration"sv) {
    const auto* literal = value->As<LiteralNode>();
    if (literal && !literal->Template &&
        (literal->Kind == LiteralKind::Number || literal->Kind == LiteralKind::String)) {
      if (std::optional<std::u16string> form = DurationAsWritten(literal->Text)) {
        ReportDurationUnit(region.ToSource(value->Span), slot.Name, *form, false);
      }
    }
    return;
  }
  if (!slot.ScriptParameter) return;
  if (const auto* literal = value->As<LiteralNode>();
      literal && literal->Kind == LiteralKind::Null) {
    return;
  }
  const TypeShape* shape = Infer(value, region);
  // Kinds are compared first, then the fields of named records. Only when neither finds a misfit
  // is the value passed to CheckTypedLiteral, so the argument gets one message at most from this
  // pair.
  std::optional<std::u16string> problem = AssignProblem(shape, type);
  if (!problem) problem = RecordProblem(shape, type, region.ToSource(value->Span.Start));
  if (!problem) {
    CheckTypedLiteral(value, type, region, *region.Scope, region.ToSource(value->Span.Start));
    return;
  }
  // A run gives a text parameter a list or a map as its text.
  if (Normalised(type) == u"string"sv && shape &&
      (shape->Type() == u"list"sv || shape->Type() == u"map"sv)) {
    return;
  }
  // For a number given to a string parameter named title this reads "The 'title' argument needs
  // string, but this value is a number, not text." TextFixes has a repair for numbers and bools
  // only, so other misfits are reported with an empty list of fixes.
  Report(region.ToSource(value->Span), DiagnosticSeverity::Error, u"WD5005",
         Wording(u"The '" + slot.Name + u"' argument needs " + type + u", but " + *problem + u"."),
         TextFixes(value, shape, type, region).value_or(std::vector<QuickFix>{}));
}

}  // namespace Wendril::Language
