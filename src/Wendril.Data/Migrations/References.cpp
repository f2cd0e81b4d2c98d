/*
 * Checks the columns that foreign keys and indexes name against the table specs, and fills in what
 * a reference left unsaid. It works on the schema passed in and never asks the database. Problems
 * end the work with a Migration exception whose message says how to fix them; Resolve and Check
 * share NoColumn for missing columns.
 */
#include "Wendril.Data/Migrations/References.h"

#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Data {
namespace {

Core::WendrilException Failure(std::u16string message) {
  return Core::WendrilException(std::move(message), u"Migration");
}

}  // namespace

// Returns a completed copy and leaves the column passed in as it was. Values already given for the
// delete rule and key name are kept.
ColumnSpec References::Resolve(const Schema& schema, const TableSpec& table,
                               const ColumnSpec& column) {
  if (!column.References) return column;
  const std::u16string& wanted = *column.References;
  const std::u16string where = table.Name + u"." + column.Name;
  // A table pointing to itself is matched first, so it needn't be in the schema yet while it is
  // being created.
  const TableSpec* target = wanted == table.Name ? &table : schema.Table(wanted);
  if (!target) {
    throw Failure(where + u" points to " + wanted + u", but there is no table called " + wanted +
                  u" by then. Create it first.");
  }
  std::u16string target_column;
  if (column.ReferencesColumn) {
    target_column = *column.ReferencesColumn;
  } else {
    // With no column given, the first one marked Key is taken.
    for (const ColumnSpec& candidate : target->Columns) {
      if (candidate.Key) {
        target_column = candidate.Name;
        break;
      }
    }
    if (target_column.empty()) {
      throw Failure(where + u" points to " + wanted +
                    u", which has no key of one column. Say which column with references_column.");
    }
  }
  const ColumnSpec* pointed = target->Column(target_column);
  if (!pointed) throw NoColumn(*target, target_column, u"point " + where + u" to it");
  if (!pointed->Key && !target->IndexOf({target_column}, true)) {
    throw Failure(where + u" points to " + target->Name + u"." + target_column +
                  u", which isn't the table's key or unique, so a row could match more than "
                  u"one. Give it a unique index first: AddIndex(table: " +
                  target->Name + u", columns: [" + target_column + u"], unique).");
  }
  ColumnSpec resolved = column;
  resolved.References = target->Name;
  resolved.ReferencesColumn = target_column;
  // Deleting the target row empties an optional reference, but a required one can't hold null, so
  // its row is deleted too.
  if (!resolved.OnDelete) resolved.OnDelete = column.Optional ? u"set null" : u"cascade";
  if (!resolved.ForeignKeyName) {
    // The Ddl classes drop a foreign key by this stored name, so it has to be settled here.
    resolved.ForeignKeyName = Dialect::ForeignKeyName(table.Name, column.Name);
  }
  return resolved;
}

// Builds the exception but leaves throwing to the caller. The action completes the sentence:
// "index it" gives "Can't index it: posts has no column called titel."
Core::WendrilException References::NoColumn(const TableSpec& table, std::u16string_view column,
                                            std::u16string_view action) {
  std::vector<std::u16string_view> names;
  names.reserve(table.Columns.size());
  for (const ColumnSpec& c : table.Columns) names.emplace_back(c.Name);
  std::u16string message = u"Can't " + std::u16string(action) + u": " + table.Name +
                           u" has no column called " + std::u16string(column) + u".";
  if (auto close = Syntax::Spelling::Closest(column, names)) {
    message += u" Did you mean " + *close + u"?";
  }
  return Failure(std::move(message));
}

// Stops at the first missing column. The empty list is tested separately because the loop would
// let it through.
void Indexes::Check(const TableSpec& table, const std::vector<std::u16string>& columns) {
  if (columns.empty()) {
    throw Failure(u"An index of " + table.Name + u" needs its columns: columns: [a, b].");
  }
  for (const std::u16string& column : columns) {
    if (!table.Column(column)) throw References::NoColumn(table, column, u"index it");
  }
}

}  // namespace Wendril::Data
