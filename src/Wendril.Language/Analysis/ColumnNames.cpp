/*
 * Replays the steps of a migration's markup onto a TableState, so the state ends up holding the
 * tables and columns that exist at a source offset. MigrationOf finds the block, Replay walks its
 * children in source order, and KindOf sorts each step by its bare name before Apply changes the
 * state. Attribute values pass through Value and Unquote, so an absent name and an empty one look
 * alike to Apply. The caller owns the state and may pass it to Replay once per file, oldest first,
 * as each step builds on what the earlier ones left.
 */
#include "Wendril.Language/Analysis/ColumnNames.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Text/Quotes.h"

namespace Wendril::Language {

using Syntax::MarkupElement;

namespace {

// Sql stands for a step whose effect can't be read from the markup; each of the others has one
// known effect on the tables.
enum class StepKind : uint8_t {
  Sql,
  CreateTable,
  AddField,
  DropTable,
  DropField,
  RenameTable,
  RenameField,
  ChangeField
};

// The steps that change which tables and columns exist (index steps and the like change
// neither); Run blocks, like raw SQL, may change anything.
constexpr std::array<std::pair<std::u16string_view, StepKind>, 9> kSteps = {{
    {u"Sql", StepKind::Sql},
    {u"Run", StepKind::Sql},
    {u"CreateTable", StepKind::CreateTable},
    {u"AddField", StepKind::AddField},
    {u"DropTable", StepKind::DropTable},
    {u"DropField", StepKind::DropField},
    {u"RenameTable", StepKind::RenameTable},
    {u"RenameField", StepKind::RenameField},
    {u"ChangeField", StepKind::ChangeField},
}};

// None means that the step changes no table or column, and Replay then passes over it. A Down
// block gets the same answer, which is how one that ends before the offset is left out.
std::optional<StepKind> KindOf(std::u16string_view bare) {
  for (const auto& [name, kind] : kSteps) {
    if (name == bare) return kind;
  }
  return std::nullopt;
}

std::optional<std::u16string> Value(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  return value ? ColumnNames::Unquote(*value) : std::nullopt;
}

// The pointer leads into the vector itself, so that Apply can change the column in place; it is
// good until the vector next grows or shrinks.
TableColumn* FirstNamed(std::vector<TableColumn>& columns, const std::u16string& name) {
  auto found = std::find_if(columns.begin(), columns.end(),
                            [&](const TableColumn& column) { return column.Name == name; });
  return found == columns.end() ? nullptr : &*found;
}

// A step that lacks a value it needs, as one still being typed may, leaves the state as it was.
// Dropping, renaming or changing something in a table that isn't known does nothing either.
void Apply(const MarkupElement& step, StepKind kind, ColumnNames::TableState& state) {
  auto& tables = state.Tables;
  switch (kind) {
    case StepKind::Sql:
      state.SawSql = true;
      return;
    case StepKind::CreateTable: {
      const std::optional<std::u16string> name = Value(step, u"name");
      if (!name) return;
      // Replaces whatever was known of the table: a creation states the full list of fields, so
      // the table is no longer partial.
      tables[*name] = ColumnNames::FieldsOf(step);
      state.Partial.erase(*name);
      state.Migrated.insert(*name);
      return;
    }
    case StepKind::AddField: {
      const std::optional<std::u16string> table = Value(step, u"table");
      const std::optional<std::u16string> name = Value(step, u"name");
      if (!table || !name) return;
      // A table first met here gets an entry with this one column and is marked partial, as its
      // other columns were never seen. A table already present keeps its standing.
      auto [entry, fresh] = tables.try_emplace(*table);
      if (fresh) state.Partial.insert(*table);
      // Adding a column that is already there replaces it, so the name doesn't appear twice; the
      // new entry goes to the end with the type written now.
      std::erase_if(entry->second, [&](const TableColumn& column) { return column.Name == *name; });
      entry->second.push_back({*name, ColumnNames::TypeWord(step)});
      return;
    }
    case StepKind::DropTable: {
      if (const std::optional<std::u16string> name = Value(step, u"name")) {
        tables.erase(*name);
        state.Partial.erase(*name);
        state.Migrated.erase(*name);
      }
      return;
    }
    case StepKind::DropField: {
      const std::optional<std::u16string> table = Value(step, u"table");
      const std::optional<std::u16string> name = Value(step, u"name");
      auto entry = table ? tables.find(*table) : tables.end();
      if (!name || entry == tables.end()) return;
      std::erase_if(entry->second, [&](const TableColumn& column) { return column.Name == *name; });
      return;
    }
    case StepKind::RenameTable: {
      const std::optional<std::u16string> from = Value(step, u"from");
      const std::optional<std::u16string> to = Value(step, u"to");
      auto entry = from ? tables.find(*from) : tables.end();
      if (!to || entry == tables.end()) return;
      // The columns are moved out before the erase, which ends the entry's life, and the new name
      // is written after it, so a rename of a table to its own name keeps the columns.
      std::vector<TableColumn> columns = std::move(entry->second);
      tables.erase(entry);
      tables[*to] = std::move(columns);
      // The marks follow the table: a partial table stays partial under its new name, and a
      // migrated one stays migrated.
      for (std::set<std::u16string>* names : {&state.Partial, &state.Migrated}) {
        if (names->erase(*from)) names->insert(*to);
      }
      return;
    }
    case StepKind::RenameField: {
      const std::optional<std::u16string> table = Value(step, u"table");
      const std::optional<std::u16string> from = Value(step, u"from");
      const std::optional<std::u16string> to = Value(step, u"to");
      auto entry = table ? tables.find(*table) : tables.end();
      if (!from || !to || entry == tables.end()) return;
      if (TableColumn* column = FirstNamed(entry->second, *from)) column->Name = *to;
      return;
    }
    case StepKind::ChangeField: {
      const std::optional<std::u16string> table = Value(step, u"table");
      const std::optional<std::u16string> name = Value(step, u"name");
      auto entry = table ? tables.find(*table) : tables.end();
      if (!name || entry == tables.end()) return;
      if (TableColumn* column = FirstNamed(entry->second, *name)) {
        // The column keeps its place in the order. A step without a type sets the type to none
        // rather than leaving the old one.
        column->Type = ColumnNames::TypeWord(step);
      }
      return;
    }
  }
}

}  // namespace

const MarkupElement* ColumnNames::MigrationOf(const Syntax::MarkupDocument& document) {
  for (const auto& node : document.Nodes) {
    const MarkupElement* element = Syntax::AsElement(node.get());
    if (!element) continue;
    if (Syntax::ElementInfo::BareName(element->Name) == u"Migration") return element;
    // The code form's file root holds the imports beside its one main element.
    for (const MarkupElement* child : element->ChildElements()) {
      if (Syntax::ElementInfo::BareName(child->Name) == u"Migration") return child;
    }
    // The first element decides: when neither it nor a direct child is a Migration, later elements
    // at the top are not looked at.
    return nullptr;
  }
  return nullptr;
}

void ColumnNames::Replay(const MarkupElement& block, int32_t offset, TableState& state) {
  for (const MarkupElement* child : block.ChildElements()) {
    const std::u16string_view bare = Syntax::ElementInfo::BareName(child->Name);
    // Children come in source order, so no later one can end before the offset. For a step
    // spanning 10 to 40, offset 10 stops here, 11 to 39 count as inside it, and at 40 it has ended
    // and is applied.
    if (child->Span.Start >= offset) return;
    if (offset < child->Span.End()) {
      // A table being written has all its fields already.
      if (bare == u"CreateTable") {
        Apply(*child, StepKind::CreateTable, state);
      } else if (bare == u"Down") {
        // The steps before this Down block are already in the state, so its own steps are replayed
        // on top of them.
        Replay(*child, offset, state);
      }
      return;
    }
    if (const std::optional<StepKind> kind = KindOf(bare)) Apply(*child, *kind, state);
  }
}

std::optional<std::u16string> ColumnNames::Unquote(std::u16string_view text) {
  std::u16string unquoted = Syntax::Quotes::UnquoteWhole(text);
  // Gives an empty name the same answer as an absent one, so that no table or column is ever
  // entered under an empty key.
  if (unquoted.empty()) return std::nullopt;
  return unquoted;
}

std::optional<std::u16string> ColumnNames::TypeWord(const MarkupElement& step) {
  std::optional<std::u16string> written = Value(step, u"type");
  if (!written) return std::nullopt;
  // Different spellings of one kind come out as the same word, so columns can be compared by type.
  // A word that names no known kind is kept as written.
  if (const std::optional<Syntax::ColumnKind> kind = Syntax::ModelNames::ColumnKindOfWord(*written))
    return Syntax::ModelNames::ColumnWordOf(*kind);
  return written;
}

std::vector<TableColumn> ColumnNames::FieldsOf(const MarkupElement& table) {
  std::vector<TableColumn> columns;
  for (const MarkupElement* child : table.ChildElements()) {
    // Children other than Field are passed over, and so is a Field without a name, since there is
    // nothing to list it under.
    if (Syntax::ElementInfo::BareName(child->Name) != u"Field") continue;
    if (std::optional<std::u16string> name = Value(*child, u"name"))
      columns.push_back({std::move(*name), TypeWord(*child)});
  }
  return columns;
}

}  // namespace Wendril::Language
