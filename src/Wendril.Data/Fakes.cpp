/*
 * Makes and saves records whose missing required values are filled in. Make takes a number from
 * Next, keeps the given values, calls itself for each required relation still missing, fills other
 * columns through ValueFor, then passes everything to Records::Prepare and Records::Save. The
 * inner calls save first, so a related row exists before the record that points to it. One
 * record's columns share its number, and the counters last as long as the process.
 */
#include "Wendril.Data/Fakes.h"

#include <map>
#include <mutex>

#include <openssl/rand.h>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/UuidValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Records.h"
#include "Wendril.Data/Relation.h"
#include "Wendril.Data/StoredDates.h"
#include "Wendril.Syntax/Text/NameCase.h"

namespace Wendril::Data::Fakes {
namespace {

// The domain made-up addresses use: one reserved for examples, so no mail ever reaches anyone.
constexpr std::u16string_view kDomain = u"example.com";
// What every fake password starts with (two words and a space, fourteen characters).
constexpr std::u16string_view kPasswordPrefix = u"fake password ";

// How many fakes of each model this process made, by the model's table and name.
std::int64_t Next(const ModelInfo& model) {
  static std::mutex lock;
  static std::map<std::u16string, std::int64_t> counters;
  std::lock_guard guard(lock);
  // A new key starts at 0 and is raised before it is returned, so the first fake is number 1. The
  // lock covers both steps, so two threads can't get the same number.
  return ++counters[model.Table.value_or(u"") + u"." + model.Name()];
}

// A number option of the field's type (min, max).
bool Option(const Core::FieldDefinition* field, std::u16string_view name, double& number) {
  Value found;
  // On false, number is left as it was, so callers go by the returned flag.
  if (!field || !field->Type->Options || !field->Type->Options->TryGet(name, found) ||
      !found.IsNumber()) {
    return false;
  }
  number = found.AsNumber();
  return true;
}

std::u16string Hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out;
  for (std::size_t i = 0; i < count; ++i) {
    // The high half comes first, so byte 0x4f becomes 4f and 16 bytes become 32 digits.
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

Value ValueFor(ModelInfo& model, const Column& column, std::int64_t n) {
  const Core::FieldDefinition* field = model.Definition->Field(column.Name);
  double min = 0;
  double max = 0;
  const bool has_min = Option(field, u"min", min);
  bool has_max = Option(field, u"max", max);
  const std::u16string number = Core::Values::ToStr(Value::Number(static_cast<double>(n)));
  const std::u16string snake = Syntax::NameCase::Snake(model.Name());
  switch (column.Kind) {
    case ColumnKind::Integer:
    case ColumnKind::Real: {
      double value = static_cast<double>(n);
      // A minimum above the fake's number shifts it: with min 10, fake 1 gets 10 and fake 2 gets
      // 11.
      if (has_min && min > value) value = value + min - 1;
      // The cap comes last, so it wins over the minimum. With max 5, fake 7 gets 5.
      if (has_max && value > max) value = max;
      return Value::Number(value);
    }
    case ColumnKind::Bool:
      return Value::Boolean(false);
    case ColumnKind::Date:
      return DataClock::Now();
    case ColumnKind::Email:
      return Value::Text(snake + number + u"@" + std::u16string(kDomain));
    case ColumnKind::Handle: {
      std::u16string handle = u"@";
      // Underscores are dropped, so blog_post with number 3 gives @blogpost3.
      for (char16_t c : snake) {
        if (c != u'_') handle += c;
      }
      return Value::Text(handle + number);
    }
    case ColumnKind::Uuid:
      return Value::Object(Core::UuidValue::New(4, std::nullopt, std::nullopt, Value()));
    case ColumnKind::Password: {
      unsigned char bytes[16];
      // RAND_bytes returns 1 on success; going on after another result would use bytes that may
      // not be filled.
      if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw Core::WendrilException(u"No random bytes for a fake password.", u"Value");
      }
      Value password;
      std::u16string problem;
      Core::PasswordValue::TryCreate(
          std::u16string(kPasswordPrefix) + number + u" " + Hex(bytes, sizeof bytes), password,
          problem);
      return password;
    }
    case ColumnKind::Enum:
      return column.EnumWords.empty() ? Value() : Value::Text(column.EnumWords.front());
    case ColumnKind::Json:
      // A list field starts as an empty list, any other JSON field as an empty map.
      if (field && field->Type->ListDepth > 0)
        return Value::Object(Core::ListObject::Make(std::vector<Value>{}));
      return Value::Object(Core::MapObject::Make());
    case ColumnKind::Text: {
      std::u16string name = column.Name;
      for (char16_t& c : name) {
        if (c == u'_') c = u' ';
      }
      std::u16string text = model.Name() + u" " + name + u" " + number;
      if (has_min) {
        while (static_cast<double>(text.size()) < min) text += u'x';
      }
      // The column's own maximum counts only when the field's options give none.
      if (!has_max && column.HasMax) {
        has_max = true;
        max = column.Max;
      }
      if (has_max && max >= 0 && static_cast<double>(text.size()) > max) {
        // Cuts from the front, because the number at the end is what tells fakes apart: with max
        // 8, "Post title 12" becomes "title 12".
        text = text.substr(text.size() - static_cast<std::size_t>(max));
      }
      return Value::Text(text);
    }
  }
  return Value();
}

Value Make(Core::CallContext& call, ModelInfo& model,
           const std::vector<std::pair<std::u16string, Value>>& given, std::int32_t depth) {
  // Starting from depth 0, levels 0 to 8 are allowed and the next one throws. Without this stop,
  // models that require each other would recurse until the stack ran out.
  if (depth > 8) {
    throw Core::WendrilException(u"Can't make a fake " + model.Name() +
                                     u": its required relations go round in a circle. Give one "
                                     u"of them yourself.",
                                 u"Argument");
  }
  const std::int64_t n = Next(model);
  std::vector<std::pair<std::u16string, Value>> values = given;
  // Searches values rather than given, so relations added by the loop below count as well.
  auto has = [&](std::u16string_view name) {
    for (const auto& pair : values) {
      if (pair.first == name) return true;
    }
    return false;
  };
  model.Ready();
  for (const auto& relation : model.Relations) {
    if (relation->Kind != RelationKind::BelongsTo || relation->Optional) continue;
    // Either form is enough: a caller who gives the link column gets no fake relation on top of
    // it.
    if (has(relation->Name) || has(*relation->LinkColumn)) continue;
    values.emplace_back(relation->Name, Make(call, *relation->TargetModel, {}, depth + 1));
  }
  for (const auto& column : model.Columns()) {
    // Link columns are skipped because the relation loop, not ValueFor, deals with them.
    if (has(column->Name) || column->AutoKey || column->Nullable ||
        model.ForeignKeys.count(column->Name)) {
      continue;
    }
    const Core::FieldDefinition* field = model.Definition->Field(column->Name);
    // Fields with a default and these three time columns are left out of the values, not made up.
    if ((field && field->HasDefault()) || column->Name == u"created_at" ||
        column->Name == u"updated_at" || column->Name == u"deleted_at") {
      continue;
    }
    values.emplace_back(column->Name, ValueFor(model, *column, n));
  }
  Ref<Core::Record> record = Records::Prepare(call, model, values, false);
  Records::Save(call, *record);
  return Value::Object(std::move(record));
}

}  // namespace Wendril::Data::Fakes
