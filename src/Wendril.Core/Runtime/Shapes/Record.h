// A record: a map with ordinal keys that knows its record type. Reading a
// field it does not hold names the field and suggests a near one; setting a
// field converts the value to the field's type and runs the validators again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

// What another layer keeps in a record's state slot (the data layer: whether its row is
// stored, and the values last read or written).
class IRecordState {
 public:
  virtual ~IRecordState() = default;
};

class Record;
class Scope;

// Told when a field of a watched record is set (the variables of a method's receiver scope
// read the record's fields through their bindings) and when a watched record goes.
class IRecordWatch {
 public:
  virtual ~IRecordWatch() = default;
  // `number`: the name's number from the type's plan, or 0 when it has none.
  virtual void Changed(Record& record, std::u16string_view name, std::uint32_t number,
                       const Value& value) = 0;
  virtual void Gone(Record& record) noexcept = 0;
};

class Record final : public MapObject {
 public:
  explicit Record(Ref<RecordType> type) noexcept
      : MapObject(ValueKind::Record), type_(std::move(type)), block_(sizeof(Record)) {}
  ~Record() override {
    if (watchers_.load(std::memory_order_relaxed)) watch_->Gone(*this);
  }
  // Records are made and dropped by the million: a record frees its block with the size it was
  // made with, without looking its class up (MapObject's delete, which knows no size).
  static void operator delete(Record* record, std::destroying_delete_t) noexcept {
    const std::size_t block = record->block_;
    record->~Record();
    SmallBlocks::Free(record, block);
  }
  // What a new-expression frees when the constructor fails (a delete-expression takes the one
  // above).
  static void operator delete(void* memory) noexcept { MapObject::operator delete(memory); }
  static Ref<Record> Make(Ref<RecordType> type) { return MakeRef<Record>(std::move(type)); }
  // A record with room for `fields` entries in its own block; inline where plans build records.
  [[gnu::always_inline]] static Ref<Record> Make(Ref<RecordType> type, std::size_t fields) {
    return MakeSized<Record>(
        fields, [&](void* memory, void* tail, std::size_t capacity) __attribute__((always_inline)) {
          return ::new (memory) Record(std::move(type), tail, capacity);
        });
  }

  // A record of `count` fields (1 to kMostKeyed), `keys[i]` (different texts) with a null value
  // each, for its maker to fill in (FreshItem) before anything else sees it.
  [[gnu::always_inline]] static Ref<Record> MakeKeyed(Ref<RecordType> type, const Value* keys,
                                                      std::size_t count) {
    return MapObject::MakeKeyed<Record>(
        keys,
        count, [&](void* memory, void* tail, std::size_t made) __attribute__((always_inline)) {
          return ::new (memory) Record(std::move(type), tail, made, Keyed{});
        });
  }

  // A record of `count` fields, `key(i)` (different texts) with the value `item(i)` gives, in
  // that order, placed without a lookup: how a type's plan fills a record it has checked.
  template <class Key, class Item>
  [[gnu::always_inline]] static Ref<Record> MakeFilled(Ref<RecordType> type, std::size_t count,
                                                       Key&& key, Item&& item) {
    Ref<Record> record = Make(std::move(type), count);
    record->FillFresh(count, key, item);
    return record;
  }

  RecordType& Type() const noexcept { return *type_; }
  const Ref<RecordType>& TypeRef() const noexcept { return type_; }

  // The value under `name`, or a Name error with a suggestion.
  Value GetField(std::u16string_view name) const;
  // Converts and stores the value, then runs the validators.
  void SetField(IShapeEvaluator* evaluator, std::u16string_view name, const Value& value);
  // SetField for the field at `i` of the type's current plan: a value the field keeps as it is
  // goes under the plan's key text without finding the field by name.
  void SetFieldAt(IShapeEvaluator* evaluator, std::size_t i, const Value& value);
  // SetFieldAt's own store, telling nobody: when the type has no validators and no data model,
  // the field keeps the value as it is and the entry is under the plan's key in an unshared
  // record, the value goes there and this is true; otherwise false, nothing changed.
  bool PutFieldAt(std::size_t i, const Value& value);
  // The same moving the value in: left as it was when false.
  bool PutFieldAt(std::size_t i, Value&& value);
  // The scopes reading the record's fields through the process's watch, as a list the watch
  // keeps (the first here, the rest through each scope); a record nobody watches tells nobody.
  static void SetWatch(IRecordWatch* watch) noexcept { watch_ = watch; }
  Scope* Watchers() const noexcept { return watchers_.load(std::memory_order_relaxed); }
  void SetWatchers(Scope* first) noexcept { watchers_.store(first, std::memory_order_relaxed); }
  // The "has no field" error for a name this record lacks.
  WendrilException NoField(std::u16string_view name) const;

  // Whether the key is one the JSON writer and text form leave out (a
  // private field, a model's hidden field).
  bool IsUnlisted(std::u16string_view key) const override;

  // A deep copy that keeps sharing and cycles.
  static Value Copy(const Value& value);

  std::u16string_view ClassName() const override { return u"record"; }

  // The state slot: empty for a record made from values; copies never share it.
  const std::shared_ptr<IRecordState>& State() const noexcept { return state_; }
  void SetState(std::shared_ptr<IRecordState> state) noexcept { state_ = std::move(state); }

 private:
  Record(Ref<RecordType> type, void* tail, std::size_t capacity) noexcept
      : MapObject(ValueKind::Record, tail, capacity),
        type_(std::move(type)),
        block_(static_cast<std::uint32_t>(SizedBlock(sizeof(Record), tail, capacity))) {}

  Record(Ref<RecordType> type, void* tail, std::size_t count, Keyed keyed) noexcept
      : MapObject(ValueKind::Record, tail, count, keyed),
        type_(std::move(type)),
        block_(static_cast<std::uint32_t>(SizedBlock(sizeof(Record), tail, count))) {}

  void Told(std::u16string_view name, std::uint32_t number, const Value& value) {
    if (watchers_.load(std::memory_order_relaxed)) watch_->Changed(*this, name, number, value);
  }
  // Told for the field at `i` of `plan`, or by name when `i` is none of its places.
  void ToldAt(const RecordPlan& plan, std::size_t i, std::u16string_view name, const Value& value);

  Ref<RecordType> type_;
  std::shared_ptr<IRecordState> state_;
  std::atomic<Scope*> watchers_{nullptr};
  // The bytes of its block (MakeSized's, or the object's alone): blocks are 16-byte classes, so
  // this costs a record no room.
  std::uint32_t block_;
  static inline IRecordWatch* watch_ = nullptr;
};

// The record a value is, or null.
Record* AsRecord(const Value& value);
// Whether the value is a plain map or a record, whose fields the fast paths read and store in
// place.
inline bool IsMapOrRecord(const Value& value) {
  return value.Kind() == ValueKind::Map || value.Kind() == ValueKind::Record;
}
// Whether the value is a record whose type has a private member: the fast paths that read
// fields or call methods directly leave those to the general paths, which guard them.
inline bool HasPrivateMembers(const Value& value) {
  if (value.Kind() != ValueKind::Record) return false;
  HeapObject* object = value.Object();
  return typeid(*object) == typeid(Record) && static_cast<Record*>(object)->Type().HasPrivate();
}
// "{type} has no field '{name}'." with the closest of `fields`, or all of them.
std::u16string NoFieldMessage(std::u16string_view type, std::u16string_view name,
                              const std::vector<std::u16string>& fields);

}  // namespace Wendril::Core
