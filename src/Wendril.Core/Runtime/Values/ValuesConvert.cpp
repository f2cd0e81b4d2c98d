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

// Turns a value into the type a name asks for. `ConvertTo` and `TryConvertTo` both run `Convert`,
// which never words an error itself but returns an `Attempt` holding either the new value or the
// kind of failure; the first then throws a message, the second answers false. `Convert` tries the
// name as written, then trimmed and in lower case, and last asks the native hooks. The hooks also
// add to the list of names shown when a type is unknown.
std::u16string_view Trim(std::u16string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && Syntax::CharClass::IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && Syntax::CharClass::IsWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Why a conversion failed; the raising form words it, the trying form only
// answers false, so a caller that collects problems pays no exception.
enum class Failure : std::uint8_t { None, NotAccepted, Semantic, UnknownType };

// `Result` counts only while `Failed` is `None`, so callers test `Failed` first.
struct Attempt {
  Value Result;
  Failure Failed = Failure::None;
  // For a semantic type: the type asked for and the reason it gave.
  std::u16string SemanticType;
  std::optional<std::u16string> Problem;
};

Attempt Converted(Value value) { return Attempt{std::move(value), Failure::None, {}, {}}; }

Attempt Semantic(const Value& value, std::u16string_view type) {
  Attempt attempt;
  if (SemanticTypes::TryConvert(type, value, attempt.Result, attempt.Problem)) return attempt;
  attempt.Failed = Failure::Semantic;
  // An owned copy, because `type` may view the local `name` in `Convert`, which is gone once the
  // attempt reaches the caller.
  attempt.SemanticType = std::u16string(type);
  return attempt;
}

// Branches return as soon as one form fits; a value that fits none falls through to the refusal at
// the end.
Attempt Convert(const Value& value, std::u16string_view type_name) {
  // Fast path on the name exactly as written.
  if (type_name == u"any" || AlreadyOfType(value, type_name)) return Converted(value);
  const std::u16string_view trimmed = Trim(type_name);
  const std::u16string name = Syntax::TextCase::ToLowerInvariant(trimmed);
  // A blank name asks for nothing, so it acts as `any`, and the value goes back as it came, before
  // `Unwrap`.
  if (name.empty() || name == u"any") return Converted(value);
  const Value& v = Unwrap(value);

  if (name == u"fn") {
    if (v.IsFunction() || (v.IsHeap() && v.Object()->AsCallable())) return Converted(v);
  } else if (name == u"int") {
    if (v.IsBigInt()) return Converted(v);
    Value big;
    // Tried before `TryNumber`, since a double cannot hold every whole number past 2^53:
    // 9007199254740993 would turn into 9007199254740992.
    if (v.IsText() && WholeNumbers::TryParseBig(Trim(v.TextView()), big)) return Converted(big);
    double number;
    // Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
    if (TryNumber(v, number)) return Converted(Value::Number(std::trunc(number)));
  } else if (name == u"set") {
    if (v.IsSet()) return Converted(v);
    if (v.IsList()) {
      std::vector<Value> items;
      const std::size_t count = ListCount(v);
      items.reserve(count);
      for (std::size_t i = 0; i < count; ++i) items.push_back(ListAt(v, i));
      return Converted(Value::Object(SetValue::Of(items)));
    }
  } else if (name == u"map") {
    if (v.IsMap()) return Converted(v);
  } else if (name == u"bool") {
    if (v.IsBool()) return Converted(v);
    if (v.IsText()) {
      if (std::optional<bool> flag = Syntax::FlagText::Read(v.TextView()))
        return Converted(Value::Boolean(*flag));
    }
    // Zero is false and every other number true, negative ones and fractions included.
    if (v.IsNumber()) return Converted(Value::Boolean(v.AsNumber() != 0));
  } else if (name == u"date") {
    if (v.IsDate()) return Converted(v);
    Value date;
    if (v.IsText() && Dates::TryRead(v.TextView(), date)) return Converted(date);
  } else if (name == u"list") {
    if (v.IsList()) return Converted(v);
    if (v.IsSet()) return Converted(Value::Object(ListObject::Make(v.As<SetValue>()->Items())));
  } else if (name == u"uuid" || name == u"email" || name == u"regex" || name == u"handle" ||
             name == u"password") {
    return Semantic(v, name);
  } else if (name == u"float" || name == u"number") {
    // A big whole number stays one even for `float`, so it loses no digits.
    if (v.IsBigInt()) return Converted(v);
    double number;
    if (TryNumber(v, number)) return Converted(Value::Number(number));
  } else if (name == u"latex" || name == u"document" || name == u"markdown" ||
             name == u"formatted_file") {
    // Nothing is converted to these types; the value must already be of the one named.
    if (TypeOf(v) == name) return Converted(v);
  } else if (name == u"string") {
    if (v.IsText()) return Converted(v);
    // This branch refuses no value: whatever is not text is written out by `ToStr`.
    return Converted(Value::Text(ToStr(v)));
  } else {
    const NativeHooks& hooks = NativeHooks::Get();
    // The hook gets the trimmed name in its written case, not the lower-case one. It may be unset,
    // hence the test before the call.
    if (hooks.FindType && hooks.FindType(trimmed)) return Semantic(v, trimmed);
    Attempt unknown;
    unknown.Failed = Failure::UnknownType;
    return unknown;
  }
  Attempt refused;
  refused.Failed = Failure::NotAccepted;
  return refused;
}

}  // namespace

// Compares the name exactly, without trimming or folding case, and does not unwrap the value;
// `Convert` handles what this turns down.
bool AlreadyOfType(const Value& value, std::u16string_view type_name) {
  const ValueKind kind = value.Kind();
  // "null" names no type a value converts to.
  if (kind == ValueKind::Null) return false;
  // The emptiness test keeps an empty name from matching a kind whose own type name is empty.
  if (type_name == KindTypeName(kind)) return !type_name.empty();
  // A number without a fraction passes as `int`: 3.0 does, while 3.5 does not and is cut to 3 by
  // `Convert`.
  return kind == ValueKind::Number &&
         (type_name == u"float" ||
          (type_name == u"int" && std::trunc(value.AsNumber()) == value.AsNumber()));
}

// On failure `result` keeps what it held before.
bool TryConvertTo(const Value& value, std::u16string_view type_name, Value& result) {
  Attempt attempt = Convert(value, type_name);
  if (attempt.Failed != Failure::None) return false;
  result = std::move(attempt.Result);
  return true;
}

// `what` names the thing being converted and opens the message, except for an unknown type, where
// it stands mid-sentence. Messages about refused values and unknown types quote `type_name` as the
// caller wrote it.
Value ConvertTo(const Value& value, std::u16string_view type_name, std::u16string_view what) {
  Attempt attempt = Convert(value, type_name);
  switch (attempt.Failed) {
    case Failure::None:
      return std::move(attempt.Result);
    case Failure::NotAccepted:
      throw WendrilException(std::u16string(what) + u" must be " + Article(type_name) + u" " +
                                 std::u16string(type_name) + u", but got " + Describe(value) + u".",
                             u"Type");
    case Failure::Semantic:
      throw WendrilException(
          std::u16string(what) + u" " +
              SemanticTypes::Mismatch(attempt.SemanticType, Unwrap(value), attempt.Problem) + u".",
          u"Type");
    case Failure::UnknownType: {
      std::u16string names;
      for (const std::u16string& n : DeclarableTypes()) {
        if (!names.empty()) names += u", ";
        names += n;
      }
      throw WendrilException(u"Unknown type '" + std::u16string(type_name) + u"' for " +
                                 std::u16string(what) + u". Use one of: " + names + u".",
                             u"Type");
    }
  }
  // Reached by no listed failure, as each case above returns or throws.
  return Value();
}

// Basic names come first, then those of the hooks, then `any`.
std::vector<std::u16string> DeclarableTypes() {
  // The basic types a declaration may name come from the basic type table.
  std::vector<std::u16string> names = Syntax::BasicTypes::DeclarableNames();
  const NativeHooks& hooks = NativeHooks::Get();
  if (hooks.TypeNames) {
    for (std::u16string& n : hooks.TypeNames()) {
      bool known = false;
      for (const std::u16string& have : names) known = known || have == n;
      // `names` grows during the loop, so a name the hooks repeat is added once too. `any` is
      // skipped because it is appended below.
      if (!known && n != u"any") names.push_back(std::move(n));
    }
  }
  names.emplace_back(u"any");
  return names;
}

// Runs the calculation and checks its ticks before a date is made. No result counts as out of
// range, and both 0 and `kMaxDateTicks` are accepted. `kind` is passed on unchanged.
Value ShiftDate(const std::function<std::optional<std::int64_t>()>& calculation, DateKind kind) {
  const std::optional<std::int64_t> ticks = calculation();
  if (!ticks || *ticks < 0 || *ticks > kMaxDateTicks) {
    throw WendrilException(u"That is outside the dates Wendril can hold (the years 1 to 9999).",
                           u"Argument");
  }
  return Value::Date(*ticks, kind);
}

}  // namespace Wendril::Core::Values
