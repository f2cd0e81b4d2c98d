/*
 * Keeps auth records as JSON text in the rows of a key-value table, under the store's Scope. Calls
 * that take a key pass it through Check before the table sees it. Put writes the record as JSON,
 * and the reading methods go through Parse, which turns anything other than a JSON map into null.
 */
#include <cmath>

#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Auth/RecordStore.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/KeyValueTable.h"

namespace Wendril::Auth {
namespace {

using Core::Value;

Value Parse(const std::u16string& text) {
  try {
    Value value = Core::Values::ParseJson(text);
    return value.IsMap() ? value : Value();
  } catch (const Core::WendrilException&) {
    // Text that doesn't parse reads like a missing row, so one bad row can't make All throw here.
    return Value();
  }
}

// The application clock in whole milliseconds.
std::int64_t Now() { return static_cast<std::int64_t>(std::floor(AuthApp::Now() * 1000)); }

}  // namespace

Value DatabaseRecordStore::Get(std::u16string_view key) {
  auto entry = Table->Get(Scope, Check(key), Now());
  return entry ? Parse(entry->Value) : Value();
}

void DatabaseRecordStore::Put(std::u16string_view key, const Value& record) {
  // A record's own `expires` decides when it goes (the sweep), not the table's expiry.
  Table->Put(Scope, Check(key), Core::Values::ToJson(record, false), std::nullopt);
}

bool DatabaseRecordStore::Delete(std::u16string_view key) {
  return Table->Delete(Scope, Check(key));
}

RecordStore::Pairs DatabaseRecordStore::All() {
  Pairs pairs;
  for (const auto& row : Table->All(Scope, Now())) {
    Value record = Parse(row.Value);
    if (!record.IsNull()) pairs.emplace_back(row.Key, record);
  }
  return pairs;
}

// Counts rows without parsing them, so a row that All skips is still counted.
std::size_t DatabaseRecordStore::Count() { return Table->All(Scope, Now()).size(); }

Value DatabaseRecordStore::Take(std::u16string_view key) {
  auto text = Table->Take(Scope, Check(key), Now());
  return text ? Parse(*text) : Value();
}

}  // namespace Wendril::Auth
