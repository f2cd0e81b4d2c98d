// The schema a project's models want: one table per model from its columns, relations and
// indexes, then the pivot tables of many-to-many relations between the models given.
#include <set>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/FieldDefinition.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Data/Migrations/Schema.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Relation.h"

namespace Wendril::Data {

// Asks the model's definition for a stored default and keeps it where the value's type fits the
// column's kind: true is kept on a Bool column but gives none on an Integer one. A null value ends
// up as none too.
std::optional<Core::Value> Schema::DefaultOf(ModelInfo& model, const Column& column) {
  if (!model.Interpreter || !model.Definition || column.Field.empty()) return std::nullopt;
  switch (column.Kind) {
    // Columns of these kinds get no database default, whatever the field's declaration says.
    case ColumnKind::Date:
    case ColumnKind::Uuid:
    case ColumnKind::Password:
    case ColumnKind::Json:
      return std::nullopt;
    default:
      break;
  }
  Core::Value value;
  if (!model.Definition->TryStoredDefault(&model.Interpreter->Types(), column.Field, value)) {
    return std::nullopt;
  }
  value = Core::Values::Unwrap(value);
  if (value.IsBool()) {
    if (column.Kind == ColumnKind::Bool) return value;
    return std::nullopt;
  }
  if (value.IsNumber()) {
    if (column.Kind == ColumnKind::Integer || column.Kind == ColumnKind::Real) return value;
    // Returning here keeps a number from reaching the text case below: 5 on a Text column gives no
    // default, not the text "5".
    return std::nullopt;
  }
  const bool texty = column.Kind == ColumnKind::Text || column.Kind == ColumnKind::Email ||
                     column.Kind == ColumnKind::Handle || column.Kind == ColumnKind::Enum;
  if (texty && !value.IsNull() && !value.IsList() && !value.IsMap()) {
    return Core::Value::Text(Core::Values::ToStr(value));
  }
  return std::nullopt;
}

// Builds the joining table: two foreign key columns that together form its key, so a pair can be
// there once. Both models must have their Table set, as it is read without a check.
TableSpec Schema::Pivot(const Relation& relation) {
  const auto owner = relation.PivotOwnerColumn();
  const auto target = relation.PivotTargetColumn();
  TableSpec table;
  table.Name = relation.Pivot.value_or(u"");
  table.Key = std::vector<std::u16string>{owner->Name, target->Name};
  // Reads table.Name for the constraint name, so the name has to be set before this is called.
  auto column = [&](const Column& from, const ModelInfo& model) {
    ColumnSpec spec;
    spec.Name = from.Name;
    spec.Kind = from.Kind;
    if (from.HasMax) spec.Max = from.Max;
    if (!from.EnumWords.empty()) spec.Values = from.EnumWords;
    spec.References = *model.Table;
    spec.ReferencesColumn = model.Key;
    spec.OnDelete = u"cascade";
    spec.ForeignKeyName = Dialect::ForeignKeyName(table.Name, from.Name);
    return spec;
  };
  table.Columns = {column(*owner, *relation.OwnerModel), column(*target, *relation.TargetModel)};
  // The composite key starts with the owner's column and is little help in finding rows by target
  // alone, so the target's column gets an index of its own.
  table.Indexes = {
      TableIndex{Dialect::IndexName(table.Name, {target->Name}, false), {target->Name}, false}};
  return table;
}

Schema Schema::FromModels(const std::vector<ModelInfo*>& models) {
  Schema schema;
  std::set<std::u16string> tables;
  for (ModelInfo* model : models) {
    // A relation below reads its target's Table and Key, and the target may come later in the
    // list, so the whole list goes through Ready first.
    model->Ready();
    tables.insert(*model->Table);
  }
  for (ModelInfo* model : models) {
    TableSpec table;
    table.Name = *model->Table;
    for (const auto& column : model->Columns()) {
      ColumnSpec spec;
      spec.Name = column->Name;
      spec.Kind = column->Kind;
      if (column->HasMax) spec.Max = column->Max;
      if (!column->EnumWords.empty() || column->Kind == ColumnKind::Enum) {
        spec.Values = column->EnumWords;
      }
      spec.Key = column->IsKey;
      spec.Auto = column->AutoKey;
      auto link = model->ForeignKeys.find(column->Name);
      const Relation* relation = link == model->ForeignKeys.end() ? nullptr : link->second;
      // Keys and foreign keys are left without a default.
      if (!spec.Key && !relation) spec.Default = DefaultOf(*model, *column);
      if (!column->Nullable) {
        spec.Optional = false;
      } else if (spec.Default) {
        // A field left out only because it has a default is a required column with a default.
        const Core::FieldDefinition* field = model->Definition->Field(column->Field);
        // A field that can't be found or has no type counts as required.
        spec.Optional = field && field->Type && field->Type->Optional;
      } else {
        spec.Optional = true;
      }
      // Without a target model the column stays a plain one. With a target but no on-delete rule,
      // deleting a row that is still pointed to is refused.
      if (relation && relation->TargetModel) {
        spec.References = *relation->TargetModel->Table;
        spec.ReferencesColumn = relation->TargetModel->Key;
        spec.OnDelete = relation->OnDelete.value_or(u"restrict");
        spec.ForeignKeyName = Dialect::ForeignKeyName(table.Name, column->Name);
      }
      table.Columns.push_back(std::move(spec));
    }
    for (const auto& group : model->Unique) {
      table.Indexes.push_back({Dialect::IndexName(table.Name, group, true), group, true});
    }
    for (const auto& group : model->Index) {
      table.Indexes.push_back({Dialect::IndexName(table.Name, group, false), group, false});
    }
    // Two models with the same table name end here with the error Add throws.
    schema.Add(std::move(table));
  }
  // Pivots come after the models' tables, so a model that declares the pivot table itself takes
  // precedence over a generated one.
  for (ModelInfo* model : models) {
    for (const auto& relation : model->Relations) {
      if (relation->Kind != RelationKind::ManyToMany || !relation->Pivot) continue;
      // When both sides of a relation name the same pivot, the first one met makes it and the
      // second is skipped here.
      if (schema.Table(*relation->Pivot)) continue;
      // A pivot to a model outside the list would hold a foreign key to a table this schema lacks.
      if (!tables.count(*model->Table) || !relation->TargetModel ||
          !tables.count(*relation->TargetModel->Table)) {
        continue;
      }
      schema.Add(Pivot(*relation));
    }
  }
  return schema;
}

}  // namespace Wendril::Data
