// The methods of map values. Each gives a new plain map (set, remove and merge change a plain
// map nobody else holds instead); functions get the value first and the key second.
#include <algorithm>
#include <typeinfo>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

// Gives a reference into the receiver's own map, not a copy, and doesn't check the kind: the
// receiver has to be a map, possibly wrapped.
const MapObject& Of(const Value& receiver) { return *Values::Unwrap(receiver).As<MapObject>(); }

Ref<MapObject> Copy(const Value& receiver) {
  auto map = MapObject::Make(Of(receiver).Count());
  map->SetAll(Of(receiver));
  return map;
}

// Passes the first value as the function's first argument and the second as its second. Most
// callers give value and key; MapKeys swaps them. The array lives just for the call.
Value Pair(ItemCall& call, const Value& value, const Value& key) {
  const Value arguments[2] = {value, key};
  return call.Fitting(std::span<const Value>(arguments, 2));
}

std::u16string KeyArg(const CallContext& context) { return Text(context, 0, u"key"); }

Value Entries(const Value& receiver, CallContext&) {
  std::vector<Value> out;
  // Walks the map directly, since no script function runs in this loop. The methods that call one
  // loop over a snapshot instead, because that function could change the map meanwhile.
  for (const auto& entry : Of(receiver).Walk()) {
    // A new pair for each entry, since the list refers to it; a shared one would show the last
    // entry everywhere.
    auto pair = MapObject::Make(2);
    pair->Set(u"key", entry.Key);
    pair->Set(u"value", entry.Item);
    out.push_back(Value::Object(pair));
  }
  return MakeList(std::move(out));
}

Value Get(const Value& receiver, CallContext& context) {
  Value item;
  // The default is for a key that isn't found. A value that is found is given as it is, whatever
  // it is.
  if (Of(receiver).TryGet(KeyArg(context), item)) return item;
  const Value* fallback = Arg(context, 1, u"default");
  return fallback ? *fallback : Value();
}

// A plain map held by the call alone (CallContext::ReceiverUnique), which a method that gives
// a changed copy changes and gives instead, so that $m = $m->set(k, v) in a loop stays linear,
// as push does for lists; null for any other receiver, which gets the copy.
MapObject* InPlace(const Value& receiver, const CallContext& context) {
  // The kind is asked of the receiver as it stands, without unwrapping, so a wrapped map takes the
  // copying path.
  if (!context.ReceiverUnique || receiver.Kind() != ValueKind::Map) return nullptr;
  MapObject* map = receiver.As<MapObject>();
  // The exact type is compared, so a class derived from MapObject, such as a record, is never
  // changed in place.
  return typeid(*map) == typeid(MapObject) ? map : nullptr;
}

Value Set(const Value& receiver, CallContext& context) {
  const Value* value = Arg(context, 1, u"value");
  // The receiver itself is given back after the change, so no new map is made. A missing value is
  // stored as null on both paths.
  if (MapObject* own = InPlace(receiver, context)) {
    own->Set(KeyArg(context), value ? *value : Value());
    return receiver;
  }
  auto map = Copy(receiver);
  map->Set(KeyArg(context), value ? *value : Value());
  return Value::Object(map);
}

Value Remove(const Value& receiver, CallContext& context) {
  if (MapObject* own = InPlace(receiver, context)) {
    own->Remove(KeyArg(context));
    return receiver;
  }
  // Someone else may hold this map, so the key is removed from a copy and the receiver keeps it.
  auto map = Copy(receiver);
  map->Remove(KeyArg(context));
  return Value::Object(map);
}

const MapObject& MapArg(const CallContext& context, std::size_t index, std::u16string_view name) {
  const Value* other = Arg(context, index, name);
  if (!other || !Values::Unwrap(*other).IsMap()) {
    throw WendrilException(Display(context) + u" needs a map as argument 1, but got " +
                               Values::Describe(other ? *other : Value()) + u".",
                           u"Error");
  }
  // A reference into the argument's map, so it may be used only while the call's arguments are
  // alive.
  return *Values::Unwrap(*other).As<MapObject>();
}

Value Merge(const Value& receiver, CallContext& context) {
  const MapObject& other = MapArg(context, 0, u"other");
  // Merging a map into itself goes to the copy, so SetAll doesn't read from the map it is writing
  // to.
  if (MapObject* own = InPlace(receiver, context); own && own != &other) {
    own->SetAll(other);
    return receiver;
  }
  auto map = Copy(receiver);
  map->SetAll(other);
  return Value::Object(map);
}

// Maps found under the same key on both sides are merged; in any other case the right value
// replaces the left one. {a: {x: 1, y: 2}, b: 1} with {a: {y: 3}, b: {z: 4}} gives {a: {x: 1, y:
// 3}, b: {z: 4}}. Each level builds a new map, so neither side is changed.
Ref<MapObject> DeepMerge(const MapObject& left, const MapObject& right, int depth) {
  // The first call has depth 0, so 128 levels pass and the next one throws. This also ends the
  // recursion for maps that contain themselves, before the stack runs out.
  if (depth > 127) throw WendrilException(u"Maps are nested too deeply to merge.", u"Argument");
  auto map = MapObject::Make(left.Count());
  map->SetAll(left);
  for (const auto& entry : right.Walk()) {
    Value current;
    const Value& incoming = Values::Unwrap(entry.Item);
    if (map->TryGet(entry.Key, current) && Values::Unwrap(current).IsMap() && incoming.IsMap()) {
      map->Set(entry.Key, Value::Object(DeepMerge(*Values::Unwrap(current).As<MapObject>(),
                                                  *incoming.As<MapObject>(), depth + 1)));
    } else {
      map->Set(entry.Key, entry.Item);
    }
  }
  return map;
}

Value DeepMergeMethod(const Value& receiver, CallContext& context) {
  return Value::Object(DeepMerge(Of(receiver), MapArg(context, 0, u"other"), 0));
}

Value IsEmpty(const Value& receiver, CallContext&) {
  return Value::Boolean(Of(receiver).Count() == 0);
}

Value MapValues(const Value& receiver, CallContext& context) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  auto map = MapObject::Make(Of(receiver).Count());
  for (const auto& entry : Of(receiver).Snapshot()) {
    map->Set(entry.Key, Pair(call, entry.Item, entry.Key));
  }
  return Value::Object(map);
}

// Shared by filter (wanted is true) and reject (false). The function's result only decides; the
// entry goes into the new map with its own value.
Value Keep(const Value& receiver, CallContext& context, bool wanted) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  auto map = MapObject::Make();
  for (const auto& entry : Of(receiver).Snapshot()) {
    if (Values::Truthy(Pair(call, entry.Item, entry.Key)) == wanted) {
      map->Set(entry.Key, entry.Item);
    }
  }
  return Value::Object(map);
}
Value Filter(const Value& r, CallContext& c) { return Keep(r, c, true); }
Value Reject(const Value& r, CallContext& c) { return Keep(r, c, false); }

// Stops at the first entry that passes, so the function may not see the rest; an empty map gives
// false.
Value Any(const Value& receiver, CallContext& context) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  for (const auto& entry : Of(receiver).Snapshot()) {
    if (Values::Truthy(Pair(call, entry.Item, entry.Key))) return Value::Boolean(true);
  }
  return Value::Boolean(false);
}

// Stops at the first entry that fails; an empty map gives true.
Value All(const Value& receiver, CallContext& context) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  for (const auto& entry : Of(receiver).Snapshot()) {
    if (!Values::Truthy(Pair(call, entry.Item, entry.Key))) return Value::Boolean(false);
  }
  return Value::Boolean(true);
}

Value Find(const Value& receiver, CallContext& context) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  for (const auto& entry : Of(receiver).Snapshot()) {
    if (Values::Truthy(Pair(call, entry.Item, entry.Key))) {
      // The pair has the same shape as those of entries(). Giving the key as well lets the caller
      // tell a found null value from no match, which gives null instead of a pair.
      auto pair = MapObject::Make(2);
      pair->Set(u"key", entry.Key);
      pair->Set(u"value", entry.Item);
      return Value::Object(pair);
    }
  }
  return Value();
}

Value Reduce(const Value& receiver, CallContext& context) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  const Value* initial = Arg(context, 1, u"initial");
  const auto entries = Of(receiver).Snapshot();
  std::size_t from = 0;
  Value total;
  if (initial) {
    total = *initial;
  } else {
    // Without an initial value there is nothing to give for an empty map but null. With one, an
    // empty map gives that value.
    if (entries.empty()) return Value();
    // The first value becomes the total and the loop starts at the second, so a map of one entry
    // gives its value without calling the function. Summing {a: 1, b: 2, c: 3} goes 1, 3, 6; with
    // an initial 10 it goes 11, 13, 16.
    total = entries[0].Item;
    from = 1;
  }
  for (std::size_t i = from; i < entries.size(); ++i) {
    const Value arguments[3] = {total, entries[i].Item, entries[i].Key};
    total = call.Fitting(std::span<const Value>(arguments, 3));
  }
  return total;
}

Value MapKeys(const Value& receiver, CallContext& context) {
  ItemCall call(context, Fn(context, 0, u"fn"));
  auto map = MapObject::Make();
  for (const auto& entry : Of(receiver).Snapshot()) {
    // The key goes first here, the other way round from the other methods. If two new keys have
    // the same text, the later entry's value replaces the earlier one.
    map->Set(Values::ToStr(Pair(call, entry.Key, entry.Item)), entry.Item);
  }
  return Value::Object(map);
}

Value Sort(const Value& receiver, CallContext& context) {
  const auto entries = Of(receiver).Snapshot();
  auto map = MapObject::Make(entries.size());
  // An empty map returns before `by` is looked at, so a missing function isn't reported for it.
  if (entries.empty()) return Value::Object(map);
  ItemCall call(context, Fn(context, 0, u"by"));
  std::vector<Value> order, keys;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Positions are sorted in place of the entries, as values because SortByKeys works on value
    // lists. For {a: 3, b: 1, c: 2} sorted by value, the order [0, 1, 2] with keys [3, 1, 2]
    // becomes [1, 2, 0], and the map is refilled as b, c, a.
    order.push_back(Value::Number(static_cast<double>(i)));
    // The sort key is worked out once per entry, before sorting, so the function isn't called
    // during comparisons.
    keys.push_back(Pair(call, entries[i].Item, entries[i].Key));
  }
  SortByKeys(order, keys, IsDescending(Arg(context, 1, u"order")), u"sort");
  for (const Value& at : order) {
    const auto& entry = entries[static_cast<std::size_t>(at.AsNumber())];
    map->Set(entry.Key, entry.Item);
  }
  return Value::Object(map);
}

// pick (keep the listed keys) and omit (drop them), in the map's own order.
Value Select(const Value& receiver, CallContext& context, bool wanted) {
  const Value* list = Arg(context, 0, u"keys");
  if (!list || !Values::Unwrap(*list).IsList()) {
    throw WendrilException(Display(context) + u" needs a list as argument 1, but got " +
                               Values::Describe(list ? *list : Value()) + u".",
                           u"Error");
  }
  std::vector<std::u16string> names;
  for (const Value& name : Items(*list)) names.push_back(Values::ToStr(name));
  // A record's keys are its type's fields: a name it can't have is a mistake, not a miss.
  if (const Record* record = AsRecord(Values::Unwrap(receiver))) {
    const RecordType& type = record->Type();
    // Checked for omit as well as pick, and before the result is built, so one wrong name fails
    // the whole call.
    for (const std::u16string& name : names) {
      if (type.Field(name)) continue;
      // The field names are gathered only once a name has failed, to list them in the message.
      std::vector<std::u16string> fields;
      for (const FieldPtr& field : type.Fields()) fields.push_back(field->Name);
      throw WendrilException(NoFieldMessage(type.Name(), name, fields), u"Argument");
    }
  }
  auto map = MapObject::Make();
  for (const auto& entry : Of(receiver).Walk()) {
    const std::u16string_view key = entry.Key.TextView();
    // Keys match by their exact text. For a map that isn't a record, a listed name it lacks has no
    // effect, and neither does a name listed twice.
    const bool listed = std::find(names.begin(), names.end(), key) != names.end();
    if (listed == wanted) map->Set(entry.Key, entry.Item);
  }
  return Value::Object(map);
}
Value Pick(const Value& r, CallContext& c) { return Select(r, c, true); }
Value Omit(const Value& r, CallContext& c) { return Select(r, c, false); }

}  // namespace

// The function signatures show the argument order that scripts see: value before key, except for
// map_keys, which gets the key first, and reduce, which gets the running total before both.
void CorePackage::RegisterMapMethods(PackageBuilder& builder) {
  builder.Method(u"map", u"entries", Entries, u"");
  builder.Method(u"map", u"get", Get, u"key, default?");
  builder.Method(u"map", u"set", Set, u"key, value").TakesMissing = true;
  builder.Method(u"map", u"remove", Remove, u"key");
  builder.Method(u"map", u"merge", Merge, u"other");
  // Keys may be written bare: `->pick([email, name])`.
  builder.Method(u"map", u"pick", Pick, u"keys: Self.fields[]").KeepsWords = true;
  builder.Method(u"map", u"omit", Omit, u"keys: Self.fields[]").KeepsWords = true;
  builder.Method(u"map", u"deep_merge", DeepMergeMethod, u"other: map");
  builder.Method(u"map", u"is_empty", IsEmpty, u"");
  builder.Method(u"map", u"map", MapValues, u"fn(value, key?)");
  builder.Method(u"map", u"filter", Filter, u"fn(value, key?)");
  builder.Method(u"map", u"reject", Reject, u"fn(value, key?)");
  builder.Method(u"map", u"any", Any, u"fn(value, key?)");
  builder.Method(u"map", u"all", All, u"fn(value, key?)");
  builder.Method(u"map", u"find", Find, u"fn(value, key?)");
  builder.Method(u"map", u"reduce", Reduce, u"fn(total, value, key?), initial?");
  builder.Method(u"map", u"map_keys", MapKeys, u"fn(key, value?)");
  builder.Method(u"map", u"sort", Sort, u"by: fn(value, key?), order?: asc|desc").TakesMissing =
      true;
}

}  // namespace Wendril::Core
