/*
 * Compares two schemas by name and returns the ordered steps that lead from one to the other. Diff
 * first pairs vanished tables with added ones through the caller's rename question, then does the
 * same for the columns of each surviving table, and what stays unpaired becomes a drop or a
 * create. Steps gather in separate lists by kind and are joined at the end, since their order
 * decides whether each can run. OwnerBackfill writes a script step that carries data from an old
 * text column to its replacements, placed between the adds and the drops. NameFor turns a finished
 * list into a short migration name.
 */
#include "Wendril.Data/Migrations/Differ.h"

#include <algorithm>
#include <set>

namespace Wendril::Data {
namespace {

template <class Item, class Name>
bool Has(const std::vector<Item>& items, std::u16string_view name, Name name_of) {
  return std::any_of(items.begin(), items.end(),
                     [&](const Item& item) { return name_of(item) == name; });
}

const std::u16string& TableName(const TableSpec& table) { return table.Name; }
const std::u16string& ColumnName(const ColumnSpec& column) { return column.Name; }

// Translates names one for one and keeps their order, which matters when the result is looked up
// as an index. Names not in the map pass through: {owner, day} with owner -> holder gives {holder,
// day}.
std::vector<std::u16string> Mapped(const std::vector<std::u16string>& columns,
                                   const std::map<std::u16string, std::u16string>& names) {
  std::vector<std::u16string> out;
  for (const std::u16string& column : columns) {
    auto found = names.find(column);
    out.push_back(found == names.end() ? column : found->second);
  }
  return out;
}

// The table a step works on, or none.
std::optional<std::u16string> TableOf(const Step& step) {
  if (auto* s = dynamic_cast<const CreateTableStep*>(&step)) return s->Table.Name;
  if (auto* s = dynamic_cast<const DropTableStep*>(&step)) return s->Name;
  // The new name, so that a rename and later steps on the renamed table count as one table in
  // NameFor.
  if (auto* s = dynamic_cast<const RenameTableStep*>(&step)) return s->To;
  if (auto* s = dynamic_cast<const AddColumnStep*>(&step)) return s->Table;
  if (auto* s = dynamic_cast<const DropColumnStep*>(&step)) return s->Table;
  if (auto* s = dynamic_cast<const RenameColumnStep*>(&step)) return s->Table;
  if (auto* s = dynamic_cast<const ChangeColumnStep*>(&step)) return s->Table;
  if (auto* s = dynamic_cast<const AddIndexStep*>(&step)) return s->Table;
  if (auto* s = dynamic_cast<const DropIndexStep*>(&step)) return s->Table;
  if (auto* s = dynamic_cast<const RunStep*>(&step)) return s->Table;
  return std::nullopt;
}

}  // namespace

// Points foreign keys at the new names of renamed tables. Without this, renaming a parent would
// make each child's reference look like a changed column in Diff.
TableSpec Differ::Retargeted(const TableSpec& table,
                             const std::map<std::u16string, std::u16string>& renames) {
  if (renames.empty()) return table;
  TableSpec copy = table.Clone();
  for (ColumnSpec& column : copy.Columns) {
    if (!column.References) continue;
    auto found = renames.find(*column.References);
    if (found != renames.end()) {
      column =
          RenameTableStep::Retarget(column, found->second, column.ReferencesColumn.value_or(u""));
    }
  }
  return copy;
}

// Orders tables so that parents come before the tables that refer to them. Each round takes the
// first table with no parent left in the list: for c -> b, b -> a and a, it takes a, then b, then
// c.
std::vector<TableSpec> Differ::ByParents(std::vector<TableSpec> tables) {
  std::vector<TableSpec> ordered;
  while (!tables.empty()) {
    // If every remaining table is waiting, as in a circle of references, the first one is taken
    // anyway. That keeps the loop finite, but the tables in the circle can't all follow their
    // parents.
    std::size_t pick = 0;
    bool found = false;
    for (std::size_t i = 0; i < tables.size() && !found; ++i) {
      const auto parents = tables[i].Parents();
      const bool waiting = std::any_of(parents.begin(), parents.end(), [&](const auto& parent) {
        return Has(tables, parent, TableName);
      });
      if (!waiting) {
        pick = i;
        found = true;
      }
    }
    ordered.push_back(std::move(tables[pick]));
    tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return ordered;
}

// An empty rename question means nothing is treated as renamed, so a new name yields a drop and a
// create, and the old data isn't carried over by a rename.
std::vector<StepPtr> Differ::Diff(const Schema& current, const Schema& wanted,
                                  const RenameQuestion& renamed, bool owner_backfill) {
  std::vector<TableSpec> vanished, added;
  for (const TableSpec& table : current.Tables) {
    if (!wanted.Table(table.Name)) vanished.push_back(table);
  }
  for (const TableSpec& table : wanted.Tables) {
    if (!current.Table(table.Name)) added.push_back(table);
  }
  std::vector<StepPtr> drop_indexes, rename_tables, columns, backfills, drop_columns, add_indexes;
  std::map<std::u16string, std::u16string> table_renames;
  if (renamed) {
    for (auto it = vanished.begin(); it != vanished.end();) {
      bool matched = false;
      // The first accepted pair uses up both names, so no table is renamed twice or also created
      // or dropped. The names are copied into the step before the erase, which invalidates the
      // iterator.
      for (auto to = added.begin(); to != added.end(); ++to) {
        if (renamed(u"table", std::nullopt, it->Name, to->Name)) {
          rename_tables.push_back(std::make_shared<RenameTableStep>(it->Name, to->Name));
          table_renames[it->Name] = to->Name;
          added.erase(to);
          matched = true;
          break;
        }
      }
      it = matched ? vanished.erase(it) : it + 1;
    }
  }
  for (const TableSpec& table : current.Tables) {
    // Only tables to be dropped are still in vanished; renamed ones were taken out above and
    // continue under their new name.
    if (Has(vanished, table.Name, TableName)) continue;
    auto rename = table_renames.find(table.Name);
    const std::u16string name = rename == table_renames.end() ? table.Name : rename->second;
    // The lookup can't come back empty: the name is either in both schemas or was taken from the
    // wanted tables by a rename.
    const TableSpec& target = *wanted.Table(name);
    const TableSpec source = Retargeted(table, table_renames);
    std::vector<ColumnSpec> gone, fresh;
    for (const ColumnSpec& column : source.Columns) {
      if (!target.Column(column.Name)) gone.push_back(column);
    }
    for (const ColumnSpec& column : target.Columns) {
      if (!source.Column(column.Name)) fresh.push_back(column);
    }
    std::vector<StepPtr> renames_here, adds_here, changes_here;
    std::map<std::u16string, std::u16string> old_to_new, new_to_old;
    if (renamed) {
      for (auto it = gone.begin(); it != gone.end();) {
        bool matched = false;
        for (auto to = fresh.begin(); to != fresh.end(); ++to) {
          // Kinds are compared first, so the question isn't asked for columns of different kinds;
          // those become a drop and an add.
          if (to->Kind != it->Kind || !renamed(u"column", name, it->Name, to->Name)) continue;
          renames_here.push_back(std::make_shared<RenameColumnStep>(name, it->Name, to->Name));
          old_to_new[it->Name] = to->Name;
          new_to_old[to->Name] = it->Name;
          // The old column under its new name is compared with the wanted one. Any other
          // difference needs a change step, which uses the new name and so must come after the
          // rename.
          if (!it->With(to->Name, std::nullopt, std::nullopt).SameAs(*to)) {
            renames_here.push_back(std::make_shared<ChangeColumnStep>(name, *to));
          }
          fresh.erase(to);
          matched = true;
          break;
        }
        it = matched ? gone.erase(it) : it + 1;
      }
    }
    for (const TableIndex& index : source.Indexes) {
      const auto mapped = Mapped(index.Columns, old_to_new);
      // Here gone holds just the columns that will be dropped, since renamed ones have left it. An
      // index that uses one of them gets no drop step of its own.
      const bool dropped_with_column = std::any_of(
          mapped.begin(), mapped.end(), [&](const auto& c) { return Has(gone, c, ColumnName); });
      if (dropped_with_column || target.IndexOf(mapped, index.Unique)) continue;
      // Uses the old table and column names because index drops run before any rename. The added
      // indexes below run after the renames and use the new names.
      drop_indexes.push_back(
          std::make_shared<DropIndexStep>(table.Name, index.Columns, index.Unique));
    }
    for (const TableIndex& index : target.Indexes) {
      // Looks the wanted index up under the old column names. With owner renamed to holder, an
      // index on (owner) matches one on (holder), so it is neither dropped nor added; a change of
      // uniqueness alone gives both steps.
      if (source.IndexOf(Mapped(index.Columns, new_to_old), index.Unique)) continue;
      add_indexes.push_back(std::make_shared<AddIndexStep>(name, index.Columns, index.Unique));
    }
    for (const ColumnSpec& column : fresh) {
      adds_here.push_back(std::make_shared<AddColumnStep>(name, column));
    }
    for (const ColumnSpec& column : target.Columns) {
      // A renamed column isn't found in the source under its new name, so it is skipped here; its
      // changes were handled with the rename.
      const ColumnSpec* old = source.Column(column.Name);
      if (old && !old->SameAs(column)) {
        changes_here.push_back(std::make_shared<ChangeColumnStep>(name, column));
      }
    }
    if (owner_backfill) {
      if (auto run = OwnerBackfill::For(name, target, gone, fresh, wanted))
        backfills.push_back(run);
    }
    for (const ColumnSpec& column : gone) {
      drop_columns.push_back(std::make_shared<DropColumnStep>(name, column.Name));
    }
    for (auto* list : {&renames_here, &adds_here, &changes_here}) {
      columns.insert(columns.end(), list->begin(), list->end());
    }
  }
  // Tables are renamed and created before column steps, so new references have a target. Backfills
  // need the new columns filled in while the old ones still exist, and indexes wait until their
  // columns are in place.
  std::vector<StepPtr> steps = drop_indexes;
  steps.insert(steps.end(), rename_tables.begin(), rename_tables.end());
  for (TableSpec& table : ByParents(added)) {
    steps.push_back(std::make_shared<CreateTableStep>(std::move(table)));
  }
  for (auto* list : {&columns, &backfills, &drop_columns, &add_indexes}) {
    steps.insert(steps.end(), list->begin(), list->end());
  }
  // Parents-first order read backwards drops the referring tables before the tables they refer to.
  const std::vector<TableSpec> drops = ByParents(vanished);
  for (auto it = drops.rbegin(); it != drops.rend(); ++it) {
    steps.push_back(std::make_shared<DropTableStep>(it->Name));
  }
  return steps;
}

// Names up to three created tables: a, b, c and d give create_a_b_c_and_more. An empty list counts
// as all created and gives plain "create".
std::u16string Differ::NameFor(const std::vector<StepPtr>& steps) {
  const bool all_created = std::all_of(steps.begin(), steps.end(), [](const StepPtr& step) {
    return dynamic_cast<const CreateTableStep*>(step.get()) != nullptr;
  });
  if (all_created) {
    std::u16string name = u"create";
    for (std::size_t i = 0; i < steps.size() && i < 3; ++i) {
      name += u"_" + static_cast<const CreateTableStep&>(*steps[i]).Table.Name;
    }
    if (steps.size() > 3) name += u"_and_more";
    return name;
  }
  // A step without a table also takes a place in the set, so together with one named table it
  // leads to update_schema. So does a list of SQL steps alone, which leaves the set empty.
  std::set<std::optional<std::u16string>> tables;
  for (const StepPtr& step : steps) {
    if (dynamic_cast<const SqlStep*>(step.get())) continue;
    tables.insert(TableOf(*step));
  }
  if (tables.size() == 1 && *tables.begin()) return u"update_" + **tables.begin();
  return u"update_schema";
}

// The text left after the prefix is still a string, so an integer column needs the conversion:
// 'user:12' becomes '12' and then 12.
std::u16string OwnerBackfill::ToKey(const ColumnSpec& column) {
  return column.Kind == ColumnKind::Integer ? u"->to_int()" : u"";
}

// Returns null unless a text column "owner" goes away, a referencing user_id or guest_id arrives,
// and the table has a key column to address single rows by.
std::shared_ptr<RunStep> OwnerBackfill::For(const std::u16string& table, const TableSpec& wanted,
                                            const std::vector<ColumnSpec>& vanished,
                                            const std::vector<ColumnSpec>& added,
                                            const Schema& schema) {
  const bool owner = std::any_of(vanished.begin(), vanished.end(), [](const ColumnSpec& c) {
    return c.Name == u"owner" && c.Kind == ColumnKind::Text;
  });
  const ColumnSpec* user = nullptr;
  const ColumnSpec* guest = nullptr;
  for (const ColumnSpec& column : added) {
    if (column.Name == u"user_id" && column.References) user = &column;
    if (column.Name == u"guest_id" && column.References) guest = &column;
  }
  const ColumnSpec* key = nullptr;
  for (const ColumnSpec& column : wanted.Columns) {
    if (column.Key && !key) key = &column;
  }
  if (!owner || (!user && !guest) || !key) return nullptr;
  const std::u16string quoted = MigrationWriter::Text(table);
  const std::u16string row =
      u"@db(" + quoted + u")->where(" + key->Name + u": $row." + key->Name + u")";
  const TableSpec* guests = guest ? schema.Table(*guest->References) : nullptr;
  const ColumnSpec* guest_key = nullptr;
  if (guests) {
    for (const ColumnSpec& column : guests->Columns) {
      if (column.Key && !guest_key) guest_key = &column;
    }
  }
  // The guest branch needs the referenced table to be in the wanted schema with a key column,
  // because the script looks guests up by it and inserts them.
  const bool guest_part = guest && guests && guest_key;
  // A null owner is read as empty text, matches neither prefix and leaves its row as it was.
  std::vector<std::u16string> forward = {
      u"// owner ('user:12' or 'guest:<id>') is now the user and guest fields: copy each row's "
      u"owner across.",
      u"for row in @db(" + quoted + u")->get() {", u"  $owner = $row.owner ?? ''"};
  if (user) {
    forward.push_back(u"  if $owner->starts_with('user:') {");
    forward.push_back(u"    " + row + u"->update(user_id: $owner->replace('user:', '')" +
                      ToKey(*user) + u")");
    if (guest_part) forward.push_back(u"    continue");
    forward.push_back(u"  }");
  }
  if (guest_part) {
    const std::u16string guests_text = MigrationWriter::Text(guests->Name);
    std::u16string stamps;
    for (const char16_t* stamp : {u"created_at", u"updated_at"}) {
      if (guests->Column(stamp)) stamps += u", " + std::u16string(stamp) + u": @now()";
    }
    forward.push_back(u"  if $owner->starts_with('guest:') {");
    forward.push_back(u"    $guest = $owner->replace('guest:', '')" + ToKey(*guest));
    // The guest row must exist before guest_id can refer to it. The count check means several rows
    // with the same guest insert it once, with its key and whichever timestamp columns the table
    // has.
    forward.push_back(u"    if @db(" + guests_text + u")->where(" + guest_key->Name +
                      u": $guest)->count() == 0 {");
    forward.push_back(u"      @db(" + guests_text + u")->insert({ " + guest_key->Name +
                      u": $guest" + stamps + u" })");
    forward.push_back(u"    }");
    forward.push_back(u"    " + row + u"->update(guest_id: $guest)");
    forward.push_back(u"  }");
  }
  forward.push_back(u"}");
  // The way back checks user_id first, so a row with both fields set gets its user as owner when
  // both parts are written. A user_id of 12 becomes "user:12"; a row with neither field is left
  // alone.
  std::vector<std::u16string> reverse = {u"// Put each row's owner back as text.",
                                         u"for row in @db(" + quoted + u")->get() {"};
  if (user) {
    reverse.push_back(u"  if $row.user_id != null {");
    reverse.push_back(u"    " + row + u"->update(owner: \"user:{ $row.user_id }\")");
    if (guest_part) reverse.push_back(u"    continue");
    reverse.push_back(u"  }");
  }
  if (guest_part) {
    reverse.push_back(u"  if $row.guest_id != null {");
    reverse.push_back(u"    " + row + u"->update(owner: \"guest:{ $row.guest_id }\")");
    reverse.push_back(u"  }");
  }
  reverse.push_back(u"}");
  auto undo = std::make_shared<RunStep>();
  undo->Lines = std::move(reverse);
  undo->Table = table;
  auto run = std::make_shared<RunStep>();
  run->Lines = std::move(forward);
  run->Table = table;
  run->Undo = std::move(undo);
  return run;
}

}  // namespace Wendril::Data
