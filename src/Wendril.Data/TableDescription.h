// `database->describe_table()`: what the database's own catalogue says a table looks like now
// (its columns, indexes and keys), one set of catalogue queries per database.
#pragma once

#include <string>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CallContext;
}

namespace Wendril::Data {

class Database;

namespace TableDescription {

// { table, columns, indexes, keys }; a table that isn't there (names compare exactly) is the
// `NotFound` error "There is no table named '<table>'.".
Core::Value Read(Database& db, Core::CallContext& call, const std::u16string& table);

}  // namespace TableDescription

}  // namespace Wendril::Data
