// Further list methods: set-like operations, counts, prefixes, windows and cuts. Keys are
// compared with ==, which has no matching hash, so seen keys are kept in lists and scanned.
#include <algorithm>
#include <numeric>
#include <optional>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

// Scans from the front and gives false for an empty list. Once calls it for each item, so the cost
// there grows with the number of items times the number of distinct keys.
bool AnyEqual(const std::vector<Value>& keys, const Value& key) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const Value& k) { return Values::LooseEquals(k, key); });
}

std::vector<Value> ListArg(const CallContext& context, std::size_t index,
                           std::u16string_view name) {
  const Value* other = Arg(context, index, name);
  // A missing argument fails like one that isn't a list and is described as a null value. The
  // index counts from 0, so index 0 reads as argument 1 in the message.
  if (!other || !Values::Unwrap(*other).IsList()) {
    throw WendrilException(Display(context) + u" needs a list as argument " +
                               Values::FormatNumber(double(index + 1)) + u", but got " +
                               Values::Describe(other ? *other : Value()) + u".",
                           u"Error");
  }
  return Items(*other);
}

// The key of each item: `by` called with the item alone when given and not null.
std::vector<Value> Keys(CallContext& context, const std::vector<Value>& items, std::size_t index) {
  const Value* by = ArgSet(context, index, u"by");
  // Without `by` the items serve as their own keys. Either way the result lines up with items
  // index by index, which Once and Common rely on.
  if (!by) return items;
  ItemCall call(context, Fn(context, index, u"by"));
  std::vector<Value> keys;
  keys.reserve(items.size());
  for (const Value& item : items) keys.push_back(call.One(item));
  return keys;
}

// Each key once, judged at its first occurrence; `keep` decides whether a new key's item stays.
template <typename Keep>
std::vector<Value> Once(const std::vector<Value>& items, const std::vector<Value>& keys,
                        Keep keep) {
  std::vector<Value> seen, out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (AnyEqual(seen, keys[i])) continue;
    // The key is noted before `keep` is asked, so a rejected key is skipped at its next occurrence
    // instead of being judged again.
    seen.push_back(keys[i]);
    if (keep(keys[i])) out.push_back(items[i]);
  }
  return out;
}

// The kind is 0 for difference, 1 for intersect and 2 for union. With receiver [1, 2, 2, 3] and
// other [2, 4] they give [1, 3], [2] and [1, 2, 3, 4], so the receiver's own duplicates collapse
// too.
Value SetOperation(const Value& receiver, CallContext& context, int kind) {
  const std::vector<Value> other = ListArg(context, 0, u"other");
  // `by` runs over the other list first and then over the receiver, once per item; the comparisons
  // below use the stored keys and don't call it again.
  const std::vector<Value> other_keys = Keys(context, other, 1);
  std::vector<Value> items = Items(receiver);
  std::vector<Value> keys = Keys(context, items, 1);
  if (kind == 2) {
    // Items and keys grow together to stay aligned. The receiver's come first, so its item is the
    // one kept when both lists have a key.
    items.insert(items.end(), other.begin(), other.end());
    keys.insert(keys.end(), other_keys.begin(), other_keys.end());
    return MakeList(Once(items, keys, [](const Value&) { return true; }));
  }
  // Intersect keeps a key that is found in the other list, difference one that isn't; comparing
  // the lookup with kind == 1 covers both.
  return MakeList(Once(items, keys,
                       [&](const Value& key) { return AnyEqual(other_keys, key) == (kind == 1); }));
}
Value Difference(const Value& r, CallContext& c) { return SetOperation(r, c, 0); }
Value Intersect(const Value& r, CallContext& c) { return SetOperation(r, c, 1); }
Value Union(const Value& r, CallContext& c) { return SetOperation(r, c, 2); }

Value CountBy(const Value& receiver, CallContext& context) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  auto map = MapObject::Make();
  for (const Value& item : Items(receiver)) {
    // Counts are filed under the text of the function's result, so results with the same text
    // share one count.
    const std::u16string key = Values::ToStr(call.One(item));
    Value count;
    const double before = map->TryGet(key, count) ? count.AsNumber() : 0;
    map->Set(key, Value::Number(before + 1));
  }
  return Value::Object(map);
}

Value Common(const Value& receiver, CallContext& context) {
  const std::vector<Value> items = Items(receiver);
  const std::vector<Value> keys = Keys(context, items, 2);
  // One distinct key with the item that first had it. The result is made of these items, not of
  // the keys that `by` gave.
  struct Entry {
    Value Key, First;
    std::size_t Count;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& e) { return Values::LooseEquals(e.Key, keys[i]); });
    if (found != entries.end()) {
      ++found->Count;
    } else {
      entries.push_back({keys[i], items[i], 1});
    }
  }
  std::size_t limit = entries.size();
  if (ArgSet(context, 0, u"count")) {
    const std::int32_t count = Int(context, 0, u"count");
    // This has to come before the cast below: a negative count would become a huge unsigned
    // number, and the minimum would then let every entry through.
    if (count < 0) {
      throw WendrilException(
          u"->common() needs a count of 0 or more, not " + Values::FormatNumber(count) + u".",
          u"Argument");
    }
    // A count above the number of distinct keys gives them all, and 0 gives an empty list.
    limit = std::min<std::size_t>(limit, static_cast<std::size_t>(count));
  }
  const bool least = Flag(context, 1, u"least");
  // Entries are in order of first appearance, and the stable sort keeps that order among equal
  // counts. For [b, a, a, c] with count 2 the result is [a, b], or [b, c] with `least`.
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    return least ? a.Count < b.Count : a.Count > b.Count;
  });
  std::vector<Value> out;
  for (std::size_t i = 0; i < limit; ++i) out.push_back(entries[i].First);
  return MakeList(std::move(out));
}

// Counts the leading items that pass the test and stops at the first that fails, so later items
// aren't tested. The result lies between 0 and items.size(), which both callers need for cutting
// the list there.
std::size_t Prefix(const Value& receiver, CallContext& context, const std::vector<Value>& items) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  std::size_t at = 0;
  while (at < items.size() && call.Test(items[at], at)) ++at;
  (void)receiver;
  return at;
}

Value TakeWhile(const Value& receiver, CallContext& context) {
  std::vector<Value> items = Items(receiver);
  // The prefix is never longer than the list, so this resize can't add null items. For [1, 2, 5,
  // 1] and a test for less than 3, take_while gives [1, 2] and skip_while [5, 1].
  items.resize(Prefix(receiver, context, items));
  return MakeList(std::move(items));
}

Value SkipWhile(const Value& receiver, CallContext& context) {
  const std::vector<Value> items = Items(receiver);
  const std::size_t at = Prefix(receiver, context, items);
  return MakeList(std::vector<Value>(items.begin() + at, items.end()));
}

Value Window(const Value& receiver, CallContext& context) {
  const std::int32_t size = Int(context, 0, u"size");
  if (size < 1) {
    throw WendrilException(
        u"->window() needs a size of at least 1, not " + Values::FormatNumber(size) + u".",
        u"Argument");
  }
  std::int32_t step = 1;
  if (ArgSet(context, 1, u"step")) step = Int(context, 1, u"step");
  // A step of 0 would leave the loop below at the same position forever.
  if (step < 1) {
    throw WendrilException(
        u"->window() needs a step of at least 1, not " + Values::FormatNumber(step) + u".",
        u"Argument");
  }
  const std::vector<Value> items = Items(receiver);
  std::vector<Value> out;
  const auto n = items.size(), s = static_cast<std::size_t>(size);
  // Gives full windows only: 1 to 6 with size 3 and step 2 gives [1, 2, 3] and [3, 4, 5], and 6 is
  // left out. Adding on the left avoids n - s, which would wrap around when the size exceeds the
  // list; that case gives an empty list.
  for (std::size_t at = 0; at + s <= n; at += static_cast<std::size_t>(step)) {
    out.push_back(MakeList(std::vector<Value>(items.begin() + at, items.begin() + at + s)));
  }
  return MakeList(std::move(out));
}

Value Cut(const Value& receiver, CallContext& context) {
  const Value* arg = Arg(context, 0, u"separator");
  const Value separator = arg ? Values::Unwrap(*arg) : Value();
  std::optional<ItemCall> call;
  // A function as separator is called with each item and cuts where its result is truthy; other
  // values are compared with the item.
  if (separator.IsFunction()) call.emplace(context, separator);
  std::vector<Value> out, piece;
  for (const Value& item : Items(receiver)) {
    const bool cut = call ? Values::Truthy(call->One(item)) : Values::LooseEquals(item, separator);
    if (cut) {
      // Separators themselves are dropped. Two in a row give an empty piece: [1, 0, 0, 2] split at
      // 0 gives [[1], [], [2]].
      out.push_back(MakeList(std::move(piece)));
      // The piece was moved from, so it is cleared to start the next one from a known empty state.
      piece.clear();
    } else {
      piece.push_back(item);
    }
  }
  // The last piece is added even when empty, so n separators give n + 1 pieces and an empty list
  // gives one empty piece.
  out.push_back(MakeList(std::move(piece)));
  return MakeList(std::move(out));
}

Value ReplaceAt(const Value& receiver, CallContext& context) {
  std::vector<Value> items = Items(receiver);
  const std::int32_t written = Int(context, 0, u"index");
  const auto n = static_cast<std::int64_t>(items.size());
  // A negative index counts from the end: with 3 items, -1 becomes 2 and -3 becomes 0, while -4
  // becomes -1 and fails the check below.
  const std::int64_t at = written < 0 ? written + n : written;
  if (at < 0 || at >= n) {
    throw WendrilException(u"->replace_at() needs an index from " +
                               Values::FormatNumber(n ? static_cast<double>(-n) : 0.0) + u" to " +
                               Values::FormatNumber(static_cast<double>(n - 1)) + u", but got " +
                               Values::FormatNumber(written) + u".",
                           u"Argument");
  }
  const Value* item = Arg(context, 1, u"item");
  items[static_cast<std::size_t>(at)] = item ? *item : Value();
  return MakeList(std::move(items));
}

}  // namespace

// The parameter order in each signature matches the positions the functions read, counted from 0:
// `by` is argument 1 for the set operations but argument 2 for common.
void CorePackage::RegisterMoreListMethods(PackageBuilder& builder) {
  builder.Method(u"list", u"difference", Difference, u"other: list, by?: fn(item)");
  builder.Method(u"list", u"intersect", Intersect, u"other: list, by?: fn(item)");
  builder.Method(u"list", u"union", Union, u"other: list, by?: fn(item)");
  builder.Method(u"list", u"count_by", CountBy, u"fn(item)");
  builder.Method(u"list", u"common", Common, u"count?: number, least?: bool, by?: fn(item)");
  builder.Method(u"list", u"take_while", TakeWhile, u"fn(item, index?)");
  builder.Method(u"list", u"skip_while", SkipWhile, u"fn(item, index?)");
  builder.Method(u"list", u"window", Window, u"size: number, step?: number");
  builder.Method(u"list", u"split", Cut, u"separator").TakesMissing = true;
  builder.Method(u"list", u"replace_at", ReplaceAt, u"index: number, item").TakesMissing = true;
}

}  // namespace Wendril::Core
