// The in-memory picture of a database's tables that migrations are replayed onto, without
// touching a database. Table names are unique and compared exactly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Wendril.Data/Migrations/TableSpec.h"

namespace Wendril::Data {

class ModelInfo;
class Relation;
struct Column;

class Schema {
 public:
  std::vector<TableSpec> Tables;

  const TableSpec* Table(std::u16string_view name) const;
  // The table, or a `Migration` error: "Can't <action>: the migrations before this one don't
  // make a table called <name>." with a closest-name hint.
  const TableSpec& Need(std::u16string_view name, std::u16string_view action) const;
  void Add(TableSpec table);
  void Remove(std::u16string_view name);
  void Replace(std::u16string_view name, TableSpec table);
  Schema Clone() const;

  // The tables a project's models want, their pivot tables included.
  static Schema FromModels(const std::vector<ModelInfo*>& models);
  static TableSpec Pivot(const Relation& relation);
  // A column's database default: a constant the field's declaration writes out, or none.
  static std::optional<Core::Value> DefaultOf(ModelInfo& model, const Column& column);
};

}  // namespace Wendril::Data
