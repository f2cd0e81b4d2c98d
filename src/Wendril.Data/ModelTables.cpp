/*
 * Creates the database tables that models need from their columns, relations and index groups.
 * Create makes one model's table and then the pivot tables of its many-to-many relations. Ensure
 * decides what to create and in which order: it visits belongs-to targets first, so that a table
 * is there before a foreign key points at it, and calls Create for each missing one.
 */
#include "Wendril.Data/ModelTables.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Relation.h"

namespace Wendril::Data::ModelTables {
namespace {

bool Has(const std::vector<std::u16string>& tables, const std::u16string& table) {
  return std::find(tables.begin(), tables.end(), table) != tables.end();
}

// Only the first column of a group counts: for a group of email and team, email gives true and
// team gives false unless it leads another group.
bool Indexed(const ModelInfo& model, const std::u16string& column) {
  for (const auto* groups : {&model.Unique, &model.Index}) {
    for (const auto& group : *groups) {
      if (!group.empty() && group.front() == column) return true;
    }
  }
  return false;
}

void Run(Database& db, Core::Interpreter* interpreter, const std::vector<std::u16string>& sql,
         const std::u16string& table) {
  for (const std::u16string& statement : sql) {
    db.Execute(interpreter, SqlStatement::Plain(statement), table);
  }
}

void CreatePivot(Database& db, Core::Interpreter* interpreter, const Relation& relation) {
  const Dialect& dialect = db.Kind();
  const std::u16string& pivot = *relation.Pivot;
  const auto owner = relation.PivotOwnerColumn();
  const auto target = relation.PivotTargetColumn();
  std::vector<std::u16string> parts{
      dialect.ColumnDefinition(*owner, true), dialect.ColumnDefinition(*target, true),
      u"PRIMARY KEY (" + dialect.Quote(owner->Name) + u", " + dialect.Quote(target->Name) + u")",
      dialect.ForeignKey(pivot, owner->Name, *relation.OwnerModel->Table, relation.OwnerModel->Key,
                         u"cascade"),
      dialect.ForeignKey(pivot, target->Name, *relation.TargetModel->Table,
                         relation.TargetModel->Key, u"cascade")};
  // The primary key starts with the owner column, so it doesn't help a search by target alone; the
  // target column gets an index of its own for that.
  std::vector<TableIndex> indexes{
      {Dialect::IndexName(pivot, {target->Name}, false), {target->Name}, false}};
  Run(db, interpreter, dialect.CreateTable(pivot, parts, indexes, true), pivot);
}

}  // namespace

bool Create(Database& db, Core::Interpreter* interpreter, ModelInfo& model) {
  model.Ready();
  const std::u16string& table = *model.Table;
  // Must be read before the table is created, because the result tells whether this call made it.
  const bool existed = Has(db.Tables(interpreter), table);
  const Dialect& dialect = db.Kind();
  std::vector<std::u16string> parts;
  for (const auto& column : model.Columns()) {
    parts.push_back(
        dialect.ColumnDefinition(*column, column->IsKey || Indexed(model, column->Name)));
  }
  for (const auto& relation : model.Relations) {
    if (relation->Kind != RelationKind::BelongsTo) continue;
    // A relation that names no delete action gets cascade, so deleting the target row deletes the
    // rows that point at it.
    parts.push_back(dialect.ForeignKey(table, *relation->LinkColumn, *relation->TargetModel->Table,
                                       relation->TargetModel->Key,
                                       relation->OnDelete.value_or(u"cascade")));
  }
  std::vector<TableIndex> indexes;
  for (const auto& group : model.Unique) {
    indexes.push_back({Dialect::IndexName(table, group, true), group, true});
  }
  for (const auto& group : model.Index) {
    indexes.push_back({Dialect::IndexName(table, group, false), group, false});
  }
  Run(db, interpreter, dialect.Prepare(model.Columns()), table);
  Run(db, interpreter, dialect.CreateTable(table, parts, indexes, true), table);
  // The list is read again after the creation so that it holds the new table, which a many-to-many
  // relation of the model to itself needs.
  std::vector<std::u16string> tables = db.Tables(interpreter);
  for (const auto& relation : model.Relations) {
    if (relation->Kind != RelationKind::ManyToMany) continue;
    // A pivot's foreign keys need both tables, so it is skipped while the target's is missing.
    // Adding each new pivot to the list keeps a second relation over the same pivot from creating
    // it again.
    if (!Has(tables, *relation->TargetModel->Table) || Has(tables, *relation->Pivot)) continue;
    CreatePivot(db, interpreter, *relation);
    tables.push_back(*relation->Pivot);
  }
  return !existed;
}

void Ensure(Database& db, Core::Interpreter* interpreter, ModelInfo& model) {
  // Two threads making the same table would both try: outside a transaction one goes first.
  std::unique_lock<std::mutex> guard(db.ModelTableLock(), std::defer_lock);
  if (!db.Current(interpreter)) guard.lock();
  std::vector<std::u16string> existing = db.Tables(interpreter);
  std::set<std::u16string> visiting;
  // Depth first over the belongs-to targets, with an explicit stack of (model, next relation).
  std::vector<std::pair<ModelInfo*, std::size_t>> stack;
  // The visiting set holds the tables still on the stack. If A belongs to B and B to A, entering
  // A, then B, then A again finds A in the set and throws, since neither table could be created
  // first.
  auto enter = [&](ModelInfo& next) {
    const std::u16string& table = *next.Table;
    if (Has(existing, table)) return;
    if (!visiting.insert(table).second) {
      throw Core::WendrilException(u"The models using '" + table +
                                       u"' reference one another. Create their tables with "
                                       u"migrations.",
                                   u"Config");
    }
    next.Ready();
    stack.emplace_back(&next, 0);
  };
  // If the model's table exists already, the stack stays empty and nothing is created, not even a
  // missing pivot.
  enter(model);
  while (!stack.empty()) {
    auto& [current, index] = stack.back();
    if (index < current->Relations.size()) {
      // The index moves on before enter is called, because a push can reallocate the stack and
      // leave current and index dangling. The model resumes at its next relation once the target
      // is done.
      const Relation& relation = *current->Relations[index++];
      ModelInfo& target = *relation.TargetModel;
      // A model that belongs to itself would look like a cycle, so its own table is passed over.
      // Targets that aren't auto-created or use another connection are left alone too.
      if (relation.Kind == RelationKind::BelongsTo && target.Table != current->Table &&
          target.AutoCreate && target.Connection == current->Connection) {
        enter(target);
      }
      continue;
    }
    // The pointer is copied first because current refers into the stack entry that pop_back
    // destroys.
    ModelInfo* done = current;
    stack.pop_back();
    Create(db, interpreter, *done);
    // The table moves from visiting to existing. When B and C both belong to D, D is created for
    // the first and simply found for the second, not reported as a cycle.
    visiting.erase(*done->Table);
    existing.push_back(*done->Table);
  }
}

}  // namespace Wendril::Data::ModelTables
