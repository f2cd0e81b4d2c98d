// Set methods: ten of their own, and sixteen borrowed from lists, which run the list method over
// the set's items and turn a list result back into a set. Sets never change: every method that
// gives a set gives a new one.
#include <array>
#include <atomic>
#include <stdexcept>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

// The cast isn't checked: it relies on these handlers being registered for sets only. The
// reference is good as long as the receiver is.
const SetValue& SetOf(const Value& receiver) { return *Values::Unwrap(receiver).As<SetValue>(); }
Value Wrap(Ref<SetValue> set) { return Value::Object(std::move(set)); }

// Only positional arguments are copied, which is what add and remove take as items.
std::vector<Value> AllArguments(const CallContext& context) {
  return std::vector<Value>(context.Positional.begin(), context.Positional.end());
}

// The items of the other operand: a set (in insertion order) or a list.
std::vector<Value> OtherItems(const CallContext& context, std::u16string_view name) {
  const Value& given = Need(context, 0, name);
  const Value items = SetValue::ItemsOf(given);
  // A null here means the operand is neither a set nor a list; an empty operand gives an empty
  // result and passes.
  if (items.IsNull()) {
    throw WendrilException(
        Display(context) + u" needs a set or a list, but got " + Values::Describe(given) + u".",
        u"Argument");
  }
  if (items.IsSet()) return items.As<SetValue>()->Items();
  return Items(items);
}

// The other operand as a set: a set as it is, a list made into an untyped one.
Ref<SetValue> OtherSet(const CallContext& context, std::u16string_view name) {
  const Value& given = Values::Unwrap(Need(context, 0, name));
  if (given.IsSet()) return Ref<SetValue>(given.As<SetValue>());
  return SetValue::Of(OtherItems(context, name));
}

Value Count(const Value& r, CallContext&) { return Value::Number(double(SetOf(r).Count())); }
Value IsEmpty(const Value& r, CallContext&) { return Value::Boolean(SetOf(r).Count() == 0); }

Value Contains(const Value& receiver, CallContext& context) {
  // An absent item is looked up as null.
  const Value* item = context.Argument(0, u"item");
  return Value::Boolean(SetOf(receiver).Contains(item ? *item : Value()));
}

Value Add(const Value& receiver, CallContext& context) {
  return Wrap(SetOf(receiver).AddAll(AllArguments(context)));
}

Value Remove(const Value& receiver, CallContext& context) {
  return Wrap(SetOf(receiver).RemoveAll(AllArguments(context)));
}

Value Union(const Value& receiver, CallContext& context) {
  return Wrap(SetOf(receiver).AddAll(OtherItems(context, u"other")));
}

Value Intersect(const Value& receiver, CallContext& context) {
  // The other operand becomes a set once, before the loop, so that each item needs a lookup and
  // not a walk through a list.
  const Ref<SetValue> other = OtherSet(context, u"other");
  // The result is drawn from the receiver and the other operand only decides what stays: {1, 2, 3}
  // with [3, 2, 9] keeps 2 and 3.
  return Wrap(SetOf(receiver).Keep([&](const Value& item) { return other->Contains(item); }));
}

Value Difference(const Value& receiver, CallContext& context) {
  const SetValue& set = SetOf(receiver);
  const Ref<SetValue> other = OtherSet(context, u"other");
  Ref<SetValue> result = set.Keep([&](const Value& item) { return !other->Contains(item); });
  if (Flag(context, 1, u"symmetric")) {
    std::vector<Value> extra;
    for (const Value& item : other->Items()) {
      // Tested against the receiver and not against `result`, where shared items are already gone
      // and would come back in. {1, 2, 3} and {3, 4} leave 1 and 2, and only 4 is added.
      if (!set.Contains(item)) extra.push_back(item);
    }
    result = result->AddAll(extra);
  }
  return Wrap(std::move(result));
}

Value IsSubset(const Value& receiver, CallContext& context) {
  const SetValue& set = SetOf(receiver);
  const Ref<SetValue> other = OtherSet(context, u"of");
  bool all = true;
  // ForEach has no early end here, so once one item is missing the && skips the lookups for the
  // rest. An empty set is a subset of everything.
  set.ForEach([&](const Value& item) { all = all && other->Contains(item); });
  // Once every item is known to be in the other set, a smaller count is enough to show that the
  // other has more. The other is a set by now, so repeats in a list don't count: {1, 2} is not a
  // strict subset of [1, 2, 2].
  if (all && Flag(context, 1, u"strict")) all = set.Count() < other->Count();
  return Value::Boolean(all);
}

Value Overlaps(const Value& receiver, CallContext& context) {
  const SetValue& set = SetOf(receiver);
  // Walks the other operand and looks each item up in the receiver, so a list needn't be made into
  // a set first. The first hit ends it.
  for (const Value& item : OtherItems(context, u"other")) {
    if (set.Contains(item)) return Value::Boolean(true);
  }
  return Value::Boolean(false);
}

// The methods sets borrow from lists: name, parameter text and whether the result is a set.
struct BorrowedRow {
  const char16_t* Name;
  const char16_t* Parameters;
  // When true, a list result is made into a set again. It is false for sort, because its result is
  // a list whose order matters.
  bool GivesSet;
};
// A row's place in this table is also its slot in ListHandlers and the number of its Borrowed
// instance, so the three have to stay in step.
constexpr BorrowedRow kBorrowed[] = {
    {u"all", u"fn(item)", false},
    {u"any", u"fn(item)?", false},
    {u"average", u"fn(item)?", false},
    {u"count_by", u"fn(item)", false},
    {u"each", u"fn(item)", true},
    {u"filter", u"fn(item)", true},
    {u"find", u"fn(item)", false},
    {u"group_by", u"fn(item)", false},
    {u"join", u"separator?", false},
    {u"map", u"fn(item)", true},
    {u"max", u"by?: fn(item)", false},
    {u"min", u"by?: fn(item)", false},
    {u"reduce", u"fn(total, item), initial?", false},
    {u"reject", u"fn(item)", true},
    {u"sort", u"compare?: fn(a, b), by?: fn(item), order?: asc|desc", false},
    {u"sum", u"fn(item)?", false},
};
constexpr std::size_t kBorrowedCount = sizeof(kBorrowed) / sizeof(kBorrowed[0]);

// The list handlers the borrowed methods run, found once while the package registers.
std::array<std::atomic<MethodHandler>, kBorrowedCount>& ListHandlers() {
  // One table for the whole process, empty until registration fills it; registering again
  // overwrites the slots. The entries are atomic, so a call on one thread can read while another
  // registers.
  static std::array<std::atomic<MethodHandler>, kBorrowedCount> handlers{};
  return handlers;
}

// A handler is a plain function that gets only the receiver and the context, so each row needs an
// instance of its own to know which method it stands for.
template <std::size_t I>
Value Borrowed(const Value& receiver, CallContext& context) {
  const BorrowedRow& row = kBorrowed[I];
  const SetValue& set = SetOf(receiver);
  const MethodHandler handler = ListHandlers()[I].load(std::memory_order_acquire);
  // The list handler gets the same context, so it reads the arguments just as it would for a list.
  Value result = handler(MakeList(set.Items()), context);
  // The set itself comes back, once the callback has run over its items.
  if (std::u16string_view(row.Name) == u"each") return receiver;
  if (!row.GivesSet || !Values::Unwrap(result).IsList()) return result;
  const bool typed = std::u16string_view(row.Name) != u"map";
  // Making a set again merges equal results: mapping {1, 2, 3} to the remainder by 2 gives 1, 0, 1
  // and so a set of two. filter and reject only drop items, so the item type still holds; map can
  // give other kinds of value, so its set is untyped.
  return Wrap(SetValue::Of(Items(result))->WithType(typed ? set.ItemType() : std::nullopt));
}

template <std::size_t... I>
void RegisterBorrowed(PackageBuilder& builder, std::index_sequence<I...>) {
  constexpr MethodHandler handlers[] = {&Borrowed<I>...};
  for (std::size_t i = 0; i < kBorrowedCount; ++i) {
    // The list methods must be registered before this runs. A missing one is a mistake in the
    // program and not in a script, hence std::logic_error and not a WendrilException.
    const MethodDefinition* list = builder.Registered(u"list", kBorrowed[i].Name);
    if (!list) {
      throw std::logic_error(Syntax::Utf8::Encode(u"Sets borrow ->" +
                                                  std::u16string(kBorrowed[i].Name) +
                                                  u"() from lists, which don't have it."));
    }
    // Stored before the set method is registered, so Borrowed finds its slot filled. The release
    // here pairs with the acquire in Borrowed.
    ListHandlers()[i].store(list->Handler, std::memory_order_release);
    MethodDefinition& method =
        builder.Method(u"set", kBorrowed[i].Name, handlers[i], kBorrowed[i].Parameters);
    // each uses nothing its callback gives, so a block without a return fits it.
    method.CallbackMayGiveNothing = std::u16string_view(kBorrowed[i].Name) == u"each";
  }
}

}  // namespace

void CorePackage::RegisterSetMethods(PackageBuilder& builder) {
  builder.Method(u"set", u"count", Count, u"");
  builder.Method(u"set", u"is_empty", IsEmpty, u"");
  builder.Method(u"set", u"contains", Contains, u"item").TakesMissing = true;
  builder.Method(u"set", u"add", Add, u"items...");
  builder.Method(u"set", u"remove", Remove, u"items...");
  builder.Method(u"set", u"union", Union, u"other: set|list");
  builder.Method(u"set", u"intersect", Intersect, u"other: set|list");
  builder.Method(u"set", u"difference", Difference, u"other: set|list, symmetric?: bool");
  builder.Method(u"set", u"is_subset", IsSubset, u"of: set|list, strict?: bool");
  builder.Method(u"set", u"overlaps", Overlaps, u"other: set|list");
  // Needs the list methods to be in the builder already, or it throws.
  RegisterBorrowed(builder, std::make_index_sequence<kBorrowedCount>());
}

}  // namespace Wendril::Core
