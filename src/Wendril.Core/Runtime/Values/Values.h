// The language's rules on values: type names, text forms, truthiness,
// reading numbers, descriptions for messages, strict and loose equality,
// ordering and conversion to named types. The interpreter, the type system
// and every package call these instead of testing kinds themselves.
// JSON in and out (ParseJson, FromJson, ToJson, WriteJson) is in ValuesJson.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class WendrilException;
}

namespace Wendril::Core::Values {

namespace Detail {
const Value& UnwrapRefined(const Value& value) noexcept;
}
// One step from a refined value to its base value; anything else unchanged. Inline: every
// comparison and conversion asks it, and almost no value is refined.
inline const Value& Unwrap(const Value& value) noexcept {
  return value.IsRefined() ? Detail::UnwrapRefined(value) : value;
}

// The script type name: null, bool, number, string, date, list, map, fn, an
// object's own type name, else the host class's short name.
std::u16string TypeOf(const Value& value);

// The text form used by interpolation, printing and `as string`.
std::u16string ToStr(const Value& value);
// The text form as a text value: a text is shared as it is, and null and the
// booleans come from shared texts, so none of them allocates.
Value ToStrValue(const Value& value);
// A text of `text`: for one unit below 128 the process's own (immortal, so sharing it costs no
// counting), so a walk over a text's characters makes no text per character and the map keys
// it finds are the very objects it reads next time.
Value UnitText(std::u16string_view text);
// `text[at]`: the character at `at` (from the end when negative), a surrogate pair whole from
// either half, null past either end.
Value TextItem(std::u16string_view text, std::int64_t at);
// Appends the text form to `out` (no temporary for numbers, texts, lists).
void AppendStr(const Value& value, std::u16string& out);

// Number text: no exponent, no group separator; 15 significant digits below
// 10^15, the shortest round-trip digits above.
std::u16string FormatNumber(double number);
void AppendNumber(double number, std::u16string& out);
// The longest number text: the smallest subnormal in plain form, "-0.", 323 zeros and 15
// digits (341 characters); the largest float has only 309 digits.
constexpr std::size_t kMaxNumberText = 352;
// The same text in ASCII into `out` (at least kMaxNumberText bytes); returns its length.
std::size_t FormatNumberAscii(double number, char* out);
// A number text with an exponent rewritten in plain digits.
std::u16string Plain(std::u16string_view text);

bool Truthy(const Value& value);

// A float as is, a big whole number to the nearest float, numeric text.
bool TryNumber(const Value& value, double& number);
// As TryNumber, or a Type error: `what` + " needs a number, but got " ...
double ToNumber(const Value& value, std::u16string_view what);
// That Type error for `value`, made without the throw.
WendrilException NumberNeeded(std::u16string_view what, const Value& value);
// ToNumber truncated toward zero, NaN as 0, clamped to 32 bits.
std::int32_t ToInt(const Value& value, std::u16string_view what);

// A value for messages: null, "the string '...'", "a function", "a T (...)".
std::u16string Describe(const Value& value);
// At most 40 characters, else the first 40 and "…".
std::u16string Shorten(std::u16string_view text);

namespace Detail {
// The general cases behind the inline number fast paths below.
bool StrictEqualsAny(const Value& left, const Value& right);
bool LooseEqualsAny(const Value& left, const Value& right);
// Two plain texts are equal as texts or as the numbers both read as.
bool TextsLooseEqual(std::u16string_view left, std::u16string_view right);
// The order of two plain texts: as numbers when both read as one, else by their units.
std::int32_t CompareTexts(std::u16string_view left, std::u16string_view right);
std::optional<std::int32_t> CompareAny(const Value& left, const Value& right,
                                       std::u16string_view op, bool strict);
// NaN below every other number and equal to NaN.
inline std::int32_t CompareFloats(double a, double b) noexcept {
  if (a < b) return -1;
  if (a > b) return 1;
  if (a == b) return 0;
  if (a != a) return b != b ? 0 : -1;
  return 1;
}
}  // namespace Detail

// ===
inline bool StrictEquals(const Value& left, const Value& right) {
  if (left.IsNumber() && right.IsNumber()) {
    const double a = left.AsNumber(), b = right.AsNumber();
    return a == b || (a != a && b != b);
  }
  return Detail::StrictEqualsAny(left, right);
}
// ==
inline bool LooseEquals(const Value& left, const Value& right) {
  if (left.IsNumber() && right.IsNumber()) return left.AsNumber() == right.AsNumber();
  // A character's text is shared, so the same object is the common equal case.
  if (left.IsText() && right.IsText()) {
    return left.SameAs(right) || Detail::TextsLooseEqual(left.TextView(), right.TextView());
  }
  return Detail::LooseEqualsAny(left, right);
}
// <, <=, >, >= and sorting: negative, zero, positive, or none (reads as
// false). Raises a Type error for null and, when strict, a bool against a number.
inline std::optional<std::int32_t> Compare(const Value& left, const Value& right,
                                           std::u16string_view op, bool strict) {
  if (left.IsNumber() && right.IsNumber()) {
    return Detail::CompareFloats(left.AsNumber(), right.AsNumber());
  }
  // No native type orders a plain text, nor is one a password: a tokeniser's test of a character.
  if (left.IsText() && right.IsText())
    return Detail::CompareTexts(left.TextView(), right.TextView());
  return Detail::CompareAny(left, right, op, strict);
}

// A comparer for sorting: Compare without the strict flag.
class ValueComparer {
 public:
  explicit ValueComparer(std::u16string op) : op_(std::move(op)) {}
  // Negative, zero or positive.
  std::int32_t operator()(const Value& left, const Value& right) const;
  // A strict weak order for std::sort and friends.
  bool Less(const Value& left, const Value& right) const { return (*this)(left, right) < 0; }

 private:
  std::u16string op_;
};
ValueComparer Comparer(std::u16string_view op);

// `as`, typed parameters and typed variables.
Value ConvertTo(const Value& value, std::u16string_view type_name, std::u16string_view what);
// ConvertTo without the error: false, and `result` untouched, where ConvertTo
// would raise (a value the type refuses, or an unknown type name).
bool TryConvertTo(const Value& value, std::u16string_view type_name, Value& result);
// The value is already of the built-in type named exactly as `type_name` ("date" for a date,
// "int" for a whole number), which ConvertTo gives back as it is.
bool AlreadyOfType(const Value& value, std::u16string_view type_name);
// The basic type names a declaration may use, the native types, then any.
std::vector<std::u16string> DeclarableTypes();

// "an" before a vowel letter, else "a".
std::u16string Article(std::u16string_view word);
// "a, b or c".
std::u16string OrList(const std::vector<std::u16string>& words);
std::u16string HtmlEscape(std::u16string_view text);
std::u16string DateMovesOnlyByDuration(std::u16string_view kind_of_value);
// Runs a date calculation giving ticks (none when it overflowed); raises the
// Argument error when the result is outside the years 1 to 9999.
Value ShiftDate(const std::function<std::optional<std::int64_t>()>& calculation, DateKind kind);

// Date-time ticks of the years 1 to 9999.
inline constexpr std::int64_t kMaxDateTicks = 3155378975999999999LL;

// A value's list items as a list-like view: count and item, for plain and
// typed lists and number ranges. Both are safe while others change the list.
std::size_t ListCount(const Value& list);
Value ListAt(const Value& list, std::size_t index);

// Marks a value and everything reachable from it as shared between threads: call it before
// another thread can reach the value (spawning a thread with it, handing it to a request or a
// process-wide store). Lists and maps take their lock from then on; a value put into a shared
// container is marked as it goes in, so everything a shared value reaches stays shared. Walks
// each unshared object once, without recursion; stops at objects already shared.
void MarkShared(const Value& value);
// The same for an object that is no value of its own (a scope).
void MarkShared(HeapObject* root);
// Whether the value's object is marked shared (inline kinds: false).
inline bool IsShared(const Value& value) noexcept {
  const HeapObject* object = value.Object();
  return object != nullptr && object->IsShared();
}

}  // namespace Wendril::Core::Values
