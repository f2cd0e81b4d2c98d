#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"

#include <atomic>
#include <cmath>
#include <typeinfo>

#include "Wendril.Core/Runtime/Shapes/FieldDefinition.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/ShapeEvaluator.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeDefaults.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NameTable.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"

namespace Wendril::Core {

namespace {

bool TrivialPath(const FieldDefinition& field) {
  if (!field.Path) return true;
  const FromPath& path = *field.Path;
  return path.size() == 1 && !path[0].IsIndex && path[0].Key == field.Name;
}

std::atomic<RecordPlan::Interner> interner{nullptr};

// The built-in types whose values a field keeps as they are.
enum class Plain { None, Any, Number, Int, Text, Flag, List, Map, Set };

Plain PlainOf(std::u16string_view name) {
  // One compare per length: this runs on every construction and field store.
  switch (name.size()) {
    case 3:
      return name == u"any"   ? Plain::Any
             : name == u"int" ? Plain::Int
             : name == u"map" ? Plain::Map
             : name == u"set" ? Plain::Set
                              : Plain::None;
    case 4:
      return name == u"bool" ? Plain::Flag : name == u"list" ? Plain::List : Plain::None;
    case 5:
      return name == u"float" ? Plain::Number : Plain::None;
    case 6:
      return name == u"number" ? Plain::Number : name == u"string" ? Plain::Text : Plain::None;
    default:
      return Plain::None;
  }
}

// Inline: every construction and field store of a plain field asks.
[[gnu::always_inline]] inline bool PlainKeeps(Plain plain, const Value& value) {
  switch (plain) {
    case Plain::Any:
      return true;
    case Plain::Number:
      return value.IsNumber();
    case Plain::Int: {
      if (!value.IsNumber()) return false;
      // Whole below 2^53 when its 64-bit cast gives it back (no call of trunc); at or past it,
      // every finite number is whole.
      const double number = value.AsNumber();
      if (std::fabs(number) < 9007199254740992.0) {
        return static_cast<double>(static_cast<std::int64_t>(number)) == number;
      }
      return std::isfinite(number);
    }
    case Plain::Text:
      return value.IsText();
    case Plain::Flag:
      return value.IsBool();
    // The mapper hands back a list (a range too), a map (a record too) or a set as it is.
    case Plain::List:
      return value.IsList();
    case Plain::Map:
      return value.IsMap();
    case Plain::Set:
      return value.IsSet();
    case Plain::None:
      break;
  }
  return false;
}

bool IsRecordOf(const Value& value, const RecordType& type) {
  const Record* record = AsRecord(value);
  return record && record->Type().IsA(type);
}

}  // namespace

// What Keeps tells by the field's declaration alone, worked out once (see Keeps).
void RecordPlan::Learn(Field& planned, const FieldDefinition& field, const RecordType& type) {
  const RecordType& owner = field.Owner ? *field.Owner : type;
  const TypeRef* declared = field.Type.get();
  planned.Module = owner.Module();
  // The mapper converts each item of a list to the item type (one list level less, never
  // optional, the project's defaults applying) and makes a new list of the results; a list of
  // lists the same way at each level.
  if (declared && (declared->ListDepth == 1 || declared->ListDepth == 2)) {
    const TypeRefPtr item = declared->Item();
    const TypeRefPtr leaf = declared->ListDepth == 2 ? item->Item() : item;
    auto items = std::make_unique<ListItems>();
    LearnType(items->Item, leaf.get(), owner);
    if (items->Item.Kept == Rule::Plain || items->Item.Kept == Rule::Record) {
      planned.Kept = Rule::List;
      items->Name = item->RuntimeName(owner.Scope());
      items->Depth = static_cast<std::uint8_t>(declared->ListDepth);
      items->InnerName = leaf->RuntimeName(owner.Scope());
      planned.Items = std::move(items);
    } else {
      planned.Kept = Rule::Never;
    }
    return;
  }
  // A set of an item type: each item converted the same way, into a new set tagged with the
  // item type's text.
  if (declared && declared->ListDepth == 0 && declared->SetItem && !declared->Options &&
      declared->Name == u"set" && !declared->Declared.IsHeap()) {
    auto items = std::make_unique<ListItems>();
    LearnType(items->Item, declared->SetItem.get(), owner);
    if (items->Item.Kept == Rule::Plain || items->Item.Kept == Rule::Record) {
      planned.Kept = Rule::Set;
      items->Name = declared->SetItem->ToString();
      planned.Items = std::move(items);
    } else {
      planned.Kept = Rule::Never;
    }
    return;
  }
  LearnType(planned, declared, owner);
}

void RecordPlan::LearnType(Expect& planned, const TypeRef* declared, const RecordType& owner) {
  if (declared && (declared->ListDepth > 0 || declared->Options || declared->SetItem)) {
    planned.Kept = Rule::Never;
    return;
  }
  if (declared && declared->Declared.IsHeap()) {
    planned.Record = AsRecordType(declared->Declared);
    planned.Kept = planned.Record ? Rule::Record : Rule::Never;
    return;
  }
  const Plain plain = declared ? PlainOf(declared->Name) : Plain::Any;
  if (plain != Plain::None && (!declared || declared->Declared.IsNull())) {
    planned.Kept = Rule::Plain;
    planned.PlainKind = static_cast<std::uint8_t>(plain);
    // The project's defaults for built-in types, which may change as it runs, are asked each time.
    planned.AskDefaults = declared && !declared->SkipsDefaults;
    return;
  }
  if (declared->IsBuiltIn() || declared->Name == u"set" || declared->Name == u"Mask" ||
      declared->IsDerived()) {
    planned.Kept = Rule::Never;
    return;
  }
  // Not found yet (declared later): asked each time, as Keeps does.
  planned.Record = AsRecordType(Shapes::TryResolve(*declared, owner.Scope(), owner.Module()));
  if (planned.Record) planned.Kept = Rule::Record;
}

[[gnu::always_inline]] inline bool RecordPlan::KeptAtOnce(const Field& field, const Value& value,
                                                          bool& kept) noexcept {
  if (field.Kept == Rule::Record) {
    // A record of the very type the field names (not one of a type made from it, which KeptBy
    // tells): a record nested in another, or stored in its field, mostly is.
    if (value.Kind() != ValueKind::Record) return false;
    const HeapObject* object = value.Object();
    if (typeid(*object) != typeid(Record) ||
        &static_cast<const Record*>(object)->Type() != field.Record) {
      return false;
    }
    kept = true;
    return true;
  }
  // A plain field given a value of its kind, in a module known to set no type defaults: every
  // store and construction of such a field asks, so it is told first.
  if (field.Kept != Rule::Plain || value.IsNull() || value.IsUnset() ||
      (field.AskDefaults && !(field.Module && field.Module->KnownNone()))) {
    return false;
  }
  kept = PlainKeeps(static_cast<Plain>(field.PlainKind), value);
  return true;
}

bool RecordPlan::PutAt(Record& record, const RecordType& type, std::size_t i, Value& value) const {
  Value* item = PlaceFor(record, type, i, value);
  if (!item) return false;
  // Released after the store: freeing the old value may reach this record again.
  const Value old = std::exchange(*item, std::move(value));
  return true;
}

Value* RecordPlan::PlaceFor(Record& record, const RecordType& type, std::size_t i,
                            const Value& value) const {
  if (!type.Validators.empty() || type.RecordKind) return nullptr;
  const Field& field = fields_[i];
  // Every field store asks: the rule's answer from the value alone first, inline.
  if (bool kept = false; KeptAtOnce(field, value, kept) ? !kept : !KeptBy(field, value, type)) {
    return nullptr;
  }
  // The entry under the plan's own key text is found by identity, without hashing the name; a
  // shared record's store takes the lock through SetField.
  return record.FindItemAt(i, field.Key);
}

bool RecordPlan::KeptBy(const Field& field, const Value& value, const RecordType& type,
                        DefaultsAsked* asked) const {
  if (bool kept = false; KeptAtOnce(field, value, kept)) return kept;
  const FieldDefinition& definition = *field.Definition;
  switch (field.Kept) {
    case Rule::Unknown:
      return Keeps(value, definition, type);
    case Rule::Never:
    case Rule::Record:
    case Rule::Plain:
    case Rule::List:
    case Rule::Set:
      break;
  }
  const TypeRef* declared = definition.Type.get();
  if (value.IsNull()) return definition.Optional || (declared && declared->Optional);
  if (value.IsUnset()) return false;
  switch (field.Kept) {
    case Rule::Plain:
      if (field.AskDefaults && !NoDefaults(field, type, asked)) return false;
      return PlainKeeps(static_cast<Plain>(field.PlainKind), value);
    case Rule::Record:
      return IsRecordOf(value, *field.Record);
    // A new list or set, never the value itself.
    case Rule::List:
    case Rule::Set:
    case Rule::Unknown:
    case Rule::Never:
      break;
  }
  return false;
}

bool RecordPlan::NoDefaults(const Field& field, const RecordType& type,
                            DefaultsAsked* asked) const {
  const FieldDefinition& definition = *field.Definition;
  const ITypeModule* module = (definition.Owner ? *definition.Owner : type).Module();
  if (!asked) return TypeDefaults::NoneNow(module);
  if (!asked->Module || asked->Module != module) *asked = {module, TypeDefaults::NoneNow(module)};
  return asked->None;
}

[[gnu::noinline]] bool RecordPlan::ItemsKept(const Field& field, const Value& list,
                                             const RecordType& type, DefaultsAsked& asked) const {
  // A range, or a list inside a refined value, is left to the mapper, which reads either. A set
  // field reads a set's items too.
  const bool set = list.Kind() == ValueKind::Set;
  if (list.Kind() != ValueKind::List && list.Kind() != ValueKind::TypedList &&
      !(set && field.Kept == Rule::Set)) {
    return false;
  }
  const Expect& item = field.Items->Item;
  if (item.Kept == Rule::Plain && item.AskDefaults && !NoDefaults(field, type, &asked)) {
    return false;
  }
  auto kept = [&item](const Value& each) {
    // An item is kept as it is only when it is no null (an optional item type is left to the
    // mapper) and not refined, which the item would be unwrapped from.
    if (each.IsNull() || each.IsUnset() || each.IsRefined()) return false;
    return item.Kept == Rule::Plain ? PlainKeeps(static_cast<Plain>(item.PlainKind), each)
                                    : IsRecordOf(each, *item.Record);
  };
  if (set) {
    bool all = true;
    list.As<SetValue>()->ForEach([&](const Value& each) { all = all && kept(each); });
    return all;
  }
  auto all_kept = [&kept](const Value& of) {
    for (const Value& each : of.As<ListObject>()->Walk()) {
      if (!kept(each)) return false;
    }
    return true;
  };
  if (field.Items->Depth == 1) return all_kept(list);
  // A list of lists: each item a list (no range, null or refined one, which the mapper reads or
  // reports) of items kept as they are.
  for (const Value& inner : list.As<ListObject>()->Walk()) {
    if (inner.Kind() != ValueKind::List && inner.Kind() != ValueKind::TypedList) return false;
    if (!all_kept(inner)) return false;
  }
  return true;
}

[[gnu::noinline]] Value RecordPlan::CopyList(const Field& field, const Value& list) {
  if (field.Kept == Rule::Set) {
    const std::u16string& tag = field.Items->Name;
    if (!list.IsSet()) {
      return Value::Object(SetValue::Of(list.As<ListObject>()->Snapshot())->WithType(tag));
    }
    // The mapper's new set of the same items in the same order: a set never changes, so the new
    // one shares the given one's structure instead of adding each item again.
    const SetValue& set = *list.As<SetValue>();
    if (set.ItemType() == tag) return Value::Object(set.WithType(std::nullopt)->WithType(tag));
    return Value::Object(set.WithType(tag));
  }
  const ListItems& kept = *field.Items;
  auto copy = [](const Value& of, const std::u16string& tag) {
    const ListObject::Items items = of.As<ListObject>()->Walk();
    if (items.empty()) return Value::Object(MakeRef<TypedList>(tag));
    return Value::Object(ListObject::MakeCopy(items.begin(), items.size()));
  };
  if (kept.Depth == 1) return copy(list, kept.Name);
  // A list of lists: a new list at each level, as the mapper makes one for each.
  const ListObject::Items outer = list.As<ListObject>()->Walk();
  if (outer.empty()) return Value::Object(MakeRef<TypedList>(kept.Name));
  std::vector<Value> copies;
  copies.reserve(outer.size());
  for (const Value& inner : outer) copies.push_back(copy(inner, kept.InnerName));
  return Value::Object(ListObject::Make(std::move(copies)));
}

[[gnu::noinline]] bool RecordPlan::Fits(const Field& field, Value& made, const RecordType& type,
                                        DefaultsAsked& asked) const {
  if (KeptBy(field, made, type, &asked)) return true;
  if ((field.Kept != Rule::List && field.Kept != Rule::Set) || made.IsNull() || made.IsUnset() ||
      !ItemsKept(field, made, type, asked)) {
    return false;
  }
  made = CopyList(field, made);
  return true;
}

bool RecordPlan::CopiesAt(std::size_t i, const Value& value, const RecordType& type,
                          Value& copy) const {
  const Field& field = fields_[i];
  if ((field.Kept != Rule::List && field.Kept != Rule::Set) || value.IsNull() || value.IsUnset()) {
    return false;
  }
  DefaultsAsked asked;
  if (!ItemsKept(field, value, type, asked)) return false;
  copy = CopyList(field, value);
  return true;
}

bool RecordPlan::KeepsField(const Value& value, const FieldDefinition& field,
                            const RecordType& type) const {
  for (const Field& planned : fields_) {
    if (planned.Definition.get() == &field) return KeptBy(planned, value, type);
  }
  return Keeps(value, field, type);
}

void RecordPlan::SetInterner(Interner given) noexcept {
  interner.store(given, std::memory_order_release);
}

std::shared_ptr<const RecordPlan> RecordPlan::Make(const RecordType& type) {
  auto plan = std::make_shared<RecordPlan>();
  // Given names are found by a scan, and made defaults told by bits; past this the mapper builds.
  plan->quick_ = type.Fields().size() <= kRoom;
  const Interner numbering = interner.load(std::memory_order_acquire);
  for (const FieldPtr& field : type.Fields()) {
    plan->quick_ = plan->quick_ && !field->IsComputed() && !field->Private && TrivialPath(*field);
    Field planned;
    planned.Definition = field;
    planned.PlainDefault = field->DefaultIsWrittenOut();
    planned.Computed = field->IsComputed();
    planned.Key = NameTable::Process().Get(field->Name);
    Learn(planned, *field, type);
    if (numbering) {
      planned.Id = numbering(field->Name);
      planned.HasId = true;
    }
    plan->keys_.push_back(planned.Key);
    plan->fields_.push_back(std::move(planned));
  }
  plan->count_ = plan->fields_.size();
  plan->known_ = std::make_unique<KnownDefault[]>(plan->fields_.size());
  plan->LearnKinds();
  return plan;
}

void RecordPlan::LearnKinds() {
  for (std::size_t k = 0; k < fields_.size() && k < kPlaced; ++k) {
    const Field& field = fields_[k];
    given_kind_[k] = kAsked;
    if (field.Kept != Rule::Plain) continue;
    ValueKind kind = ValueKind::Unset;
    switch (static_cast<Plain>(field.PlainKind)) {
      case Plain::Number:
        kind = ValueKind::Number;
        break;
      case Plain::Text:
        kind = ValueKind::Text;
        break;
      case Plain::Flag:
        kind = ValueKind::Bool;
        break;
      // Any kind but two, a number's value or a family of kinds: the rule is asked.
      case Plain::None:
      case Plain::Any:
      case Plain::Int:
      case Plain::List:
      case Plain::Map:
      case Plain::Set:
        continue;
    }
    if (field.AskDefaults) {
      // Fields of types declared in two modules: those of the second ask for themselves.
      if (!field.Module || (asked_ && asked_ != field.Module)) continue;
      asked_ = field.Module;
    }
    given_kind_[k] = static_cast<std::uint8_t>(kind);
  }
}

const std::u16string& RecordPlan::Name(std::size_t i) const { return fields_[i].Definition->Name; }

bool RecordPlan::Keeps(const Value& value, const FieldDefinition& field, const RecordType& type) {
  const RecordType& owner = field.Owner ? *field.Owner : type;
  const TypeRef* declared = field.Type.get();
  if (value.IsNull()) return field.Optional || (declared && declared->Optional);
  if (value.IsUnset()) return false;
  if (declared && (declared->ListDepth > 0 || declared->Options || declared->SetItem)) return false;
  if (declared && declared->Declared.IsHeap()) {
    const RecordType* record_type = AsRecordType(declared->Declared);
    const Record* record = AsRecord(value);
    return record_type && record && record->Type().IsA(*record_type);
  }
  // The built-in names whose values pass unchanged, told apart before the general test.
  const Plain plain = declared ? PlainOf(declared->Name) : Plain::Any;
  if (plain != Plain::None && (!declared || declared->Declared.IsNull())) {
    // The project's defaults for built-in types would make a refined type of it.
    if ((!declared || !declared->SkipsDefaults) && !TypeDefaults::NoneNow(owner.Module())) {
      return false;
    }
    return PlainKeeps(plain, value);
  }
  if (declared->IsBuiltIn()) return false;
  if (declared->Name == u"set" || declared->Name == u"Mask" || declared->IsDerived()) return false;
  const Record* record = AsRecord(value);
  if (!record) return false;
  const RecordType* record_type =
      AsRecordType(Shapes::TryResolve(*declared, owner.Scope(), owner.Module()));
  return record_type && record->Type().IsA(*record_type);
}

[[gnu::always_inline]] inline Value RecordPlan::MakeDefault(const Field& field,
                                                            IShapeEvaluator* evaluator,
                                                            const RecordType& type) const {
  KnownDefault& known = known_[static_cast<std::size_t>(&field - fields_.data())];
  if (known.State.load(std::memory_order_acquire) == KnownDefault::kKnown && evaluator &&
      evaluator->CountConstant()) [[likely]] {
    return known.Constant;
  }
  return EvaluateDefault(field, evaluator, type);
}

[[gnu::noinline]] Value RecordPlan::EvaluateDefault(const Field& field, IShapeEvaluator* evaluator,
                                                    const RecordType& type) const {
  KnownDefault& known = known_[static_cast<std::size_t>(&field - fields_.data())];
  const FieldDefinition& definition = *field.Definition;
  Value made = definition.EvaluateDefault(evaluator, type);
  // Made once as written, the text parses: whether it is one constant is asked once.
  std::uint8_t unknown = KnownDefault::kUnknown;
  if (evaluator && known.State.load(std::memory_order_relaxed) == unknown &&
      known.State.compare_exchange_strong(unknown, KnownDefault::kLearning,
                                          std::memory_order_relaxed)) {
    const RecordType& owner = definition.Owner ? *definition.Owner : type;
    const bool constant =
        evaluator->ConstantOf(*definition.DefaultText, owner.Module(), known.Constant);
    known.State.store(constant ? KnownDefault::kKnown : KnownDefault::kNone,
                      std::memory_order_release);
  }
  return made;
}

bool RecordPlan::Builds(const RecordType& type) const {
  return quick_ && !type.ReadsText() && !type.RecordKind && type.ConstructBlocks.empty() &&
         type.Validators.empty();
}

[[gnu::always_inline]] inline RecordPlan::Taken RecordPlan::Take(
    const Field& field, const Value* given, IShapeEvaluator* evaluator, const RecordType& type,
    DefaultsAsked& asked, Value& made, bool later) const {
  const FieldDefinition& definition = *field.Definition;
  if (given && !(given->IsNull() && definition.HasDefault())) {
    bool kept = false;
    if (KeptAtOnce(field, *given, kept)) return kept ? Taken::Given : Taken::No;
    if ((field.Kept == Rule::List || field.Kept == Rule::Set) && !given->IsNull() &&
        !given->IsUnset()) {
      return ItemsKept(field, *given, type, asked) ? Taken::Copied : Taken::No;
    }
    return KeptBy(field, *given, type, &asked) ? Taken::Given : Taken::No;
  }
  if (definition.HasDefault()) {
    // Evaluating it may run anything: only when nothing can hand the build to the mapper first.
    if (!field.PlainDefault) return later ? Taken::Later : Taken::No;
    made = MakeDefault(field, evaluator, type);
    return Fits(field, made, type, asked) ? Taken::Made : Taken::No;
  }
  // An optional field left out is null (`made` as it came, null); any other must be given.
  return definition.Optional ? Taken::Made : Taken::No;
}

template <class Named>
std::optional<Value> RecordPlan::Build(IShapeEvaluator* evaluator, const RecordType& type,
                                       const Named& named, Value* room, std::uint32_t& made) const {
  made = 0;
  // Builds: no more fields than the room holds.
  if (!Builds(type)) return std::nullopt;
  std::uint32_t given = 0;
  std::size_t used = 0;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    const std::u16string& name = fields_[k].Definition->Name;
    for (std::size_t i = 0; i < named.Count; ++i) {
      if (named.Name(i) != name) continue;
      // A name given twice: the mapper keeps the last, as the data map does.
      if (((given >> k) & 1u) != 0) return std::nullopt;
      room[k] = named.Item(i);
      given |= 1u << k;
      ++used;
      if constexpr (Named::Distinct()) break;
    }
  }
  // A name that is no field: the mapper applies the type's policy for extras.
  if (used != named.Count) return std::nullopt;
  return BuildInOrder(evaluator, type, room, given, made);
}

std::optional<Value> RecordPlan::TryBuild(IShapeEvaluator* evaluator, const RecordType& type,
                                          const NamedValues& named, Value* room,
                                          std::uint32_t& made) const {
  struct Pairs {
    // Given by any caller, so a name may come twice.
    static constexpr bool Distinct() { return false; }
    const NamedValues& Given;
    std::size_t Count;
    const std::u16string& Name(std::size_t i) const { return Given[i].first; }
    const Value& Item(std::size_t i) const { return Given[i].second; }
  };
  return Build(evaluator, type, Pairs{named, named.size()}, room, made);
}

std::optional<Value> RecordPlan::TryBuild(IShapeEvaluator* evaluator, const RecordType& type,
                                          std::span<const std::u16string* const> names,
                                          std::span<const Value> values, Value* room,
                                          std::uint32_t& made) const {
  struct Beside {
    // A call site's names, which its callers know to be different.
    static constexpr bool Distinct() { return true; }
    std::span<const std::u16string* const> Names;
    std::span<const Value> Values;
    std::size_t Count;
    const std::u16string& Name(std::size_t i) const { return *Names[i]; }
    const Value& Item(std::size_t i) const { return Values[i]; }
  };
  return Build(evaluator, type, Beside{names, values, names.size()}, room, made);
}

std::optional<Value> RecordPlan::TryBuild(IShapeEvaluator* evaluator, const RecordType& type,
                                          const MapObject& data, Value* room,
                                          std::uint32_t& made) const {
  made = 0;
  // A map another thread may change, or one with more entries than fields (one is no field),
  // goes to the mapper.
  if (data.IsShared()) return std::nullopt;
  const MapObject::Entries entries = data.Walk();
  if (entries.size() > fields_.size() || entries.size() > kRoom) return std::nullopt;
  const MapObject::Entry* given[kRoom];
  std::size_t count = 0;
  for (const MapObject::Entry& entry : entries) given[count++] = &entry;
  struct Entries {
    // A map's keys, different from each other.
    static constexpr bool Distinct() { return true; }
    const MapObject::Entry* const* Given;
    std::size_t Count;
    std::u16string_view Name(std::size_t i) const { return Given[i]->Key.TextView(); }
    const Value& Item(std::size_t i) const { return Given[i]->Item; }
  };
  return Build(evaluator, type, Entries{given, count}, room, made);
}

bool RecordPlan::Place(std::span<const std::u16string* const> names,
                       std::uint8_t (&placed)[kPlaced]) const {
  if (fields_.size() > kPlaced || names.size() > kPlaced) return false;
  std::size_t found = 0;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    placed[k] = kNotGiven;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (*names[i] != fields_[k].Definition->Name) continue;
      placed[k] = static_cast<std::uint8_t>(i);
      ++found;
      break;
    }
  }
  return found == names.size();
}

// The given nulls in `replaced` back as they came, and the defaults made told: the mapper builds.
[[gnu::noinline, gnu::cold]] std::nullopt_t RecordPlan::Refuse(Value* values, std::size_t count,
                                                               std::uint32_t replaced,
                                                               std::uint32_t defaults,
                                                               std::uint32_t& made) {
  for (std::size_t j = 0; j < count; ++j) {
    if ((replaced >> j) & 1u) values[j] = Value();
  }
  made = defaults;
  return std::nullopt;
}

std::optional<Value> RecordPlan::TryBuildOrdered(IShapeEvaluator* evaluator, const RecordType& type,
                                                 Value* values, std::uint32_t given,
                                                 std::uint32_t& made) const {
  if (fields_.size() > kPlaced || !Builds(type)) {
    made = 0;
    return std::nullopt;
  }
  return BuildInOrder(evaluator, type, values, given, made);
}

[[gnu::always_inline]] inline std::optional<Value> RecordPlan::BuildInOrder(
    IShapeEvaluator* evaluator, const RecordType& type, Value* values, std::uint32_t given,
    std::uint32_t& made) const {
  const std::size_t count = fields_.size();
  // The leading fields given a value their rule keeps, told from the value alone: the commonest
  // build, without the bookkeeping of defaults.
  std::size_t k = 0;
  for (bool kept = false;
       k < count && ((given >> k) & 1u) && KeptAtOnce(fields_[k], values[k], kept) && kept;) {
    ++k;
  }
  if (k == count) [[likely]]
    return Value::Object(Fill(type, values));
  DefaultsAsked asked;
  // Given nulls that took their field's default, put back when the mapper builds after all.
  std::uint32_t replaced = 0;
  std::uint32_t later = 0;
  // Given lists copied once the defaults before them are made.
  std::uint32_t copies = 0;
  std::uint32_t defaults = 0;
  Value spare;
  for (; k < count; ++k) {
    const bool has = ((given >> k) & 1u) != 0;
    // A field not given has its place free for what it takes.
    switch (Take(fields_[k], has ? &values[k] : nullptr, evaluator, type, asked,
                 has ? spare : values[k], true)) {
      case Taken::Given:
        break;
      case Taken::Copied:
        copies |= 1u << k;
        break;
      case Taken::Made:
        if (has) {
          replaced |= 1u << k;
          values[k] = std::move(spare);
        } else if (fields_[k].PlainDefault) {
          defaults |= 1u << k;
        }
        break;
      case Taken::Later:
        later |= 1u << k;
        break;
      case Taken::No:
        // A default made that the field would not keep as it is goes to the mapper to convert.
        if (!has && fields_[k].PlainDefault) defaults |= 1u << k;
        return Refuse(values, count, replaced, defaults, made);
    }
  }
  // Every other field passes: the remaining defaults, in field order, each made once.
  if ((later | copies) != 0 &&
      !MakeLater(evaluator, type, values, later, copies, asked, defaults)) {
    return Refuse(values, count, replaced, defaults, made);
  }
  return Value::Object(Fill(type, values));
}

[[gnu::always_inline]] inline bool RecordPlan::GivenKept(const RecordType& type,
                                                         auto&& value) const {
  // While the project may set defaults for built-in types, a plain field asks them (KeptBy).
  if (!Builds(type) || (asked_ && !asked_->KnownNone())) return false;
  // Each value of its field's one kind: told without a call.
  for (std::size_t k = 0; k < count_; ++k) {
    if (static_cast<std::uint8_t>(value(k).Kind()) != given_kind_[k]) return KeptFrom(value, k);
  }
  return true;
}

template <class Given>
[[gnu::noinline]] bool RecordPlan::KeptFrom(const Given& value, std::size_t k) const {
  for (; k < count_; ++k) {
    const std::uint8_t kind = given_kind_[k];
    const Value& given = value(k);
    if (static_cast<std::uint8_t>(given.Kind()) == kind) continue;
    if (kind != kAsked) return false;
    if (bool kept = false; !KeptAtOnce(fields_[k], given, kept) || !kept) return false;
  }
  return true;
}

Ref<Record> RecordPlan::BuildGiven(const RecordType& type, Value* values) const {
  if (!GivenKept(type, [values](std::size_t k) -> const Value& { return values[k]; })) {
    return nullptr;
  }
  const std::size_t count = fields_.size();
  // Fill, in line.
  return Record::MakeFilled(
      Ref<RecordType>(const_cast<RecordType*>(&type)), count,
      [this](std::size_t k) -> const Value& { return fields_[k].Key; },
      [values](std::size_t k) { return std::move(values[k]); });
}

Ref<Record> RecordPlan::Blank(const RecordType& type) const {
  const std::size_t count = keys_.size();
  if (count - 1 < MapObject::kMostKeyed) {
    return Record::MakeKeyed(Ref<RecordType>(const_cast<RecordType*>(&type)), keys_.data(), count);
  }
  return Record::MakeFilled(
      Ref<RecordType>(const_cast<RecordType*>(&type)), fields_.size(),
      [this](std::size_t k) -> const Value& { return fields_[k].Key; },
      [](std::size_t) { return Value(); });
}

bool RecordPlan::KeepsGiven(const RecordType& type, const Record& record) const {
  return GivenKept(type, [&record](std::size_t k) -> const Value& { return record.FreshItem(k); });
}

bool RecordPlan::LeavesPlain(std::uint32_t given) const {
  for (std::size_t k = 0; k < count_; ++k) {
    if ((given >> k) & 1u) continue;
    const Field& field = fields_[k];
    if (!field.PlainDefault && (field.Definition->HasDefault() || !field.Definition->Optional)) {
      return false;
    }
  }
  return true;
}

RecordPlan::Defaulted RecordPlan::KeepsDefaulted(IShapeEvaluator* evaluator, const RecordType& type,
                                                 Record& record, std::uint32_t given,
                                                 std::uint32_t& made) const {
  made = 0;
  if (!Builds(type) || (asked_ && !asked_->KnownNone())) return Defaulted::NotKept;
  // The values given first: telling them runs nothing, so the defaults are made in field order
  // after them as TryBuildOrdered makes them, each once.
  for (std::size_t k = 0; k < count_; ++k) {
    if (((given >> k) & 1u) == 0) continue;
    const std::uint8_t kind = given_kind_[k];
    const Value& value = record.FreshItem(k);
    if (static_cast<std::uint8_t>(value.Kind()) == kind) continue;
    if (kind != kAsked) return Defaulted::NotKept;
    if (bool kept = false; !KeptAtOnce(fields_[k], value, kept) || !kept) {
      return Defaulted::NotKept;
    }
  }
  DefaultsAsked asked;
  for (std::size_t k = 0; k < count_; ++k) {
    const Field& field = fields_[k];
    // An optional field with no default stays null.
    if (((given >> k) & 1u) != 0 || !field.PlainDefault) continue;
    Value& value = record.FreshItem(k);
    value = MakeDefault(field, evaluator, type);
    made |= 1u << k;
    if (static_cast<std::uint8_t>(value.Kind()) != given_kind_[k] &&
        !Fits(field, value, type, asked)) {
      return Defaulted::Refused;
    }
  }
  return Defaulted::Built;
}

Ref<Record> RecordPlan::Fill(const RecordType& type, Value* values) const {
  return Record::MakeFilled(
      Ref<RecordType>(const_cast<RecordType*>(&type)), fields_.size(),
      [this](std::size_t k) -> const Value& { return fields_[k].Key; },
      [values](std::size_t k) { return std::move(values[k]); });
}

bool RecordPlan::MakeLater(IShapeEvaluator* evaluator, const RecordType& type, Value* values,
                           std::uint32_t later, std::uint32_t copies, DefaultsAsked& asked,
                           std::uint32_t& defaults) const {
  const std::uint32_t due = later | copies;
  // Whether anything ran since the values given were checked.
  bool ran = false;
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    if (((due >> k) & 1u) == 0) continue;
    const Field& field = fields_[k];
    if (((copies >> k) & 1u) != 0) {
      // Copied as the mapper would, after the defaults before it: one of them may have changed
      // it. Left for the mapper, the copy maps to the same list again.
      if (ran && !ItemsKept(field, values[k], type, asked)) return false;
      values[k] = CopyList(field, values[k]);
      continue;
    }
    ran = true;
    values[k] = field.Definition->EvaluateDefault(evaluator, type);
    defaults |= 1u << k;
    if (!Fits(field, values[k], type, asked)) return false;
  }
  return true;
}

bool MadeDefaults::Take(const FieldDefinition& field, Value& value) const {
  if (Has == 0) return false;
  const std::size_t k = Plan->PlaceOf(field);
  if (k >= Plan->Count() || ((Has >> k) & 1u) == 0) return false;
  value = std::move(Values[k]);
  return true;
}

}  // namespace Wendril::Core
