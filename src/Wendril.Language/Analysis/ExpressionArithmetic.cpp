// Operators on values of the wrong kind, found from the operands' shapes:
// dates moved by plain numbers, native types without that operator or
// without an order, sets given single items, lists and numbers joined by
// `+`, and maths on text, lists, maps and functions. A warning that rests on
// the text a variable holds waits until the last run and is dropped when the
// variable is ever assigned again. Operands of unknown shape are never judged.
#include <string>

#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/NativeTypeCache.h"
#include "Wendril.Syntax/Grammar/OperatorTable.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/NumberText.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

// Strips only spaces and tabs, from both ends. The result is a view into the caller's text, so it
// is valid only while that text lives.
std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

// The parsed value is thrown away; only whether the whole read succeeds matters. It lets `'12' *
// 3` pass while `'ab' - 3` is judged.
bool ReadsAsNumber(std::u16string_view text) {
  double number = 0;
  return NumberText::TryRead(text, number);
}

// Gives the literal only when its text is fixed: a null node, a literal of another kind and a
// string with a template all give null, because their text can't be judged here.
const LiteralNode* PlainText(ExprPtr node) {
  const auto* literal = node ? node->As<LiteralNode>() : nullptr;
  return literal && literal->Kind == LiteralKind::String && !literal->Template ? literal : nullptr;
}

}  // namespace

// Keeps quoted script text short inside a message. Up to 24 units stay as they are; a text of 30
// is cut to its first 23 plus the ellipsis, which makes 24 again.
std::u16string Analyzer::Shown(std::u16string_view text) {
  if (text.size() > 24) return std::u16string(text.substr(0, 23)) + u"\u2026";
  return std::u16string(text);
}

// Names an operand by its kind and, where possible, by its source text, so an operand written `3`
// of type `number` becomes `a number (3)`.
std::u16string Analyzer::Described(ExprPtr operand, std::u16string_view type,
                                   const ExpressionRegion& region) {
  const std::u16string_view value = region.Source.Value();
  std::u16string_view written;
  // Spans count from the start of the region's text. One that is negative or runs past the end
  // would make substr throw or cut the wrong piece, so `written` stays empty and only the kind is
  // named.
  if (operand && operand->Span.Start >= 0 &&
      operand->Span.End() <= static_cast<int32_t>(value.size())) {
    written = Trimmed(value.substr(operand->Span.Start, operand->Span.Length));
  }
  std::u16string kind;
  if (NativeTypePtr native = NativeTypeCache::Get(type)) {
    kind = native->WithArticle();
  } else if (type == u"number"sv) {
    kind = u"a number";
  } else {
    kind = u"a " + std::u16string(type);
  }
  return written.empty() ? kind : kind + u" (" + Shown(written) + u")";
}

// The first letter is raised by hand, for `a` to `z` only: `d` is 100, minus 32 gives 68, `D`. An
// empty name or another first letter is left alone.
std::u16string Analyzer::NativeValues(std::u16string_view type) {
  std::u16string out(type);
  if (!out.empty() && out[0] >= u'a' && out[0] <= u'z') out[0] = static_cast<char16_t>(out[0] - 32);
  return out + u" values";
}

// Returns the reason an operand can't serve as a number, worded to follow "but" in a message, or
// nothing when it may be one. `used` is set only when the answer rests on a variable's noted text,
// which tells WarnUnless to hold the warning back.
std::optional<std::u16string> Analyzer::NotANumber(ExprPtr operand, const ExpressionRegion& region,
                                                   Analysis::Scope& scope, Symbol*& used) {
  used = nullptr;
  if (!operand) return std::nullopt;
  if (const LiteralNode* text = PlainText(operand)) {
    if (ReadsAsNumber(text->Text)) return std::nullopt;
    return u"'" + Shown(text->Text) + u"' is text";
  }
  const auto* variable = operand->As<VariableNode>();
  if (variable) {
    // Most scripts give no variable a plain text: then none is looked up to ask.
    const int32_t at = region.ToSource(variable->NameSpan().Start);
    if (Symbol* symbol = known_texts_.empty()
                             ? nullptr
                             : scope.Innermost(at)->LookupVariable(variable->Name, at)) {
      if (auto known = known_texts_.find(symbol); known != known_texts_.end()) {
        // A noted text settles the question before any shape is inferred. With `$n` noted as `12`
        // nothing is returned; with `abc` the reason is "$n holds the text 'abc'". `used` is set
        // in both cases but matters only with a reason.
        used = symbol;
        if (ReadsAsNumber(known->second)) return std::nullopt;
        return u"$" + std::u16string(variable->Name) + u" holds the text '" + Shown(known->second) +
               u"'";
      }
    }
  } else if (operand->Is<ListNode>()) {
    // Literal lists, maps and functions are told by their node alone, without inference. A
    // bare-dot lambda is not taken for a function here and goes on to the shape check.
    return std::u16string(u"this is a list");
  } else if (operand->Is<MapNode>()) {
    return std::u16string(u"this is a map");
  } else if (const auto* lambda = operand->As<LambdaNode>(); lambda && !lambda->IsBareDot()) {
    return std::u16string(u"this is a function");
  }
  // Reached by variables without a noted text and by other expressions. A map shape that carries a
  // name is let through, and so is every type but list and map.
  const TypeShape* shape = Infer(operand, region);
  // Most operands are numbers: the words are put together only for one that isn't.
  auto who = [variable] {
    return variable ? u"$" + std::u16string(variable->Name) + u" is" : std::u16string(u"this is");
  };
  if (shape->Type() == u"list"sv) return who() + u" a list";
  if (shape->Type() == u"map"sv && !shape->Name) return who() + u" a map";
  return std::nullopt;
}

// Without a symbol the finding depends on nothing that can change later, so it is reported at
// once. With one, a test and a report are queued, and ReportDeferred decides.
void Analyzer::WarnUnless(Symbol* symbol, TextSpan span, std::u16string_view code,
                          std::u16string message, std::vector<QuickFix> fixes) {
  if (!symbol) {
    Report(span, DiagnosticSeverity::Warning, code, Wording::Prose(message), std::move(fixes));
    return;
  }
  // The closures run after this call has returned, so they must own what they use: the code is
  // copied out of its view, and the message and fixes are moved in. The symbol is held by pointer
  // and must outlive the queue.
  deferred_.push_back({[this, symbol] { return NeverChanges(symbol); },
                       [this, span, code = std::u16string(code), message = std::move(message),
                        fixes = std::move(fixes)] {
                         Report(span, DiagnosticSeverity::Warning, code, Wording::Prose(message),
                                fixes);
                       }});
}

// Only writes other than the declaration count, so `$a = 'x'` alone passes and a second assignment
// fails. The answer is right only once the references of the whole document are gathered, which is
// why callers ask through the queue.
bool Analyzer::NeverChanges(const Symbol* symbol) const {
  for (const SymbolReference* reference : analysis_->ReferencesTo(symbol)) {
    if (reference->IsWrite && !reference->IsDeclaration) return false;
  }
  return true;
}

void Analyzer::ReportDeferred() {
  // The queue is emptied before anything runs, so an action that defers something new adds to a
  // fresh list instead of changing the one being looped over.
  std::vector<Deferred> pending = std::move(deferred_);
  deferred_.clear();
  for (Deferred& deferred : pending) {
    if (deferred.Test()) deferred.Action();
  }
}

// Keeps `known_texts_` in step with the latest value noted for a variable. A plain text replaces
// the old entry; anything else, a template or a missing value included, erases it, or NotANumber
// would quote a text the variable no longer holds.
void Analyzer::NoteKnownText(Symbol* symbol, ExprPtr value) {
  if (!symbol) return;
  NoteSqlSource(symbol, value);
  if (const LiteralNode* text = PlainText(value)) {
    known_texts_[symbol] = std::u16string(text->Text);
  } else {
    known_texts_.erase(symbol);
  }
}

// The checks run from the most specific to the most general: dates, native types, sets, `+`, then
// plain numbers. A stage that recognises its operands returns even when it finds nothing wrong, so
// that one expression isn't judged twice.
void Analyzer::CheckArithmetic(const BinaryNode& node, const ExpressionRegion& region,
                               Analysis::Scope& scope) {
  if (!reports_) return;
  if (FaultsHandled()) return;
  const std::u16string_view op = node.Operator;
  // The operator as written, spelled out only in a report.
  const std::u16string_view written = node.Written.empty() ? node.Operator : node.Written;
  TypeShape* left = Infer(node.Left, region);
  TypeShape* right = Infer(node.Right, region);
  const TextSpan span = region.ToSource(node.Span);
  // Judged only with the date on the left. Joining text with `+`, taking a date from a date, and
  // pairs listed in NativeTypes are accepted. `$date + 5` fails all three and gets the advice on
  // durations; `$date - 'x'` fails too, since text is accepted only for `+`, and its message
  // describes the operand.
  if ((op == u"+"sv || op == u"-"sv) && left->Type() == u"date"sv) {
    std::optional<std::u16string_view> type = TypeInference::OperandType(right);
    if (!type) return;
    if ((op == u"+"sv && *type == u"string"sv) || (op == u"-"sv && *type == u"date"sv) ||
        NativeTypes::Operator(op, u"date", *type)) {
      return;
    }
    const std::u16string message =
        *type == u"number"sv
            ? std::u16string(
                  u"A date moves by a duration ($date + 1d, $date - 2h) or by calendar "
                  u"units ($date->add(days: 1)), not by a plain number.")
            : Core::Values::DateMovesOnlyByDuration(Described(node.Right, *type, region));
    Report(span, DiagnosticSeverity::Error, u"WD5005", Wording::Prose(message));
    return;
  }
  if (CheckNativeArithmetic(node, left, right, region)) return;
  // A set takes a list or another set on its right. An unknown type or `any` might be either, so
  // it passes; `$set + 5` is warned about at the `5`.
  if ((op == u"+"sv || op == u"-"sv) && left->Type() == u"set"sv) {
    if (node.Right && node.Right->Is<ListNode>()) return;
    std::optional<std::u16string_view> type = TypeInference::OperandType(right);
    if (!type || right->Type() == u"any"sv || *type == u"list"sv || right->Type() == u"set"sv)
      return;
    Report(region.ToSource(node.Right->Span), DiagnosticSeverity::Warning, u"WD5005",
           Wording::Prose(Core::SetValue::OperatorNeedsItems(op)));
    return;
  }
  // Every `+` that gets this far ends in this block, because `+` also joins text and lists. Only a
  // list beside a number is judged, and the advice depends on the side: ->push when the list comes
  // first, ->prepend when it comes last.
  if (op == u"+"sv) {
    if (left->Type() == u"list"sv && right->Type() == u"number"sv) {
      Report(region.ToSource(node.Right->Span), DiagnosticSeverity::Warning, u"WD5005",
             Wording::Prose(u"'+' joins two lists, but this is a number. To add an item to a "
                            u"list, use ->push(item)."));
    } else if (left->Type() == u"number"sv && right->Type() == u"list"sv) {
      Report(region.ToSource(node.Left->Span), DiagnosticSeverity::Warning, u"WD5005",
             Wording::Prose(u"'+' joins two lists, but this is a number. To add an item to the "
                            u"start of a list, use ->prepend(item)."));
    }
    return;
  }
  Symbol* left_symbol = nullptr;
  Symbol* right_symbol = nullptr;
  // Both sides are examined before either is reported, because the message for the right side
  // depends on what the left one is.
  const std::optional<std::u16string> a = NotANumber(node.Left, region, scope, left_symbol);
  const std::optional<std::u16string> b = NotANumber(node.Right, region, scope, right_symbol);
  // Text on the left of `*` is repetition, as in `'ab' * 3`, so its warning is dropped further
  // down. The test looks for the word "text" in the reason, so rewording NotANumber's answers
  // changes what counts as repetition.
  const bool repeats = op == u"*"sv && a && a->find(u"text") != std::u16string::npos;
  if (b) {
    std::u16string message =
        u"'" + std::u16string(written) + u"' needs a number here, but " + *b + u".";
    // For `3 * 'ab'` the left side has no reason against it and the right one reads "'ab' is
    // text", so the hint to swap them is added. When the left side is itself wrong, swapping
    // wouldn't help and the hint is left out.
    if (op == u"*"sv && !a && b->find(u"text") != std::u16string::npos) {
      message += u" To repeat text, put the text first: 'ab' * 3.";
    }
    WarnUnless(right_symbol, region.ToSource(node.Right->Span), u"WD5005", std::move(message));
  }
  if (a && !repeats) {
    WarnUnless(left_symbol, region.ToSource(node.Left->Span), u"WD5005",
               u"'" + std::u16string(written) + u"' needs a number here, but " + *a + u".");
  }
}

// True means that a native type takes part and the matter is settled, not that a warning was
// given. False lets CheckArithmetic go on to its other checks.
bool Analyzer::CheckNativeArithmetic(const BinaryNode& node, TypeShape* left, TypeShape* right,
                                     const ExpressionRegion& region) {
  const std::optional<std::u16string_view> tl = TypeInference::OperandType(left);
  const std::optional<std::u16string_view> tr = TypeInference::OperandType(right);
  NativeTypePtr native = tl ? NativeTypeCache::Get(*tl) : nullptr;
  // The right type is tried only when the left one isn't native, as in a number times a native
  // value. The type found here is also the one whose operators the message lists.
  if (!native && tr) native = NativeTypeCache::Get(*tr);
  if (!native) return false;
  const std::u16string_view op = node.Operator;
  // An unknown side, a text on either side or a pair that has the operator ends the check
  // silently. Returning true still matters: false would send the same operands on to the number
  // check.
  if (!tl || !tr || *tl == u"string"sv || *tr == u"string"sv ||
      NativeTypes::Operator(op, *tl, *tr)) {
    return true;
  }
  // A method's result may come from a method of the same name the checker
  // doesn't know the receiver's type for: only operands that are plainly
  // of their type are judged.
  auto called = [](ExprPtr operand) {
    return operand && (operand->Is<MethodCallNode>() || operand->Is<CallNode>() ||
                       operand->Is<PipeNode>() || operand->Is<CommandCallNode>());
  };
  if (called(node.Left) || called(node.Right)) return true;
  std::u16string forms;
  // Gathers the forms to suggest, separated by commas. Forms lacking an operand and ranges are
  // passed over, as they are no replacement for an operator between two values. If none is left,
  // the message says the type has no such operator.
  for (const NativeOperatorInfo& form : NativeTypes::OperatorsFor(op, native->Name)) {
    if (!form.Left || !form.Right || form.Op == u".."sv) continue;
    forms += (forms.empty() ? u"" : u", ") + form.Display();
  }
  std::u16string message = u"'" + std::u16string(op) + u"' doesn't work on " +
                           Described(node.Left, *tl, region) + u" and " +
                           Described(node.Right, *tr, region) + u".";
  if (!forms.empty()) {
    message += u" With " + native->Name + u" it takes " + forms + u".";
  } else {
    message += u" " + NativeValues(native->Name) + u" have no '" + std::u16string(op) + u"'.";
  }
  Report(region.ToSource(node.Span), DiagnosticSeverity::Warning, u"WD5005",
         Wording::Prose(message));
  return true;
}

// One operand of a type without an order is enough to warn, even when the other's type is unknown.
// CheckNativeArithmetic needs both, since there the pair decides.
void Analyzer::CheckNativeOrdering(const BinaryNode& node, const ExpressionRegion& region) {
  if (!reports_) return;
  if (FaultsHandled()) return;
  const std::optional<std::u16string_view> tl =
      TypeInference::OperandType(Infer(node.Left, region));
  const std::optional<std::u16string_view> tr =
      TypeInference::OperandType(Infer(node.Right, region));
  NativeTypePtr native = tl ? NativeTypeCache::Get(*tl) : nullptr;
  if (!native && tr) native = NativeTypeCache::Get(*tr);
  if (!native || native->Ordering != u"none"sv) return;
  Report(region.ToSource(node.Span), DiagnosticSeverity::Warning, u"WD5005",
         Wording::Prose(NativeValues(native->Name) + u" have no order, so '" +
                        std::u16string(node.Operator) +
                        u"' can't compare them. Compare a field, or the text with ->to_string()."));
}

}  // namespace Wendril::Language
