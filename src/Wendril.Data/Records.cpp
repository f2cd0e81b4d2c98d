// Records read from rows, the state each keeps of its stored values, and comparing records and
// keys.
#include "Wendril.Data/Records.h"

#include <unordered_map>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/PasswordHash.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Data/Rows.h"

namespace Wendril::Data {

using Core::Record;
using Core::Value;
using Core::WendrilException;

RecordState::~RecordState() {
  // The batch outlives its records; a freed record leaves its place empty.
  if (Batch && BatchIndex < Batch->Items.size()) Batch->Items[BatchIndex] = nullptr;
}

namespace Records {

RecordState* StateOf(const Record& record) {
  return dynamic_cast<RecordState*>(record.State().get());
}

Value Typed(Core::CallContext& call, ModelInfo& model, const Core::FieldDefinition& field,
            const Value& value) {
  const Core::RecordType& owner = field.Owner ? *field.Owner : *model.Definition;
  return Core::Shapes::Convert(&call.Owner.Types(), value, field.Type->WithOptional(field.Optional),
                               model.Name() + u"." + field.Name, owner.Scope(), owner.Module(),
                               false);
}

Value Convert(Core::CallContext& call, ModelInfo& model, std::u16string_view name,
              const Value& value) {
  const Core::FieldDefinition* field = model.Definition->Field(name);
  if (!field || Core::Values::Unwrap(value).IsNull() || AsPasswordHash(value)) return value;
  return Typed(call, model, *field, value);
}

void Compute(Core::CallContext& call, Record& record) {
  const Core::RecordType& type = record.Type();
  for (const Core::FieldPtr& field : type.Fields()) {
    if (!field->IsComputed()) continue;
    const Core::RecordType& owner = field->Owner ? *field->Owner : type;
    Core::TypeScope scope(owner.Scope());
    for (const auto& entry : record.Snapshot()) scope.Declare(entry.Key.TextView(), entry.Item);
    record.Set(field->Name, call.Owner.Types().Evaluate(*field->Computed, &scope, owner.Module()));
  }
}

RowPlan PlanFor(const Query& query, const std::vector<std::u16string>& columns) {
  ModelInfo& model = *query.Model;
  model.Ready();
  std::unordered_map<std::u16string_view, std::size_t> at;
  for (std::size_t i = 0; i < columns.size(); ++i) at.emplace(columns[i], i);
  RowPlan plan;
  for (const Core::FieldPtr& field : model.Definition->Fields()) {
    if (field->IsComputed()) {
      plan.Computes = true;
      continue;
    }
    // Relations are never read from the row: they stay absent until loaded.
    if (model.RelationNamed(field->Name)) continue;
    auto found = at.find(field->Name);
    plan.Steps.push_back({field.get(), model.ColumnNamed(field->Name),
                          found == at.end() ? -1 : static_cast<std::ptrdiff_t>(found->second)});
  }
  for (const auto& [name, count] : query.Counts) {
    if (auto found = at.find(name + u"_count"); found != at.end()) {
      plan.Counts.emplace_back(name + u"_count", found->second);
    }
  }
  return plan;
}

Value Load(Core::CallContext& call, ModelInfo& model, const RowPlan& plan,
           const std::vector<DbValue>& row) {
  Ref<Record> record = Record::Make(Ref<Core::RecordType>(model.Definition));
  auto state = std::make_shared<RecordState>();
  state->Saved = true;
  for (const RowPlan::Step& step : plan.Steps) {
    if (step.At < 0) {
      record->Set(step.Field->Name, Value());
      continue;
    }
    Value value = Rows::ReadColumn(row[static_cast<std::size_t>(step.At)], step.Described.get());
    if (step.Described && step.Described->Kind == ColumnKind::Json &&
        (value.IsMap() || value.IsList())) {
      value = Typed(call, model, *step.Field, value);
    }
    state->Stored.emplace(step.Field->Name, Kept(value));
    record->Set(step.Field->Name, std::move(value));
  }
  for (const auto& [name, at] : plan.Counts) {
    const Value read = Rows::Plain(row[at]);
    record->Set(name, Value::Number(read.IsNull() ? 0 : Core::Values::ToNumber(read, u"count")));
  }
  if (plan.Computes) Compute(call, *record);
  record->SetState(std::move(state));
  return Value::Object(std::move(record));
}

Value Kept(const Value& value) {
  if (value.IsList()) {
    std::vector<Value> items;
    for (const Value& item : value.As<Core::ListObject>()->Snapshot()) items.push_back(Kept(item));
    return Value::Object(Core::ListObject::Make(std::move(items)));
  }
  if (value.IsMap()) {
    Ref<Core::MapObject> map = Core::MapObject::Make();
    for (const auto& entry : value.As<Core::MapObject>()->Snapshot()) {
      map->Set(entry.Key, Kept(entry.Item));
    }
    return Value::Object(std::move(map));
  }
  return value;
}

void Remember(Record& record) {
  RecordState* state = StateOf(record);
  if (!state) {
    record.SetState(std::make_shared<RecordState>());
    state = StateOf(record);
  }
  state->Saved = true;
  ModelInfo* model = ModelInfo::OfType(record.Type());
  state->Stored.clear();
  for (const auto& entry : record.Snapshot()) {
    const std::u16string_view name = entry.Key.TextView();
    const Core::FieldDefinition* field = record.Type().Field(name);
    if (!field || field->IsComputed()) continue;
    if (model && model->RelationNamed(name)) continue;
    state->Stored.emplace(std::u16string(name),
                          model && model->ColumnNamed(name) ? Kept(entry.Item) : entry.Item);
  }
}

bool SameKey(const Value& a, const Value& b) {
  return Core::Values::ToStr(Core::Values::Unwrap(a)) ==
         Core::Values::ToStr(Core::Values::Unwrap(b));
}

bool IsSame(const Record& record, const Value& given) {
  ModelInfo* model = ModelInfo::OfType(record.Type());
  if (!model) return false;
  Value key;
  if (!record.TryGet(model->Key, key) || key.IsNull()) return false;
  Value other = Core::Values::Unwrap(given);
  if (other.IsNull()) return false;
  if (const Record* second = Core::AsRecord(other)) {
    const ModelInfo* other_model = ModelInfo::OfType(second->Type());
    if (!other_model || other_model->Table != model->Table) return false;
    if (!second->TryGet(model->Key, other)) return false;
  }
  return SameKey(other, key);
}

WendrilException NotFound(const ModelInfo* model, std::u16string_view table,
                          const std::optional<Value>& key) {
  const std::u16string name = model ? model->Name() : u"row in " + std::u16string(table);
  std::u16string message;
  if (key) {
    message = u"There is no " + name + u" with " + (model ? model->Key : u"id") + u" " +
              Core::Values::ToStr(*key) + u".";
  } else {
    message = u"No " + name + u" matches.";
  }
  WendrilException error(message, u"ModelNotFound");
  error.Fields().Set(u"model", Value::Text(model ? model->Name() : std::u16string(table)));
  error.Fields().Set(u"id", key ? *key : Value());
  return error;
}

std::vector<std::pair<std::u16string, Value>> Fillable(
    ModelInfo& model, std::vector<std::pair<std::u16string, Value>> values) {
  if (model.Guarded.empty()) return values;
  std::vector<std::pair<std::u16string, Value>> kept;
  for (auto& pair : values) {
    if (!model.Guarded.count(pair.first)) kept.push_back(std::move(pair));
  }
  return kept;
}

}  // namespace Records

}  // namespace Wendril::Data
