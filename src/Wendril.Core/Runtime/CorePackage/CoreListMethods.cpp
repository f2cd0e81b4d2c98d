// The methods of list values. None changes its receiver: each gives a new list, except
// ->each(), which gives the receiver itself.
#include <algorithm>
#include <cmath>
#include <optional>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/CopyUnits.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NumberSort.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

// A position read from the end when negative; may still be outside 0..n.
std::int64_t FromEnd(std::int64_t at, std::size_t n) {
  // The size is cast to signed before adding, as an unsigned sum would wrap for a negative result.
  // With n = 5, -2 becomes 3 and -7 becomes -2, so a caller must still check or clamp what it
  // gets.
  return at < 0 ? at + static_cast<std::int64_t>(n) : at;
}

// Forces a position into 0..n with n included, so the result suits an end or an insertion point
// but is not always an index that can be read. With n = 5, -2 gives 0 and 9 gives 5.
std::size_t ClampTo(std::int64_t at, std::size_t n) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(n)));
}

// The argument decides the way of counting: a function is asked about each item with its index,
// and any other value is compared loosely with each item. A missing argument becomes null and is
// counted like any other value.
Value CountOf(const Value& receiver, CallContext& context) {
  const Value* match = Arg(context, 0, u"match");
  const Value target = match ? *match : Value();
  std::size_t count = 0;
  // A function may change the list while it is being counted, so the walk is over a copy taken
  // beforehand.
  const std::vector<Value> items = Items(receiver);
  if (Values::Unwrap(target).IsFunction()) {
    const Value& fn = Values::Unwrap(target);
    ItemCall call(context, fn);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (call.Test(items[i], i)) ++count;
    }
  } else {
    for (const Value& item : items) count += Values::LooseEquals(item, target) ? 1 : 0;
  }
  return Value::Number(static_cast<double>(count));
}

Value IsEmpty(const Value& receiver, CallContext&) {
  return Value::Boolean(Values::ListCount(receiver) == 0);
}

// An empty list gives null instead of an error.
Value First(const Value& receiver, CallContext&) {
  return Values::ListCount(receiver) ? Values::ListAt(receiver, 0) : Value();
}

Value Last(const Value& receiver, CallContext&) {
  const std::size_t n = Values::ListCount(receiver);
  // The test for zero gives null for an empty list and also keeps n - 1 from wrapping around.
  return n ? Values::ListAt(receiver, n - 1) : Value();
}

// A position outside the list gives null and throws nothing. With three items, -1 reads position
// 2, while -4 becomes -1 and gives null.
Value At(const Value& receiver, CallContext& context) {
  const std::size_t n = Values::ListCount(receiver);
  const std::int64_t at = FromEnd(Int(context, 0, u"index"), n);
  if (at < 0 || at >= static_cast<std::int64_t>(n)) return Value();
  return Values::ListAt(receiver, static_cast<std::size_t>(at));
}

// filter (keep truthy) and reject (keep falsy).
Value Keep(const Value& receiver, CallContext& context, bool wanted) {
  const Value& fn = Fn(context, 0, u"fn");
  ItemCall call(context, fn);
  const std::vector<Value> items = Items(receiver);
  ValueVector kept;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Comparing the outcome with wanted lets one loop serve both methods. Items are added in list
    // order, so the result keeps the receiver's order.
    if (call.Test(items[i], i) == wanted) kept.push_back(items[i]);
  }
  return Value::Object(ListObject::Make(std::move(kept)));
}
Value Filter(const Value& r, CallContext& c) { return Keep(r, c, true); }
Value Reject(const Value& r, CallContext& c) { return Keep(r, c, false); }

Value Map(const Value& receiver, CallContext& context) {
  const Value& fn = Fn(context, 0, u"fn");
  ItemCall call(context, fn);
  const std::vector<Value> items = Items(receiver);
  // Each result is written into its place.
  ValueVector out;
  // All places are made before the first call because Into gets a reference to one of them.
  // Growing the vector inside the loop could move the elements and leave that reference dangling.
  out.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) call.Into(items[i], i, out[i]);
  return Value::Object(ListObject::Make(std::move(out)));
}

// Opens one level only: the items of a list are added one by one, and a list among them stays a
// list. [1, [2]] adds 1 and [2]. A value that is not a list is added as it was given, not in its
// unwrapped form.
void Spread(const Value& value, std::vector<Value>& out) {
  const Value& inner = Values::Unwrap(value);
  if (inner.IsList()) {
    for (Value& item : Items(inner)) out.push_back(std::move(item));
  } else {
    out.push_back(value);
  }
}

// Each callback result goes through Spread, so one item may turn into several, one or none: a list
// adds its items, an empty list adds nothing and any other value adds itself.
Value FlatMap(const Value& receiver, CallContext& context) {
  const Value& fn = Fn(context, 0, u"fn");
  ItemCall call(context, fn);
  const std::vector<Value> items = Items(receiver);
  std::vector<Value> out;
  for (std::size_t i = 0; i < items.size(); ++i) Spread(call(items[i], i), out);
  return MakeList(std::move(out));
}

// The result has two lists whatever the items are, first those that passed and then those that
// failed, and either may be empty. The callback runs once for each item, and both lists keep the
// receiver's order.
Value Partition(const Value& receiver, CallContext& context) {
  const Value& fn = Fn(context, 0, u"fn");
  ItemCall call(context, fn);
  const std::vector<Value> items = Items(receiver);
  std::vector<Value> pass, fail;
  for (std::size_t i = 0; i < items.size(); ++i) {
    (call.Test(items[i], i) ? pass : fail).push_back(items[i]);
  }
  return MakeList({MakeList(std::move(pass)), MakeList(std::move(fail))});
}

// A field name: a text (bare words are not read as such by the interpreter yet).
bool IsFieldName(const Value& value) { return Values::Unwrap(value).IsText(); }

// The shape of the key decides the shape of the result. One name gives a flat list with that field
// of each item, while a list of names gives one map for each item, holding the named fields.
Value Pluck(const Value& receiver, CallContext& context) {
  const Value& key = Values::Unwrap(Need(context, 0, u"key"));
  // Both forms of the key fail through this one message. It describes the whole argument, even
  // when only one name in a list is not a text.
  auto refuse = [&] {
    throw WendrilException(u"->pluck() needs a field name or list of field names, but got " +
                               Values::Describe(key) + u".",
                           u"Argument");
  };
  std::vector<Value> out;
  if (key.IsList()) {
    // The names are checked and gathered before any item is read, so a bad name throws before the
    // first member is fetched. A repeated name keeps its first place: [a, b, a] becomes a, b, and
    // each field is fetched once for each item.
    std::vector<std::u16string> names;
    for (const Value& name : Items(key)) {
      if (!IsFieldName(name)) refuse();
      std::u16string text = Values::ToStr(name);
      if (std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
    }
    for (const Value& item : Items(receiver)) {
      // An empty list of names is accepted and gives an empty map for each item.
      auto map = MapObject::Make(names.size());
      for (const std::u16string& name : names) {
        map->Set(name, context.Owner.GetMember(item, name, context.CallModule));
      }
      out.push_back(Value::Object(map));
    }
    return MakeList(std::move(out));
  }
  if (!IsFieldName(key)) refuse();
  const std::u16string name = Values::ToStr(key);
  for (const Value& item : Items(receiver)) {
    out.push_back(context.Owner.GetMember(item, name, context.CallModule));
  }
  return MakeList(std::move(out));
}

// Gives the first passing item, or the last one when the last flag is set. Null means that none
// passed, which the caller can't tell from a null item that did pass.
Value Find(const Value& receiver, CallContext& context) {
  const Value& fn = Fn(context, 0, u"fn");
  ItemCall call(context, fn);
  const std::vector<Value> items = Items(receiver);
  if (Flag(context, 1, u"last")) {
    // The condition tests i before lowering it, so the body sees n - 1 down to 0 and an empty list
    // is skipped without the unsigned counter wrapping. The callback still gets the item's real
    // position.
    for (std::size_t i = items.size(); i-- > 0;) {
      if (call.Test(items[i], i)) return items[i];
    }
    return Value();
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (call.Test(items[i], i)) return items[i];
  }
  return Value();
}

// Without a function this asks whether the list has items at all, whatever their values. With one,
// it stops at the first item that passes, so later items don't reach the callback.
Value Any(const Value& receiver, CallContext& context) {
  if (!Arg(context, 0, u"fn")) return Value::Boolean(Values::ListCount(receiver) != 0);
  const Value& fn = Fn(context, 0, u"fn");
  ItemCall call(context, fn);
  const std::vector<Value> items = Items(receiver);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (call.Test(items[i], i)) return Value::Boolean(true);
  }
  return Value::Boolean(false);
}

// Stops at the first item that fails. An empty list gives true, as no item in it can fail.
Value All(const Value& receiver, CallContext& context) {
  const Value& fn = Fn(context, 0, u"fn");
  ItemCall call(context, fn);
  const std::vector<Value> items = Items(receiver);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!call.Test(items[i], i)) return Value::Boolean(false);
  }
  return Value::Boolean(true);
}

Value Each(const Value& receiver, CallContext& context) {
  const Value& fn = Fn(context, 0, u"fn");
  ItemCall call(context, fn);
  const std::vector<Value> items = Items(receiver);
  for (std::size_t i = 0; i < items.size(); ++i) call(items[i], i);
  // The callback's results are dropped, and giving the receiver back lets further calls be chained
  // on.
  return receiver;
}

// Folds the list from left to right, handing the running total and the next item to the function.
// Without an initial value the first item is the total to begin with: adding up [1, 2, 3] starts
// at 1 and then gives 3 and 6.
Value Reduce(const Value& receiver, CallContext& context) {
  const Value& fn = Fn(context, 0, u"fn");
  const Value* initial = Arg(context, 1, u"initial");
  const std::vector<Value> items = Items(receiver);
  std::size_t from = 0;
  Value total;
  if (initial) {
    total = *initial;
  } else {
    // With nothing to start from, an empty list gives null. A list of one item gives that item
    // without calling the function, while an empty list with an initial value gives that value
    // back.
    if (items.empty()) return Value();
    total = items[0];
    from = 1;
  }
  ItemCall call(context, fn);
  for (std::size_t i = from; i < items.size(); ++i) total = call.Two(total, items[i]);
  return total;
}

// A list of plain numbers sorted on their doubles, read in place; null when an item is another
// kind, NaN or -0 (equal to 0 but printed apart), which take the general order.
Value SortedNumbers(const Value& receiver, bool descending) {
  const Value& list = Values::Unwrap(receiver);
  if (list.Kind() != ValueKind::List && list.Kind() != ValueKind::TypedList) return Value();
  const ListObject::Items items = list.As<ListObject>()->Walk();
  const std::size_t n = items.size();
  std::vector<double> plain(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A single unfit item gives up the whole attempt. Only a local array has been written by then,
    // so Sort can start again from the untouched receiver.
    if (!items[i].IsNumber()) return Value();
    const double d = items[i].AsNumber();
    if (d != d || (d == 0 && std::signbit(d))) return Value();
    plain[i] = d;
  }
  NumberSort::Ascending(plain.data(), n);
  ValueVector out;
  out.reserve(n);
  // Descending order reads the ascending array backwards: for 1, 2, 5 the first value comes from
  // position 2. That would turn ties around, which is harmless only because equal numbers here
  // can't be told apart.
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(Value::Number(plain[descending ? n - 1 - i : i]));
  return Value::Object(ListObject::Make(std::move(out)));
}

// Tries the cheapest way that fits: plain doubles first, then a compare function, then keys from
// by or the items themselves. A compare function and by exclude each other.
Value Sort(const Value& receiver, CallContext& context) {
  const bool descending = IsDescending(Arg(context, 2, u"order"));
  const Value* compare = ArgSet(context, 0, u"compare");
  const Value* by = ArgSet(context, 1, u"by");
  if (compare && by) {
    throw WendrilException(Display(context) + u" takes a compare fn or by:, not both.",
                           u"Argument");
  }
  if (!compare && !by) {
    // Null means that the quick way does not apply. It can't be mistaken for a result, since a
    // sorted list is a list object even when empty.
    Value sorted = SortedNumbers(receiver, descending);
    if (!sorted.IsNull()) return sorted;
  }
  std::vector<Value> items = Items(receiver);
  if (compare) {
    ItemCall call(context, Fn(context, 0, u"compare"));
    // Descending order swaps the arguments and does not reverse the finished list, so items that
    // compare equal keep their first order both ways. With a compare of a - b, 5 goes before 3 in
    // descending order because the swapped call gives 3 - 5 = -2, below zero.
    std::stable_sort(items.begin(), items.end(), [&](const Value& a, const Value& b) {
      return Values::ToNumber(descending ? call.Two(b, a) : call.Two(a, b),
                              u"->sort()'s compare fn") < 0;
    });
    return MakeList(std::move(items));
  }
  std::vector<Value> keys;
  if (by) {
    // Each key is worked out once, before sorting, so the function runs n times and not once for
    // each comparison. The key at position i belongs to the item at position i, so both vectors
    // must stay in step.
    ItemCall call(context, Fn(context, 1, u"by"));
    keys.reserve(items.size());
    for (const Value& item : items) keys.push_back(call.One(item));
  } else {
    // Plain numbers sort without the general order's dispatch.
    bool numbers = true;
    for (const Value& item : items) numbers = numbers && item.IsNumber();
    if (numbers) {
      // Sorted as plain doubles: equal numbers are the same value, so the order is the stable
      // one, except with NaN or -0 (equal to 0 but printed apart), which take the general way.
      std::vector<double> plain;
      plain.reserve(items.size());
      bool plain_order = true;
      for (const Value& item : items) {
        const double d = item.AsNumber();
        plain_order = plain_order && d == d && !(d == 0 && std::signbit(d));
        plain.push_back(d);
      }
      if (plain_order) {
        NumberSort::Ascending(plain.data(), plain.size());
        const std::size_t n = plain.size();
        for (std::size_t i = 0; i < n; ++i) {
          items[i] = Value::Number(plain[descending ? n - 1 - i : i]);
        }
        return MakeList(std::move(items));
      }
      // NaN is neither below nor above any number, so it would break the consistent ordering that
      // std::stable_sort requires, and such a list goes on to the general order. Lists that are
      // here only because of -0 can be sorted on their doubles: 0 and -0 compare equal and the
      // stable sort keeps them in their first order.
      bool has_nan = false;
      for (const Value& item : items) has_nan = has_nan || item.AsNumber() != item.AsNumber();
      if (!has_nan) {
        std::stable_sort(items.begin(), items.end(), [&](const Value& a, const Value& b) {
          return descending ? a.AsNumber() > b.AsNumber() : a.AsNumber() < b.AsNumber();
        });
        return MakeList(std::move(items));
      }
    }
    // With no key function the items serve as their own keys.
    keys = items;
  }
  SortByKeys(items, keys, descending, u"sort");
  return MakeList(std::move(items));
}

// Gives the item itself and not its key, or null for an empty list. The key of the best item so
// far is kept, so a by function runs once for each item.
Value Best(const Value& receiver, CallContext& context, bool highest) {
  const std::vector<Value> items = Items(receiver);
  if (items.empty()) return Value();
  const std::u16string_view op = highest ? u"max" : u"min";
  const Value* by = ArgSet(context, 0, u"by");
  std::optional<ItemCall> call;
  if (by) call.emplace(context, Fn(context, 0, u"by"));
  auto key = [&](const Value& item) { return call ? call->One(item) : item; };
  std::size_t best = 0;
  Value best_key = key(items[0]);
  for (std::size_t i = 1; i < items.size(); ++i) {
    Value k = key(items[i]);
    const auto order = Values::Compare(k, best_key, op, false);
    // The comparison is strict, so the earliest of equal items wins: in [3, 5, 5] the highest is
    // the 5 at position 1. A pair without an order gives no value here and leaves the best item as
    // it is.
    if (order && (highest ? *order > 0 : *order < 0)) {
      best = i;
      best_key = std::move(k);
    }
  }
  return items[best];
}
Value Max(const Value& r, CallContext& c) { return Best(r, c, true); }
Value Min(const Value& r, CallContext& c) { return Best(r, c, false); }

// Adds in two stages: a quick run over leading plain numbers, then a general loop that takes over
// at the first item the quick run could not add. A function sends all items to the general loop,
// and an empty list gives 0.
Value Sum(const Value& receiver, CallContext& context) {
  std::optional<ItemCall> fn;
  if (Arg(context, 0, u"fn")) fn.emplace(context, Fn(context, 0, u"fn"));
  const std::u16string display = Display(context);
  Value total = Value::Number(0);
  std::size_t from = 0;
  const Value& list = Values::Unwrap(receiver);
  if (!fn && (list.Kind() == ValueKind::List || list.Kind() == ValueKind::TypedList)) {
    // Plain numbers add up on a double, read in place, while the sum stays exact.
    const ListObject::Items items = list.As<ListObject>()->Walk();
    double sum = 0;
    // from counts the items already in the sum, and the general loop starts there. In a list of 1,
    // 2, a text and 4 this loop stops with sum 3 and from 2, so the text is the next item handled.
    for (; from < items.size() && items[from].IsNumber(); ++from) {
      const double next = sum + items[from].AsNumber();
      // Stopping before sum is updated leaves this item out of the total, so the general loop adds
      // it once and from the last exact sum.
      if (WholeNumbers::Inexact(next)) break;
      sum = next;
    }
    total = Value::Number(sum);
  }
  const std::size_t n = Values::ListCount(receiver);
  for (std::size_t i = from; i < n; ++i) {
    Value item = Values::ListAt(receiver, i);
    if (fn) item = fn->One(item);
    Value value = Values::Unwrap(item);
    // Big integers are kept as they are, since turning them into doubles could lose digits. Other
    // kinds become numbers first.
    if (!value.IsBigInt()) value = Value::Number(Values::ToNumber(value, display));
    if (total.IsNumber() && value.IsNumber()) {
      // Two numbers whose sum is exact stay on the short way. Otherwise Apply gets the operands
      // from before the addition, not the rounded sum, so no digits are lost on the way in.
      const double sum = total.AsNumber() + value.AsNumber();
      if (!WholeNumbers::Inexact(sum)) {
        total = Value::Number(sum);
        continue;
      }
    }
    total = WholeNumbers::Apply(u"+", total, value, display);
  }
  return total;
}

// Adds on a double throughout, without the care for large whole numbers that Sum takes. An empty
// list gives null, which also avoids dividing zero by zero.
Value Average(const Value& receiver, CallContext& context) {
  std::optional<ItemCall> fn;
  if (Arg(context, 0, u"fn")) fn.emplace(context, Fn(context, 0, u"fn"));
  const std::vector<Value> items = Items(receiver);
  if (items.empty()) return Value();
  double total = 0;
  for (const Value& item : items) {
    total += Values::ToNumber(fn ? fn->One(item) : item, u"->average()");
  }
  return Value::Number(total / static_cast<double>(items.size()));
}

// Keys are compared as texts, so callback results that turn into the same text share a group.
// Within a group the items keep their list order.
Value GroupBy(const Value& receiver, CallContext& context) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  auto map = MapObject::Make();
  std::vector<std::pair<std::u16string, std::vector<Value>>> groups;
  // Each key's group is found through a map of positions (seeded, as every map is), so many
  // distinct keys cost no search through the groups.
  auto positions = MapObject::Make();
  for (const Value& item : Items(receiver)) {
    const std::u16string key = Values::ToStr(call.One(item));
    Value at;
    if (positions->TryGet(key, at)) {
      groups[static_cast<std::size_t>(at.AsNumber())].second.push_back(item);
    } else {
      // The new group's position is the count of groups before it is added, so this must run
      // before the push below. The first key gets 0 and the second gets 1.
      positions->Set(key, Value::Number(static_cast<double>(groups.size())));
      groups.push_back({key, {item}});
    }
  }
  // The lists are built once all members are known, in the order in which the keys were first met.
  // The members are moved out, so groups is of no use afterwards.
  for (auto& [key, members] : groups) map->Set(key, MakeList(std::move(members)));
  return Value::Object(map);
}

Value Reverse(const Value& receiver, CallContext&) {
  std::vector<Value> items = Items(receiver);
  std::reverse(items.begin(), items.end());
  return MakeList(std::move(items));
}

// How many items ahead `join` asks for texts: enough to cover a read from memory at a few
// instructions an item.
constexpr std::size_t kJoinAhead = 16;

Value Join(const Value& receiver, CallContext& context) {
  const Value* s = Arg(context, 0, u"separator");
  const std::u16string separator = s ? Values::ToStr(*s) : u", ";
  const std::size_t n = Values::ListCount(receiver);
  // Texts alone (the common case) are measured first and written once, in place, from the
  // items as they are now: borrowed while the list is unshared (nothing runs here that could
  // change it), a copy of them when another thread may change it meanwhile.
  const Value& list = Values::Unwrap(receiver);
  if ((list.Kind() == ValueKind::List || list.Kind() == ValueKind::TypedList) && n > 0) {
    const ListObject::Items items = list.As<ListObject>()->Walk();
    // One separator goes between each two items, so three texts of two units joined by a separator
    // of two need 2 * 2 + 6 = 10 units. The test for an empty list keeps size() - 1 from wrapping.
    std::size_t size = items.empty() ? 0 : (items.size() - 1) * separator.size();
    bool texts = !items.empty();
    // Big lists' texts are far apart in memory: each pass asks for the texts a few items
    // ahead while it works on this one, so their reads overlap instead of waiting in turn.
    const std::size_t count = items.size();
    auto ask_ahead = [&](std::size_t i) {
      // The bound keeps the index inside the list, so the last kJoinAhead items ask for nothing.
      // Prefetching is only a hint to the processor and does not affect the result.
      if (i + kJoinAhead < count) __builtin_prefetch(items[i + kJoinAhead].Object());
    };
    for (std::size_t i = 0; i < count; ++i) {
      const Value& item = items[i];
      if (!item.IsText()) {
        // One item of another kind makes the measured size useless, so the general way below
        // starts again from the first item.
        texts = false;
        break;
      }
      ask_ahead(i);
      size += item.As<TextObject>()->Size();
    }
    if (texts) {
      // The size is settled before anything is written, so this pass must write just what the
      // first one measured: the same items and the same separator between them.
      return Value::Object(TextObject::Build(size, [&](char16_t* out) {
        const std::u16string_view between = separator;
        // Without a separator the loop needs neither the test for the first item nor the extra
        // copy.
        if (between.empty()) {
          for (std::size_t i = 0; i < count; ++i) {
            ask_ahead(i);
            const std::u16string_view text = items[i].TextView();
            out = CopyUnits(text.data(), text.size(), out);
          }
          return;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (i) out = CopyUnits(between.data(), between.size(), out);
          const std::u16string_view text = items[i].TextView();
          out = CopyUnits(text.data(), text.size(), out);
        }
      }));
    }
  }
  // Handles lists with items other than texts by appending each one's text form to a growing
  // string. An empty list also ends here and gives an empty text.
  std::u16string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += separator;
    Values::AppendStr(Values::ListAt(receiver, i), out);
  }
  return Value::Text(out);
}

Value Contains(const Value& receiver, CallContext& context) {
  const Value* a = Arg(context, 0, u"item");
  const Value target = a ? *a : Value();
  // Comparing runs no script code, so a list's own items are compared where they are.
  if (receiver.Kind() == ValueKind::List || receiver.Kind() == ValueKind::TypedList) {
    for (const Value& item : receiver.As<ListObject>()->Walk()) {
      if (Values::LooseEquals(item, target)) return Value::Boolean(true);
    }
    return Value::Boolean(false);
  }
  // A receiver of another kind is read item by item through the list functions.
  const std::size_t n = Values::ListCount(receiver);
  for (std::size_t i = 0; i < n; ++i) {
    if (Values::LooseEquals(Values::ListAt(receiver, i), target)) return Value::Boolean(true);
  }
  return Value::Boolean(false);
}

// Gives the position of the first match, or of the last one when that flag is set, and -1 when
// there is none. A function as the item is used as a test and is not itself looked for.
Value IndexOf(const Value& receiver, CallContext& context) {
  const Value* a = Arg(context, 0, u"item");
  const Value target = a ? *a : Value();
  const bool last = Flag(context, 1, u"last");
  const Value& fn = Values::Unwrap(target);
  std::optional<ItemCall> call;
  if (fn.IsFunction()) call.emplace(context, fn);
  // The search is generic because it runs over two types, the list's own items and a copied
  // vector. It needs no more from them than size() and indexing.
  auto find = [&](const auto& items) {
    auto hit = [&](std::size_t i) {
      return call ? call->Test(items[i], i) : Values::LooseEquals(items[i], target);
    };
    if (last) {
      for (std::size_t i = items.size(); i-- > 0;) {
        if (hit(i)) return Value::Number(static_cast<double>(i));
      }
    } else {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (hit(i)) return Value::Number(static_cast<double>(i));
      }
    }
    return Value::Number(-1);
  };
  // A test that is a function may change the list, so it walks a copy; comparing runs no
  // script code, so a list's own items are compared where they are.
  if (!call && (receiver.Kind() == ValueKind::List || receiver.Kind() == ValueKind::TypedList)) {
    return find(receiver.As<ListObject>()->Walk());
  }
  return find(Items(receiver));
}

// The end is not included, and both ends may count from the back. With five items, a start of -3
// and an end of -1 become 2 and 4 and give the items at 2 and 3. A missing end means the end of
// the list.
Value Slice(const Value& receiver, CallContext& context) {
  std::vector<Value> items = Items(receiver);
  const std::size_t n = items.size();
  const std::size_t start = ClampTo(FromEnd(Int(context, 0, u"start"), n), n);
  const std::size_t end =
      ArgSet(context, 1, u"end") ? ClampTo(FromEnd(Int(context, 1, u"end"), n), n) : n;
  // Ends that meet or cross give an empty list. The range built below needs its start before its
  // end, so this test must come first.
  if (end <= start) return MakeList({});
  return MakeList(std::vector<Value>(items.begin() + start, items.begin() + end));
}

Value Take(const Value& receiver, CallContext& context) {
  std::vector<Value> items = Items(receiver);
  // Clamping stops resize from padding a short list with nulls when the count is too large. A
  // negative count is not read from the end but becomes 0 and gives an empty list.
  const std::size_t count = ClampTo(Int(context, 0, u"count"), items.size());
  items.resize(count);
  return MakeList(std::move(items));
}

// Leaves out the leading items: of five, a count of 2 keeps those at 2 to 4. A negative count
// skips nothing, and one beyond the size gives an empty list.
Value Skip(const Value& receiver, CallContext& context) {
  std::vector<Value> items = Items(receiver);
  const std::size_t count = ClampTo(Int(context, 0, u"count"), items.size());
  return MakeList(std::vector<Value>(items.begin() + count, items.end()));
}

// Keeps the first item for each distinct key, in list order, the key being the item itself unless
// by is given. Keys are matched by strict equality, unlike the loose equality of Contains and
// Remove.
Value Unique(const Value& receiver, CallContext& context) {
  const Value* by = ArgSet(context, 0, u"by");
  std::optional<ItemCall> call;
  if (by) call.emplace(context, Fn(context, 0, u"by"));
  const std::vector<Value> items = Items(receiver);
  std::vector<Value> seen, kept;
  for (std::size_t i = 0; i < items.size(); ++i) {
    Value key = call ? (*call)(items[i], i) : items[i];
    // Each key is compared with the distinct ones already seen, so the work grows with the square
    // of their number.
    const bool known = std::any_of(seen.begin(), seen.end(),
                                   [&](const Value& s) { return Values::StrictEquals(s, key); });
    if (known) continue;
    seen.push_back(std::move(key));
    kept.push_back(items[i]);
  }
  return MakeList(std::move(kept));
}

// The arguments keep their order in front of the old items: prepending 1, 2 to [3] gives [1, 2,
// 3]. Without arguments the result is a new list with the same items.
Value Prepend(const Value& receiver, CallContext& context) {
  std::vector<Value> items(context.Positional.begin(), context.Positional.end());
  for (Value& item : Items(receiver)) items.push_back(std::move(item));
  return MakeList(std::move(items));
}

// An index past the end appends, and one too far below zero inserts at the front. With three
// items, -1 becomes 2, so the new item goes before the last one and not after it. A missing item
// is inserted as null.
Value Insert(const Value& receiver, CallContext& context) {
  std::vector<Value> items = Items(receiver);
  const std::size_t at = ClampTo(FromEnd(Int(context, 0, u"index"), items.size()), items.size());
  const Value* item = Arg(context, 1, u"item");
  items.insert(items.begin() + at, item ? *item : Value());
  return MakeList(std::move(items));
}

Value Pop(const Value& receiver, CallContext& context) {
  // A plain list nobody else holds loses its last item in place, so that $xs = $xs->pop() in a
  // loop stays linear, as push does.
  if (context.ReceiverUnique && receiver.Kind() == ValueKind::List) {
    auto* list = receiver.As<ListObject>();
    if (!list->IsPick()) {
      // An empty list is left as it is, and the test keeps count - 1 from wrapping.
      if (const std::size_t count = list->Count(); count > 0) list->RemoveAt(count - 1);
      // The shortened receiver is itself the result, so no second list is made.
      return receiver;
    }
  }
  std::vector<Value> items = Items(receiver);
  if (!items.empty()) items.pop_back();
  return MakeList(std::move(items));
}

// Drops every item loosely equal to the argument, not just the first. When none matches, the new
// list holds the same items.
Value Remove(const Value& receiver, CallContext& context) {
  const Value* a = Arg(context, 0, u"item");
  const Value target = a ? *a : Value();
  std::vector<Value> kept;
  for (Value& item : Items(receiver)) {
    if (!Values::LooseEquals(item, target)) kept.push_back(std::move(item));
  }
  return MakeList(std::move(kept));
}

Value RemoveAt(const Value& receiver, CallContext& context) {
  std::vector<Value> items = Items(receiver);
  const std::int64_t at = FromEnd(Int(context, 0, u"index"), items.size());
  // Unlike in Insert, an index outside the list is ignored and not clamped. With three items, -1
  // becomes 2 and removes the last, while -4 becomes -1 and removes nothing.
  if (at >= 0 && at < static_cast<std::int64_t>(items.size())) items.erase(items.begin() + at);
  return MakeList(std::move(items));
}

// Opens one level through Spread: [1, [2, [3]]] gives [1, 2, [3]].
Value Flatten(const Value& receiver, CallContext&) {
  std::vector<Value> out;
  for (const Value& item : Items(receiver)) Spread(item, out);
  return MakeList(std::move(out));
}

Value Chunk(const Value& receiver, CallContext& context) {
  const std::vector<Value> items = Items(receiver);
  // A size below 1 counts as 1, since a step of zero would keep the loop below from ever ending.
  const std::size_t size =
      static_cast<std::size_t>(std::max<std::int32_t>(Int(context, 0, u"size"), 1));
  std::vector<Value> chunks;
  for (std::size_t at = 0; at < items.size(); at += size) {
    // The last chunk holds what is left: five items with a size of 2 give chunks of 2, 2 and 1.
    const std::size_t end = std::min(items.size(), at + size);
    chunks.push_back(MakeList(std::vector<Value>(items.begin() + at, items.begin() + end)));
  }
  return MakeList(std::move(chunks));
}

// Pairs items by position and stops at the end of the shorter list, so lists of three and two
// items give two pairs. A missing argument is refused like one that is not a list.
Value Zip(const Value& receiver, CallContext& context) {
  const Value* other = Arg(context, 0, u"other");
  if (!other || !Values::Unwrap(*other).IsList()) {
    throw WendrilException(Display(context) + u" needs a list as argument 1, but got " +
                               Values::Describe(other ? *other : Value()) + u".",
                           u"Error");
  }
  const std::vector<Value> left = Items(receiver), right = Items(*other);
  std::vector<Value> pairs;
  for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
    pairs.push_back(MakeList({left[i], right[i]}));
  }
  return MakeList(std::move(pairs));
}

// The callback gives the key, which is turned into text, and the item itself becomes the value.
Value ToMap(const Value& receiver, CallContext& context) {
  const Value& fn = Fn(context, 0, u"fn");
  auto map = MapObject::Make();
  ItemCall call(context, fn);
  for (const Value& item : Items(receiver)) map->Set(Values::ToStr(call.One(item)), item);
  return Value::Object(map);
}

}  // namespace

// Ties each method name used in scripts to its function and its signature text. The functions
// fetch arguments by position and name, such as index at 0 and item at 1 in Insert, so a change of
// order or name here has to be made there too.
void CorePackage::RegisterListMethods(PackageBuilder& builder) {
  builder.Method(u"list", u"count_of", CountOf, u"match").TakesMissing = true;
  builder.Method(u"list", u"is_empty", IsEmpty, u"");
  builder.Method(u"list", u"first", First, u"");
  builder.Method(u"list", u"last", Last, u"");
  builder.Method(u"list", u"at", At, u"index: number");
  builder.Method(u"list", u"filter", Filter, u"fn(item, index?)");
  builder.Method(u"list", u"reject", Reject, u"fn(item, index?)");
  builder.Method(u"list", u"map", Map, u"fn(item, index?)");
  builder.Method(u"list", u"flat_map", FlatMap, u"fn(item, index?)");
  builder.Method(u"list", u"partition", Partition, u"fn(item, index?)");
  // Field names may be written bare: `->pluck(name)`, `->pluck([name, age])`.
  builder.Method(u"list", u"pluck", Pluck, u"key: Self.fields|Self.fields[]").KeepsWords = true;
  builder.Method(u"list", u"find", Find, u"fn(item, index?), last?: bool");
  builder.Method(u"list", u"any", Any, u"fn(item, index?)?");
  builder.Method(u"list", u"all", All, u"fn(item, index?)");
  // Each drops what its callback gives, so a callback without a result is fine here.
  builder.Method(u"list", u"each", Each, u"fn(item, index?)").CallbackMayGiveNothing = true;
  builder.Method(u"list", u"reduce", Reduce, u"fn(total, item), initial?");
  // Sort reads these three at positions 0, 1 and 2. The signature can't say that compare and by
  // exclude each other, so Sort checks that when it runs.
  builder.Method(u"list", u"sort", Sort, u"compare?: fn(a, b), by?: fn(item), order?: asc|desc");
  builder.Method(u"list", u"max", Max, u"by?: fn(item)");
  builder.Method(u"list", u"min", Min, u"by?: fn(item)");
  builder.Method(u"list", u"sum", Sum, u"fn(item)?");
  builder.Method(u"list", u"average", Average, u"fn(item)?");
  builder.Method(u"list", u"group_by", GroupBy, u"fn(item)");
  builder.Method(u"list", u"reverse", Reverse, u"");
  builder.Method(u"list", u"join", Join, u"separator?");
  builder.Method(u"list", u"contains", Contains, u"item").TakesMissing = true;
  builder.Method(u"list", u"index_of", IndexOf, u"item, last?: bool");
  builder.Method(u"list", u"slice", Slice, u"start: number, end?: number");
  builder.Method(u"list", u"take", Take, u"count: number");
  builder.Method(u"list", u"skip", Skip, u"count: number");
  builder.Method(u"list", u"unique", Unique, u"by?: fn(item, index?)");
  builder.Method(u"list", u"prepend", Prepend, u"items...");
  builder.Method(u"list", u"insert", Insert, u"index: number, item").TakesMissing = true;
  builder.Method(u"list", u"pop", Pop, u"");
  builder.Method(u"list", u"remove", Remove, u"item");
  builder.Method(u"list", u"remove_at", RemoveAt, u"index: number");
  builder.Method(u"list", u"flatten", Flatten, u"");
  builder.Method(u"list", u"chunk", Chunk, u"size: number");
  builder.Method(u"list", u"zip", Zip, u"other");
  builder.Method(u"list", u"to_map", ToMap, u"fn(item)");
}

}  // namespace Wendril::Core
