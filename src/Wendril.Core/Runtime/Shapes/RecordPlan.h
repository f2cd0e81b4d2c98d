// How records of one type are built from fields given by name, worked out
// once per type (RecordType::Plan). When every value given already is what
// its field's type makes of it, the plan builds the record directly; anything
// else (a value to convert, a problem to report, construct blocks,
// validators, computed or private fields, from paths) goes through the shape
// mapper, which decides and words every problem.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class FieldDefinition;
class IShapeEvaluator;
class MapObject;
class Record;
class ITypeModule;
class RecordType;
class RecordPlan;
class TypeRef;

// Room for the values of one build by name, as many as the plan's fields: on the stack for a
// few, and only those made.
class BuildRoom {
 public:
  explicit BuildRoom(std::size_t fields)
      : values_(fields <= kFew ? reinterpret_cast<Value*>(few_)
                               : static_cast<Value*>(::operator new(fields * sizeof(Value)))),
        count_(fields) {
    std::uninitialized_default_construct_n(values_, count_);
  }
  ~BuildRoom() {
    std::destroy_n(values_, count_);
    if (count_ > kFew) ::operator delete(values_);
  }
  BuildRoom(const BuildRoom&) = delete;
  BuildRoom& operator=(const BuildRoom&) = delete;
  Value* Values() { return values_; }

 private:
  // As many as a call site places.
  static constexpr std::size_t kFew = 8;
  alignas(Value) unsigned char few_[kFew * sizeof(Value)];
  Value* values_;
  std::size_t count_;
};

// Defaults a plan's build already made for fields not given, handed to the shape mapper when it
// builds after all, so that none is evaluated twice: `Values[k]` for field k of `Plan` when bit k
// of `Has` is set.
struct MadeDefaults {
  const RecordPlan* Plan = nullptr;
  Value* Values = nullptr;
  std::uint32_t Has = 0;
  // Moves the default made for `field` into `value`; false when none was.
  bool Take(const FieldDefinition& field, Value& value) const;
};

class RecordPlan {
 public:
  static std::shared_ptr<const RecordPlan> Make(const RecordType& type);

  using NamedValues = std::vector<std::pair<std::u16string, Value>>;
  // The most fields a plan builds records of, and so the room TryBuild takes.
  static constexpr std::size_t kRoom = 32;
  // The record, or nothing when the shape mapper must build it: then bit k of `made` tells that
  // `room[k]` (room for Count() values, a BuildRoom) holds the default made for field k, for the
  // mapper to take (MadeDefaults). Built as TryBuildOrdered builds, each default made once.
  std::optional<Value> TryBuild(IShapeEvaluator* evaluator, const RecordType& type,
                                const NamedValues& named, Value* room, std::uint32_t& made) const;
  // The same for values a call site holds beside its own argument names; the names are
  // different from each other.
  std::optional<Value> TryBuild(IShapeEvaluator* evaluator, const RecordType& type,
                                std::span<const std::u16string* const> names,
                                std::span<const Value> values, Value* room,
                                std::uint32_t& made) const;
  // The same for the data a type is called with when it is a map: for a type without from paths
  // (which the plan requires) its entries are the fields by name.
  std::optional<Value> TryBuild(IShapeEvaluator* evaluator, const RecordType& type,
                                const MapObject& data, Value* room, std::uint32_t& made) const;
  // Where a call site's names (different from each other) go: for each field of the plan, the
  // index of the name given for it, or kNotGiven. False, `placed` unspecified, when a name is no
  // field of the plan or the plan has more than kPlaced fields.
  static constexpr std::size_t kPlaced = 8;
  static constexpr std::uint8_t kNotGiven = 0xff;
  bool Place(std::span<const std::u16string* const> names, std::uint8_t (&placed)[kPlaced]) const;
  // TryBuild for values a site evaluated straight into the plan's field order (by Place):
  // `values[k]` is given for field k when bit k of `given` is set. Built, the values are moved
  // into the record; nothing, the values given are as they came and bit k of `made` tells that
  // `values[k]` holds the default made for field k, not given (the others unspecified). A
  // default not written out as constants is evaluated only once every other field passes, in
  // field order, and the build stops at the first one the field would not keep as it is.
  std::optional<Value> TryBuildOrdered(IShapeEvaluator* evaluator, const RecordType& type,
                                       Value* values, std::uint32_t given,
                                       std::uint32_t& made) const;
  // TryBuildOrdered's commonest build, for a site that gives every field (bit k of `given` set
  // for each of Count() fields): when each value is one its field's rule keeps as it is, told
  // from the value alone, the record with the values moved in; else null with nothing moved, and
  // TryBuildOrdered decides.
  Ref<Record> BuildGiven(const RecordType& type, Value* values) const;
  // The same build for a site that evaluates every field's value straight into a record: the
  // record of the plan's fields under their keys, each value null until the site puts its own
  // in its place (MapObject::FreshItem), then KeepsGiven.
  Ref<Record> Blank(const RecordType& type) const;
  // BuildGiven's test of the values in such a record: true when the record is built; false when
  // TryBuildOrdered decides (with the values taken out again).
  bool KeepsGiven(const RecordType& type, const Record& record) const;
  // For a site that gives the fields of `given` (bits, at most kPlaced fields) and no others:
  // whether each field it leaves out takes a default written out as constants, or is optional
  // with none (null), so that the site may build as Blank and KeepsDefaulted do.
  bool LeavesPlain(std::uint32_t given) const;
  // KeepsGiven for such a site, which put the values of `given` in their places: when each value
  // given is one its field keeps as it is (told as KeepsGiven tells it), each field left out
  // takes its default in its place, in field order, made as TryBuildOrdered makes it (a constant
  // the evaluator told once, its step counted), and the record is built. NotKept: a value given
  // is not kept so, and nothing was made. Refused: a default made is not what its field keeps
  // (the defaults made in `made`, bits of their fields), for the mapper to build.
  enum class Defaulted : std::uint8_t { Built, NotKept, Refused };
  Defaulted KeepsDefaulted(IShapeEvaluator* evaluator, const RecordType& type, Record& record,
                           std::uint32_t given, std::uint32_t& made) const;
  // The field's place in the plan, or Count() when it is not the plan's.
  std::size_t PlaceOf(const FieldDefinition& field) const {
    std::size_t i = 0;
    while (i < fields_.size() && fields_[i].Definition.get() != &field) ++i;
    return i;
  }

  // The interpreter's numbering of names, installed by it: a record's fields become the
  // variables of its methods' scopes by these numbers.
  using Interner = std::uint32_t (*)(std::u16string_view);
  static void SetInterner(Interner interner) noexcept;
  // The fields in order: name, its number (when an interner is installed), computed or not.
  // Kept apart from the list: every field read in place and every method call asks.
  std::size_t Count() const { return count_; }
  const std::u16string& Name(std::size_t i) const;
  bool NumberOf(std::size_t i, std::uint32_t& id) const {
    id = fields_[i].Id;
    return fields_[i].HasId;
  }
  bool IsComputed(std::size_t i) const { return fields_[i].Computed; }
  // The field at `i` as the plan keeps it: its key text, its definition, and whether the value
  // is what the field keeps (KeepsField, without finding the field first).
  const Value& KeyAt(std::size_t i) const { return fields_[i].Key; }
  const FieldDefinition& DefinitionAt(std::size_t i) const { return *fields_[i].Definition; }
  bool KeepsAt(std::size_t i, const Value& value, const RecordType& type) const {
    return KeptBy(fields_[i], value, type);
  }
  // Record::PutFieldAt's store into `record` (of `type`, this its current plan) of the field at
  // `i`, the value moved in: false, `value` as it was and nothing changed, when the type has
  // validators or a data model, the field would not keep the value as it is, or the record is
  // shared or holds the entry elsewhere than at the plan's place under its key.
  bool PutAt(Record& record, const RecordType& type, std::size_t i, Value& value) const;
  // PutAt's checks alone, for a store that counts its steps between them and the store: the
  // item the value would replace, or null where PutAt would refuse it.
  Value* PlaceFor(Record& record, const RecordType& type, std::size_t i, const Value& value) const;
  // The place of the field whose key is the text object `key` (a name's text made at load is
  // the plan's own), tried first at `hint`, where a site found it last, and left there; Count()
  // when no field has it.
  std::size_t PlaceOfKey(const HeapObject* key, std::atomic<std::uint32_t>& hint) const {
    std::size_t at = hint.load(std::memory_order_relaxed);
    if (at < Count() && KeyAt(at).Object() == key) return at;
    at = 0;
    while (at < Count() && KeyAt(at).Object() != key) ++at;
    if (at < Count()) hint.store(static_cast<std::uint32_t>(at), std::memory_order_relaxed);
    return at;
  }
  // For a value stored into the field at `i` that KeepsAt refuses: true, with the mapper's new
  // list (or set) in `copy`, when it is a list (or set) of items each kept as they are; false
  // when the mapper must convert it.
  bool CopiesAt(std::size_t i, const Value& value, const RecordType& type, Value& copy) const;
  // Whether `key` is the name of the field at `i`: the plan's text itself, or its letters.
  bool IsKeyAt(std::size_t i, const Value& key) const {
    const Value& own = fields_[i].Key;
    return key.Object() == own.Object() || key.TextView() == own.TextView();
  }

  // Whether the shape mapper would hand the value back unchanged, without a
  // problem, as the field's value; false whenever it might do anything else.
  static bool Keeps(const Value& value, const FieldDefinition& field, const RecordType& type);
  // Keeps for a field of the plan's type, by what the plan worked out for it once.
  bool KeepsField(const Value& value, const FieldDefinition& field, const RecordType& type) const;

 private:
  // What a value must be for the field to keep it, when that could be told once: a plain
  // built-in type's value, a record of a declared record type, a list whose items each are
  // what its `Items` keep (which the mapper makes again as a new list, so the plan copies it), a
  // set of an item type, given a set or list of such items (made again as a new set tagged with
  // the item type, so copied alike), or never (options, lists three deep).
  enum class Rule : std::uint8_t { Unknown, Plain, Record, List, Set, Never };
  struct Expect {
    Rule Kept = Rule::Unknown;
    std::uint8_t PlainKind = 0;
    bool AskDefaults = false;
    // A record type is found by its name once: type names are constants of their scope.
    const RecordType* Record = nullptr;
  };
  // For a List or Set field: what each item must be, and the item type's run-time name that an
  // empty list made for the field is tagged with (a set: the item type's text, which tags it).
  // A list of lists (Depth 2) is told by the items of its lists, and an empty inner list made
  // for it is tagged with `InnerName`.
  struct ListItems {
    Expect Item;
    std::u16string Name;
    std::uint8_t Depth = 1;
    std::u16string InnerName;
  };
  // A default written out as constants that the evaluator found to be one constant, learned the
  // first time it is made (State kLearning meanwhile) and read by any thread once kKnown.
  struct KnownDefault {
    static constexpr std::uint8_t kUnknown = 0, kLearning = 1, kKnown = 2, kNone = 3;
    std::atomic<std::uint8_t> State{kUnknown};
    Value Constant;
  };
  struct Field : Expect {
    std::shared_ptr<const FieldDefinition> Definition;
    // Apart: every build and store walks the fields.
    std::unique_ptr<const ListItems> Items;
    // The module of the type that declares the field, whose project defaults a plain one asks.
    const ITypeModule* Module = nullptr;
    // The name as the process's one text of it, which member reads compare by identity.
    Value Key;
    // A default written out as constants: evaluating it twice changes nothing.
    bool PlainDefault = false;
    std::uint32_t Id = 0;
    bool HasId = false;
    bool Computed = false;
  };
  static void Learn(Field& planned, const FieldDefinition& field, const RecordType& type);
  // Learn's rule for a value of the declared type (null: any) in the owner's scope.
  static void LearnType(Expect& planned, const TypeRef* declared, const RecordType& owner);
  // What NoneNow answered for a module during one build, asked once per module.
  struct DefaultsAsked {
    const void* Module = nullptr;
    bool None = false;
  };
  bool KeptBy(const Field& field, const Value& value, const RecordType& type,
              DefaultsAsked* asked = nullptr) const;
  // Whether the project sets no defaults for the field's built-in types in its module.
  bool NoDefaults(const Field& field, const RecordType& type, DefaultsAsked* asked) const;
  // For a List or Set field: whether `list` is a list (or, for a Set, a set) of items each kept
  // as it is, so that a copy of it is what the mapper makes of it.
  bool ItemsKept(const Field& field, const Value& list, const RecordType& type,
                 DefaultsAsked& asked) const;
  // The mapper's new list of the items (ItemsKept): an empty one tagged with the item type; for a
  // Set field, the new set of them tagged with it.
  static Value CopyList(const Field& field, const Value& list);
  // The default of a PlainDefault field, as EvaluateDefault makes it: a constant the evaluator
  // told once is taken as it is, its step counted.
  Value MakeDefault(const Field& field, IShapeEvaluator* evaluator, const RecordType& type) const;
  // MakeDefault past a constant told: the default evaluated as written, and learned once.
  Value EvaluateDefault(const Field& field, IShapeEvaluator* evaluator,
                        const RecordType& type) const;
  // Whether a value made for the field (a default, not seen by anyone yet) is what the field
  // keeps, made into the field's copy of it for a List field.
  bool Fits(const Field& field, Value& made, const RecordType& type, DefaultsAsked& asked) const;
  // What a field takes in a build: the value given (`given`, null when none), else its default
  // (made into `made`) or null for an optional field (`made`, null, left as it is); No when the
  // mapper must build. Copied: the value given, as a copy of it (CopyList). A default not
  // written out is Later when `later` (made once the rest passes), else No.
  enum class Taken : std::uint8_t { Given, Copied, Made, Later, No };
  Taken Take(const Field& field, const Value* given, IShapeEvaluator* evaluator,
             const RecordType& type, DefaultsAsked& asked, Value& made, bool later) const;
  // TryBuildOrdered's defaults not written out (bits of `later`), made into `values` in field
  // order and told in `defaults`, and the given lists of `copies` (checked once) copied in their
  // places in the same order (a default may change a list given for a later field); false at
  // the first field that would not keep what it takes as it is.
  bool MakeLater(IShapeEvaluator* evaluator, const RecordType& type, Value* values,
                 std::uint32_t later, std::uint32_t copies, DefaultsAsked& asked,
                 std::uint32_t& defaults) const;
  // The record of the plan's fields with `values` (one per field, in order) moved in.
  Ref<Record> Fill(const RecordType& type, Value* values) const;
  static std::nullopt_t Refuse(Value* values, std::size_t count, std::uint32_t replaced,
                               std::uint32_t defaults, std::uint32_t& made);
  // BuildGiven's test of the values `value(k)` gives for each field k.
  bool GivenKept(const RecordType& type, auto&& value) const;
  // GivenKept's test from field k on, the rules asked for the values not of their field's kind.
  template <class Given>
  bool KeptFrom(const Given& value, std::size_t k) const;
  // Whether the plan builds records of the type at all (nothing for the mapper to run).
  bool Builds(const RecordType& type) const;
  // KeptBy's first test, inline where records are built: true, with the answer in `kept`, when
  // the field's rule tells it from the value alone.
  static bool KeptAtOnce(const Field& field, const Value& value, bool& kept) noexcept;
  // TryBuild over any list of named values: `count`, `name(i)` and `value(i)`.
  template <class Named>
  std::optional<Value> Build(IShapeEvaluator* evaluator, const RecordType& type, const Named& named,
                             Value* room, std::uint32_t& made) const;
  // TryBuildOrdered for a type the plan builds, with values in room for every field.
  std::optional<Value> BuildInOrder(IShapeEvaluator* evaluator, const RecordType& type,
                                    Value* values, std::uint32_t given, std::uint32_t& made) const;
  // Works out given_kind_ and asked_ once the fields are planned.
  void LearnKinds();
  std::vector<Field> fields_;
  std::size_t count_ = 0;
  // The fields' keys in order, as Blank puts them in a record.
  std::vector<Value> keys_;
  // Per field, for MakeDefault (apart: every build and store walks the fields).
  std::unique_ptr<KnownDefault[]> known_;
  // No computed or private field, no from path to another key, few fields.
  bool quick_ = false;
  // For BuildGiven, per field (up to kPlaced): the kind of every value its rule keeps as it is,
  // told by that tag alone (a plain number, text or bool field), or kAsked when the rule itself
  // is asked (KeptAtOnce). The fields that ask their project's defaults told this way all ask
  // `asked_`, whose answer is read once per build.
  static constexpr std::uint8_t kAsked = 0xff;
  std::uint8_t given_kind_[kPlaced] = {};
  const ITypeModule* asked_ = nullptr;
};

}  // namespace Wendril::Core
