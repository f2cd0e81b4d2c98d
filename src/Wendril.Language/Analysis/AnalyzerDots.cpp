// Leading-dot words (`.small`, `.name`, `.name->upper()`): an allowed word of
// an enum a place expects, a member of a loop's item or of `this`, or a
// function of an item given to a parameter that takes one. The run decides
// the same way (DotMembers): a bare dot with nothing to read it on is its own
// word as text, so only a dot with more after it and no owner at all, or a
// word a typed place doesn't allow, is reported.
#include <algorithm>
#include <functional>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

using namespace Wendril::Syntax;

namespace {

std::u16string Joined(const std::vector<std::u16string>& words) {
  std::u16string out;
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? u", " : u"") + words[i];
  return out;
}

bool Contains(const std::vector<std::u16string>& words, std::u16string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

// Where the dot stands in the source. This offset identifies a dot in pending_dots_, claimed_dots_
// and DotSlots, so it must be worked out the same way in each of them.
int32_t Analyzer::DotOffset(const LambdaNode& lambda, const ExpressionRegion& region) {
  return region.ToSource(lambda.Span.Start);
}

// Records a loop's item for the stretch of its content. A null shape is stored as Unknown, which
// makes Holds answer that it can't tell, not that the word is missing.
void Analyzer::NoteLoopItem(const MarkupElement& loop, const Symbol* item, TypeShape* shape) {
  loop_items_.push_back({item, shape ? shape : TypeShape::Unknown(), loop.ContentSpan});
}

// Finds the loops around an offset, innermost first, with both ends of the content included. For
// contents 10 to 100 and 40 to 60, offset 50 gives the second loop first, since its length of 20
// is the shorter. The results point into loop_items_ and are not copies.
std::vector<const Analyzer::LoopItem*> Analyzer::LoopItemsAt(int32_t offset) const {
  std::vector<const LoopItem*> found;
  for (const LoopItem& item : loop_items_) {
    if (item.Content.Start <= offset && offset <= item.Content.End()) found.push_back(&item);
  }
  std::stable_sort(found.begin(), found.end(), [](const LoopItem* a, const LoopItem* b) {
    return a->Content.Length < b->Content.Length;
  });
  return found;
}

// Null means there is no `this` at all, while Unknown means there is one whose members can't be
// told. Callers treat the two differently: the first can't own a dot, the second can.
const TypeShape* Analyzer::ThisAt(const Analysis::Scope* scope, int32_t offset,
                                  const ExpressionRegion& region) const {
  if (scope) {
    if (Symbol* self = scope->Lookup(u"this", offset, false)) {
      return self->Shape ? self->Shape : TypeShape::Unknown();
    }
  }
  // A declaration's methods have a `this` whose members the checker doesn't know yet.
  if (region.Element && IsInOrInsideDeclaration(*region.Element)) return TypeShape::Unknown();
  return nullptr;
}

// Gives one of three answers: the shape's members aren't known, they are known and include the
// word, or they are known and don't. Has means something only when Knows is true.
Analyzer::Holding Analyzer::Holds(const TypeShape* shape, std::u16string_view word) const {
  if (!shape) return {};
  Holding holding;
  holding.Knows = !shape->Fields.empty() || !shape->Methods.empty();
  if (!holding.Knows) return holding;
  holding.Has = shape->Fields.Contains(word) || shape->Methods.Contains(word) ||
                analysis_->DeclaredMethod(shape, word) != nullptr;
  return holding;
}

// Gives the benefit of the doubt: a shape whose members aren't known counts as having the word.
bool Analyzer::HasDotMember(const TypeShape* shape, std::u16string_view word) const {
  const Holding holding = Holds(shape, word);
  return !holding.Knows || holding.Has;
}

// Picks whose member a dot's word is. Mode 0 accepts only an owner known to hold the word, mode 1
// also one whose members aren't known, and mode 2 in the end whatever loop item or `this` there
// is.
Analyzer::DotOwner Analyzer::OwnerAt(const Analysis::Scope* scope, int32_t offset,
                                     std::u16string_view word, int mode,
                                     const ExpressionRegion& region) const {
  const std::vector<const LoopItem*> items = LoopItemsAt(offset);
  // A sure holder beats a nearer loop. If the inner item is known to have only `id` and the outer
  // one has `title`, `.title` belongs to the outer item.
  for (const LoopItem* item : items) {
    if (Holds(item->Shape, word).Has) return {true, item->Shape, item};
  }
  const TypeShape* self = ThisAt(scope, offset, region);
  // Outside mode 0 a `this` with unknown members is taken here, ahead of a loop item with unknown
  // members.
  if (self && (mode == 0 ? Holds(self, word).Has : HasDotMember(self, word))) {
    return {true, self, nullptr};
  }
  if (mode == 0) return {};
  for (const LoopItem* item : items) {
    if (!Holds(item->Shape, word).Knows) return {true, item->Shape, item};
  }
  if (mode == 1) return {};
  // Mode 2 is left with owners known not to hold the word. The innermost loop's item goes before
  // `this`.
  if (!items.empty()) return {true, items.front()->Shape, items.front()};
  if (self) return {true, self, nullptr};
  return {};
}

// Turns an assignment such as `.done = true` inside a loop into one on the loop's variable. It
// returns a new node, or null when the target isn't an unwritten `this` or its owner isn't a loop
// item with a symbol.
const AssignmentNode* Analyzer::OnLoopItem(const AssignmentNode& assignment,
                                           const ExpressionRegion& region,
                                           const Analysis::Scope& scope) {
  // The member nearest the root names what the loop's item must hold.
  std::optional<std::u16string_view> member;
  ExprPtr root = assignment.Target;
  while (root) {
    if (const auto* read = root->As<MemberNode>()) {
      // Overwritten at each member on the way down, so the last one kept is next to the root:
      // `.author.name` leaves `author`. Indexes are stepped over without changing it.
      member = read->Name;
      root = read->Target;
    } else if (const auto* item = root->As<IndexNode>()) {
      root = item->Target;
    } else {
      break;
    }
  }
  const auto* self = root ? root->As<IdentifierNode>() : nullptr;
  // A `this` of length 0 was not typed by the script's writer but stands for the leading dot. One
  // that is written out keeps its meaning and isn't moved to the loop's item.
  if (!self || self->Name != u"this"sv || self->Span.Length != 0 || !member) return nullptr;
  const DotOwner owner = OwnerAt(&scope, region.ToSource(self->Span.Start), *member, 2, region);
  if (!owner.Found || !owner.Item || !owner.Item->Item) return nullptr;
  auto* variable = analysis_->New<VariableNode>();
  variable->Span = self->Span;
  variable->Name = owner.Item->Item->Name;
  // Each member and index on the way is copied onto the item.
  std::function<ExprPtr(ExprPtr)> retarget = [&](ExprPtr node) -> ExprPtr {
    if (node == self) return variable;
    if (const auto* read = node->As<MemberNode>()) {
      // The path is copied because the parsed tree must stay as it was. Only Target changes in
      // each copy, so names and spans still match the source.
      auto* copy = analysis_->New<MemberNode>(*read);
      copy->Target = retarget(read->Target);
      return copy;
    }
    if (const auto* item = node->As<IndexNode>()) {
      auto* copy = analysis_->New<IndexNode>(*item);
      copy->Target = retarget(item->Target);
      return copy;
    }
    return node;
  };
  auto* rewritten = analysis_->New<AssignmentNode>(assignment);
  rewritten->Target = retarget(assignment.Target);
  // The name now belongs to the loop's variable, which isn't in the text, so its span is the empty
  // one at the dot.
  rewritten->Name = variable->Name;
  rewritten->NameSpan = self->Span;
  return rewritten;
}

// The owners a word could be read on here: the loop items whose members are known, innermost
// first, then `this`, even when its members aren't known.
std::vector<const TypeShape*> Analyzer::OwnersAt(const Analysis::Scope* scope, int32_t offset,
                                                 const ExpressionRegion& region) const {
  std::vector<const TypeShape*> owners;
  for (const LoopItem* item : LoopItemsAt(offset)) {
    // The empty word is only a filler, since Knows doesn't depend on the word.
    if (Holds(item->Shape, u"").Knows) owners.push_back(item->Shape);
  }
  if (const TypeShape* self = ThisAt(scope, offset, region)) owners.push_back(self);
  return owners;
}

// Settles a dot as a member of `owner`, which must have been found. The lambda is analyzed with
// the owner's shape for its parameter, and the slot keeps that owner, with the other possible ones
// beside it.
void Analyzer::AnalyzeOnOwner(const LambdaNode& lambda, const ExpressionRegion& region,
                              Analysis::Scope& scope, const DotOwner& owner) {
  std::vector<TypeShape*> shapes{const_cast<TypeShape*>(owner.Owner)};
  AnalyzeLambda(lambda, region, scope, &shapes);
  analysis_->BareDotShapes[&lambda] = nullptr;
  const int32_t offset = DotOffset(lambda, region);
  DotSlot slot;
  slot.Owner = owner.Owner;
  std::vector<const TypeShape*> others;
  for (const TypeShape* shape : OwnersAt(&scope, offset, region)) {
    if (shape != owner.Owner) others.push_back(shape);
  }
  // With no other owner, Others is left unset and doesn't hold an empty list.
  if (!others.empty()) slot.Others = std::move(others);
  analysis_->DotSlots[offset] = std::move(slot);
}

// Settles a dot as a function of an item whose shape isn't known. Item being true tells this slot
// from one with a real owner: both forms of ClaimDot stop at an owner's slot but not at this one.
void Analyzer::AnalyzeItemFunction(const LambdaNode& lambda, const ExpressionRegion& region,
                                   Analysis::Scope& scope) {
  DotSlot slot;
  slot.Owner = TypeShape::Unknown();
  slot.Item = true;
  analysis_->DotSlots[DotOffset(lambda, region)] = std::move(slot);
  AnalyzeLambda(lambda, region, scope, nullptr);
}

// The first look at a dot, before the place around it has had its say. A dot with an owner is
// analyzed at once, and the rest wait in pending_dots_ until ClaimDot takes them or
// ReportUnclaimedDots ends the wait.
void Analyzer::AnalyzeDot(const LambdaNode& lambda, const ExpressionRegion& region,
                          Analysis::Scope& scope) {
  const int32_t offset = DotOffset(lambda, region);
  if (claimed_dots_.count(offset)) return;
  const std::u16string_view word = *lambda.ItemMember;
  // A bare dot may still turn out to be an enum's word, so mode 1 passes over owners known to lack
  // it. With more after the dot it must be read on something, so mode 2 takes what there is.
  if (DotOwner owner = OwnerAt(&scope, offset, word, lambda.IsBareDot() ? 1 : 2, region);
      owner.Found) {
    return AnalyzeOnOwner(lambda, region, scope, owner);
  }
  // FaultsHandled is saved now because it describes this place, and by the time the dot is claimed
  // the analyzer may be somewhere else.
  pending_dots_[offset] = {&lambda, &region, &scope, FaultsHandled()};
}

// Finds the enum a type text names. `Status?` is looked up as Status, while a list such as
// `Status[]`, a built-in name and an enum without values give nothing.
std::optional<Analyzer::DotEnum> Analyzer::EnumOf(std::u16string_view type_text,
                                                  const Analysis::Scope* scope,
                                                  int32_t offset) const {
  std::u16string_view text = Trimming::Trim(type_text);
  if (!text.empty() && text.back() == u'?') text = Trimming::Trim(text.substr(0, text.size() - 1));
  const std::u16string name = TypeInference::WithoutTypeArguments(text);
  if (name.empty() || name.ends_with(u"[]") || WType::IsBuiltInName(name)) return std::nullopt;
  const Analysis::Scope* root = analysis_->RootScope;
  Symbol* found = scope ? scope->Lookup(name, offset, false) : nullptr;
  // The second try asks the root scope as of the end of the source, so a declaration further down
  // than the offset can be found too.
  if (!found && root) found = root->Lookup(name, source_->Length(), false);
  if (!found || !found->EnumValues() || found->EnumValues()->empty()) return std::nullopt;
  return DotEnum{found->Name.Copy(), *found->EnumValues(), found};
}

// Whether an enum place must leave the dot to a loop's item or `this`. A word the enum allows is
// the enum's; another one may be a member if there is an owner here, even one not known to hold
// it.
bool Analyzer::OwnerMayTake(const LambdaNode& lambda, const std::vector<std::u16string>& words,
                            const Analysis::Scope* scope, const ExpressionRegion& region) const {
  if (Contains(words, *lambda.ItemMember)) return false;
  // The run reads the word on a loop's item or `this` before it takes it as
  // a word, and an item's inferred fields may not be all it has.
  const int32_t offset = DotOffset(lambda, region);
  return !LoopItemsAt(offset).empty() || ThisAt(scope, offset, region) != nullptr;
}

// Settles a dot as a word of an enum. The slot, with the allowed words, is filled in even when the
// word is wrong or faults are handled; `handled` silences only the reports.
void Analyzer::CheckDotWord(const LambdaNode& lambda, std::u16string_view type_name,
                            const std::vector<std::u16string>& words, Symbol* enum_symbol,
                            const ExpressionRegion& region, bool handled) {
  const int32_t offset = DotOffset(lambda, region);
  DotSlot slot;
  slot.Words = words;
  slot.Enum = enum_symbol;
  analysis_->DotSlots[offset] = std::move(slot);
  if (enum_symbol) {
    analysis_->BareDotShapes[&lambda] = TypeInference::EnumMember(*analysis_, enum_symbol, true);
  }
  const std::u16string word(*lambda.ItemMember);
  const TextSpan word_span = region.ToSource(lambda.ItemMemberSpan);
  // With more after it, as in `.small->upper()`, the dot isn't a value of the enum. The message
  // asks for one, and the word itself isn't compared with the list.
  if (!lambda.IsBareDot()) {
    if (!handled && !words.empty()) {
      Report(region.ToSource(lambda.Span), DiagnosticSeverity::Error, u"WD5012",
             Wording::Format(u"This takes ", std::u16string(type_name),
                             u": write one of its values, such as .", words.front(), u"."));
    }
    return;
  }
  if (!Contains(words, word)) {
    if (handled) return;
    std::optional<std::vector<QuickFix>> fixes = SuggestFix(word_span, word, words);
    Report(word_span, DiagnosticSeverity::Error, u"WD5012",
           Wording(std::u16string(type_name) + u" has no '" + word + u"'. Use one of: " +
                   Joined(words) + u"."),
           fixes.value_or(std::vector<QuickFix>{}));
    return;
  }
  // The reference covers the word alone, while the DotWords entry, such as `Size.small`, covers
  // the whole expression with its dot.
  if (enum_symbol) analysis_->AddReference({enum_symbol, false, false, false, word_span, false});
  analysis_->DotWords.push_back(
      {std::u16string(type_name) + u"." + word, enum_symbol, region.ToSource(lambda.Span)});
}

// Offers the dot to a place that expects `shape`. True means the dot is settled, now or earlier;
// false means the place is no enum or an owner may take the word, and the dot stays where it was.
bool Analyzer::ClaimDot(const LambdaNode& lambda, const TypeShape* shape,
                        const ExpressionRegion& region) {
  if (!lambda.ItemMember || !shape || !shape->EnumValues() || shape->EnumValues()->empty()) {
    return false;
  }
  const int32_t offset = DotOffset(lambda, region);
  // An owner's slot shows the dot has been read as a member already, and that reading stands.
  if (auto slot = analysis_->DotSlots.find(offset);
      slot != analysis_->DotSlots.end() && slot->second.Owner && !slot->second.Item) {
    return true;
  }
  Analysis::Scope* scope = nullptr;
  bool handled = FaultsHandled();
  if (auto pending = pending_dots_.find(offset); pending != pending_dots_.end()) {
    scope = pending->second.Scope;
    handled = handled || pending->second.Handled;
  } else if (analysis_->RootScope) {
    scope = analysis_->RootScope->Innermost(offset);
  }
  // Has to come before the offset goes into claimed_dots_: a dot refused here must stay unclaimed
  // so that ReportUnclaimedDots can still pick it up.
  if (OwnerMayTake(lambda, *shape->EnumValues(), scope, region)) return false;
  // Several checks may offer the same dot. Only the first gets past this line, so a wrong word is
  // reported once.
  if (!claimed_dots_.insert(offset).second) return true;
  pending_dots_.erase(offset);
  // The declaration is looked for in three steps: the one the shape carries, then the one its
  // display text names, then a visible enum with the same values. Without one the word is still
  // checked, but no reference is added.
  Symbol* enum_symbol = shape->Declaration;
  if (!enum_symbol && shape->DisplayText()) {
    if (std::optional<DotEnum> found = EnumOf(*shape->DisplayText(), scope, offset)) {
      enum_symbol = found->Enum;
    }
  }
  if (!enum_symbol && scope) {
    for (Symbol* visible : scope->VisibleAt(offset, false)) {
      // The lists must match in full, order included; sharing a few words isn't enough.
      if (visible->EnumValues() && *visible->EnumValues() == *shape->EnumValues()) {
        enum_symbol = visible;
        break;
      }
    }
  }
  const std::u16string name = enum_symbol            ? enum_symbol->Name.Copy()
                              : shape->DisplayText() ? *shape->DisplayText()
                                                     : shape->Display(0);
  CheckDotWord(lambda, name, *shape->EnumValues(), enum_symbol, region, handled);
  return true;
}

// The same offer for a place known by its type's text. `node` may be null or something other than
// a dot, and the answer is then false.
bool Analyzer::ClaimDot(ExprPtr node, std::u16string_view type_text, const ExpressionRegion& region,
                        const Analysis::Scope* scope, int32_t offset) {
  const auto* lambda = node ? node->As<LambdaNode>() : nullptr;
  if (!lambda || !lambda->ItemMember || Trimming::Trim(type_text).empty()) return false;
  const int32_t at = DotOffset(*lambda, region);
  bool handled = FaultsHandled();
  if (auto pending = pending_dots_.find(at); pending != pending_dots_.end()) {
    if (!scope) scope = pending->second.Scope;
    handled = handled || pending->second.Handled;
  }
  // Without a scope there is no position to look from, so the end of the source is used and EnumOf
  // goes to the root scope.
  const std::optional<DotEnum> found = EnumOf(type_text, scope, scope ? offset : source_->Length());
  if (!found) return false;
  if (auto slot = analysis_->DotSlots.find(at);
      slot != analysis_->DotSlots.end() && slot->second.Owner && !slot->second.Item) {
    return true;
  }
  if (!scope && analysis_->RootScope) scope = analysis_->RootScope->Innermost(at);
  // A word a loop's item or `this` holds is theirs.
  if (OwnerMayTake(*lambda, found->Values, scope, region)) return false;
  // A dot claimed earlier isn't checked again but still counts as settled.
  if (claimed_dots_.insert(at).second) {
    pending_dots_.erase(at);
    CheckDotWord(*lambda, found->Name, found->Values, found->Enum, region, handled);
  }
  return true;
}

// True for a parameter that says nothing about wanting a function and has no type, or `any`. Such
// a place can take the value of an item's member.
bool Analyzer::MayTakeItemMember(const ParameterSlot& slot) {
  return !slot.FunctionSignature && !slot.OptionalNativeCallback &&
         (!slot.Type || Trimming::Trim(*slot.Type) == u"any"sv);
}

// True when a function may be passed: there is a signature or callback, no type, `any`, or a type
// with fn in it. `fn` and `string|fn` qualify; `string` doesn't.
bool Analyzer::TakesItemFunction(const ParameterSlot& slot) {
  if (slot.FunctionSignature || slot.OptionalNativeCallback || !slot.Type) return true;
  const std::u16string_view type = Trimming::Trim(*slot.Type);
  return type.empty() || type == u"any"sv || type.starts_with(u"fn") ||
         type.find(u"|fn") != std::u16string_view::npos;
}

bool Analyzer::IsDotArgument(const ArgumentNode& argument) {
  const auto* lambda = argument.Value ? argument.Value->As<LambdaNode>() : nullptr;
  return lambda && lambda->ItemMember;
}

// Decides what a dot given as an argument means, now that its parameter is known. The order
// matters: a built-in's named argument, an enum's word, a list of them, a member of an owner, a
// function of an item, and last whatever owner there is. The first that fits settles it.
void Analyzer::ClaimDotArgument(std::u16string_view callee, const ArgumentNode& argument,
                                const ParameterSlot& slot, const ExpressionRegion& region) {
  if (!IsDotArgument(argument)) return;
  const auto& lambda = *argument.Value->As<LambdaNode>();
  const int32_t offset = DotOffset(lambda, region);
  if (!claimed_dots_.insert(offset).second) return;
  Analysis::Scope* scope = nullptr;
  bool handled = FaultsHandled();
  // The scope and the handled state come from when the argument was set aside. Erasing the entry
  // keeps FlushDot from taking the same argument later.
  if (auto pending = dot_arguments_.find(&argument); pending != dot_arguments_.end()) {
    scope = pending->second.Scope;
    handled = handled || pending->second.Handled;
    dot_arguments_.erase(pending);
  } else if (analysis_->RootScope) {
    scope = analysis_->RootScope->Innermost(offset);
  }
  if (!scope) return;
  const std::u16string word(*lambda.ItemMember);
  const bool bare = lambda.IsBareDot();
  // A built-in's named argument stays a function: its handler reads it.
  if (!slot.ScriptParameter && argument.Name) return AnalyzeItemFunction(lambda, region, *scope);
  if (slot.IsEnum() && !slot.ScriptParameter && bare) {
    // An empty slot records that the dot is settled with neither an owner nor words.
    analysis_->DotSlots[offset] = DotSlot{};
    AnalyzeLambda(lambda, region, *scope, nullptr);
    if (handled) return;
    // The run takes the word, dot and all, so this is only the way to write it.
    const TextSpan span = region.ToSource(lambda.Span);
    Report(span, DiagnosticSeverity::Warning, u"WD5009",
           Wording(u"'" + slot.Name + u"' of " + std::u16string(callee) +
                   u" takes its words bare, without the dot: " + word + u"."),
           {QuickFix::Replace(u"Change to " + word, span, word)});
    return;
  }
  if (slot.ScriptParameter && slot.Type) {
    std::optional<DotEnum> found = EnumOf(*slot.Type, scope, offset);
    // A declared enum goes first; failing that, the values the parameter itself lists are used,
    // and the word is then checked without a symbol to refer to.
    const std::vector<std::u16string>* words = found           ? &found->Values
                                               : slot.IsEnum() ? &*slot.Values
                                                               : nullptr;
    if (words) {
      if (OwnerMayTake(lambda, *words, scope, region) ||
          (!bare && LoopOwner(lambda, *scope, region))) {
        // Mode 2 can't come back empty here, because both tests above are true only if there is a
        // loop item or a `this`.
        return AnalyzeOnOwner(lambda, region, *scope, OwnerAt(scope, offset, word, 2, region));
      }
      AnalyzeLambda(lambda, region, *scope, nullptr);
      const std::u16string name = found           ? found->Name
                                  : slot.TypeName ? *slot.TypeName
                                                  : std::u16string(Trimming::Trim(*slot.Type));
      return CheckDotWord(lambda, name, *words, found ? found->Enum : nullptr, region, handled);
    }
    // One bare word given where a list is wanted: for a parameter of type `Size[]`, `.small` is
    // answered with the advice to write [.small].
    if (bare && slot.IsEnumList()) {
      const std::optional<std::u16string> item_type = TypeText::ItemOf(*slot.Type);
      if (std::optional<DotEnum> item =
              item_type ? EnumOf(*item_type, scope, offset) : std::nullopt;
          item && !OwnerMayTake(lambda, item->Values, scope, region)) {
        analysis_->DotSlots[offset] = DotSlot{};
        AnalyzeLambda(lambda, region, *scope, nullptr);
        if (handled) return;
        Report(region.ToSource(lambda.Span), DiagnosticSeverity::Error, u"WD5012",
               Wording(u"'" + slot.Name + u"' takes a list of " + item->Name +
                       u": write them in brackets, [." + word + u"]."));
        return;
      }
    }
  }
  // An untyped parameter could take a member's value or a function. Mode 1 prefers the member when
  // an owner holds the word or might, and an owner known to lack it leaves the dot to the function
  // below.
  if (MayTakeItemMember(slot)) {
    if (DotOwner owner = OwnerAt(scope, offset, word, 1, region); owner.Found) {
      return AnalyzeOnOwner(lambda, region, *scope, owner);
    }
  }
  if (TakesItemFunction(slot)) return AnalyzeItemFunction(lambda, region, *scope);
  if (DotOwner owner = OwnerAt(scope, offset, word, 2, region); owner.Found) {
    return AnalyzeOnOwner(lambda, region, *scope, owner);
  }
  AnalyzeLambda(lambda, region, *scope, nullptr);
  if (handled || bare) {
    analysis_->DotSlots[offset] = DotSlot{};
    return;
  }
  // slot.Type is set by now, since TakesItemFunction answers true for a parameter without a type
  // and that case has returned.
  ReportNeedsType(lambda, region, scope,
                  u"'" + slot.Name + u"' is " + std::u16string(Trimming::Trim(*slot.Type)) +
                      u", which has no members to pick from.");
}

// Asks in mode 2, so a `this` around the dot counts as well as a loop's item.
bool Analyzer::LoopOwner(const LambdaNode& lambda, const Analysis::Scope& scope,
                         const ExpressionRegion& region) const {
  return OwnerAt(&scope, DotOffset(lambda, region), *lambda.ItemMember, 2, region).Found;
}

// Ends the wait of an argument that ClaimDotArgument didn't take; if it did, the entry is gone and
// nothing happens. With no parameter to go by, a bare dot goes to an owner that holds the word or
// might, and the rest become functions of an item.
void Analyzer::FlushDot(const ArgumentNode& argument, const ExpressionRegion& region) {
  auto pending = dot_arguments_.find(&argument);
  if (pending == dot_arguments_.end()) return;
  Analysis::Scope& scope = *pending->second.Scope;
  dot_arguments_.erase(pending);
  const auto& lambda = *argument.Value->As<LambdaNode>();
  const int32_t offset = DotOffset(lambda, region);
  if (!claimed_dots_.insert(offset).second) return;
  if (lambda.IsBareDot()) {
    if (DotOwner owner = OwnerAt(&scope, offset, *lambda.ItemMember, 1, region); owner.Found) {
      return AnalyzeOnOwner(lambda, region, scope, owner);
    }
  }
  AnalyzeItemFunction(lambda, region, scope);
}

// Keeps the dot until its parameter is known, for ClaimDotArgument or FlushDot to settle. The
// caller must have checked IsDotArgument, because the value is read as a lambda without a test.
void Analyzer::SetAsideDotArgument(const ArgumentNode& argument, const ExpressionRegion& region,
                                   Analysis::Scope& scope) {
  const auto& lambda = *argument.Value->As<LambdaNode>();
  if (claimed_dots_.count(DotOffset(lambda, region))) return;
  dot_arguments_[&argument] = {&lambda, &region, &scope, FaultsHandled()};
}

// The last step for dots that no place claimed, so it has to run after the checks that may call
// ClaimDot. It works on a copy, which lets the analysis below change pending_dots_ without
// upsetting the loop, and the map's order takes the dots by their place in the source.
void Analyzer::ReportUnclaimedDots() {
  const std::map<int32_t, PendingDot> snapshot = pending_dots_;
  pending_dots_.clear();
  for (const auto& [offset, dot] : snapshot) {
    if (!claimed_dots_.insert(offset).second) continue;
    const LambdaNode& lambda = *dot.Lambda;
    // Mode 2 applies to bare dots too this time: with no enum left to claim the word, it goes to
    // an owner even if that one is known to lack it.
    if (DotOwner owner = OwnerAt(dot.Scope, offset, *lambda.ItemMember, 2, *dot.Region);
        owner.Found) {
      AnalyzeOnOwner(lambda, *dot.Region, *dot.Scope, owner);
      continue;
    }
    AnalyzeLambda(lambda, *dot.Region, *dot.Scope, nullptr);
    // A bare dot with nothing to read it on is its word, as text.
    if (dot.Handled || lambda.IsBareDot()) {
      analysis_->DotSlots[offset] = DotSlot{};
      continue;
    }
    ReportNeedsType(lambda, *dot.Region, dot.Scope, std::nullopt);
  }
}

// Visibility is asked as of the end of the source, so enums declared below the dot are offered
// too. Each name appears once, and sorting makes the first suggestion the same from run to run.
std::vector<Symbol*> Analyzer::VisibleEnumsWith(std::u16string_view word,
                                                const Analysis::Scope* scope) const {
  const Analysis::Scope* in = scope ? scope : analysis_->RootScope;
  std::vector<Symbol*> found;
  if (!in) return found;
  for (Symbol* symbol : in->VisibleAt(source_->Length(), false)) {
    if (!symbol->EnumValues() || !Contains(*symbol->EnumValues(), word)) continue;
    if (std::any_of(found.begin(), found.end(),
                    [&](const Symbol* other) { return other->Name == symbol->Name; })) {
      continue;
    }
    found.push_back(symbol);
  }
  std::sort(found.begin(), found.end(),
            [](const Symbol* a, const Symbol* b) { return a->Name < b->Name; });
  return found;
}

// Reports a dot that nothing gives a meaning to, and leaves an empty slot for it. If a visible
// enum has the word, the message shows the full form, such as `Size.small`; otherwise it suggests
// writing the word on a value.
void Analyzer::ReportNeedsType(const LambdaNode& lambda, const ExpressionRegion& region,
                               const Analysis::Scope* scope,
                               const std::optional<std::u16string>& reason) {
  const int32_t offset = DotOffset(lambda, region);
  analysis_->DotSlots[offset] = DotSlot{};
  const std::u16string_view value = region.Source.Value();
  std::u16string written;
  // The span is tested against the region's text before it is cut; one that doesn't fit leaves the
  // quoted text empty.
  if (lambda.Span.Start >= 0 && lambda.Span.End() <= static_cast<int32_t>(value.size())) {
    written =
        std::u16string(Trimming::Trim(value.substr(static_cast<std::size_t>(lambda.Span.Start),
                                                   static_cast<std::size_t>(lambda.Span.Length))));
  }
  const std::u16string word(*lambda.ItemMember);
  const std::vector<Symbol*> enums = VisibleEnumsWith(word, scope);
  std::u16string message =
      written + u" needs a type here: nothing around it says what " + word + u" belongs to.";
  if (reason) message += u" " + *reason;
  if (!enums.empty()) {
    message += u" Write it in full, such as " + enums.front()->Name + u"." + word + u".";
  } else {
    message += u" Write it on a value, such as $row." + word +
               u", or inside a for loop or a type's method.";
  }
  const TextSpan span = region.ToSource(lambda.Span);
  std::vector<QuickFix> fixes;
  // A fix replaces the whole expression, so it is offered only for a bare dot: with
  // `.small->upper()` it would drop the call. Each enum that has the word gets a fix of its own.
  if (lambda.IsBareDot()) {
    for (const Symbol* found : enums) {
      const std::u16string full = found->Name + u"." + word;
      fixes.push_back(QuickFix::Replace(u"Change to " + full, span, full));
    }
  }
  Report(span, DiagnosticSeverity::Error, u"WD2001", Wording(message), std::move(fixes));
}

}  // namespace Wendril::Language
