/*
 * Reads, stores and copies the fields of records by their type's definitions and plan. SetFieldAt
 * first tries the plan's direct store through PutFieldAt and falls back to SetField, which
 * converts the value, stores it, informs the type's RecordKind, runs the validators and lastly
 * tells the watchers. Lookups that fail become Name errors worded from the names the record holds.
 * Copy stands apart: it clones a whole graph of containers without going through those steps.
 */
#include "Wendril.Core/Runtime/Shapes/Record.h"

#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Shapes/RecordPlan.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {

Record* AsRecord(const Value& value) {
  // The class is final: its exact type is the whole test.
  HeapObject* object = value.Kind() == ValueKind::Record ? value.Object() : nullptr;
  // The null test comes first because typeid of a dereferenced null pointer throws.
  return object && typeid(*object) == typeid(Record) ? static_cast<Record*>(object) : nullptr;
}

std::u16string NoFieldMessage(std::u16string_view type, std::u16string_view name,
                              const std::vector<std::u16string>& fields) {
  std::u16string message = std::u16string(type) + u" has no field '" + std::u16string(name) + u"'.";
  // A close match is suggested alone; otherwise the names are listed, as in "Its fields are: x,
  // y."
  if (auto near = Syntax::Spelling::Closest(name, fields)) {
    message += u" Did you mean " + *near + u"?";
  } else {
    message += u" Its fields are: ";
    for (std::size_t i = 0; i < fields.size(); ++i) message += (i ? u", " : u"") + fields[i];
    message += u".";
  }
  return message;
}

WendrilException Record::NoField(std::u16string_view name) const {
  // The names come from the record's own keys, not the type's fields, so extras it has kept can be
  // suggested too.
  std::vector<std::u16string> keys;
  for (const Value& key : Keys()) keys.emplace_back(key.TextView());
  return WendrilException(NoFieldMessage(type_->TypeNameText, name, keys), u"Name");
}

bool Record::IsUnlisted(std::u16string_view key) const {
  auto unlisted = type_->Unlisted();
  return unlisted && unlisted->count(std::u16string(key)) > 0;
}

Value Record::GetField(std::u16string_view name) const {
  Value item;
  if (TryGet(name, item)) return item;
  throw NoField(name);
}

void Record::SetField(IShapeEvaluator* evaluator, std::u16string_view name, const Value& value) {
  const FieldDefinition* field = type_->Field(name);
  if (!field) {
    if (type_->Extra == ExtraPolicy::Keep) {
      // An extra has no definition to convert by, so it is stored as given, the validators are not
      // run, and watchers get number 0.
      Set(name, value);
      Told(name, 0, value);
      return;
    }
    throw NoField(name);
  }
  Value converted = value;
  const RecordPlan& plan = type_->CurrentPlan();
  // A place below Count lets the plan answer: KeepsAt leaves the value as it is, and CopiesAt puts
  // a new list or set in converted. When both say no, the value goes through Convert. A definition
  // outside the plan is asked through KeepsField.
  const std::size_t at = plan.PlaceOf(*field);
  // A list of items kept as they are is copied as the mapper would copy it.
  if (at < plan.Count()
          ? !plan.KeepsAt(at, value, *type_) && !plan.CopiesAt(at, value, *type_, converted)
          : !plan.KeepsField(value, *field, *type_)) {
    // The field's type is resolved in the scope and module of the type that owns the field, which
    // may differ from this record's type. Nothing is stored yet, so a conversion that throws
    // leaves the record unchanged.
    const RecordType& converting = field->Owner ? *field->Owner : *type_;
    TypeRefPtr target = field->Type ? field->Type : TypeRef::Any(false);
    if (field->Optional) target = target->WithOptional(true);
    converted =
        Shapes::Convert(evaluator, value, target, type_->TypeNameText + u"." + std::u16string(name),
                        converting.Scope(), converting.Module(), true);
  }
  if (type_->Validators.empty()) {
    // The plan's text of the name finds the entry by identity.
    if (at < plan.Count()) {
      Set(plan.KeyAt(at), converted);
    } else {
      Set(name, converted);
    }
    if (type_->RecordKind) type_->RecordKind->FieldSet(*this, name, converted);
    ToldAt(plan, at, name, converted);
    return;
  }
  // What the validators refuse is put back as it was.
  Value old;
  bool had = TryGet(name, old);
  // The validators read the record itself, so the new value has to be in place before they run.
  // Watchers are told only once no failure comes back.
  Set(name, converted);
  if (type_->RecordKind) type_->RecordKind->FieldSet(*this, name, converted);
  std::vector<std::u16string> failures = Shapes::Failures(evaluator, *this);
  if (failures.empty()) {
    ToldAt(plan, at, name, converted);
    return;
  }
  Set(name, had ? old : Value());
  WendrilException error(type_->TypeNameText + u"." + std::u16string(name) +
                             u" can't be set to that: the " + type_->TypeNameText + u" " +
                             failures.front() + u".",
                         u"Shape");
  // The message quotes just the first failure, while problems gets one map for each: two failures
  // give two entries, both with path "$" and a null field.
  auto problems = ListObject::Make();
  for (const std::u16string& failure : failures) {
    auto map = MapObject::Make();
    map->Set(u"path", Value::Text(u"$"));
    map->Set(u"field", Value());
    map->Set(u"message", Value::Text(failure + u"."));
    problems->Append(Value::Object(map));
  }
  error.Fields().Set(u"problems", Value::Object(problems));
  throw error;
}

void Record::SetFieldAt(IShapeEvaluator* evaluator, std::size_t i, const Value& value) {
  const RecordPlan& plan = type_->CurrentPlan();
  // PutFieldAt tells nobody, so its success is told here; SetField does its own telling, and a
  // store is told once either way.
  if (PutFieldAt(i, value)) {
    ToldAt(plan, i, plan.DefinitionAt(i).Name, value);
    return;
  }
  SetField(evaluator, plan.DefinitionAt(i).Name, value);
}

bool Record::PutFieldAt(std::size_t i, const Value& value) {
  // PutAt moves from its argument, so the caller's value is copied first.
  Value copy = value;
  return type_->CurrentPlan().PutAt(*this, *type_, i, copy);
}

bool Record::PutFieldAt(std::size_t i, Value&& value) {
  // PutAt finds the entry before it moves anything, which is why a refused value is still whole
  // for the caller.
  return type_->CurrentPlan().PutAt(*this, *type_, i, value);
}

void Record::ToldAt(const RecordPlan& plan, std::size_t i, std::u16string_view name,
                    const Value& value) {
  // Leaves before any plan lookup when nobody watches. The watch is used without a null test, so
  // SetWatch must come before the first SetWatchers.
  if (!watchers_.load(std::memory_order_relaxed)) return;
  std::uint32_t number = 0;
  if (i >= plan.Count() || !plan.NumberOf(i, number)) number = 0;
  watch_->Changed(*this, name, number, value);
}

Value Record::Copy(const Value& value) {
  // A work list instead of recursion, so any depth copies on any stack. Each
  // container's copy is made empty and entered in the table when first met,
  // then filled from the list; sharing and cycles come out as in the source.
  std::unordered_map<const HeapObject*, Value> copies;
  std::vector<std::pair<const HeapObject*, HeapObject*>> to_fill;
  auto copy_of = [&](const Value& item) -> Value {
    if (!item.IsHeap()) return item;
    auto found = copies.find(item.Object());
    if (found != copies.end()) return found->second;
    Value made;
    if (Record* record = AsRecord(item)) {
      made = Value::Object(Record::Make(record->TypeRef()));
    } else if (item.Kind() == ValueKind::Map) {
      made = Value::Object(MapObject::Make());
    } else if (item.Kind() == ValueKind::TypedList) {
      made = Value::Object(MakeRef<TypedList>(item.As<TypedList>()->ItemType()));
    } else if (item.Kind() == ValueKind::List) {
      made = Value::Object(ListObject::Make());
    } else {
      // Any other heap value is shared with the source, not copied, along with whatever it holds.
      return item;
    }
    // Entered before it is filled, so a list that holds itself finds its own copy here and the
    // loop ends. The table also keeps the copies alive while to_fill has only bare pointers.
    copies.emplace(item.Object(), made);
    to_fill.emplace_back(item.Object(), made.Object());
    return made;
  };
  Value result = copy_of(value);
  while (!to_fill.empty()) {
    // Taken by value before the pop, since copy_of may add to to_fill while this pair is in use.
    const auto [source, copy] = to_fill.back();
    to_fill.pop_back();
    if (source->Kind() == ValueKind::List || source->Kind() == ValueKind::TypedList) {
      std::vector<Value> items = static_cast<const ListObject*>(source)->Snapshot();
      auto* list = static_cast<ListObject*>(copy);
      list->Reserve(items.size());
      for (const Value& item : items) list->Append(copy_of(item));
    } else {
      // Records are filled here too, by plain Set: their values are not converted, validated or
      // told again.
      auto* map = static_cast<MapObject*>(copy);
      for (const MapObject::Entry& entry : static_cast<const MapObject*>(source)->Snapshot())
        map->Set(entry.Key, copy_of(entry.Item));
    }
  }
  return result;
}

}  // namespace Wendril::Core
