#include "Wendril.Core/Runtime/Values/MapObject.h"

#include <cstring>
#include <mutex>
#include <new>

#include "Wendril.Core/Runtime/Values/TextHash.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

std::uint64_t KeyHash(std::u16string_view key) { return TextHash(key); }

// The hash a lookup of `key` starts with: worked out before the lock of a shared map, so the lock
// is held briefly, and left to the lookup in an unshared one, whose short keys need none.
std::uint64_t LookupHash(const HeapObject& map, std::u16string_view key) {
  return map.IsShared() ? TextHash(key) : 0;
}

// Equal texts: a key of a few units compared in line, a longer one as bytes.
bool SameUnits(std::u16string_view a, std::u16string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  if (size <= 8) {
    for (std::size_t i = 0; i < size; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  return std::memcmp(a.data(), b.data(), size * sizeof(char16_t)) == 0;
}

// How a key stands in the index: a tag of its index hash's high bits with the key's form in its
// low bits, and for a short key its units packed a byte each. The form is the length + 1 for a
// key of at most `kMaxPacked` units all below 256, else `kLongForm`; equal texts have equal
// forms, so a short key matches on the packed units alone and a long one on its text. The index
// hash places the key: a short key's is its packed units mixed under the process seed (so a
// lookup makes no pass over the text), a long key's is its text hash.
struct KeyForm {
  std::uint32_t Tag;
  std::uint64_t Packed;
  std::uint64_t Hash;
};

constexpr std::uint32_t kFormBits = 0xf;
constexpr std::uint32_t kLongForm = 0;
// A removed entry's form: a hole that probes pass, which no key's form is.
constexpr std::uint32_t kRemovedForm = 0xf;
// Eight units of one byte fill the entry's key word.
constexpr std::size_t kMaxPacked = 8;

// Four units in a word, each below 256, to four bytes.
constexpr std::uint64_t PackFour(std::uint64_t units) noexcept {
  units = (units | (units >> 8)) & 0x0000ffff0000ffffull;
  return (units | (units >> 16)) & 0x00000000ffffffffull;
}

inline std::uint32_t PackShort(std::u16string_view key, std::uint64_t& packed) noexcept {
  const std::size_t size = key.size();
  const char16_t* units = key.data();
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  if (size >= 4) {
    if (size > kMaxPacked) return kLongForm;
    // The first four units, and the last four shifted so that only those past the first stay.
    std::memcpy(&low, units, sizeof low);
    std::memcpy(&high, units + size - 4, sizeof high);
    high = size == 4 ? 0 : high >> (16 * (kMaxPacked - size));
  } else {
    for (std::size_t i = 0; i < size; ++i) low |= std::uint64_t{units[i]} << (16 * i);
  }
  if (((low | high) & 0xff00ff00ff00ff00ull) != 0) return kLongForm;
  packed = PackFour(low) | (PackFour(high) << 32);
  return static_cast<std::uint32_t>(size + 1);
}

// A short key's index hash: its packed units (already a word) and its form mixed under the
// process seed in one wide multiply, both sides keyed.
std::uint64_t ShortHash(std::uint64_t packed, std::uint32_t form) noexcept {
  static const std::uint64_t seed = HashSeed();
  const unsigned __int128 product =
      static_cast<unsigned __int128>(packed ^ seed) *
      ((0xa0761d6478bd642full + form) ^ ((seed << 32) | (seed >> 32)));
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint32_t TagOf(std::uint64_t hash, std::uint32_t form) noexcept {
  return (static_cast<std::uint32_t>(hash >> 32) & ~kFormBits) | form;
}

// `hash` is the key's text hash, or 0 when the caller has not worked it out; `text` is the key's
// text object when there is one (whose hash is kept).
KeyForm FormOf(std::u16string_view key, std::uint64_t hash, const HeapObject* text) noexcept {
  std::uint64_t packed = 0;
  const std::uint32_t form = PackShort(key, packed);
  if (form != kLongForm) {
    hash = ShortHash(packed, form);
  } else if (hash == 0) {
    hash = text != nullptr ? static_cast<const TextObject*>(text)->Hash() : TextHash(key);
  }
  return {TagOf(hash, form), packed, hash};
}

// The index position of a long key (see `MapObject::FindIndexLocked`), apart from the short
// keys' path so that theirs stays a plain loop.
template <class IndexEntry>
[[gnu::noinline]] std::ptrdiff_t FindLong(const IndexEntry* index, std::size_t mask,
                                          std::u16string_view key, std::uint64_t hash,
                                          const HeapObject* same) noexcept {
  if (hash == 0) {
    hash = same != nullptr ? static_cast<const TextObject*>(same)->Hash() : TextHash(key);
  }
  const std::uint32_t tag = TagOf(hash, kLongForm);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const IndexEntry& entry = index[at];
    if (entry.Slot == 0) return -1;
    if (entry.Tag != tag) continue;
    const TextObject* text;
    std::memcpy(&text, &entry.Key, sizeof entry.Key);
    if (text == same || SameUnits(text->Text(), key)) return static_cast<std::ptrdiff_t>(at);
  }
}

// The index position of `key` (see `MapObject::FindIndexLocked`), inlined into each lookup.
template <class IndexEntry>
[[gnu::always_inline]] inline std::ptrdiff_t FindInIndex(const IndexEntry* index, std::size_t mask,
                                                         std::u16string_view key,
                                                         std::uint64_t hash,
                                                         const HeapObject* same) noexcept {
  std::uint64_t packed = 0;
  const std::uint32_t form = PackShort(key, packed);
  if (form == kLongForm) return FindLong(index, mask, key, hash, same);
  const std::uint64_t place = ShortHash(packed, form);
  const std::uint32_t tag = TagOf(place, form);
  for (std::size_t at = place & mask;; at = (at + 1) & mask) {
    const IndexEntry& entry = index[at];
    if (entry.Slot == 0) return -1;
    if (entry.Tag == tag && entry.Key == packed) return static_cast<std::ptrdiff_t>(at);
  }
}

bool IsLong(std::uint32_t tag) noexcept { return (tag & kFormBits) == kLongForm; }

static_assert(sizeof(MapObject::Entry) == 32, "an entry is two values");
static_assert(sizeof(std::uintptr_t) == sizeof(std::uint64_t), "an index entry holds a text");

// What goes into a shared map is shared from then on: another thread may read it there.
void ShareIfIn(const HeapObject& map, const Value& item) {
  if (map.IsShared()) Values::MarkShared(item);
}

}  // namespace

std::uint32_t MapObject::ShortKeyForm(std::u16string_view key, std::uint64_t& packed) noexcept {
  return PackShort(key, packed);
}

Ref<MapObject> MapObject::Make(std::size_t capacity) {
  if (capacity == 0 || capacity > kMaxTailSlots) {
    auto map = Make();
    map->slots_.reserve(capacity);
    return map;
  }
  void* memory = SmallBlocks::Allocate(sizeof(MapObject) + capacity * sizeof(Slot));
  auto* tail = reinterpret_cast<Slot*>(static_cast<char*>(memory) + sizeof(MapObject));
  auto* map = ::new (memory) MapObject(tail, capacity);
  map->AdoptNew();
  return Ref<MapObject>::Adopt(map);
}

std::size_t MapObject::CountShared() const noexcept {
  GuardIf guard(lock_, true);
  return live_;
}

inline bool MapObject::Hinted(std::u16string_view key, const HeapObject* same) const noexcept {
  if (hint_ >= slots_.size()) return false;
  const Value& guess = slots_[hint_].Key;
  if (!guess.IsText()) return false;
  if (guess.Object() == same) return true;
  // Keys mostly share their first units, so a different key is told by its last.
  const std::u16string_view text = guess.TextView();
  return text.size() == key.size() && !key.empty() && text.back() == key.back() &&
         SameUnits(text, key);
}

inline std::ptrdiff_t MapObject::FindLocked(std::u16string_view key, std::uint64_t hash,
                                            const HeapObject* same) const {
  if (Hinted(key, same)) return hint_;
  return FindUnhinted(key, hash, same);
}

std::ptrdiff_t MapObject::FindUnhinted(std::u16string_view key, std::uint64_t hash,
                                       const HeapObject* same) const {
  const std::size_t count = slots_.size();
  const Slot* slots = slots_.data();
  std::ptrdiff_t found = -1;
  if (index_.empty()) {
    // The interpreter's member names and a module's literal keys are one text object each, so
    // a member read mostly finds its entry by the pointer alone; other keys are told apart by
    // their kept hashes, in the same pass.
    if (hash == 0) {
      hash = same != nullptr ? static_cast<const TextObject*>(same)->Hash() : TextHash(key);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!slots[i].Key.IsText()) continue;
      const auto* text = slots[i].Key.As<TextObject>();
      if (text == same || (text->Hash() == hash && SameUnits(text->Text(), key))) {
        found = static_cast<std::ptrdiff_t>(i);
        break;
      }
    }
  } else {
    const std::ptrdiff_t at = FindInIndex(index_.data(), index_.size() - 1, key, hash, same);
    if (at >= 0) found = static_cast<std::ptrdiff_t>(index_[static_cast<std::size_t>(at)].Slot - 1);
  }
  if (found >= 0) hint_ = static_cast<std::uint32_t>(found);
  return found;
}

std::ptrdiff_t MapObject::FindIndexLocked(std::u16string_view key, std::uint64_t hash,
                                          const HeapObject* same) const {
  return FindInIndex(index_.data(), index_.size() - 1, key, hash, same);
}

bool MapObject::TryGet(std::u16string_view key, Value& item) const {
  const std::uint64_t hash = LookupHash(*this, key);
  GuardIf guard(lock_, IsShared());
  const std::ptrdiff_t at = FindLocked(key, hash);
  if (at < 0) return false;
  item = slots_[static_cast<std::size_t>(at)].Item;
  return true;
}

bool MapObject::TryGetFound(const Value& key, Value& item) const {
  if (!key.IsText()) return TryGet(std::u16string_view(), item);
  GuardIf guard(lock_, IsShared());
  const std::ptrdiff_t at = FindLocked(key.TextView(), 0, key.Object());
  if (at < 0) return false;
  item = slots_[static_cast<std::size_t>(at)].Item;
  return true;
}

const Value* MapObject::Borrow(std::u16string_view key, Value& scratch) const {
  const std::uint64_t hash = LookupHash(*this, key);
  if (IsShared()) {
    std::lock_guard guard(lock_);
    const std::ptrdiff_t at = FindLocked(key, hash);
    if (at < 0) return nullptr;
    scratch = slots_[static_cast<std::size_t>(at)].Item;
    return &scratch;
  }
  const std::ptrdiff_t at = FindLocked(key, hash);
  return at < 0 ? nullptr : &slots_[static_cast<std::size_t>(at)].Item;
}

const Value* MapObject::BorrowFound(const Value& key, Value& scratch) const {
  if (!key.IsText()) return Borrow(std::u16string_view(), scratch);
  if (IsShared()) {
    std::lock_guard guard(lock_);
    const std::ptrdiff_t at = FindLocked(key.TextView(), 0, key.Object());
    if (at < 0) return nullptr;
    scratch = slots_[static_cast<std::size_t>(at)].Item;
    return &scratch;
  }
  const std::ptrdiff_t at = FindLocked(key.TextView(), 0, key.Object());
  return at < 0 ? nullptr : &slots_[static_cast<std::size_t>(at)].Item;
}

const Value* MapObject::BorrowGuessing(const Value& key, std::atomic<std::uint32_t>& hint,
                                       Value& scratch) const {
  if (IsShared() || !key.IsText()) return Borrow(key, scratch);
  std::ptrdiff_t at = hint.load(std::memory_order_relaxed);
  if (!HoldsAt(static_cast<std::size_t>(at), key)) {
    at = FindLocked(key.TextView(), 0, key.Object());
    if (at < 0) return nullptr;
    hint.store(static_cast<std::uint32_t>(at), std::memory_order_relaxed);
  }
  // Unshared, so only this thread reaches the map, and an equal key changes nothing it shows.
  Slot& slot = const_cast<Slot&>(slots_[static_cast<std::size_t>(at)]);
  // Keys read from outside (split lines, parsed documents) are texts of their own, equal to the
  // site's name but not it: the name takes the key's place, so that the site's next read of this
  // map finds it by identity. Only a scanned map's: the index keeps long keys by their object.
  if (slot.Key.Object() != key.Object() && index_.empty()) slot.Key = key;
  return &slot.Item;
}

Value* MapObject::FindItem(const Value& key) {
  if (IsShared()) return nullptr;
  // A small map holding the very key text (a literal's or a member name's), found without the
  // general search's scratch value.
  if (key.IsText() && index_.empty()) {
    const HeapObject* same = key.Object();
    for (Slot& slot : slots_) {
      if (slot.Key.Object() == same) return &slot.Item;
    }
  }
  if (!key.IsText() || index_.empty()) {
    // Unshared, so nothing is copied into the scratch value; the very key was looked for above.
    Value scratch;
    return const_cast<Value*>(BorrowFound(key, scratch));
  }
  // Straight to the index: a counting store into a big map comes here every turn.
  if (Hinted(key.TextView(), key.Object())) return &slots_[hint_].Item;
  const std::ptrdiff_t at = FindIndexLocked(key.TextView(), 0, key.Object());
  if (at < 0) return nullptr;
  hint_ = index_[static_cast<std::size_t>(at)].Slot - 1;
  return &slots_[hint_].Item;
}

Value MapObject::Get(std::u16string_view key) const {
  Value item;
  TryGet(key, item);
  return item;
}

bool MapObject::Contains(std::u16string_view key) const {
  const std::uint64_t hash = LookupHash(*this, key);
  GuardIf guard(lock_, IsShared());
  return FindLocked(key, hash) >= 0;
}

bool MapObject::Contains(const Value& key) const {
  if (!key.IsText()) return Contains(std::u16string_view());
  GuardIf guard(lock_, IsShared());
  return FindLocked(key.TextView(), 0, key.Object()) >= 0;
}

void MapObject::Set(std::u16string_view key, Value item) {
  ShareIfIn(*this, item);
  const std::uint64_t hash = KeyHash(key);
  Value old;
  GuardIf guard(lock_, IsShared());
  const std::ptrdiff_t at = FindLocked(key, hash);
  if (at >= 0) {
    old = std::exchange(slots_[static_cast<std::size_t>(at)].Item, std::move(item));
    return;
  }
  InsertLocked(Value::Object(TextObject::Make(key, hash)), hash, std::move(item));
}

void MapObject::Set(const Value& key, Value item) {
  if (!key.IsText()) {
    Set(std::u16string_view(), std::move(item));
    return;
  }
  ShareIfIn(*this, item);
  Value old;
  GuardIf guard(lock_, IsShared());
  const std::ptrdiff_t at = FindLocked(key.TextView(), 0, key.Object());
  if (at >= 0) {
    old = std::exchange(slots_[static_cast<std::size_t>(at)].Item, std::move(item));
    return;
  }
  InsertLocked(key, 0, std::move(item));
}

void MapObject::Insert(const Value& key, Value item) {
  if (!key.IsText() || IsShared()) {
    Set(key, std::move(item));
    return;
  }
  InsertLocked(key, 0, std::move(item));
}

void MapObject::InsertLocked(Value key, std::uint64_t hash, Value item) {
  if (hash != 0) key.As<TextObject>()->KnowHash(hash);
  slots_.push_back(Slot{{std::move(key), std::move(item)}});
  ++live_;
  // An index may already be there for entries still to come (`Reserve`).
  if (index_.empty() && slots_.size() <= kScanLimit) return;
  // Removed entries' holes count as used until the next rebuild.
  if (slots_.size() * kLoadDenominator > index_.size() * kLoadNumerator) {
    // A first index is made from the slots, the new one's among them; a bigger one from the
    // entries before, which lack it.
    const bool first = index_.empty();
    RebuildIndexLocked(slots_.size());
    if (first) return;
  }
  AddToIndexLocked(slots_.size() - 1, hash);
}

void MapObject::AddToIndexLocked(std::size_t slot, std::uint64_t hash) {
  const auto* text = slots_[slot].Key.As<TextObject>();
  const KeyForm form = FormOf(text->Text(), hash, text);
  const std::size_t mask = index_.size() - 1;
  std::size_t at = form.Hash & mask;
  while (index_[at].Slot != 0) at = (at + 1) & mask;
  index_[at] = {static_cast<std::uint32_t>(slot + 1), form.Tag,
                IsLong(form.Tag) ? reinterpret_cast<std::uint64_t>(text) : form.Packed};
}

void MapObject::RebuildIndexLocked(std::size_t expected) {
  if (expected < slots_.size()) expected = slots_.size();
  if (expected <= kScanLimit) {
    index_.clear();
    return;
  }
  // Between two and four fifths full: a probe passes other keys on their tags alone, so a
  // fuller index costs a few more entries read in a line already fetched, and a sparser one
  // would only cost memory and cache (a big map's lookups mostly wait on memory).
  std::size_t size = 16;
  while (size * kLoadNumerator < expected * kLoadDenominator) size *= 2;
  if (!index_.empty()) {
    RegrowIndexLocked(size);
    return;
  }
  index_.assign(size, IndexEntry{0, 0, 0});
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].Key.IsNull()) continue;
    AddToIndexLocked(i, 0);
  }
}

void MapObject::RegrowIndexLocked(std::size_t size) {
  // Each entry is placed again from what it holds: a short key's index hash is its packed units
  // mixed again, a long key's its text's kept hash, so no key's text is read; removed keys' holes
  // are left behind.
  SizedArray<IndexEntry> old;
  old.swap(index_);
  index_.assign(size, IndexEntry{0, 0, 0});
  const std::size_t mask = size - 1;
  const IndexEntry* entries = old.data();
  for (std::size_t i = 0, n = old.size(); i < n; ++i) {
    const IndexEntry& entry = entries[i];
    const std::uint32_t form = entry.Tag & kFormBits;
    if (entry.Slot == 0 || form == kRemovedForm) continue;
    std::uint64_t hash;
    if (form == kLongForm) {
      const TextObject* text;
      std::memcpy(&text, &entry.Key, sizeof entry.Key);
      hash = text->Hash();
    } else {
      hash = ShortHash(entry.Key, form);
    }
    std::size_t at = hash & mask;
    while (index_[at].Slot != 0) at = (at + 1) & mask;
    index_[at] = entry;
  }
}

void MapObject::CompactLocked() {
  Slots kept;
  kept.reserve(live_);
  for (Slot& s : slots_) {
    if (!s.Key.IsNull()) kept.push_back(std::move(s));
  }
  slots_.swap(kept);
  // The slots moved, so the index is made again from them.
  index_.clear();
  RebuildIndexLocked(slots_.size());
}

bool MapObject::Remove(std::u16string_view key) {
  const std::uint64_t hash = KeyHash(key);
  Slot old;
  GuardIf guard(lock_, IsShared());
  std::ptrdiff_t at;
  if (index_.empty()) {
    at = FindLocked(key, hash);
  } else {
    // The index entry stays, as a hole a probe passes, until the next rebuild; a long key's
    // text goes with the slot's.
    const std::ptrdiff_t in_index = FindIndexLocked(key, hash, nullptr);
    if (in_index < 0) return false;
    IndexEntry& entry = index_[static_cast<std::size_t>(in_index)];
    at = static_cast<std::ptrdiff_t>(entry.Slot - 1);
    entry.Tag = (entry.Tag & ~kFormBits) | kRemovedForm;
    entry.Key = 0;
  }
  if (at < 0) return false;
  Slot& s = slots_[static_cast<std::size_t>(at)];
  old.Key = std::move(s.Key);
  old.Item = std::move(s.Item);
  s.Key = Value();
  s.Item = Value();
  --live_;
  // Removed slots stay as holes so the index stays valid; squeeze them out
  // once they are the majority.
  if (slots_.size() > kScanLimit && live_ * 2 < slots_.size()) CompactLocked();
  return true;
}

void MapObject::Clear() {
  Slots old;
  GuardIf guard(lock_, IsShared());
  old.swap(slots_);
  index_.clear();
  live_ = 0;
}

std::vector<MapObject::Entry> MapObject::Snapshot() const {
  GuardIf guard(lock_, IsShared());
  std::vector<Entry> entries;
  entries.reserve(live_);
  for (const Slot& s : slots_) {
    if (!s.Key.IsNull()) entries.push_back(Entry{s.Key, s.Item});
  }
  return entries;
}

std::vector<Value> MapObject::Keys() const {
  GuardIf guard(lock_, IsShared());
  std::vector<Value> keys;
  keys.reserve(live_);
  for (const Slot& s : slots_) {
    if (!s.Key.IsNull()) keys.push_back(s.Key);
  }
  return keys;
}

void MapObject::ReserveLocked(std::size_t count) {
  slots_.reserve(count);
  if (count > kScanLimit && count * kLoadDenominator > index_.size() * kLoadNumerator) {
    RebuildIndexLocked(count);
  }
}

void MapObject::Reserve(std::size_t count) {
  GuardIf guard(lock_, IsShared());
  ReserveLocked(count);
}

void MapObject::AppendMembers(Value* pairs, std::size_t count) {
  if (IsShared()) {
    for (std::size_t i = 0; i < count; ++i) Values::MarkShared(pairs[2 * i + 1]);
  }
  GuardIf guard(lock_, IsShared());
  ReserveLocked(slots_.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    Value& key = pairs[2 * i];
    Value& item = pairs[2 * i + 1];
    // As in `Set`: a key that is no text is the empty text.
    if (!key.IsText()) key = Value::Text(std::u16string_view());
    const std::ptrdiff_t at = FindLocked(key.TextView(), 0, key.Object());
    if (at >= 0) {
      std::swap(slots_[static_cast<std::size_t>(at)].Item, item);
      continue;
    }
    InsertLocked(std::move(key), 0, std::move(item));
  }
}

void MapObject::SetAll(const MapObject& other) {
  if (&other == this) return;
  for (const Entry& e : other.Walk()) Set(e.Key, e.Item);
}

MapObject::Entries MapObject::WalkShared() const {
  std::vector<Slot> copy;
  std::lock_guard guard(lock_);
  copy.reserve(live_);
  for (const Slot& s : slots_) {
    if (!s.Key.IsNull()) copy.push_back(s);
  }
  return Entries(std::move(copy));
}

void MapObject::ListUnshared(std::vector<HeapObject*>& out) const {
  for (const Slot& s : slots_) {
    HeapObject* object = s.Item.Object();
    if (object && !object->IsShared()) out.push_back(object);
  }
}

std::size_t MapObject::ListHeld(std::vector<HeapObject*>& out, std::size_t most) const {
  if (slots_.size() > most) return most + 1;
  // Keys are texts; removed entries hold nulls.
  for (const Slot& s : slots_) {
    if (MayHoldValues(s.Item.Kind())) out.push_back(s.Item.Object());
  }
  return slots_.size();
}

}  // namespace Wendril::Core
