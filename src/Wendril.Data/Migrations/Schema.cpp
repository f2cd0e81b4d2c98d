/*
 * Finds tables by scanning a vector and changes that vector by position. Table and Need hand out a
 * pointer and a reference into Tables, so don't hold either across an Add or Remove. Need turns a
 * miss into an error, and Remove and Replace go through it, so a wrong name leaves the schema as
 * it was.
 */
#include "Wendril.Data/Migrations/Schema.h"

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Data {

const TableSpec* Schema::Table(std::u16string_view name) const {
  for (const TableSpec& table : Tables) {
    if (table.Name == name) return &table;
  }
  return nullptr;
}

const TableSpec& Schema::Need(std::u16string_view name, std::u16string_view action) const {
  if (const TableSpec* table = Table(name)) return *table;
  std::vector<std::u16string_view> names;
  names.reserve(Tables.size());
  for (const TableSpec& table : Tables) names.emplace_back(table.Name);
  std::u16string message = u"Can't " + std::u16string(action) +
                           u": the migrations before this one don't make a table called " +
                           std::u16string(name) + u".";
  if (auto close = Syntax::Spelling::Closest(name, names)) {
    message += u" Did you mean " + *close + u"?";
  }
  throw Core::WendrilException(std::move(message), u"Migration");
}

void Schema::Add(TableSpec table) {
  if (Table(table.Name)) {
    throw Core::WendrilException(
        u"Can't create the table " + table.Name + u": an earlier migration made it already.",
        u"Migration");
  }
  Tables.push_back(std::move(table));
}

void Schema::Remove(std::u16string_view name) {
  const TableSpec& table = Need(name, u"drop the table " + std::u16string(name));
  // The reference lies inside the vector, so its distance from the first element is its index: the
  // third table gives 2.
  Tables.erase(Tables.begin() + (&table - Tables.data()));
}

// The new table's name isn't compared with the others, so a caller that changes the name checks
// for a clash first, as RenameTableStep::Apply does.
void Schema::Replace(std::u16string_view name, TableSpec table) {
  const TableSpec& old = Need(name, u"change the table " + std::u16string(name));
  Tables[static_cast<std::size_t>(&old - Tables.data())] = std::move(table);
}

Schema Schema::Clone() const {
  Schema copy;
  copy.Tables.reserve(Tables.size());
  for (const TableSpec& table : Tables) copy.Tables.push_back(table.Clone());
  return copy;
}

}  // namespace Wendril::Data
