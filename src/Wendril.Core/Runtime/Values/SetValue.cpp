#include "Wendril.Core/Runtime/Values/SetValue.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

constexpr int kBits = 5;
constexpr std::uint32_t kWidth = 1u << kBits;
constexpr std::uint32_t kMask = kWidth - 1;
// Below this shift the hash has run out of bits: equal hashes share a
// collision node.
constexpr int kMaxShift = 60;

}  // namespace

// Membership: a hash array mapped trie. A slot holds an entry or a child.
struct SetValue::IndexNode {
  struct Slot {
    std::shared_ptr<const IndexNode> Child;
    Value Key;
    std::uint64_t Hash = 0;
    std::int64_t Seq = 0;
  };
  std::uint32_t Bitmap = 0;
  // A collision node lists entries with one hash and has no bitmap.
  bool Collision = false;
  std::vector<Slot> Slots;
};

// Order: a trie of 32-way branches over sequence numbers. A leaf holds items;
// a removed item is the unset marker.
struct SetValue::OrderNode {
  std::vector<std::shared_ptr<const OrderNode>> Kids;
  std::vector<Value> Items;
};

namespace {

using IndexNode = SetValue::IndexNode;
using OrderNode = SetValue::OrderNode;
using IndexPtr = std::shared_ptr<const IndexNode>;
using OrderPtr = std::shared_ptr<const OrderNode>;

// The key an item is indexed under: null has its own marker.
Value KeyOf(const Value& item) { return item.IsNull() ? Value::Unset() : item; }

bool KeysEqual(const Value& a, const Value& b) {
  if (a.IsUnset() || b.IsUnset()) return a.IsUnset() && b.IsUnset();
  return Values::StrictEquals(a, b);
}

const IndexNode::Slot* Find(const IndexNode* node, const Value& key, std::uint64_t hash) {
  for (int shift = 0; node; shift += kBits) {
    if (node->Collision) {
      for (const auto& s : node->Slots) {
        if (s.Hash == hash && KeysEqual(s.Key, key)) return &s;
      }
      return nullptr;
    }
    const std::uint32_t bit = 1u << ((hash >> shift) & kMask);
    if ((node->Bitmap & bit) == 0) return nullptr;
    const IndexNode::Slot& s = node->Slots[std::popcount(node->Bitmap & (bit - 1))];
    if (!s.Child) return s.Hash == hash && KeysEqual(s.Key, key) ? &s : nullptr;
    node = s.Child.get();
  }
  return nullptr;
}

IndexPtr Pair(IndexNode::Slot a, IndexNode::Slot b, int shift) {
  auto node = std::make_shared<IndexNode>();
  if (shift > kMaxShift) {
    node->Collision = true;
    node->Slots.push_back(std::move(a));
    node->Slots.push_back(std::move(b));
    return node;
  }
  const std::uint32_t ia = (a.Hash >> shift) & kMask;
  const std::uint32_t ib = (b.Hash >> shift) & kMask;
  if (ia == ib) {
    node->Bitmap = 1u << ia;
    node->Slots.push_back(
        IndexNode::Slot{Pair(std::move(a), std::move(b), shift + kBits), {}, 0, 0});
    return node;
  }
  node->Bitmap = (1u << ia) | (1u << ib);
  if (ia < ib) {
    node->Slots.push_back(std::move(a));
    node->Slots.push_back(std::move(b));
  } else {
    node->Slots.push_back(std::move(b));
    node->Slots.push_back(std::move(a));
  }
  return node;
}

// The node made uniquely owned, for changing in place: a node that another
// set (or an older version) still shares is copied first; a node only this
// change holds is changed where it is. A shared node's count cannot drop to
// one behind our back while we hold our reference, so the test is safe.
template <class Node>
Node* Own(std::shared_ptr<const Node>& node) {
  if (!node) {
    auto fresh = std::make_shared<Node>();
    node = fresh;
    return fresh.get();
  }
  if (node.use_count() != 1) {
    auto copy = std::make_shared<Node>(*node);
    node = copy;
    return copy.get();
  }
  // Every node was made non-const by make_shared, so this cast is sound.
  return const_cast<Node*>(node.get());
}

// Adds the entry (its key is known to be absent).
void Insert(IndexPtr& root, IndexNode::Slot entry, int shift) {
  const bool fresh = !root;
  IndexNode* node = Own(root);
  if (node->Collision) {
    node->Slots.push_back(std::move(entry));
    return;
  }
  const std::uint32_t bit = 1u << ((entry.Hash >> shift) & kMask);
  const std::size_t at = std::popcount(node->Bitmap & (bit - 1));
  if (fresh || (node->Bitmap & bit) == 0) {
    node->Bitmap |= bit;
    node->Slots.insert(node->Slots.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return;
  }
  IndexNode::Slot& slot = node->Slots[at];
  if (slot.Child) {
    Insert(slot.Child, std::move(entry), shift + kBits);
  } else {
    IndexNode::Slot existing = std::move(slot);
    slot = IndexNode::Slot{Pair(std::move(existing), std::move(entry), shift + kBits), {}, 0, 0};
  }
}

// Removes the key (known to be present); the root becomes null when it empties.
void Erase(IndexPtr& root, const Value& key, std::uint64_t hash, int shift) {
  IndexNode* node = Own(root);
  if (node->Collision) {
    for (std::size_t i = 0; i < node->Slots.size(); ++i) {
      if (node->Slots[i].Hash == hash && KeysEqual(node->Slots[i].Key, key)) {
        node->Slots.erase(node->Slots.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    if (node->Slots.empty()) root = nullptr;
    return;
  }
  const std::uint32_t bit = 1u << ((hash >> shift) & kMask);
  const std::size_t at = std::popcount(node->Bitmap & (bit - 1));
  IndexNode::Slot& slot = node->Slots[at];
  if (slot.Child) {
    Erase(slot.Child, key, hash, shift + kBits);
    if (slot.Child) return;
  }
  node->Bitmap &= ~bit;
  node->Slots.erase(node->Slots.begin() + static_cast<std::ptrdiff_t>(at));
  if (node->Slots.empty()) root = nullptr;
}

// Capacity of an order trie whose root has the given shift.
std::int64_t Capacity(int shift) { return std::int64_t{kWidth} << shift; }

// Puts `item` at `seq` (which fits the root's shift).
void Put(OrderPtr& root, int shift, std::int64_t seq, Value item) {
  OrderNode* node = Own(root);
  const auto at = static_cast<std::size_t>((seq >> shift) & kMask);
  if (shift == 0) {
    if (node->Items.size() <= at) node->Items.resize(at + 1, Value::Unset());
    node->Items[at] = std::move(item);
    return;
  }
  if (node->Kids.size() <= at) node->Kids.resize(at + 1);
  Put(node->Kids[at], shift - kBits, seq, std::move(item));
}

template <class Visit>
void Walk(const OrderNode* node, int shift, Visit& visit) {
  if (!node) return;
  if (shift == 0) {
    for (const Value& item : node->Items) {
      if (!item.IsUnset()) visit(item);
    }
    return;
  }
  for (const OrderPtr& kid : node->Kids) Walk(kid.get(), shift - kBits, visit);
}

std::uint64_t HashDouble(double d) {
  if (d == 0) d = 0;  // -0 hashes as 0
  if (std::isnan(d)) return 0x7ff8000000000000ULL;
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return MixHash(bits);
}

}  // namespace

SetValue::SetValue(IndexPtr index, OrderPtr order, int order_shift, std::int64_t next,
                   std::size_t count, std::optional<std::u16string> item_type) noexcept
    : HeapObject(ValueKind::Set),
      index_(std::move(index)),
      order_(std::move(order)),
      order_shift_(order_shift),
      next_(next),
      count_(count),
      item_type_(std::move(item_type)) {}

Ref<SetValue> SetValue::Empty() {
  static SetValue* const empty = [] {
    auto* set = new SetValue();
    set->MakeImmortal();
    return set;
  }();
  return Ref<SetValue>(empty);
}

Ref<SetValue> SetValue::Of(const std::vector<Value>& items) { return Empty()->AddAll(items); }

Ref<SetValue> SetValue::WithType(std::optional<std::u16string> item_type) const {
  if (item_type == item_type_) return Self();
  return Ref<SetValue>(
      new SetValue(index_, order_, order_shift_, next_, count_, std::move(item_type)));
}

bool SetValue::Contains(const Value& item) const {
  const Value key = KeyOf(Values::Unwrap(item));
  return Find(index_.get(), key, ItemHash(key)) != nullptr;
}

// A set being changed: the trie roots and counters, copied from a set and
// made into a new one when done.
struct SetValue::Draft {
  IndexPtr Index;
  OrderPtr Order;
  int Shift;
  std::int64_t Next;
  std::size_t Count;
  bool Changed = false;

  explicit Draft(const SetValue& set)
      : Index(set.index_),
        Order(set.order_),
        Shift(set.order_shift_),
        Next(set.next_),
        Count(set.count_) {}

  void Add(const Value& item) {
    const Value& stored = Values::Unwrap(item);
    const Value key = KeyOf(stored);
    const std::uint64_t hash = ItemHash(key);
    if (Find(Index.get(), key, hash)) return;
    Insert(Index, IndexNode::Slot{nullptr, key, hash, Next}, 0);
    // Grow the order trie by a level when the next number does not fit.
    if (Next >= Capacity(Shift)) {
      auto root = std::make_shared<OrderNode>();
      root->Kids.push_back(std::move(Order));
      Order = std::move(root);
      Shift += kBits;
    }
    Put(Order, Shift, Next, stored);
    ++Next;
    ++Count;
    Changed = true;
  }

  void Remove(const Value& item) {
    const Value key = KeyOf(Values::Unwrap(item));
    const std::uint64_t hash = ItemHash(key);
    const IndexNode::Slot* found = Find(Index.get(), key, hash);
    if (!found) return;
    const std::int64_t seq = found->Seq;
    Erase(Index, key, hash, 0);
    Put(Order, Shift, seq, Value::Unset());
    --Count;
    Changed = true;
  }

  Ref<SetValue> Finish(const SetValue& from) {
    if (!Changed) return from.Self();
    return Ref<SetValue>(
        new SetValue(std::move(Index), std::move(Order), Shift, Next, Count, from.item_type_));
  }
};

Ref<SetValue> SetValue::Add(const Value& item) const {
  Draft draft(*this);
  draft.Add(item);
  return draft.Finish(*this);
}

Ref<SetValue> SetValue::AddAll(const std::vector<Value>& items) const {
  // After the first change the draft's new nodes belong to it alone, so the
  // rest of the batch changes them in place.
  Draft draft(*this);
  for (const Value& item : items) draft.Add(item);
  return draft.Finish(*this);
}

Ref<SetValue> SetValue::Remove(const Value& item) const {
  Draft draft(*this);
  draft.Remove(item);
  return draft.Finish(*this);
}

Ref<SetValue> SetValue::RemoveAll(const std::vector<Value>& items) const {
  Draft draft(*this);
  for (const Value& item : items) draft.Remove(item);
  return draft.Finish(*this);
}

Ref<SetValue> SetValue::Keep(const std::function<bool(const Value&)>& keep) const {
  Draft draft(*this);
  for (const Value& item : Items()) {
    if (!keep(item)) draft.Remove(item);
  }
  return draft.Finish(*this);
}

std::vector<Value> SetValue::Items() const {
  std::vector<Value> items;
  items.reserve(count_);
  auto visit = [&](const Value& item) { items.push_back(item.IsUnset() ? Value() : item); };
  Walk(order_.get(), order_shift_, visit);
  return items;
}

void SetValue::ForEach(const std::function<void(const Value&)>& visit) const {
  auto call = [&](const Value& item) { visit(item); };
  Walk(order_.get(), order_shift_, call);
}

void SetValue::ListUnshared(std::vector<HeapObject*>& out) const {
  auto visit = [&](const Value& item) {
    HeapObject* object = item.Object();
    if (object && !object->IsShared()) out.push_back(object);
  };
  Walk(order_.get(), order_shift_, visit);
}

bool SetValue::SameItems(const SetValue& other) const {
  if (this == &other) return true;
  if (count_ != other.count_) return false;
  bool same = true;
  auto visit = [&](const Value& item) { same = same && other.Contains(item); };
  Walk(order_.get(), order_shift_, visit);
  return same;
}

bool SetValue::OwnEquals(const HeapObject& other) const {
  return other.Kind() == ValueKind::Set && SameItems(static_cast<const SetValue&>(other));
}

std::size_t SetValue::Hash() const {
  std::uint64_t h = count_;
  auto visit = [&](const Value& item) { h ^= ItemHash(KeyOf(item)); };
  Walk(order_.get(), order_shift_, visit);
  return static_cast<std::size_t>(h);
}

std::u16string SetValue::ToText() const {
  std::u16string out;
  bool first = true;
  auto visit = [&](const Value& item) {
    if (!first) out += u", ";
    first = false;
    Values::AppendStr(item, out);
  };
  Walk(order_.get(), order_shift_, visit);
  return out;
}

std::uint64_t SetValue::ItemHash(const Value& item, int depth) {
  // Deeply nested or self-containing values stop here, so the hash stays finite.
  if (depth > 32) return 17;
  const Value& v = Values::Unwrap(item);
  switch (v.Kind()) {
    case ValueKind::Unset:
    case ValueKind::Null:
      return 0;
    case ValueKind::Text:
      return v.As<TextObject>()->Hash();
    case ValueKind::Number:
      return HashDouble(v.AsNumber());
    case ValueKind::BigInt:
      return v.Object()->OwnHash();
    case ValueKind::Bool:
      return v.AsBool() ? 1 : 2;
    case ValueKind::Date:
      return MixHash(static_cast<std::uint64_t>(v.Ticks()));
    case ValueKind::List:
    case ValueKind::TypedList:
    case ValueKind::Range: {
      const std::size_t count = Values::ListCount(v);
      std::uint64_t h = count + 19;
      for (std::size_t i = 0; i < count; ++i) {
        h = ItemHash(Values::ListAt(v, i), depth + 1) + h * 31;
      }
      return h;
    }
    case ValueKind::Map:
    case ValueKind::Record:
    case ValueKind::Error: {
      const std::vector<MapObject::Entry> entries = v.As<MapObject>()->Snapshot();
      std::uint64_t h = entries.size() + 23;
      for (const MapObject::Entry& e : entries) {
        h ^= e.Key.As<TextObject>()->Hash() * 31 + ItemHash(e.Item, depth + 1);
      }
      return h;
    }
    case ValueKind::Set:
      return v.As<SetValue>()->Hash();
    case ValueKind::Function:
      return MixHash(reinterpret_cast<std::uintptr_t>(v.Object()));
    case ValueKind::Uuid:
    case ValueKind::Regex:
    case ValueKind::Refined:
    case ValueKind::Object:
    case ValueKind::Host:
      return v.Object()->OwnHash();
  }
  return 0;
}

bool SetValue::ItemComparer::operator()(const Value& a, const Value& b) const {
  return Values::StrictEquals(a, b);
}

std::u16string SetValue::OperatorNeedsItems(std::u16string_view op) {
  if (op == u"+") {
    return u"A set adds a set or a list with '+': $tags + ['new']. To add one item, use "
           u"->add(item) or +=.";
  }
  return u"A set takes away a set or a list with '-': $tags - ['old']. To take away one item, use "
         u"->remove(item) or -=.";
}

Value SetValue::ItemsOf(const Value& value) {
  const Value& v = Values::Unwrap(value);
  return v.IsSet() || v.IsList() ? v : Value();
}

}  // namespace Wendril::Core
