// Values between scripts and database clients: what a script value is sent as (by the kind of
// the column it meets, when one is known) and what a value read back becomes. Stateless.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/Clients/DbClient.h"
#include "Wendril.Data/Column.h"

namespace Wendril::Data {

class Dialect;

namespace Rows {

// A refined value's base value, else the value.
Core::Value Stored(const Core::Value& value);
// The parameter value to send; `column` may be null.
DbValue ToDb(const Core::Value& value, const Column* column, const Dialect& dialect);
// The parameter for a comparison with, or a write to, the column (converted to its kind).
DbValue ForColumn(const Core::Value& value, const Column* column, const Dialect& dialect);
// The declared enum word a value names, or the `Value` error.
std::u16string Word(const Core::Value& value, const Column& column);
// A value read back, by the column's kind; without a column its plain value.
Core::Value ReadColumn(const DbValue& value, const Column* column);
Core::Value Plain(const DbValue& value);
// A row as a map from column name to plain value.
Core::Value Map(const std::vector<std::u16string>& columns, const std::vector<DbValue>& row);
// Every row of a result so; the column names are made into keys once for all the rows.
std::vector<Core::Value> Maps(const DbResult& result);

}  // namespace Rows

}  // namespace Wendril::Data
