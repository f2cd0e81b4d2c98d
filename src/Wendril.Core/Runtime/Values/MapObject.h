// A map value: text keys compared ordinally, kept in insertion order, with a
// seeded hash index for lookups. Scripts may change it, so once it is shared
// between threads (`IsShared`) every operation holds the map's own lock; until
// then none does, and reads may borrow items without copies. Records and
// error values are maps too (subclasses with their own kinds).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/PackedArray.h"
#include "Wendril.Core/Runtime/Values/SizedArray.h"
#include "Wendril.Core/Runtime/Values/SmallBlocks.h"
#include "Wendril.Core/Runtime/Values/SpinLock.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class MapObject : public HeapObject {
 public:
  struct Entry {
    Value Key;  // always text
    Value Item;
  };

  class Entries;

  MapObject() noexcept : HeapObject(ValueKind::Map) {}
  static Ref<MapObject> Make() { return MakeRef<MapObject>(); }
  // A map with room for `capacity` entries in the same allocation as the map (a reader that
  // knows how many members come).
  static Ref<MapObject> Make(std::size_t capacity);

  // A new map of `count` entries: `keys[i]` (different texts, the caller knows) with the item
  // `item(i)` gives, asked in that order; built without looking a key up, in one allocation when
  // small. How a map literal with distinct keys is made: nothing sees the map before it is
  // returned, so an item that throws just drops it.
  // `spare` more entries fit before the map grows.
  template <class Item>
  static Ref<MapObject> MakeDistinct(const Value* keys, std::size_t count, Item&& item,
                                     std::size_t spare = 0) {
    Ref<MapObject> map = Make(count + spare);
    map->FillFresh(
        count, [keys](std::size_t i) -> const Value& { return keys[i]; }, item);
    return map;
  }

  // Inline while unshared: a record's layout check on every direct method call asks it.
  std::size_t Count() const noexcept { return IsShared() ? CountShared() : live_; }
  bool TryGet(std::u16string_view key, Value& item) const;
  // As above for a text value as key, whose hash is computed once per text
  // (names the interpreter keeps hash only once).
  bool TryGet(const Value& key, Value& item) const {
    if (index_.empty() && key.IsText() && !IsShared()) {
      const HeapObject* same = key.Object();
      for (const Slot& slot : slots_) {
        if (slot.Key.Object() == same) {
          item = slot.Item;
          return true;
        }
      }
    }
    return TryGetFound(key, item);
  }
  // The item under `key` without a copy, or null when absent. While the map is unshared the
  // pointer is into the map, valid until the map next changes; a shared map's item is copied
  // into `scratch` under the lock and the pointer is to `scratch`.
  const Value* Borrow(std::u16string_view key, Value& scratch) const;
  // Inline for the common member read: a small unshared map (a record) holding the very text
  // object of the name, which the interpreter and compiled code share per module.
  const Value* Borrow(const Value& key, Value& scratch) const {
    if (index_.empty() && key.IsText() && !IsShared()) {
      const HeapObject* same = key.Object();
      for (const Slot& slot : slots_) {
        if (slot.Key.Object() == same) return &slot.Item;
      }
    }
    return BorrowFound(key, scratch);
  }
  // The item in slot `*hint` when that slot holds the very text object `key` and the map is
  // unshared, else null: a read site's guess at where its key is, checked by the key's identity
  // (maps built by one literal, or read by one site, keep a key at one place).
  const Value* Peek(const TextObject* key, const std::atomic<std::uint32_t>& hint) const noexcept {
    return PeekSame(hint.load(std::memory_order_relaxed), key);
  }
  // The item in slot `at` when that slot holds the very text object `key` and the map is
  // unshared, else null: a read of a key whose place its site knows.
  const Value* PeekSame(std::size_t at, const TextObject* key) const noexcept {
    if (IsShared() || at >= slots_.size()) return nullptr;
    const Slot& slot = slots_[at];
    return slot.Key.Object() == key ? &slot.Item : nullptr;
  }
  // `Borrow` for a site that `Peek`s first: the slot the item is found in becomes the site's next
  // guess, and in an unshared map that keeps no index the site's key object becomes the slot's,
  // so that a `Peek` finds it next time.
  const Value* BorrowGuessing(const Value& key, std::atomic<std::uint32_t>& hint,
                              Value& scratch) const;
  // The item under `key` to change in place, or null when it is absent or the map is shared
  // (the caller then stores through `Set`). Valid until the map next changes.
  Value* FindItem(const Value& key);
  // FindItem for a caller that knows where the entry should be (a record's field at its plan's
  // place): that slot when it holds the very key text or the same letters (a record built from
  // defaults keeps texts of its own), else the general search.
  Value* FindItemAt(std::size_t at, const Value& key) {
    if (HoldsAt(at, key)) return &slots_[at].Item;
    return FindItem(key);
  }
  // The item in slot `at` when that slot holds `key` as FindItemAt finds it and the map is
  // unshared, else null (a record's field read at its plan's place).
  const Value* PeekAt(std::size_t at, const Value& key) const noexcept {
    return HoldsAt(at, key) ? &slots_[at].Item : nullptr;
  }
  // The item under `key`, or null when absent.
  Value Get(std::u16string_view key) const;
  bool Contains(std::u16string_view key) const;
  // As above for a text value as key: the very text object, else its cached hash.
  bool Contains(const Value& key) const;
  // Inserts at the end, or replaces in place when the key is present.
  void Set(std::u16string_view key, Value item);
  // As `Set`, sharing the key text when `key` is a text value.
  void Set(const Value& key, Value item);
  // As `Set` for a key the caller just found absent, with nothing changing the map since: added
  // at the end without looking it up again. A shared map looks it up all the same.
  void Insert(const Value& key, Value item);
  // As `Insert` for a small map its maker is filling before anything else sees it (a record
  // its type's plan builds): added at the end inline, without a lookup or an index.
  void InsertFresh(const Value& key, const Value& item) {
    if (index_.empty() && slots_.size() < kScanLimit && key.IsText() && !IsShared()) {
      slots_.push_back(Slot{{key, item}});
      ++live_;
      return;
    }
    Insert(key, item);
  }
  // The most entries a map is made with keyed (MakeKeyed): as many as it keeps in its block and
  // scans without an index.
  static constexpr std::size_t kMostKeyed = 16;
  // The item of entry `i` of a map its maker filled (FillFresh) and nothing else sees yet, for
  // the maker to put each value in its place.
  Value& FreshItem(std::size_t i) noexcept { return slots_[i].Item; }
  const Value& FreshItem(std::size_t i) const noexcept { return slots_[i].Item; }
  // False when the key was absent.
  bool Remove(std::u16string_view key);
  // True for an entry that is never shown or written as JSON: a record's
  // private fields and a model's hidden ones (password hashes and the like).
  virtual bool IsUnlisted(std::u16string_view key) const { return false; }
  void Clear();
  // Copies of the entries or keys in order, for walking while others may
  // change the map.
  std::vector<Entry> Snapshot() const;
  std::vector<Value> Keys() const;
  // The entries in order for a walk that does not change the map: borrowed while it is unshared
  // (nothing copied), a snapshot once it is shared. The map must not change during the walk.
  Entries Walk() const;
  // Every entry of `other`, in its order, set here.
  void SetAll(const MapObject& other);
  // Room for `count` entries without regrowing.
  void Reserve(std::size_t count);
  // `count` key and item pairs (`pairs[2 * i]` a text key, `pairs[2 * i + 1]` its item), each
  // set in order as `Set` would, under one lock and one reservation: how a reader fills a new
  // map. Keys and items are moved out; an item replaced by a repeated key is left in its pair,
  // so it is released by the caller, outside the lock.
  void AppendMembers(Value* pairs, std::size_t count);

  // How the index holds a key of at most eight units all below 256: `packed` gets its units a
  // byte each and the answer is its length + 1, which tell it from every other text; 0 for a
  // key held by its text.
  static std::uint32_t ShortKeyForm(std::u16string_view key, std::uint64_t& packed) noexcept;

  std::u16string_view ClassName() const override { return u"map"; }
  void ListUnshared(std::vector<HeapObject*>& out) const override;
  std::size_t ListHeld(std::vector<HeapObject*>& out, std::size_t most) const override;
  void DropHeld() override { Clear(); }

  // Maps (and records, error values) are small and made by the million: their blocks come from
  // `SmallBlocks`. Maps made at a known size hold their entries after the object, in the same
  // block; the deleting destructor frees it unsized, whatever the subclass.
  static void* operator new(std::size_t size) { return SmallBlocks::Allocate(size); }
  static void operator delete(void* p) noexcept { SmallBlocks::Free(p); }

 protected:
  explicit MapObject(ValueKind kind) noexcept : HeapObject(kind) {}
  // A subclass made at a known size, its entries after it in its block as `Make(capacity)`
  // makes a map's: `make(memory, tail, capacity)` constructs the object at `memory`.
  // Inline: a type's plan makes its records through it.
  template <class T, class Construct>
  [[gnu::always_inline]] static Ref<T> MakeSized(std::size_t capacity, Construct make) {
    if (capacity == 0 || capacity > kMaxTailSlots) {
      void* memory = SmallBlocks::Allocate(sizeof(T));
      T* object = make(memory, nullptr, 0);
      object->AdoptNew();
      if (capacity != 0) object->Reserve(capacity);
      return Ref<T>::Adopt(object);
    }
    void* memory = SmallBlocks::Allocate(sizeof(T) + capacity * sizeof(Slot));
    void* tail = static_cast<char*>(memory) + sizeof(T);
    T* object = make(memory, tail, capacity);
    object->AdoptNew();
    return Ref<T>::Adopt(object);
  }
  // A subclass made with `count` entries (1 to kMaxTailSlots) after it in its block, entry i the
  // key `keys[i]` (different texts) with a null item, for its maker to fill in (FreshItem):
  // `make(memory, tail, count)` constructs the object at `memory` over the entries made in
  // `tail`, through the constructor below. Inline: how a type's plan starts a record a call
  // site fills.
  template <class T, class Construct>
  [[gnu::always_inline]] static Ref<T> MakeKeyed(const Value* keys, std::size_t count,
                                                 Construct make) {
    void* memory = SmallBlocks::Allocate(sizeof(T) + count * sizeof(Slot));
    auto* const tail = reinterpret_cast<Slot*>(static_cast<char*>(memory) + sizeof(T));
    for (std::size_t i = 0; i < count; ++i) {
      ::new (static_cast<void*>(tail + i)) Slot{{keys[i], Value()}};
    }
    T* object = make(memory, static_cast<void*>(tail), count);
    object->AdoptNew();
    return Ref<T>::Adopt(object);
  }
  // The constructor MakeKeyed's `make` calls.
  struct Keyed {};
  MapObject(ValueKind kind, void* tail, std::size_t count, Keyed) noexcept
      : HeapObject(kind), slots_(static_cast<Slot*>(tail), count, count), live_(count) {}
  // Fills a map just made, which nothing else sees yet, with `count` entries: `key(i)` (different
  // texts, the caller knows) with the item `item(i)` gives, asked in that order, each added at
  // the end without a lookup.
  template <class Key, class Item>
  [[gnu::always_inline]] void FillFresh(std::size_t count, Key&& key, Item&& item) {
    slots_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      slots_.push_made_reserved([&] { return Slot{{key(i), item(i)}}; });
      ++live_;
    }
    if (count > kScanLimit) RebuildIndexLocked(count);
  }
  // The bytes of the block MakeSized made for a `T` of `size` bytes whose constructor it gave
  // `tail` and `capacity`: a subclass that keeps it frees its block with its size.
  static constexpr std::size_t SizedBlock(std::size_t size, const void* tail,
                                          std::size_t capacity) noexcept {
    return tail ? size + capacity * sizeof(Slot) : size;
  }
  // The constructor MakeSized's `make` calls: `tail` null for entries of their own.
  MapObject(ValueKind kind, void* tail, std::size_t capacity) noexcept : HeapObject(kind) {
    if (!tail) return;
    Slots lent(static_cast<Slot*>(tail), capacity);
    slots_.swap(lent);
  }

 private:
  // An entry; the key is null once removed. Its hash is kept by the key's
  // text and by the index, so an entry is just its two values.
  struct Slot : Entry {};
  using Slots = PackedArray<Slot>;
  // Only small maps share their block; see `ListObject` for the 1 KiB bound.
  static constexpr std::size_t kMaxTailSlots = 16;
  MapObject(Slot* tail, std::size_t capacity) noexcept
      : HeapObject(ValueKind::Map), slots_(tail, capacity) {}

  // Small maps are scanned; past this many live entries an index is kept.
  static constexpr std::size_t kScanLimit = 16;
  static_assert(kMostKeyed <= kMaxTailSlots && kMostKeyed <= kScanLimit);
  // The index is regrown past this share of it in use (see `RebuildIndexLocked`).
  static constexpr std::size_t kLoadNumerator = 4;
  static constexpr std::size_t kLoadDenominator = 5;

  // Slot `at` holds the text `key`, the very text object or one of the same letters (a record
  // built from defaults keeps texts of its own), in a map no thread shares.
  bool HoldsAt(std::size_t at, const Value& key) const noexcept {
    if (at >= slots_.size() || !key.IsText() || IsShared()) return false;
    const Value& own = slots_[at].Key;
    return own.Object() == key.Object() || (own.IsText() && own.TextView() == key.TextView());
  }
  // The general paths of the inline reads above.
  const Value* BorrowFound(const Value& key, Value& scratch) const;
  bool TryGetFound(const Value& key, Value& item) const;
  // The slot of `key` (whose text object is `same`, when the caller has one), or -1. `hash` is
  // the key's text hash, or 0 when not worked out yet: a short key in the index needs none, and
  // `same` keeps it once worked out.
  // The slot `hint_` names is tried inline, in each lookup; the rest is `FindUnhinted`'s.
  [[gnu::always_inline]] std::ptrdiff_t FindLocked(std::u16string_view key, std::uint64_t hash,
                                                   const HeapObject* same = nullptr) const;
  [[gnu::noinline]] std::ptrdiff_t FindUnhinted(std::u16string_view key, std::uint64_t hash,
                                                const HeapObject* same) const;
  // The slot `hint_` names holds `key` (whose text object is `same`, or null).
  [[gnu::always_inline]] bool Hinted(std::u16string_view key,
                                     const HeapObject* same) const noexcept;
  // The index position of `key`, or -1; the index must be there. `hash` is the key's text hash,
  // or 0 when not worked out yet (a short key needs none).
  std::ptrdiff_t FindIndexLocked(std::u16string_view key, std::uint64_t hash,
                                 const HeapObject* same) const;
  // `hash` as for `FindLocked`.
  void InsertLocked(Value key, std::uint64_t hash, Value item);
  // Enters slot `slot`, whose key has the text hash `hash` (or 0, not worked out yet), in the
  // index, which has room.
  void AddToIndexLocked(std::size_t slot, std::uint64_t hash);
  // Sizes the index for `expected` entries, or drops it when that few are scanned.
  void RebuildIndexLocked(std::size_t expected);
  // A bigger index of `size` entries made from the present one's entries.
  void RegrowIndexLocked(std::size_t size);
  void ReserveLocked(std::size_t count);
  void CompactLocked();

  mutable SpinLock lock_;
  // The slot the last lookup found, tried first: a key is mostly looked up again straight away
  // (tested with ->has(), read, then stored). Only a guess, checked against the key's units;
  // written under the lock of a shared map.
  mutable std::uint32_t hint_ = 0;
  Slots slots_;
  // Open addressing over slot positions + 1 (0 empty). Beside the position, the high bits of
  // the key's hash and the key's form (`KeyForm`): a probe that meets another key passes it on
  // those alone. A short key (a few units below 256) is held packed in the entry, so a lookup
  // decides without reading the key text and goes straight to the slot; a longer key's entry
  // borrows the slot's key text, so the key and the item are read at the same time instead of
  // one after the other. Empty while small.
  struct IndexEntry {
    std::uint32_t Slot;
    std::uint32_t Tag;
    std::uint64_t Key;
  };
  SizedArray<IndexEntry> index_;
  std::size_t live_ = 0;

  Entries WalkShared() const;
  std::size_t CountShared() const noexcept;
};

// The entries of a map for one walk (see `MapObject::Walk`): a range of `Entry`.
class MapObject::Entries {
 public:
  class Iterator {
   public:
    const Entry& operator*() const noexcept { return *at_; }
    const Entry* operator->() const noexcept { return at_; }
    Iterator& operator++() noexcept {
      ++at_;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& o) const noexcept { return at_ == o.at_; }
    bool operator!=(const Iterator& o) const noexcept { return at_ != o.at_; }

   private:
    friend class Entries;
    Iterator(const Slot* at, const Slot* end) noexcept : at_(at), end_(end) { Skip(); }
    // Past removed entries.
    void Skip() noexcept {
      while (at_ != end_ && at_->Key.IsNull()) ++at_;
    }
    const Slot* at_;
    const Slot* end_;
  };

  Iterator begin() const noexcept { return Iterator(begin_, end_); }
  Iterator end() const noexcept { return Iterator(end_, end_); }
  // Entries in the walk.
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  // A moved vector keeps its block, so the range stays valid.
  Entries(Entries&&) noexcept = default;

 private:
  friend class MapObject;
  Entries(const Slot* begin, const Slot* end, std::size_t count) noexcept
      : begin_(begin), end_(end), count_(count) {}
  explicit Entries(std::vector<Slot> copy) noexcept
      : copy_(std::move(copy)),
        begin_(copy_.data()),
        end_(copy_.data() + copy_.size()),
        count_(copy_.size()) {}

  std::vector<Slot> copy_;
  const Slot* begin_;
  const Slot* end_;
  std::size_t count_;
};

inline MapObject::Entries MapObject::Walk() const {
  if (IsShared()) return WalkShared();
  return Entries(slots_.data(), slots_.data() + slots_.size(), live_);
}

// Where a read site last found its key in a map, and where before that, so that a site reading
// maps or records of two shapes in turn finds each item at once; any slot is a fair first guess.
struct SitePlaces {
  mutable std::atomic<std::uint32_t> Last{0};
  mutable std::atomic<std::uint32_t> Before{0};

  // The item under the very text object `key` (`name` holds it), or null.
  const Value* Find(const MapObject& map, const TextObject* key, const Value& name,
                    Value& scratch) const {
    if (const Value* item = map.Peek(key, Last)) return item;
    if (const Value* item = map.Peek(key, Before)) return item;
    const std::uint32_t last = Last.load(std::memory_order_relaxed);
    const Value* item = map.BorrowGuessing(name, Last, scratch);
    if (Last.load(std::memory_order_relaxed) != last) {
      Before.store(last, std::memory_order_relaxed);
    }
    return item;
  }
};

}  // namespace Wendril::Core
