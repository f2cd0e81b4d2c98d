// Conversion to named types (`as`, typed parameters and variables), the
// declarable type names and date shifting.
#include <cmath>

#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/Dates.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Text/BasicTypes.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core::Values {

namespace {

std::u16string_view Trim(std::u16string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && Syntax::CharClass::IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && Syntax::CharClass::IsWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

[[noreturn]] void RaiseNotAccepted(const Value& value, std::u16string_view type_name,
                                   std::u16string_view what) {
  throw WendrilException(std::u16string(what) + u" must be " + Article(type_name) + u" " +
                             std::u16string(type_name) + u", but got " + Describe(value) + u".",
                         u"Type");
}

Value Semantic(const Value& value, std::u16string_view type, std::u16string_view type_name,
               std::u16string_view what) {
  (void)type_name;
  Value converted;
  std::optional<std::u16string> problem;
  if (SemanticTypes::TryConvert(type, value, converted, problem)) return converted;
  throw WendrilException(
      std::u16string(what) + u" " + SemanticTypes::Mismatch(type, value, problem) + u".", u"Type");
}

}  // namespace

Value ConvertTo(const Value& value, std::u16string_view type_name, std::u16string_view what) {
  // Fast path on the name exactly as written.
  if (type_name == u"any") return value;
  if ((type_name == u"map" && value.IsMap()) || (type_name == u"bool" && value.IsBool()) ||
      (type_name == u"list" && value.IsList()) ||
      ((type_name == u"float" || type_name == u"number") && value.IsNumber()) ||
      (type_name == u"string" && value.IsText())) {
    return value;
  }
  const std::u16string_view trimmed = Trim(type_name);
  const std::u16string name = Syntax::TextCase::ToLowerInvariant(trimmed);
  if (name.empty() || name == u"any") return value;
  const Value& v = Unwrap(value);

  if (name == u"fn") {
    if (v.IsFunction() || (v.IsHeap() && v.Object()->AsCallable())) return v;
  } else if (name == u"int") {
    if (v.IsBigInt()) return v;
    Value big;
    if (v.IsText() && WholeNumbers::TryParseBig(Trim(v.TextView()), big)) return big;
    double number;
    if (TryNumber(v, number)) return Value::Number(std::trunc(number));
  } else if (name == u"set") {
    if (v.IsSet()) return v;
    if (v.IsList()) {
      std::vector<Value> items;
      const std::size_t count = ListCount(v);
      items.reserve(count);
      for (std::size_t i = 0; i < count; ++i) items.push_back(ListAt(v, i));
      return Value::Object(SetValue::Of(items));
    }
  } else if (name == u"map") {
    if (v.IsMap()) return v;
  } else if (name == u"bool") {
    if (v.IsBool()) return v;
    if (v.IsText()) {
      if (std::optional<bool> flag = Syntax::FlagText::Read(v.TextView()))
        return Value::Boolean(*flag);
    }
    if (v.IsNumber()) return Value::Boolean(v.AsNumber() != 0);
  } else if (name == u"date") {
    if (v.IsDate()) return v;
    Value date;
    if (v.IsText() && Dates::TryRead(v.TextView(), date)) return date;
  } else if (name == u"list") {
    if (v.IsList()) return v;
    if (v.IsSet()) return Value::Object(ListObject::Make(v.As<SetValue>()->Items()));
  } else if (name == u"uuid" || name == u"email" || name == u"regex" || name == u"handle" ||
             name == u"password") {
    return Semantic(v, name, type_name, what);
  } else if (name == u"float" || name == u"number") {
    if (v.IsBigInt()) return v;
    double number;
    if (TryNumber(v, number)) return Value::Number(number);
  } else if (name == u"latex" || name == u"document" || name == u"markdown" ||
             name == u"formatted_file") {
    if (TypeOf(v) == name) return v;
  } else if (name == u"string") {
    if (v.IsText()) return v;
    return Value::Text(ToStr(v));
  } else {
    const NativeHooks& hooks = NativeHooks::Get();
    if (hooks.FindType && hooks.FindType(trimmed)) return Semantic(v, trimmed, type_name, what);
    std::u16string names;
    for (const std::u16string& n : DeclarableTypes()) {
      if (!names.empty()) names += u", ";
      names += n;
    }
    throw WendrilException(u"Unknown type '" + std::u16string(type_name) + u"' for " +
                               std::u16string(what) + u". Use one of: " + names + u".",
                           u"Type");
  }
  RaiseNotAccepted(value, type_name, what);
}

std::vector<std::u16string> DeclarableTypes() {
  // The basic types a declaration may name come from the basic type table.
  std::vector<std::u16string> names = Syntax::BasicTypes::DeclarableNames();
  const NativeHooks& hooks = NativeHooks::Get();
  if (hooks.TypeNames) {
    for (std::u16string& n : hooks.TypeNames()) {
      bool known = false;
      for (const std::u16string& have : names) known = known || have == n;
      if (!known && n != u"any") names.push_back(std::move(n));
    }
  }
  names.emplace_back(u"any");
  return names;
}

Value ShiftDate(const std::function<std::optional<std::int64_t>()>& calculation, DateKind kind) {
  const std::optional<std::int64_t> ticks = calculation();
  if (!ticks || *ticks < 0 || *ticks > kMaxDateTicks) {
    throw WendrilException(u"That is outside the dates Wendril can hold (the years 1 to 9999).",
                           u"Argument");
  }
  return Value::Date(*ticks, kind);
}

}  // namespace Wendril::Core::Values
