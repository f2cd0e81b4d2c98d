// A map value: text keys compared ordinally, kept in insertion order, with a
// seeded hash index for lookups. Scripts may change it, so every operation
// holds the map's own lock. Records and error values are maps too (subclasses
// with their own kinds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/SpinLock.h"
#include "Wendril.Core/Runtime/Values/TailAllocator.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class MapObject : public HeapObject {
 public:
  struct Entry {
    Value Key;  // always text
    Value Item;
  };

  MapObject() noexcept : HeapObject(ValueKind::Map) {}
  static Ref<MapObject> Make() { return MakeRef<MapObject>(); }
  // A map with room for `capacity` entries in the same allocation as the map (a reader that
  // knows how many members come).
  static Ref<MapObject> Make(std::size_t capacity);

  std::size_t Count() const noexcept;
  bool TryGet(std::u16string_view key, Value& item) const;
  // As above for a text value as key, whose hash is computed once per text
  // (names the interpreter keeps hash only once).
  bool TryGet(const Value& key, Value& item) const;
  // The item under `key`, or null when absent.
  Value Get(std::u16string_view key) const;
  bool Contains(std::u16string_view key) const;
  // Inserts at the end, or replaces in place when the key is present.
  void Set(std::u16string_view key, Value item);
  // As `Set`, sharing the key text when `key` is a text value.
  void Set(const Value& key, Value item);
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
  // Every entry of `other`, in its order, set here.
  void SetAll(const MapObject& other);
  // Room for `count` entries without regrowing.
  void Reserve(std::size_t count);
  // `count` key and item pairs (`pairs[2 * i]` a text key, `pairs[2 * i + 1]` its item), each
  // set in order as `Set` would, under one lock and one reservation: how a reader fills a new
  // map. Keys and items are moved out; an item replaced by a repeated key is left in its pair,
  // so it is released by the caller, outside the lock.
  void AppendMembers(Value* pairs, std::size_t count);

  std::u16string_view ClassName() const override { return u"map"; }

  // Maps made at a known size hold their entries after the object, in raw memory sized for
  // them; the deleting destructor must free them as such (unsized).
  static void operator delete(void* p) noexcept { ::operator delete(p); }

 protected:
  explicit MapObject(ValueKind kind) noexcept : HeapObject(kind) {}

 private:
  struct Slot {
    Value Key;  // null once removed
    Value Item;
    std::uint64_t Hash = 0;
  };
  using Slots = std::vector<Slot, TailAllocator<Slot>>;
  // Only small maps share their block; see `ListObject` for the 1 KiB bound.
  static constexpr std::size_t kMaxTailSlots = 16;
  MapObject(Slot* tail, std::size_t capacity) noexcept
      : HeapObject(ValueKind::Map), slots_(TailAllocator<Slot>(tail, capacity)) {}

  // Small maps are scanned; past this many live entries an index is kept.
  static constexpr std::size_t kScanLimit = 16;

  std::ptrdiff_t FindLocked(std::u16string_view key, std::uint64_t hash) const;
  void InsertLocked(Value key, std::uint64_t hash, Value item);
  // Sizes the index for `expected` entries, or drops it when that few are scanned.
  void RebuildIndexLocked(std::size_t expected);
  void ReserveLocked(std::size_t count);
  void CompactLocked();

  mutable SpinLock lock_;
  Slots slots_;
  // Open addressing over slot positions + 1 (0 empty); empty while small.
  std::vector<std::uint32_t> index_;
  std::size_t live_ = 0;
};

}  // namespace Wendril::Core
