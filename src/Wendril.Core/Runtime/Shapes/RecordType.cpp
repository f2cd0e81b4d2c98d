#include "Wendril.Core/Runtime/Shapes/RecordType.h"

#include <atomic>

#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/ShapeMapper.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

RecordType::RecordType(std::u16string name, std::optional<std::u16string> description,
                       ExtraPolicy extra, const ITypeScope* scope, const ITypeModule* module)
    : HeapObject(ValueKind::Object),
      TypeNameText(std::move(name)),
      Description(std::move(description)),
      Extra(extra),
      scope_(std::make_unique<TypeScope>(scope)),
      module_(module) {
  scope_->SetSelf(this);
}

namespace {
std::atomic<RecordType::EvaluatorReader> evaluator_reader{nullptr};
}  // namespace

void RecordType::SetEvaluatorReader(EvaluatorReader reader) noexcept {
  evaluator_reader.store(reader, std::memory_order_release);
}

RecordType* AsRecordType(const Value& value) {
  return value.Kind() == ValueKind::Object ? dynamic_cast<RecordType*>(value.Object()) : nullptr;
}

const FieldDefinition* RecordType::Field(std::u16string_view name) const {
  for (const FieldPtr& field : fields_)
    if (field->Name == name) return field.get();
  return nullptr;
}

void RecordType::SetField(FieldPtr field) {
  if (!field->Owner) field->Owner = this;
  for (FieldPtr& existing : fields_) {
    if (existing->Name == field->Name) {
      existing = std::move(field);
      return;
    }
  }
  fields_.push_back(std::move(field));
}

void RecordType::InsertField(std::size_t position, FieldPtr field) {
  if (!field->Owner) field->Owner = this;
  if (position > fields_.size()) position = fields_.size();
  fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(position), std::move(field));
}

const Syntax::MarkupElement* RecordType::Method(std::u16string_view name) const {
  for (const auto& [key, element] : Methods)
    if (key == name) return element;
  return nullptr;
}

bool RecordType::IsA(const RecordType& other) const {
  if (this == &other) return true;
  for (const Ref<RecordType>& base : Bases)
    if (base->IsA(other)) return true;
  return false;
}

bool RecordType::SameDeclaration(const RecordType& other) const {
  if (this == &other) return true;
  if (TypeNameText != other.TypeNameText || !module_ || !other.module_) return false;
  auto mine = module_->Path();
  auto theirs = other.module_->Path();
  return mine && theirs && *mine == *theirs && located_ && other.located_ &&
         declared_at_ == other.declared_at_;
}

std::optional<std::set<std::u16string>> RecordType::Unlisted() const {
  bool any_private = false;
  for (const FieldPtr& field : fields_) any_private = any_private || field->Private;
  if (!any_private) return UnlistedNames;
  std::set<std::u16string> names = UnlistedNames ? *UnlistedNames : std::set<std::u16string>{};
  for (const FieldPtr& field : fields_)
    if (field->Private) names.insert(field->Name);
  return names;
}

std::u16string RecordType::Example() const {
  if (fields_.empty()) return u"...";
  std::u16string text;
  for (std::size_t i = 0; i < fields_.size() && i < 2; ++i) {
    if (i) text += u", ";
    text += fields_[i]->Name + u": ...";
  }
  return text;
}

Value RecordType::FieldList() const {
  auto list = ListObject::Make();
  for (const FieldPtr& field : fields_) {
    auto map = MapObject::Make();
    map->Set(u"name", Value::Text(field->Name));
    map->Set(u"type", Value::Text(field->Type ? field->Type->ToString() : u"any"));
    map->Set(u"optional", Value::Boolean(field->Optional));
    map->Set(u"from", field->From ? Value::Text(*field->From) : Value());
    map->Set(u"computed", Value::Boolean(field->IsComputed()));
    map->Set(u"description", field->Description ? Value::Text(*field->Description) : Value());
    list->Append(Value::Object(map));
  }
  return Value::Object(list);
}

bool RecordType::TryDefault(IShapeEvaluator* evaluator, std::u16string_view name,
                            Value& value) const {
  const FieldDefinition* field = Field(name);
  if (!field || field->IsComputed()) return false;
  if (field->HasDefault()) {
    value = field->EvaluateDefault(evaluator, *this);
  } else if (!field->Optional && field->Type) {
    auto empty = ShapeMapper::Initializer(*field->Type);
    value = empty ? (*empty)() : Value();
  } else {
    value = Value();
  }
  return true;
}

const RecordType* RecordType::ValidatorOwner(const RecordValidator* validator) const {
  for (const Ref<RecordType>& base : Bases) {
    for (const ValidatorPtr& own : base->Validators)
      if (own.get() == validator) return base->ValidatorOwner(validator);
  }
  return this;
}

const RecordType* RecordType::MethodOwner(std::u16string_view name,
                                          const Syntax::MarkupElement* element) const {
  for (const Ref<RecordType>& base : Bases)
    if (base->Method(name) == element && element) return base->MethodOwner(name, element);
  return this;
}

bool RecordType::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"name") {
    result = Value::Text(TypeNameText);
    return true;
  }
  if (name == u"description") {
    result = Description ? Value::Text(*Description) : Value();
    return true;
  }
  if (name == u"fields") {
    result = FieldList();
    return true;
  }
  return false;
}

bool RecordType::TryCallMethod(CallContext& context, std::u16string_view name, Value& result) {
  if (name == u"from") {
    throw WendrilException(u"->from() is gone: call the type to make a value of it, " +
                               TypeNameText + u"($data) or " + TypeNameText + u"(field: value).",
                           u"Retired");
  }
  if (name == u"new") {
    throw WendrilException(
        u"->new() is gone: call the type to make a value of it, " + TypeNameText + u"(...).",
        u"Retired");
  }
  auto arguments = [&context]() {
    RefinedType::ArgumentReader reader = RefinedType::GetArgumentReader();
    return reader ? reader(context) : std::vector<Value>{};
  };
  if (name == u"check") {
    std::vector<Value> given = arguments();
    Value data = given.empty() ? Value() : given.front();
    if (!ReadsText()) data = Shapes::ParseIfText(data);
    EvaluatorReader reader = evaluator_reader.load(std::memory_order_acquire);
    IShapeEvaluator* evaluator = reader ? reader(context) : nullptr;
    result = Value::Object(ListObject::Make(Shapes::Problems(evaluator, data, *this)));
    return true;
  }
  if (name == u"is") {
    std::vector<Value> given = arguments();
    Value subject = given.empty() ? Value() : given.front();
    if (Record* record = AsRecord(subject)) {
      result = Value::Boolean(record->Type().IsA(*this));
    } else if (RecordType* type = AsRecordType(subject)) {
      result = Value::Boolean(type->IsA(*this));
    } else {
      result = Value::Boolean(false);
    }
    return true;
  }
  if (name == u"schema") {
    result = Value::Object(Shapes::Schema(*this));
    return true;
  }
  return false;
}

}  // namespace Wendril::Core
