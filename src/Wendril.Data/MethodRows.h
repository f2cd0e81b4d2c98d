// The rows the data package registers its methods from: name, parameters, help, result and
// handler, shared by the query, model, record and database methods.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/SqlExpr.h"

namespace Wendril::Data {

struct Row {
  const char16_t* Name;
  const char16_t* Params;
  const char16_t* Help;
  const char16_t* Result;
  Core::MethodHandler Handler;
  bool Kept = false;
  // Registered without a parameter text: its names and values reach it as written.
  bool Open = false;
};

// Argument readers the handlers share.
Core::Value Obj(Ref<Query> query);
const Core::Value* Arg(Core::CallContext& call, std::size_t index, std::u16string_view name = {});
// Lists expanded one level, nulls dropped.
std::vector<Core::Value> Flatten(std::span<const Core::Value> values);
// One condition from all the call's arguments: lambdas, maps, then named arguments.
SqlNode Conditions(const Query& query, Core::CallContext& call, std::u16string_view method);
// A map of field names to values from all the call's arguments.
std::vector<std::pair<std::u16string, Core::Value>> ValuesOf(Core::CallContext& call,
                                                             std::u16string_view method,
                                                             bool empty_allowed);
// The key a find may use; false when it can't be the query's key.
bool KeyFor(const Query& query, const Core::Value& given, Core::Value& key);

void AddRows(Core::PackageBuilder& builder, std::u16string type, const std::vector<Row>& rows);
// The methods of queries, which a model type answers too.
const std::vector<Row>& QueryRows();

}  // namespace Wendril::Data
