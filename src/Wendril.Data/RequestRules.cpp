/*
 * Answers `unique` and `exists` with one counting query. The argument is split into a model name
 * and an optional field, the model is looked up in the given scope, and the column is checked
 * against the model before a query is built. A rule that is written wrongly throws a `Type` error,
 * while a value that fails its rule comes back as a text, so the two outcomes reach the caller in
 * different ways.
 */
#include "Wendril.Data/RequestRules.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/Rows.h"

namespace Wendril::Data::RequestRules {

using Core::Value;
using Core::WendrilException;

std::optional<std::u16string> Check(Core::ITypeInterpreter*, const Core::ITypeScope* scope,
                                    const Core::ITypeModule* module, std::u16string_view rule,
                                    std::u16string_view argument, const Value& value) {
  const std::u16string r(rule);
  const std::u16string text = DataText::Trim(argument);
  const std::size_t dot = text.find(u'.');
  const std::u16string first = text.substr(0, dot);
  const std::u16string field = dot == std::u16string::npos ? u"" : text.substr(dot + 1);
  // `Post` gives a first part and no field, `Post.slug` gives both. `Post.`, `.slug` and `a.b.c`
  // are refused here, so further down an empty field can only mean that none was written.
  if (first.empty() || field.find(u'.') != std::u16string::npos ||
      (dot != std::u16string::npos && field.empty())) {
    throw WendrilException(
        r + u": names a model and its field, such as " + r + u": Post.slug, not " + text + u".",
        u"Type");
  }
  Value held;
  ModelInfo* model = scope && scope->TryGet(first, held) ? ModelInfo::Of(held) : nullptr;
  if (!model) {
    throw WendrilException(r + u": names " + first +
                               u", which isn't a model this file can see. Import the file that "
                               u"declares it.",
                           u"Type");
  }
  std::u16string column = field;
  if (column.empty()) {
    if (rule == u"unique") {
      throw WendrilException(
          u"unique: needs the field to look in, such as unique: " + model->Name() + u".email.",
          u"Type");
    }
    // `exists: User` falls back to the model's key; `unique` has no such default and has thrown by
    // now.
    column = model->Key;
  }
  if (!model->ColumnNamed(column)) {
    throw WendrilException(r + u": names " + model->Name() + u"." + column + u", but " +
                               model->Name() + u" has no field " + column + u".",
                           u"Type");
  }
  Core::Module* running = Core::ScriptTypes::ModuleOf(module);
  if (!running || !running->Owner) {
    throw WendrilException(r + u": asks the database, which needs a script running.", u"Type");
  }
  std::vector<Value> none;
  Core::CallContext call(*running->Owner, rule, none, nullptr, nullptr, running);
  Ref<Query> query = model->NewQuery(call);
  // The value is unwrapped first, so a refined value is compared by its base value.
  const double count =
      query->And(query->Equalities({{column, Rows::Stored(value)}}, rule))->Count(call);
  if (rule == u"unique") {
    return count > 0 ? std::optional<std::u16string>(u"is already taken") : std::nullopt;
  }
  // The count is read the opposite way from `unique`: here one row is enough to pass.
  if (count > 0) return std::nullopt;
  return u"doesn't match any " + model->Name();
}

}  // namespace Wendril::Data::RequestRules
