// Turns a lambda condition (`fn(o) => $o.total > $big and $o.status != 'paid'`) into an SQL
// expression without running it row by row: the parameter is the row, so `$o.total` is a
// column, and every part that doesn't read the row is worked out once and sent as a
// parameter. What has no faithful SQL form is refused with a `Query` error quoting the part.
#pragma once

#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/SqlExpr.h"

namespace Wendril::Core {
class Interpreter;
}

namespace Wendril::Data {

class Query;

namespace LambdaSql {

// `method` ("where") names the call in messages.
SqlNode Compile(const Core::Value& function, const Query& query, Core::Interpreter& interpreter,
                std::u16string_view method);

}  // namespace LambdaSql

}  // namespace Wendril::Data
