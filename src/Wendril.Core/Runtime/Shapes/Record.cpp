#include "Wendril.Core/Runtime/Shapes/Record.h"

#include <unordered_map>

#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {

Record* AsRecord(const Value& value) {
  return value.Kind() == ValueKind::Record ? dynamic_cast<Record*>(value.Object()) : nullptr;
}

WendrilException Record::NoField(std::u16string_view name) const {
  std::vector<std::u16string> keys;
  for (const Value& key : Keys()) keys.emplace_back(key.TextView());
  std::u16string message = type_->TypeNameText + u" has no field '" + std::u16string(name) + u"'.";
  if (auto near = Syntax::Spelling::Closest(name, keys)) {
    message += u" Did you mean " + *near + u"?";
  } else {
    message += u" Its fields are: ";
    for (std::size_t i = 0; i < keys.size(); ++i) message += (i ? u", " : u"") + keys[i];
    message += u".";
  }
  return WendrilException(std::move(message), u"Name");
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
      Set(name, value);
      return;
    }
    throw NoField(name);
  }
  const RecordType& converting = field->Owner ? *field->Owner : *type_;
  TypeRefPtr target = field->Type ? field->Type : TypeRef::Any(false);
  if (field->Optional) target = target->WithOptional(true);
  Value converted =
      Shapes::Convert(evaluator, value, target, type_->TypeNameText + u"." + std::u16string(name),
                      converting.Scope(), converting.Module(), true);
  Value old;
  bool had = TryGet(name, old);
  Set(name, converted);
  if (type_->RecordKind) type_->RecordKind->FieldSet(*this, name, converted);
  if (type_->Validators.empty()) return;
  std::vector<std::u16string> failures = Shapes::Failures(evaluator, *this);
  if (failures.empty()) return;
  Set(name, had ? old : Value());
  WendrilException error(type_->TypeNameText + u"." + std::u16string(name) +
                             u" can't be set to that: the " + type_->TypeNameText + u" " +
                             failures.front() + u".",
                         u"Shape");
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

namespace {

Value CopyValue(const Value& value, std::unordered_map<const HeapObject*, Value>& copies) {
  if (!value.IsHeap()) return value;
  auto found = copies.find(value.Object());
  if (found != copies.end()) return found->second;
  if (Record* record = AsRecord(value)) {
    auto copy = Record::Make(record->TypeRef());
    Value result = Value::Object(copy);
    copies.emplace(record, result);
    for (const MapObject::Entry& entry : record->Snapshot())
      copy->Set(entry.Key, CopyValue(entry.Item, copies));
    return result;
  }
  if (value.Kind() == ValueKind::Map) {
    auto copy = MapObject::Make();
    Value result = Value::Object(copy);
    copies.emplace(value.Object(), result);
    for (const MapObject::Entry& entry : value.As<MapObject>()->Snapshot())
      copy->Set(entry.Key, CopyValue(entry.Item, copies));
    return result;
  }
  if (value.Kind() == ValueKind::List || value.Kind() == ValueKind::TypedList) {
    auto* source = value.As<ListObject>();
    std::vector<Value> items = source->Snapshot();
    Ref<ListObject> copy;
    if (value.Kind() == ValueKind::TypedList) {
      copy = MakeRef<TypedList>(static_cast<TypedList*>(source)->ItemType());
    } else {
      copy = ListObject::Make();
    }
    copy->Reserve(items.size());
    Value result = Value::Object(copy);
    copies.emplace(source, result);
    for (const Value& item : items) copy->Append(CopyValue(item, copies));
    return result;
  }
  return value;
}

}  // namespace

Value Record::Copy(const Value& value) {
  std::unordered_map<const HeapObject*, Value> copies;
  return CopyValue(value, copies);
}

}  // namespace Wendril::Core
