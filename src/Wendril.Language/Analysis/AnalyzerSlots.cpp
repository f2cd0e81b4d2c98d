// The parameters of a callee as slots: one list per signature of a built-in,
// one list for a function the script declares.
#include <unordered_set>

#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Language/Catalog/LanguageCatalog.h"
#include "Wendril.Syntax/Metadata/CallableInfo.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Metadata/WType.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

// Literals compared as views: their length is known without counting.
using namespace std::string_view_literals;

namespace {

// "any" is tested apart from the set, so it counts as declarable whether or not the list of names
// holds it. In the slots of a script function, a declarable name is never looked up in the scope.
bool IsDeclarable(std::u16string_view type) {
  static const std::vector<std::u16string> kNames = Syntax::WType::Declarable();
  // Views of the names above, which stay put, hashed as the catalogue's exact keys are.
  static const std::unordered_set<std::u16string_view, Catalog::LanguageCatalog::ExactHash,
                                  std::equal_to<>>
      kSet(kNames.begin(), kNames.end());
  return type == u"any"sv || kSet.count(type) > 0;
}

// True for a name with a dot or a bar, such as "a.b" or "a|b"; the answer only picks the offset
// the scope lookup starts from.
bool IsDerived(std::u16string_view type) {
  return type.find(u'.') != std::u16string_view::npos ||
         type.find(u'|') != std::u16string_view::npos;
}

}  // namespace

// Gives one list per signature, in the order of the callables. A null callable adds no list and a
// signature without parameters adds an empty one, so an index into the result is not an index into
// the callables.
Analyzer::SlotLists Analyzer::SlotsOf(const std::vector<const Syntax::CallableInfo*>& callables,
                                      bool model) {
  SlotLists lists;
  for (const Syntax::CallableInfo* callable : callables) {
    if (!callable) continue;
    for (const Syntax::Signature& signature : callable->Signatures) {
      SlotList& slots = lists.emplace_back();
      for (const Syntax::ParameterInfo& p : signature.Parameters) {
        ParameterSlot slot;
        slot.Name = p.Name;
        // A Group of 0 or more marks a parameter of a group, which is not required by itself.
        // TakesMissing lifts the requirement from every parameter of the callable.
        slot.Required = !p.Optional && !p.Rest && p.Group < 0 && !callable->TakesMissing;
        slot.Variadic = p.Rest;
        slot.Flag = p.IsFlag();
        if (!p.Words.empty()) slot.Values = p.Words;
        slot.RawText = p.RawText();
        slot.Type = p.Type;
        slot.AcceptsModel = model && p.AcceptsModel();
        slot.OptionalNativeCallback = p.Optional && p.Type && *p.Type == u"fn"sv;
        slot.TypeConstraint = p.TypeConstraint;
        slot.FunctionSignature = p.Callback;
        slot.NonEmptyText = p.IsNonEmptyText();
        slot.Group = p.Group;
        slot.GroupOptional = p.GroupOptional;
        slot.PositionalOnly = p.PositionalOnly;
        slot.UsesResult =
            callable->Kind == Syntax::CallableKind::Method && !callable->CallbackMayGiveNothing;
        slots.push_back(std::move(slot));
      }
    }
  }
  return lists;
}

// The slots are kept per address of the accepted list and model flag, and rebuilt when the version
// of the native types changes. The list must therefore stay where it is, with the same contents,
// while that version holds. A rebuild replaces the entry, so spans taken from it earlier must not
// be used afterwards.
const Analyzer::KeptSlots& Analyzer::MethodSlots(
    const std::vector<const Syntax::CallableInfo*>& accepted, bool model) {
  const int32_t version = Syntax::NativeTypes::Version();
  auto [entry, added] = method_slots_.try_emplace({&accepted, model});
  // A new entry has not been given a version yet, so its first field alone can't tell that it
  // needs building.
  if (added || entry->second.first != version) {
    KeptSlots kept;
    kept.Lists = SlotsOf(accepted, model);
    std::size_t count = 0;
    for (const SlotList& list : kept.Lists) count += list.size();
    // Reserved whole, so that the spans below stay where they point.
    kept.Bound.reserve(count);
    for (const SlotList& list : kept.Lists) {
      for (const ParameterSlot& slot : list) kept.Bound.push_back(slot.Plan());
    }
    // The plans of all the lists lie end to end: lists of 2, 0 and 3 slots get spans that start at
    // 0, 2 and 2.
    std::size_t at = 0;
    for (const SlotList& list : kept.Lists) {
      kept.Spans.emplace_back(kept.Bound.data() + at, list.size());
      at += list.size();
    }
    // Moved, since the spans point into the storage of Bound; a copy would leave them pointing at
    // the storage of the local.
    entry->second = {version, std::move(kept)};
  }
  return entry->second.second;
}

Analyzer::SlotLists Analyzer::SlotsOf(const Symbol& function, const Analysis::Scope& scope) {
  SlotLists lists;
  SlotsOf(function, scope, lists);
  return lists;
}

// A spare comes back with its old slots still in it. The overload of SlotsOf that fills a given
// list clears them first.
Analyzer::SlotLists Analyzer::TakeSpareSlots() {
  if (spare_slots_.empty()) return {};
  SlotLists lists = std::move(spare_slots_.back());
  spare_slots_.pop_back();
  return lists;
}

void Analyzer::GiveBackSlots(SlotLists lists) { spare_slots_.push_back(std::move(lists)); }

void Analyzer::SlotsOf(const Symbol& function, const Analysis::Scope& scope, SlotLists& lists) {
  auto lookup = [&](std::u16string_view type) -> Symbol* {
    if (type.empty() || IsDeclarable(type)) return nullptr;
    const int32_t offset = IsDerived(type) ? function.Span.Start : INT32_MAX;
    return scope.Lookup(type, offset, false);
  };
  // One list always remains, even for a function without parameters. Resizing and clearing keep
  // the storage of a reused first list.
  lists.resize(1);
  SlotList& slots = lists.front();
  slots.clear();
  slots.reserve(function.Parameters.size());
  // The parameters of a group after the others, each in written order; each slot
  // is made where it stays.
  for (const bool grouped : {false, true}) {
    for (const FunctionParameter& parameter : function.Parameters) {
      // Groups of -1, 0 and -1 give the order first, third, second.
      if ((parameter.Group >= 0) != grouped) continue;
      const FunctionParameter* p = &parameter;
      ParameterSlot& slot = slots.emplace_back();
      std::u16string_view name = p->Name;
      // A parameter written "rest..." gets the slot name "rest" and is never required.
      slot.Variadic = name.ends_with(u"...");
      if (slot.Variadic) name.remove_suffix(3);
      slot.Name = std::u16string(name);
      slot.Required = !p->Default && p->Group < 0 && !slot.Variadic;
      slot.Flag = p->Type && *p->Type == u"bool"sv;
      slot.Type = p->Type;
      slot.ScriptParameter = true;
      slot.Group = p->Group;
      slot.GroupOptional = p->GroupOptional;
      if (!p->Type) continue;
      const std::optional<std::u16string> item = Syntax::TypeText::ItemOf(*p->Type);
      Symbol* type = lookup(*p->Type);
      // TypeSymbol stands in for the whole type only when the type has no item; otherwise it is
      // kept for the item below.
      if (!type && !item) type = p->TypeSymbol;
      Symbol* item_type = nullptr;
      if (item && !IsDeclarable(*item)) {
        item_type = lookup(*item);
        if (!item_type) item_type = p->TypeSymbol;
      }
      // An enum without values goes to the other branch, like a type that was not found.
      if (type && type->EnumValues() && !type->EnumValues()->empty()) {
        slot.Values = type->EnumValues();
        slot.TypeName = type->Phrase() ? *type->Phrase() : type->Name.Copy();
      } else {
        // What the run reads as text for the type: a native or declared type's words.
        if (type) slot.RawText = type->RawTextKind();
        if (!slot.RawText) slot.RawText = RawTextKindOf(*p->Type, scope, function.Span.Start);
      }
      if (item_type && item_type->EnumValues() && !item_type->EnumValues()->empty()) {
        slot.ItemValues = item_type->EnumValues();
        // The name of the whole type, when set above, wins over that of its item.
        if (!slot.TypeName)
          slot.TypeName = item_type->Phrase() ? *item_type->Phrase() : item_type->Name.Copy();
      }
    }
  }
}

}  // namespace Wendril::Language
