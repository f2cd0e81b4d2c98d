// Records with made-up values for tests and seeders (`Post->fake()`, `->fake_many()`): each
// required field gets a value from the model's name, the field's name and the fake's number,
// and each required relation a fake of its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/Column.h"

namespace Wendril::Core {
class CallContext;
}

namespace Wendril::Data {

class ModelInfo;

namespace Fakes {

using Core::Value;

// The saved record; depth counts the fakes made for relations above this one.
Value Make(Core::CallContext& call, ModelInfo& model,
           const std::vector<std::pair<std::u16string, Value>>& given, std::int32_t depth);
// A made-up value for the column of fake number n.
Value ValueFor(ModelInfo& model, const Column& column, std::int64_t n);

}  // namespace Fakes

}  // namespace Wendril::Data
