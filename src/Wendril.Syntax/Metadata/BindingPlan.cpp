/*
 * Matches the arguments of a call to the slots of a signature and records a binding for each
 * argument plus the problems found. Make places positional values and bare words, gives named
 * arguments their roles, settles flags and names against a table of filled indexes, lets late
 * values take the gaps, and at the end looks for required slots left empty. The passes must keep
 * this order, since later ones rely on what earlier ones filled. Choose runs Make over several
 * signatures in the sequence Order gives and returns the first plan that binds.
 */
#include "Wendril.Syntax/Metadata/BindingPlan.h"

#include <array>
#include <unordered_map>

#include "Wendril.Syntax/Metadata/Signature.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

// The first match wins, and a rest slot can't be reached by its own name.
int32_t SlotOf(BindingPlan::SlotSpan slots, std::u16string_view name) {
  for (size_t i = 0; i < slots.size(); ++i)
    if (!slots[i].Variadic && slots[i].Name == name) return static_cast<int32_t>(i);
  return -1;
}

// The slots by name for one plan: a scan over the few slots most signatures
// have, a table built on first use past them, so that many named arguments
// against a long signature stay linear.
class SlotNames {
 public:
  SlotNames(BindingPlan::SlotSpan slots, int64_t& steps) : slots_(slots), steps_(steps) {}
  int32_t Find(std::u16string_view name) {
    // Up to 16 slots are scanned on each call; with 17 or more the table is built once and a later
    // lookup counts as one step.
    if (slots_.size() <= kScanned) {
      steps_ += static_cast<int64_t>(slots_.size());
      return SlotOf(slots_, name);
    }
    if (table_.empty()) {
      steps_ += static_cast<int64_t>(slots_.size());
      for (size_t i = 0; i < slots_.size(); ++i) {
        // The keys are views into the slots' names, so the slots must outlive the table. emplace
        // leaves an existing key alone, so the first of two equal names wins, as in SlotOf.
        if (!slots_[i].Variadic) table_.emplace(slots_[i].Name, static_cast<int32_t>(i));
      }
    }
    ++steps_;
    const auto found = table_.find(name);
    return found == table_.end() ? -1 : found->second;
  }

 private:
  static constexpr size_t kScanned = 16;
  BindingPlan::SlotSpan slots_;
  int64_t& steps_;
  std::unordered_map<std::u16string_view, int32_t> table_;
};

int32_t RestOf(BindingPlan::SlotSpan slots) {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].Variadic) return static_cast<int32_t>(i);
  return -1;
}

// Arguments in one call rarely pass this; more spill to the heap.
constexpr size_t kInline = 16;

// A flag or a name waiting for its slot; a named word's matched text waits in
// the argument's binding.
struct Claim {
  std::u16string_view Name;
  int32_t Argument;
  bool Flag;
  BindingRole Role;
};

}  // namespace

// A parameter with a Group of 0 or more can only be given by name and is not required; a rest
// parameter isn't required either.
BindingSlot BindingSlot::From(const ParameterInfo& p) {
  BindingSlot slot;
  slot.Name = p.Name;
  slot.Required = !p.Optional && !p.Rest && p.Group < 0;
  slot.Variadic = p.Rest;
  if (!p.Words.empty()) slot.Values = p.Words;
  slot.RawText = p.RawText();
  slot.NamedOnly = p.Group >= 0;
  slot.PositionalOnly = p.PositionalOnly;
  return slot;
}

// An enum slot ignores case and outer blanks and returns its own spelling: " Left " against "left"
// gives "left". Another slot takes a word only if it has RawText, and a word starting with @ only
// if that is "handle"; the word then comes back as written.
std::optional<std::u16string> BindingSlot::Match(std::u16string_view word) const {
  if (IsEnum()) {
    std::u16string_view trimmed = Trimming::Trim(word);
    for (const std::u16string& value : *Values)
      if (TextCase::EqualsIgnoringCase(value, trimmed)) return value;
    return std::nullopt;
  }
  if (!RawText) return std::nullopt;
  if (word.starts_with(u'@') && *RawText != u"handle") return std::nullopt;
  return std::u16string(word);
}

BindingPlan BindingPlan::Make(SlotSpan slots, std::span<const ArgumentShape> shapes,
                              const BindingOptions* options) {
  static const BindingOptions kDefaults;
  const BindingOptions& o = options ? *options : kDefaults;
  const auto count = static_cast<int32_t>(slots.size());
  const int32_t rest = RestOf(slots);
  const auto n = static_cast<int32_t>(shapes.size());
  auto infers = [&o](int32_t argument, int32_t slot) {
    return o.Infers && o.Infers(argument, slot);
  };

  BindingPlan plan;
  SlotNames names_of(slots, plan.steps_);
  plan.bindings_.resize(shapes.size());
  for (int32_t i = 0; i < n; ++i) plan.bindings_[i].Argument = i;
  auto bind = [&plan](int32_t argument, int32_t slot, int32_t position, BindingRole role,
                      std::optional<std::u16string> text) {
    ArgumentBinding& b = plan.bindings_[argument];
    b.Slot = slot;
    b.Position = position;
    b.Role = role;
    b.Text = std::move(text);
  };
  // The pointer returned is good only until the next problem is added, as the vector may grow, so
  // callers fill in extra fields at once.
  auto problem = [&plan](BindingProblemKind kind, int32_t argument, int32_t slot,
                         std::optional<std::u16string_view> name) {
    BindingProblem p;
    p.Kind = kind;
    p.Argument = argument;
    p.Slot = slot;
    if (name) p.Name = std::u16string(*name);
    plan.problems_.push_back(std::move(p));
    return &plan.problems_.back();
  };

  // On the stack for the few arguments a call has, so that a plan allocates only what it hands
  // back.
  InlineList<int32_t, kInline> positional, late;
  InlineList<Claim, kInline> flags, names;
  static const std::u16string kEmpty;

  // Positional values and bare words, in written order.
  for (int32_t i = 0; i < n; ++i) {
    const ArgumentShape& s = shapes[i];
    if (s.Form == ArgumentForm::Named) continue;
    // These wait until the named arguments are settled, because their place depends on which
    // indexes are still empty.
    if (s.Form == ArgumentForm::Late || (s.Form == ArgumentForm::Bare && s.AfterNamed)) {
      late.push_back(i);
      continue;
    }
    const auto u = static_cast<int32_t>(positional.size());
    // Positions past the last slot go to the rest slot, or to -1 without one. With two slots, the
    // second of them rest, a third value has u = 2 and lands on slot 1.
    const int32_t slot = u < count ? u : rest;
    if (s.Form != ArgumentForm::Bare) {
      bind(i, slot, u, BindingRole::Value, std::nullopt);
      positional.push_back(i);
      continue;
    }
    const std::u16string& word = s.Word ? *s.Word : kEmpty;
    std::optional<std::u16string> match;
    // The slot next in turn has the first claim, so a word it matches is a value even if it also
    // names a slot. A negated word is never matched as a value.
    if (!s.Negated && slot >= 0) match = slots[slot].Match(word);
    if (match) {
      bind(i, slot, u, BindingRole::Word, std::move(match));
    } else if (o.KeepWords && !s.Negated && slot >= 0 && !slots[slot].IsEnum()) {
      bind(i, slot, u, BindingRole::Kept, std::nullopt);
    } else if (names_of.Find(word) >= 0) {
      // A flag takes no position: it isn't added to `positional`, so the next value still gets
      // index u.
      flags.push_back({word, i, true, BindingRole::Flag});
      continue;
    } else if (infers(i, slot)) {
      bind(i, slot, u, BindingRole::Inferred, std::nullopt);
    } else {
      bind(i, slot, u, BindingRole::Unclaimed, std::nullopt);
      problem(BindingProblemKind::NotAValue, i, slot, word);
    }
    positional.push_back(i);
  }

  // Named arguments: roles now, slots when the claims are settled.
  for (int32_t i = 0; i < n; ++i) {
    const ArgumentShape& s = shapes[i];
    if (s.Form != ArgumentForm::Named) continue;
    Claim claim{s.Name, i, false, BindingRole::Value};
    if (s.Word) {
      const int32_t named = names_of.Find(s.Name);
      std::optional<std::u16string> match;
      if (!s.Negated && named >= 0) match = slots[named].Match(*s.Word);
      if (match) {
        claim.Role = BindingRole::Word;
        plan.bindings_[i].Text = std::move(match);
      } else if (o.KeepWords &&
                 ((named < 0 && rest >= 0) || (named >= 0 && !slots[named].IsEnum()))) {
        // With KeepWords, a word under an unknown name is kept if there is a rest slot, while an
        // enum slot doesn't keep a word it failed to match.
        claim.Role = BindingRole::Kept;
      } else if (infers(i, named)) {
        claim.Role = BindingRole::Inferred;
      } else {
        claim.Role = BindingRole::Unclaimed;
        problem(BindingProblemKind::NotAValue, i, named, *s.Word);
      }
    }
    names.push_back(claim);
  }

  const auto taken = static_cast<int32_t>(positional.size());
  // Surplus positional values make one problem that carries the count, not one for each argument.
  if (!o.AllowExtra && rest < 0 && taken > count)
    problem(BindingProblemKind::TooMany, -1, -1, std::nullopt)->Count = taken;
  // Stops at the first named-only slot, so this loop reports at most one problem.
  for (int32_t k = 0; k < count; ++k) {
    if (!slots[k].NamedOnly) continue;
    if (k < taken)
      problem(BindingProblemKind::NamedOnly, positional[static_cast<size_t>(k)], k, slots[k].Name);
    break;
  }

  // Which argument filled each position or slot index.
  const auto indexes = static_cast<size_t>(count) + static_cast<size_t>(n) + 1;
  std::array<int32_t, 4 * kInline> filled_inline;
  std::vector<int32_t> filled_heap;
  int32_t* filled = filled_inline.data();
  if (indexes > filled_inline.size()) {
    filled_heap.resize(indexes);
    filled = filled_heap.data();
  }
  std::fill(filled, filled + indexes, -1);
  for (int32_t p = 0; p < taken; ++p) filled[p] = positional[p];

  // Gives a claim its slot. A name that no slot has is a problem without a rest slot; with one,
  // the binding keeps slot -1 and a plain value gets the role Rest.
  auto settle = [&](const Claim& claim) {
    // Taken out first, because bind overwrites the binding's Text.
    std::optional<std::u16string> text = std::move(plan.bindings_[claim.Argument].Text);
    const int32_t named = names_of.Find(claim.Name);
    if (named < 0) {
      if (rest < 0) {
        problem(BindingProblemKind::UnknownName, claim.Argument, -1, claim.Name);
        bind(claim.Argument, -1, -1, claim.Role, std::move(text));
      } else {
        BindingRole role = claim.Flag                         ? BindingRole::Flag
                           : claim.Role == BindingRole::Value ? BindingRole::Rest
                                                              : claim.Role;
        bind(claim.Argument, -1, -1, role, std::move(text));
      }
      return;
    }
    bind(claim.Argument, named, named, claim.Role, std::move(text));
    if (slots[named].PositionalOnly && !claim.Flag)
      problem(BindingProblemKind::PositionalOnly, claim.Argument, named, claim.Name);
    if (filled[named] >= 0) {
      // The earlier argument keeps the index. With slots a and b, the call (1, a: 2) finds
      // filled[0] = 0, so First is 0, and FirstInPlace is true because slot 0 is below taken = 1.
      BindingProblem* p =
          problem(BindingProblemKind::GivenTwice, claim.Argument, named, claim.Name);
      p->First = filled[named];
      p->FirstInPlace = named < taken;
      p->AsFlag = claim.Flag;
    } else {
      filled[named] = claim.Argument;
    }
  };
  // Flags are settled first, so when a flag and a named argument want the same slot, the named one
  // is reported.
  for (size_t k = 0; k < flags.size(); ++k) settle(flags[k]);
  for (size_t k = 0; k < names.size(); ++k) settle(names[k]);

  // Values written after named arguments fill the first index still empty.
  int32_t first_empty = 0;
  // With slots a, b and c, the call (1, c: 3, 2) has filled = 0, -1, 1 at this point, so the late
  // 2 takes index 1, which is slot b.
  for (size_t k = 0; k < late.size(); ++k) {
    const int32_t i = late[k];
    const ArgumentShape& s = shapes[i];
    // A late word that names a slot becomes a flag before it is tried as a value, the other way
    // round from the first pass.
    const int32_t named = s.Word ? names_of.Find(*s.Word) : -1;
    if (named >= 0) {
      bind(i, named, named, BindingRole::Flag, std::nullopt);
      if (filled[named] >= 0)
        problem(BindingProblemKind::GivenTwice, i, named, *s.Word)->First = filled[named];
      else
        filled[named] = i;
      continue;
    }
    // Indexes only fill, so the first empty one never moves back.
    while (filled[first_empty] >= 0) {
      ++first_empty;
      ++plan.steps_;
    }
    const int32_t j = first_empty;
    const int32_t slot = j < count ? j : rest;
    BindingRole role = BindingRole::Value;
    std::optional<std::u16string> text;
    if (s.Word) {
      if (!s.Negated && slot >= 0) text = slots[slot].Match(*s.Word);
      if (text) {
        role = BindingRole::Word;
      } else if (infers(i, slot)) {
        role = BindingRole::Inferred;
      } else {
        role = BindingRole::Unclaimed;
        problem(BindingProblemKind::NotAValue, i, slot, *s.Word);
      }
    }
    if (slot >= 0 && slots[slot].NamedOnly)
      problem(BindingProblemKind::NamedOnly, i, slot, slots[slot].Name);
    if (slot < 0 && !o.AllowExtra) problem(BindingProblemKind::NoSlotLeft, i, -1, std::nullopt);
    bind(i, slot, j, role, std::move(text));
    filled[j] = i;
  }

  // Comes last, since any pass above may still fill a required slot.
  for (int32_t k = 0; k < count; ++k)
    if (slots[k].Required && filled[k] < 0)
      problem(BindingProblemKind::Missing, -1, k, slots[k].Name);
  return plan;
}

// Sorts without dropping any: signatures with a rest slot, or with a slot for every written name
// and bare word, come before the others, and both groups keep their given order. A bare word may
// be a value rather than a slot name, so a signature in the second group can still bind.
std::vector<int32_t> BindingPlan::Order(std::span<const SlotSpan> signatures,
                                        std::span<const ArgumentShape> shapes) {
  std::vector<std::u16string_view> written;
  for (const ArgumentShape& s : shapes) {
    if (s.Form == ArgumentForm::Named)
      written.push_back(s.Name);
    else if (s.Form == ArgumentForm::Bare && s.Word)
      written.push_back(*s.Word);
  }
  std::vector<int32_t> first, after;
  for (size_t k = 0; k < signatures.size(); ++k) {
    const SlotSpan slots = signatures[k];
    bool fits = RestOf(slots) >= 0;
    if (!fits) {
      fits = true;
      for (std::u16string_view name : written) {
        if (SlotOf(slots, name) < 0) {
          fits = false;
          break;
        }
      }
    }
    (fits ? first : after).push_back(static_cast<int32_t>(k));
  }
  first.insert(first.end(), after.begin(), after.end());
  return first;
}

std::pair<std::optional<BindingPlan>, int32_t> BindingPlan::Choose(
    std::span<const SlotSpan> signatures, std::span<const ArgumentShape> shapes,
    const BindingOptions* options) {
  if (signatures.empty()) return {std::nullopt, -1};
  // A lone signature needs no comparison; its plan is returned whether or not it binds.
  if (signatures.size() == 1) return {Make(signatures[0], shapes, options), 0};
  std::optional<BindingPlan> best;
  int32_t best_index = -1;
  for (int32_t index : Order(signatures, shapes)) {
    BindingPlan plan = Make(signatures[static_cast<size_t>(index)], shapes, options);
    if (plan.Binds()) return {std::move(plan), index};
    // If no plan binds, the first one tried is returned, so the caller still has its problems to
    // report. The index counts in `signatures`, not in the sorted order.
    if (!best) {
      best = std::move(plan);
      best_index = index;
    }
  }
  return {std::move(best), best_index};
}

}  // namespace Wendril::Syntax
