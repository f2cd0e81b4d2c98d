// What each written argument of a call is (a value, a named value, a flag, a
// word a parameter takes) and what is wrong with the call as a whole. The
// interpreter's own binder decides which argument fills which parameter, so a
// call the checker accepts binds the same way when it runs.
#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory_resource>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Metadata/BindingPlan.h"
#include "Wendril.Syntax/Metadata/CodeArguments.h"
#include "Wendril.Syntax/Metadata/RetiredMembers.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TypeText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using Syntax::ArgumentBinding;
using Syntax::ArgumentForm;
using Syntax::ArgumentNode;
using Syntax::ArgumentShape;
using Syntax::BindingPlan;
using Syntax::BindingProblem;
using Syntax::BindingProblemKind;
using Syntax::BindingRole;
using Syntax::DiagnosticSeverity;
using Syntax::QuickFix;
using Syntax::TextSpan;
using Syntax::Wording;

namespace {

// std::to_string gives plain ASCII digits, so decoding them as UTF-8 yields the same digits as
// UTF-16 for the messages.
std::u16string Number(int64_t n) { return Syntax::Utf8::Decode(std::to_string(n)); }

// The separator goes in front of each name but the first: no names give an empty text, and one
// name stands alone.
std::u16string Joined(const std::vector<std::u16string>& names, std::u16string_view by) {
  std::u16string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += by;
    out += names[i];
  }
  return out;
}

// An unnamed argument whose error node covers no text, so nothing was written there. An error node
// with a length, or one behind a name, still counts as an argument and keeps its place in the
// call.
bool IsEmptyError(const ArgumentNode* argument) {
  return !argument->Name && argument->Value && argument->Value->Is<Syntax::ErrorNode>() &&
         argument->Value->Span.Length == 0;
}

// A missing value or any other kind of node gives false. Only the literal's text is compared, not
// its kind.
bool IsLiteralWord(Syntax::ExprPtr value, std::u16string_view word) {
  const auto* literal = value ? value->As<Syntax::LiteralNode>() : nullptr;
  return literal && literal->Text == word;
}

// Whether BareWord could find a word in the argument (a name, or `not` and a name).
bool MayBeWord(const ArgumentNode& argument) {
  // The operator isn't looked at, so `-x` passes too. That only costs the slower path; what
  // matters is that nothing BareWord accepts is refused here, or a call with a bare word would be
  // bound as plain values.
  Syntax::ExprPtr value = argument.Value;
  if (const auto* unary = value ? value->As<Syntax::UnaryNode>() : nullptr) value = unary->Operand;
  return value && value->Is<Syntax::IdentifierNode>();
}

// Values that are plainly there in the written code. A variable or a call isn't one, as what it
// yields is known only when it runs; CheckGroups counts on this to report only certain clashes.
bool IsClearValue(Syntax::ExprPtr value) {
  return value && (value->Is<Syntax::LiteralNode>() || value->Is<Syntax::ListNode>() ||
                   value->Is<Syntax::MapNode>() || value->Is<Syntax::LambdaNode>());
}

}  // namespace

// Judged from the syntax alone: `wide` gives the word wide, and `not wide` gives the same word
// with Negated set. Whether the name means something in scope isn't asked here;
// CheckNamedArguments adds that test in its own lambda.
Analyzer::BareWordAnswer Analyzer::BareWord(const ArgumentNode& argument) {
  BareWordAnswer answer;
  Syntax::ExprPtr value = argument.Value;
  if (const auto* unary = value ? value->As<Syntax::UnaryNode>() : nullptr) {
    if (unary->Operator != u"not"sv || !unary->Operand ||
        !unary->Operand->Is<Syntax::IdentifierNode>()) {
      return answer;
    }
    value = unary->Operand;
    answer.Negated = true;
  }
  const auto* identifier = value ? value->As<Syntax::IdentifierNode>() : nullptr;
  // A fresh answer is returned because Negated may be set by now: `not _` must come out as no word
  // at all, not as a negated one.
  if (!identifier || identifier->Name == u"_"sv) return BareWordAnswer{};
  answer.Found = true;
  answer.Word = std::u16string(identifier->Name);
  // Points into the syntax tree, so the answer must not outlive the nodes of the argument.
  answer.Identifier = identifier;
  return answer;
}

// Runs both checks, but answers only for the type words. When the answer is true, the callers
// leave out ClaimTyped for this argument.
bool Analyzer::TypeWordsTaken(const ArgumentNode& argument, const ParameterSlot& slot,
                              const ExpressionRegion& region) {
  const bool taken = CheckTypeWords(argument, slot, region);
  // After the type words, whose report of a type written in quotes comes with its fix.
  CheckTypeConstraint(argument.Value, slot, region);
  return taken;
}

// For callers that keep no binder slots of their own: the empty span makes the full version build
// them from the parameter slots if it has to ask the binder.
bool Analyzer::CheckNamedArguments(std::u16string_view label,
                                   const std::vector<const ArgumentNode*>& written, int32_t piped,
                                   const SlotLists& slot_lists, const ExpressionRegion& region,
                                   TextSpan call_span) {
  return CheckNamedArguments(label, written, piped, slot_lists, {}, region, call_span);
}

// Works in stages: turn the arguments into shapes, bind them, report unknown names, check each
// bound argument, then judge the call as a whole. False means the last stage wasn't reached, as
// for a call that uses no names, so missing or surplus arguments weren't judged here; reports on
// single arguments may have been made all the same.
bool Analyzer::CheckNamedArguments(std::u16string_view label,
                                   const std::vector<const ArgumentNode*>& written, int32_t piped,
                                   const SlotLists& slot_lists,
                                   std::span<const BindingPlan::SlotSpan> bound,
                                   const ExpressionRegion& region, TextSpan call_span) {
  if (slot_lists.empty()) return false;
  // The call's working lists are short and gone when it is judged: they stand
  // on the stack, and go to the heap only past a few items. The maps below take
  // their memory from the stack too, and are filled only for a call with problems.
  std::array<std::byte, kCallMemory> memory;
  // Once the buffer is full, the resource takes more from the default one, and it gives memory
  // back only when it is destroyed. It must stand before the maps and vectors that use it, and
  // after the buffer, so that destruction runs in the right order.
  std::pmr::monotonic_buffer_resource local(memory.data(), memory.size());
  Syntax::InlineList<const ArgumentNode*, 8> kept;
  for (const ArgumentNode* argument : written) {
    // From here on, places count the kept arguments, not the written ones. Argument indexes also
    // count the piped values first: with one piped value, index 1 is kept[0].
    if (argument && !IsEmptyError(argument)) kept.push_back(argument);
  }
  // Only the reports spell the label out as text.
  auto label_text = [label] { return std::u16string(label); };

  // A bare word here is a name that reads as no value in scope: a variable,
  // constant, type or import written without `$` is the expression walk's.
  auto bare = [&](const ArgumentNode& argument) {
    // With no scope to ask, each word that BareWord finds stays a word. With one, a name that is
    // found at its own position in the source is an ordinary expression, and the empty answer says
    // so.
    BareWordAnswer answer = BareWord(argument);
    if (!answer.Found || !region.Scope) return answer;
    if (region.Scope->Lookup(*answer.Word, region.ToSource(answer.Identifier->Span.Start), false)) {
      return BareWordAnswer{};
    }
    return answer;
  };

  // A group in one of the signatures is enough to turn this on. A call of values alone then still
  // goes to the binder and on to the group checks at the end.
  bool uses_names = false;
  for (const SlotList& list : slot_lists) {
    for (const ParameterSlot& slot : list) uses_names = uses_names || slot.InGroup();
  }
  // Values alone (nothing named, nothing that may read as a bare word) against one list of
  // slots none of which is taken by name bind in place: such a call, as most are, needs no
  // shapes for the binder.
  const bool plain = !uses_names && slot_lists.size() == 1 &&
                     std::none_of(kept.begin(), kept.end(), [](const ArgumentNode* argument) {
                       return argument->Name || MayBeWord(*argument);
                     });
  Syntax::InlineList<ArgumentShape, 8> shapes;
  // Piped values come first, so that their indexes run from 0 to piped - 1. A plain call skips
  // this loop and the next and leaves shapes empty, which later reads of shapes must allow for.
  for (int32_t i = 0; i < piped && !plain; ++i) {
    ArgumentShape shape;
    shape.Form = ArgumentForm::Piped;
    shapes.push_back(std::move(shape));
  }
  bool named_seen = false;
  for (size_t k = 0; k < kept.size() && !plain; ++k) {
    const ArgumentNode* argument = kept[k];
    ArgumentShape shape;
    BareWordAnswer word = bare(*argument);
    // With `side: left`, the shape gets the name side and the word left, unless left is found in
    // scope. With `side: not left` it gets no word, and the value is treated like any other
    // expression.
    if (argument->Name) {
      uses_names = true;
      shape.Form = ArgumentForm::Named;
      shape.Name = std::u16string(argument->Name.value());
      // A named argument written as a flag carries no word of its own, so whatever was read from
      // its value is dropped.
      if (argument->IsFlag) {
        word = BareWordAnswer{};
      } else if (word.Found && !word.Negated) {
        shape.Word = std::move(word.Word);
      }
      named_seen = true;
    } else if (word.Found) {
      uses_names = true;
      shape.Form = ArgumentForm::Bare;
      shape.Word = std::move(word.Word);
      shape.Negated = word.Negated;
      // Only a named argument sets named_seen; a bare word doesn't. In `1, wide, 2` the 2 is still
      // a Value, while in `size: 1, 2` it is Late.
      shape.AfterNamed = named_seen;
    } else {
      shape.Form = named_seen ? ArgumentForm::Late : ArgumentForm::Value;
    }
    shapes.push_back(std::move(shape));
  }
  // Turns the binder's argument index back into its node. Piped values have no node and give null,
  // so the checks below test for null before they read one.
  auto node_of = [&](int32_t index) -> const ArgumentNode* {
    const int32_t at = index - piped;
    return at >= 0 && at < static_cast<int32_t>(kept.size()) ? kept[static_cast<size_t>(at)]
                                                             : nullptr;
  };

  // Values written in place alone, against one list of slots none of which is taken by name,
  // bind each to the slot at its place (past them, to the rest) with nothing wrong the checks
  // below would read: the binder is asked only for a call that names, flags or words something.
  std::optional<BindingPlan> chosen;
  int32_t index = 0;
  Syntax::InlineList<ArgumentBinding, 8> placed;
  if (!uses_names && slot_lists.size() == 1) {
    const SlotList& only = slot_lists.front();
    const auto count = static_cast<int32_t>(only.size());
    // The first variadic slot takes what is left over. With three slots, the last one variadic,
    // five arguments go to slots 0, 1, 2, 2, 2. With no variadic slot the last two get -1, and the
    // checks below then see no slot.
    int32_t rest = -1;
    for (int32_t k = 0; k < count && rest < 0; ++k) {
      if (only[static_cast<size_t>(k)].Variadic) rest = k;
    }
    // A plain call made no shapes, so its arguments are counted from the piped and kept ones.
    // Otherwise there is one shape for each of them, and both ways give the same number.
    const int32_t given =
        plain ? piped + static_cast<int32_t>(kept.size()) : static_cast<int32_t>(shapes.size());
    for (int32_t i = 0; i < given; ++i) {
      ArgumentBinding binding;
      binding.Argument = i;
      binding.Slot = i < count ? i : rest;
      binding.Position = i;
      placed.push_back(std::move(binding));
    }
  } else {
    // The binder's slots: the caller's where it keeps them, else made for this call.
    Syntax::InlineList<Syntax::BindingSlot, 8> made;
    Syntax::InlineList<BindingPlan::SlotSpan, 4> made_lists;
    if (bound.empty()) {
      for (const SlotList& list : slot_lists) {
        for (const ParameterSlot& slot : list) made.push_back(slot.Plan());
      }
      // The spans are cut only after all slots are in, since a push that makes the list grow can
      // move its items and leave earlier spans dangling. Lists of two and three slots give five
      // items, with spans starting at 0 and 2.
      size_t at = 0;
      for (const SlotList& list : slot_lists) {
        made_lists.push_back(BindingPlan::SlotSpan(made.data() + at, list.size()));
        at += list.size();
      }
      // This now refers to lists that end with this block, so bound must not be read after it.
      bound = {made_lists.data(), made_lists.size()};
    }
    Syntax::BindingOptions options;
    // A word that may spell a literal (an amount such as GBP5) is left to the
    // literal checks: when in doubt the binding takes it.
    options.Infers = [&](int32_t at, int32_t) {
      const ArgumentNode* node = node_of(at);
      const ArgumentShape& shape = shapes[static_cast<size_t>(at)];
      if (!node || shape.Negated || !shape.Word) return false;
      // A digit anywhere is the sign: GBP5 may be a literal, while left can't be one. Words with
      // `not` in front and piped values were turned away above.
      return std::any_of(shape.Word->begin(), shape.Word->end(),
                         [](char16_t c) { return c >= u'0' && c <= u'9'; });
    };
    auto [plan, at] = BindingPlan::Choose(
        bound, std::span<const ArgumentShape>(shapes.data(), shapes.size()), &options);
    // With no signature chosen there are no slots to check against, so the call is left with
    // nothing reported here.
    if (!plan || at < 0) return false;
    chosen = std::move(plan);
    index = at;
  }
  // The spans look into chosen or placed, which therefore must stay unchanged until the end of the
  // method. Arguments placed without the binder have no problems at all.
  const std::span<const BindingProblem> plan_problems =
      chosen ? chosen->Problems() : std::span<const BindingProblem>();
  const std::span<const ArgumentBinding> plan_bindings =
      chosen ? chosen->Bindings() : std::span<const ArgumentBinding>(placed.data(), placed.size());
  // From here on, slot numbers mean places in this one signature. Only the list of known names
  // below still looks at the others.
  const SlotList& slots = slot_lists[static_cast<size_t>(index)];

  // Names that no signature has.
  std::vector<const BindingProblem*> unknown;
  for (const BindingProblem& problem : plan_problems) {
    if (problem.Kind == BindingProblemKind::UnknownName) unknown.push_back(&problem);
  }
  if (!unknown.empty()) {
    std::vector<std::u16string> known;
    for (const SlotList& list : slot_lists) {
      for (const ParameterSlot& slot : list) {
        // A name shared by several signatures is listed once. A variadic slot is left out, so its
        // name is neither suggested nor listed as a parameter.
        if (!slot.Variadic && std::find(known.begin(), known.end(), slot.Name) == known.end())
          known.push_back(slot.Name);
      }
    }
    for (const BindingProblem* problem : unknown) {
      const ArgumentNode* node = node_of(problem->Argument);
      if (!node || !node->Name) continue;
      const std::u16string name(node->Name.value());
      // A retired name gets no report at this point, yet the call still counts as judged, because
      // the return below doesn't depend on a report being made.
      if (Syntax::RetiredMembers::Argument(label, name)) continue;
      std::u16string message = label_text() + u" has no parameter named '" + name + u"'.";
      std::optional<std::u16string> closest = Syntax::Spelling::Closest(name, known);
      if (closest) message += u" Did you mean '" + *closest + u"'?";
      if (!known.empty()) {
        message += u" Its parameters are: " + Joined(known, u", ") + u".";
      } else {
        message += u" " + label_text() + u" takes no named arguments.";
      }
      const TextSpan span = region.ToSource(node->NameSpan);
      std::vector<QuickFix> fixes;
      // Only a near name gives a fix. It replaces just the name, so the value behind it stays as
      // written.
      if (closest) fixes.push_back(QuickFix::Replace(u"Change to " + *closest, span, *closest));
      Report(span, DiagnosticSeverity::Error, u"WD5007", Wording(message), std::move(fixes));
    }
    // The remaining checks are skipped: an argument with an unknown name fills no parameter, so
    // going on could also report that parameter as missing, for the same mistake.
    return true;
  }

  // A call that binds cleanly, as most do, needs no table of its problems.
  const bool problems = !plan_problems.empty();
  // Keyed by argument index for the binding loop. If an argument has several such problems,
  // emplace keeps the first.
  std::pmr::map<int32_t, const BindingProblem*> given_twice(&local);
  // Both tables are empty when there are no problems, so each read of them below must test
  // `problems` first. When there are some, the binder was asked, which means that shapes were made
  // and the indexes fit.
  std::pmr::vector<bool> not_a_value(problems ? shapes.size() : 0, false, &local);
  std::pmr::vector<bool> named_only(problems ? shapes.size() : 0, false, &local);
  for (const BindingProblem& problem : plan_problems) {
    if (problem.Argument < 0 || problem.Argument >= static_cast<int32_t>(shapes.size())) continue;
    const auto at = static_cast<size_t>(problem.Argument);
    if (problem.Kind == BindingProblemKind::NotAValue) not_a_value[at] = true;
    if (problem.Kind == BindingProblemKind::GivenTwice)
      given_twice.emplace(problem.Argument, &problem);
    if (problem.Kind == BindingProblemKind::NamedOnly) named_only[at] = true;
    if (problem.Kind == BindingProblemKind::PositionalOnly) {
      const ArgumentNode* node = node_of(problem.Argument);
      if (!node || !node->Name || !node->Value) continue;
      // Declared out here because the report gets a pointer to it. It stays empty, and the pointer
      // null, when the problem names no slot or the slot has no function signature.
      std::optional<Syntax::SignatureView> view;
      if (problem.Slot >= 0 && problem.Slot < static_cast<int32_t>(slots.size())) {
        if (const auto& callback = slots[static_cast<size_t>(problem.Slot)].FunctionSignature) {
          view = callback->View();
        }
      }
      // The fix deletes from the start of the name to the start of the value, so `each: $f`
      // becomes `$f`. With the name at 10 and the value at 16, six characters go.
      const TextSpan name_span = region.ToSource(node->NameSpan);
      const int32_t value_start = region.ToSource(node->Value->Span.Start);
      Report(
          name_span, DiagnosticSeverity::Error, u"WD5008",
          Wording(Syntax::ParameterList::CallbackByName(label, view ? &*view : nullptr)),
          {QuickFix::Replace(u"Pass the function in its place",
                             {name_span.Start, std::max(0, value_start - name_span.Start)}, u"")});
    }
  }

  // Read only by the group checks of a call that uses names.
  std::pmr::map<int32_t, const ArgumentNode*> at_position(&local);
  // What each argument of a plain call, which made no shapes, is.
  static const ArgumentShape kValue;
  // The order of these checks matters: an argument reported as given twice, as taken only by name
  // or as no value goes no further, so one mistake doesn't also draw the type and enum reports. A
  // duplicate also stops before it is noted for the groups.
  for (const ArgumentBinding& binding : plan_bindings) {
    const auto at = static_cast<size_t>(binding.Argument);
    // A plain call has no shapes, so its arguments share one default shape, which carries no word
    // and no name.
    const ArgumentShape& shape = at < shapes.size() ? shapes[at] : kValue;
    const ArgumentNode* node = node_of(binding.Argument);
    const ParameterSlot* slot =
        binding.Slot >= 0 && binding.Slot < static_cast<int32_t>(slots.size())
            ? &slots[static_cast<size_t>(binding.Slot)]
            : nullptr;
    if (auto twice = given_twice.find(binding.Argument); twice != given_twice.end()) {
      if (!node) continue;
      // The name to show is the one written, else the bare word, else that of the slot it was
      // bound to.
      std::u16string name = node->Name   ? std::u16string(node->Name.value())
                            : shape.Word ? *shape.Word
                            : slot       ? slot->Name
                                         : std::u16string();
      // The earlier argument decides the wording: a piped value, a value written in place, or else
      // a name or word given before. Slots count from 0, so slot 1 reads as argument 2.
      const int32_t first = twice->second->First;
      std::u16string message;
      if (first >= 0 && first < piped) {
        message = u"'" + name + u"' is already given as argument 1 (the piped value).";
      } else if (first >= 0 && first < static_cast<int32_t>(shapes.size()) &&
                 shapes[static_cast<size_t>(first)].Form == ArgumentForm::Value) {
        message = u"'" + name + u"' is already given as argument " +
                  Number(static_cast<int64_t>(twice->second->Slot) + 1) + u".";
      } else {
        message = u"'" + name + u"' is given twice.";
      }
      const TextSpan span = region.ToSource(node->Name ? node->NameSpan : node->Span);
      Report(span, DiagnosticSeverity::Error, u"WD5008", Wording(message));
      continue;
    }
    // Only the first argument at a position is kept. This must come before the Rest, named-only
    // and not-a-value exits, so that CheckGroups also learns of arguments that leave the loop
    // there.
    if (uses_names && binding.Position >= 0 && !at_position.count(binding.Position))
      at_position.emplace(binding.Position, node);
    if (!node || binding.Role == BindingRole::Rest) continue;
    // A value written in place has landed on a member of a group, which can be given only by name.
    if (problems && named_only[at] && slot &&
        (shape.Form == ArgumentForm::Value || shape.Form == ArgumentForm::Late)) {
      Report(region.ToSource(node->Span), DiagnosticSeverity::Error, u"WD5008",
             Wording(label_text() + u" takes '" + slot->Name +
                     u"' by name, as one of a group: write " + slot->Name + u": and the value."));
      continue;
    }
    if (problems && not_a_value[at]) {
      ReportNotAValue(label, *node, shape, slot, slots, region);
      continue;
    }
    switch (binding.Role) {
      case BindingRole::Word:
        if (!slot) break;
        NoteExpected(*node, *slot, region);
        // ClaimTyped is asked only when the type words didn't take the argument, so that one
        // argument isn't claimed twice.
        if (!TypeWordsTaken(*node, *slot, region)) ClaimTyped(*node, *slot, region, label);
        break;
      case BindingRole::Inferred:
        break;
      // A bare word has matched a parameter's name. That is right for a true/false parameter; the
      // rest of this case is for one that wants a value.
      case BindingRole::Flag: {
        if (!slot || slot->Flag || !shape.Word) break;
        const std::u16string& word = *shape.Word;
        const ParameterSlot* plural = nullptr;
        for (const ParameterSlot& other : slots) {
          // Looks for a flag that is this word with an s. If `row` is a parameter and `rows` a
          // flag, `row` alone is told to write `row: 0` for one or `rows` for all.
          if (other.Flag && other.Name == word + u"s") {
            plural = &other;
            break;
          }
        }
        const bool typed = slot->Type && (*slot->Type == u"number"sv || *slot->Type == u"int"sv ||
                                          *slot->Type == u"float"sv || *slot->Type == u"string"sv);
        // Reports only where the slot plainly wants something other than true or false. A slot
        // with some other type, or with none given, is let through.
        if (!plural && !slot->IsEnum() && !slot->TypeName && !slot->NonEmptyText && !typed) break;
        const TextSpan span = region.ToSource(node->Span);
        if (plural) {
          std::vector<QuickFix> fixes;
          // The span covers the whole argument, `not` included, so this fix on `not row` would
          // turn it into `rows` and reverse its meaning.
          if (!shape.Negated)
            fixes.push_back(QuickFix::Replace(u"Change to " + plural->Name, span, plural->Name));
          Report(span, DiagnosticSeverity::Error, u"WD5008",
                 Wording(u"'" + word + u"' picks one " + word + u", so it needs a value: " + word +
                         u": 0. For every " + word + u", write " + plural->Name + u"."),
                 std::move(fixes));
        } else {
          Report(
              span, DiagnosticSeverity::Error, u"WD5008",
              Wording(u"'" + word + u"' isn't a true/false parameter of " + label_text() +
                      u", so it can't be written as a flag. Give it a value: " + word + u": ..."));
        }
        break;
      }
      // Ordinary values. A dot argument is claimed in its own way and leaves early, so neither the
      // type checks nor the check of list items sees it.
      default:
        if (!slot) break;
        NoteExpected(*node, *slot, region);
        CheckFlagLiteral(*node, *slot, region);
        CheckEnumLiteral(label, *node, *slot, region);
        if (IsDotArgument(*node)) {
          ClaimDotArgument(label, *node, *slot, region);
          break;
        }
        if (!TypeWordsTaken(*node, *slot, region)) ClaimTyped(*node, *slot, region, label);
        ResolveEnumItems(label, *node, *slot, region);
        break;
    }
  }
  // Nothing named, flagged or worded, and no groups: the checks of the call as a whole below are
  // not for it.
  if (!uses_names) return false;

  // One report is enough: the first such problem ends the method, and neither missing parameters
  // nor groups are looked at. With one slot and two arguments it reads `takes at most 1 argument,
  // but 2 were given`.
  for (const BindingProblem& problem : plan_problems) {
    if (problem.Kind != BindingProblemKind::TooMany) continue;
    const auto n = static_cast<int64_t>(slots.size());
    Report(call_span, DiagnosticSeverity::Error, u"WD5004",
           Wording(label_text() + u" takes at most " + Number(n) + u" argument" +
                   (n == 1 ? u"" : u"s") + u", but " + Number(problem.Count) + u" " +
                   (problem.Count == 1 ? u"was" : u"were") + u" given."));
    return true;
  }
  // Each argument left without a slot is reported where it stands, while missing parameters are
  // gathered into a single report on the call, such as `needs a value for 'a' and 'b'`.
  std::vector<std::u16string> missing;
  for (const BindingProblem& problem : plan_problems) {
    if (problem.Kind == BindingProblemKind::NoSlotLeft) {
      const ArgumentNode* node = node_of(problem.Argument);
      Report(node ? region.ToSource(node->Span) : call_span, DiagnosticSeverity::Error, u"WD5004",
             Wording(label_text() + u" has no parameter left for this argument."));
    } else if (problem.Kind == BindingProblemKind::Missing) {
      std::u16string name = problem.Name ? *problem.Name
                            : problem.Slot >= 0 && problem.Slot < static_cast<int32_t>(slots.size())
                                ? slots[static_cast<size_t>(problem.Slot)].Name
                                : std::u16string();
      missing.push_back(u"'" + name + u"'");
    }
  }
  if (!missing.empty()) {
    Report(call_span, DiagnosticSeverity::Error, u"WD5004",
           Wording(label_text() + u" needs a value for " + Joined(missing, u" and ") + u"."));
  }
  // Comes last because it needs at_position, which the binding loop has filled by now.
  CheckGroups(label, slots, at_position, region, call_span);
  return true;
}

// Handles a word that the binder could not take as a value. Written bare before any named
// argument, it may be a mistyped flag or an enum word; after a name, or as a named argument's
// value, it is judged against its slot.
void Analyzer::ReportNotAValue(std::u16string_view label, const ArgumentNode& argument,
                               const ArgumentShape& shape, const ParameterSlot* slot,
                               const SlotList& slots, const ExpressionRegion& region) {
  const std::u16string word = shape.Word.value_or(u"");
  if (shape.Form != ArgumentForm::Named && !shape.AfterNamed) {
    if (slot && slot->IsEnum()) {
      ResolveEnumWord(label, argument, *slot, word, region);
      return;
    }
    std::vector<std::u16string> candidates;
    // The names that could be meant as a flag. Variadic and positional-only parameters are left
    // out, since suggesting their names would lead to another error.
    for (const ParameterSlot& s : slots) {
      if (!s.Variadic && !s.PositionalOnly) candidates.push_back(s.Name);
    }
    std::optional<std::u16string> closest = Syntax::Spelling::Closest(word, candidates);
    // Without a near name there is nothing useful to suggest, and this method reports nothing.
    if (!closest) return;
    const BareWordAnswer bare = BareWord(argument);
    // Marks the word without its `not`, so the fix turns `not wdie` into `not wide` and keeps the
    // sense.
    const TextSpan span = region.ToSource(bare.Identifier ? bare.Identifier->Span : argument.Span);
    Report(span, DiagnosticSeverity::Error, u"WD5007",
           Wording(std::u16string(label) + u" has no flag '" + word + u"'. Did you mean '" +
                   *closest + u"'?"),
           {QuickFix::Replace(u"Change to " + *closest, span, *closest)});
    return;
  }
  if (slot) ResolveEnumWord(label, argument, *slot, word, region);
}

// A word the slot accepts ends this without a report. Otherwise the order decides: first yes or no
// given to a flag, then a wrong enum word, and last a word where plain text was probably meant.
void Analyzer::ResolveEnumWord(std::u16string_view label, const ArgumentNode& argument,
                               const ParameterSlot& slot, std::u16string_view word,
                               const ExpressionRegion& region) {
  const BareWordAnswer bare = BareWord(argument);
  // Marks the bare word if there is one, else the value, else the whole argument.
  const TextSpan span = region.ToSource(
      bare.Found ? bare.Identifier->Span : (argument.Value ? argument.Value->Span : argument.Span));
  if (slot.Match(word)) return;
  if (!slot.IsEnum() && slot.Flag && argument.Name && Syntax::CodeArguments::IsBoolWord(word)) {
    // With `wrap: no` this is `not wrap`, and a word that Read gives no answer for ends up the
    // same way. The report marks the word, but the fix replaces the whole argument, name included.
    const std::u16string flag =
        Syntax::FlagText::Read(word).value_or(false) ? slot.Name : u"not " + slot.Name;
    Report(span, DiagnosticSeverity::Error, u"WD6011",
           Wording(u"Write " + flag +
                   u": in a .wendril file yes and no aren't true and false, and a true/false "
                   u"option is a flag (" +
                   slot.Name + u" on its own for true, not " + slot.Name + u" for false)."),
           {QuickFix::Replace(u"Write " + flag, region.ToSource(argument.Span), flag)});
    return;
  }
  if (slot.IsEnum()) {
    ReportBadValue(label, slot, word, span, false);
    return;
  }
  // A word that may be a literal of a type the checker can't read yet stays unreported.
  if (!bare.Found || slot.Type) return;
  // The fix puts quotes around the word where it stands. The variable form is only mentioned,
  // since nothing shows that such a variable exists.
  const std::u16string w(word);
  Report(span, DiagnosticSeverity::Error, u"WD2004",
         Wording(u"'" + w + u"' isn't a value. '" + slot.Name + u"' of " + std::u16string(label) +
                 u" isn't an enum, so write text in quotes ('" + w + u"') or a variable ($" + w +
                 u")."),
         {QuickFix::Replace(u"Quote as '" + w + u"'", span, u"'" + w + u"'")});
}

// The counterpart of ResolveEnumWord for a word given as text. The last argument of the report
// says that the word was quoted, so the fix quotes its replacement too.
void Analyzer::CheckEnumLiteral(std::u16string_view label, const ArgumentNode& argument,
                                const ParameterSlot& slot, const ExpressionRegion& region) {
  // A built-in's handler reads a text given for its words itself, and may take it.
  if (!slot.IsEnum() || !slot.ScriptParameter) return;
  const Syntax::LiteralNode* literal = PlainTextLiteral(argument.Value);
  if (!literal || slot.Match(literal->Text)) return;
  ReportBadValue(label, slot, literal->Text, region.ToSource(literal->Span), true);
}

// Checks the items of a list written out in the call. A variable that holds a list isn't looked
// into, and items that are neither names nor plain text pass without a report.
void Analyzer::ResolveEnumItems(std::u16string_view label, const ArgumentNode& argument,
                                const ParameterSlot& slot, const ExpressionRegion& region) {
  const auto* list = argument.Value ? argument.Value->As<Syntax::ListNode>() : nullptr;
  if (!list || !slot.IsEnumList() || (slot.Type && *slot.Type == u"type"sv)) return;
  // ReportBadValue reads the allowed words from Values, so it gets a copy of the slot with the
  // item words put there. Matching still asks the original slot, through MatchItem.
  ParameterSlot items = slot;
  items.Values = slot.ItemValues;
  const std::u16string item_type =
      slot.Type ? Syntax::TypeText::ItemOf(*slot.Type).value_or(u"") : std::u16string();
  for (Syntax::ExprPtr item : list->Items) {
    if (!item) continue;
    const int32_t at = region.ToSource(item->Span.Start);
    // Dot items are tried first, with the item type worked out above, or an empty one when the
    // slot's type gives none. An item claimed here needs no enum check.
    if (ClaimDot(item, item_type, region, region.Scope ? region.Scope->Innermost(at) : nullptr,
                 at)) {
      continue;
    }
    if (const auto* identifier = item->As<Syntax::IdentifierNode>()) {
      if (identifier->Name == u"_"sv || slot.MatchItem(identifier->Name)) continue;
      // A name found in scope at this point is an expression, whose value isn't known here, so it
      // isn't compared with the words.
      if (region.Scope &&
          region.Scope->Lookup(identifier->Name, region.ToSource(item->Span.Start), false)) {
        continue;
      }
      ReportBadValue(label, items, identifier->Name, region.ToSource(item->Span), false);
    } else if (const Syntax::LiteralNode* literal = PlainTextLiteral(item)) {
      if (slot.MatchItem(literal->Text)) continue;
      ReportBadValue(label, items, literal->Text, region.ToSource(item->Span), true);
    }
  }
}

// The one place that words a bad enum value. The IsEnum test must stay in front, since Values is
// read without a further check.
void Analyzer::ReportBadValue(std::u16string_view label, const ParameterSlot& slot,
                              std::u16string_view word, TextSpan span, bool quoted) {
  if (!slot.IsEnum()) return;
  std::optional<std::u16string> closest = Syntax::Spelling::Closest(word, *slot.Values);
  std::u16string phrase;
  // Three wordings: without a type name, `a valid align for box`; a type name that starts with
  // `one of ` is used as it is; any other gets an article, as in `a side`.
  if (!slot.TypeName) {
    phrase = u"a valid " + slot.Name + u" for " + std::u16string(label);
  } else if (slot.TypeName->starts_with(u"one of ")) {
    phrase = *slot.TypeName;
  } else {
    phrase = u"a " + *slot.TypeName;
  }
  std::u16string message = u"'" + std::u16string(word) + u"' isn't " + phrase + u".";
  if (closest) message += u" Did you mean " + *closest + u"?";
  message += u" Use one of: " + Joined(*slot.Values, u", ") + u".";
  std::vector<QuickFix> fixes;
  if (closest) {
    // A quoted word was marked by its whole literal, so the replacement must bring its own quotes
    // or the fix would leave a bare word.
    fixes.push_back(QuickFix::Replace(u"Change to " + *closest, span,
                                      quoted ? u"'" + *closest + u"'" : *closest));
  }
  Report(span, DiagnosticSeverity::Error, u"WD5009", Wording(message), std::move(fixes));
}

// Applies only in a code file, and only to a true or false written out behind a name: `wrap: true`
// should be `wrap`, and `wrap: false` should be `not wrap`. Both forms mean the same, so this is a
// warning and not an error.
void Analyzer::CheckFlagLiteral(const ArgumentNode& argument, const ParameterSlot& slot,
                                const ExpressionRegion& region) {
  if (!IsCodeFile() || !slot.Flag || !argument.Name || !argument.Value) return;
  const auto* literal = argument.Value->As<Syntax::LiteralNode>();
  if (!literal || literal->Kind != Syntax::LiteralKind::Bool) return;
  const std::u16string name(argument.Name.value());
  const std::u16string flag = literal->Text == u"true"sv ? name : u"not " + name;
  const int32_t start = region.ToSource(argument.NameSpan.Start);
  const TextSpan value = region.ToSource(argument.Value->Span);
  // Runs from the start of the name to the end of the value. With the name at 10 and a value of
  // length 4 at 16, the length is 16 + 4 - 10 = 10.
  const TextSpan span{start, std::max(0, value.Start + value.Length - start)};
  Report(span, DiagnosticSeverity::Warning, u"WD6024",
         Wording(u"'" + name + u"' is a yes/no option, so write it as a flag: " + flag +
                 u". A flag on its own means true, and not in front means false."),
         {QuickFix::Replace(u"Write " + flag, span, flag)});
}

// Judges each group of parameters of which one is to be given. The map's keys are matched with
// slot indexes, and it holds what the binding loop noted for each position.
void Analyzer::CheckGroups(std::u16string_view label, const SlotList& slots,
                           const std::pmr::map<int32_t, const ArgumentNode*>& given,
                           const ExpressionRegion& region, TextSpan call_span) {
  // A list rather than a map, so that groups are reported in the order in which the signature
  // first names them.
  std::vector<std::pair<int32_t, std::vector<int32_t>>> groups;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].InGroup()) continue;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& g) { return g.first == slots[i].Group; });
    // insert returns the place of the new group, which the next line needs because the list may
    // have moved as it grew.
    if (group == groups.end()) group = groups.insert(groups.end(), {slots[i].Group, {}});
    group->second.push_back(static_cast<int32_t>(i));
  }
  for (const auto& [group, members] : groups) {
    std::vector<std::u16string> names;
    std::vector<const ArgumentNode*> arguments;
    for (const int32_t member : members) {
      names.push_back(slots[static_cast<size_t>(member)].Name);
      auto found = given.find(member);
      if (found == given.end() || !found->second) continue;
      const ArgumentNode* argument = found->second;
      // Noted before the null and false test, so a name is recorded even when its value counts as
      // not given.
      if (argument->Name) analysis_->OneOfSpans.insert(region.ToSource(argument->NameSpan));
      // A member written as null or false counts as left out: `a: null, b: 2` gives only b.
      if (IsLiteralWord(argument->Value, u"null") || IsLiteralWord(argument->Value, u"false"))
        continue;
      arguments.push_back(argument);
    }
    // The first member speaks for the whole group. A group is only made together with its first
    // member, so front() is there.
    const bool optional = slots[static_cast<size_t>(members.front())].GroupOptional;
    // The arguments were gathered in slot order. Sorting them by where they stand makes clear[1]
    // the second one written, which is the one to report and remove.
    std::sort(arguments.begin(), arguments.end(), [](const ArgumentNode* a, const ArgumentNode* b) {
      return a->Span.Start < b->Span.Start;
    });
    std::vector<const ArgumentNode*> clear;
    for (const ArgumentNode* argument : arguments) {
      const BareWordAnswer bare = BareWord(*argument);
      if (IsClearValue(argument->Value) || (!argument->Name && bare.Found && !bare.Negated))
        clear.push_back(argument);
    }
    std::optional<std::u16string> problem;
    // `a: 1, b: 2` is a certain clash and is reported. `a: 1, b: $x` has only one clear value and
    // passes, as $x may turn out to be null. With no argument left, GroupProblem is asked about a
    // count of 0 and told whether the group is optional.
    if (!arguments.empty()) {
      if (clear.size() > 1)
        problem = Syntax::ParameterList::GroupProblem(label, names, optional,
                                                      static_cast<int>(clear.size()));
    } else {
      problem = Syntax::ParameterList::GroupProblem(label, names, optional, 0);
    }
    if (!problem) continue;
    // Only the second clear argument is marked and offered for removal, even if there are more.
    // With none, the report marks the call and has no fix.
    const ArgumentNode* extra = clear.size() > 1 ? clear[1] : nullptr;
    const TextSpan span = !extra        ? call_span
                          : extra->Name ? region.ToSource(extra->NameSpan)
                                        : region.ToSource(extra->Span);
    std::vector<QuickFix> fixes;
    if (extra) {
      const std::u16string what =
          extra->Name ? std::u16string(extra->Name.value()) : u"this argument";
      fixes.push_back(
          QuickFix::Replace(u"Remove " + what, ArgumentRemovalSpan(*extra, region), u""));
    }
    Report(span, DiagnosticSeverity::Error, clear.size() > 1 ? u"WD5008" : u"WD5004",
           Wording(*problem), std::move(fixes));
  }
}

// Takes the comma in front along with the argument. In `f(a: 1, b: 2)` the second argument starts
// at 8; the walk goes back over the blank to 7 and over the comma to 6, and cutting from 6 to 12
// leaves `f(a: 1)`.
TextSpan Analyzer::ArgumentRemovalSpan(const ArgumentNode& argument,
                                       const ExpressionRegion& region) {
  std::u16string_view text = region.Source.Value();
  // Keeps the walk below inside the text even if the argument's span points past its end.
  int32_t start = std::clamp(argument.Span.Start, 0, static_cast<int32_t>(text.size()));
  int32_t from = start;
  while (from > 0 && (text[static_cast<size_t>(from) - 1] == u' ' ||
                      text[static_cast<size_t>(from) - 1] == u'\t' ||
                      text[static_cast<size_t>(from) - 1] == u'\n' ||
                      text[static_cast<size_t>(from) - 1] == u'\r')) {
    --from;
  }
  // With no comma in front, as for a first argument, the start is put back and the blanks before
  // it stay.
  if (from > 0 && text[static_cast<size_t>(from) - 1] == u',')
    --from;
  else
    from = start;
  // The walk uses offsets in the region's own text, so each end is mapped to the source only now.
  // The length comes from the mapped ends and is kept from going below zero.
  const int32_t begin = region.ToSource(from);
  const int32_t end = region.ToSource(argument.Span.Start + argument.Span.Length);
  return {begin, std::max(0, end - begin)};
}

}  // namespace Wendril::Language
