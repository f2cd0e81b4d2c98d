// Truthiness, reading numbers, strict and loose equality and ordering.
#include <charconv>
#include <cmath>
#include <string>

#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/NumberCast.h"
#include "Wendril.Core/Runtime/Values/SemanticTypes.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/TextSearch.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Text/NumberText.h"

namespace Wendril::Core::Values {

namespace {

// Containers nested deeper than this are refused rather than overflowing the
// stack (two lists that hold themselves would otherwise never finish).
constexpr int kMaxCompareDepth = 200;

[[noreturn]] void RaisePassword() {
  throw WendrilException(
      u"Passwords can't be compared with operators. Use $password->verify($hash) to check one "
      u"against a stored hash.",
      u"Type");
}

// Expects unwrapped values. Both equality paths answer null before calling this, so a password
// against null is simply unequal there, while ordering calls it with null still possible and
// raises.
void CheckPassword(const Value& left, const Value& right) {
  if (NativeHooks::Get().EitherPassword(left, right)) RaisePassword();
}

bool StrictAt(const Value& left, const Value& right, int depth);

// Digits alone, without a leading zero, few enough to read exactly: two such texts read as
// numbers ordered as their lengths and then their digits, so neither needs reading.
bool PlainNumeral(std::u16string_view text) {
  // Fifteen digits stay below 2^53, so each such text has its own exact float. "0" passes but
  // "007" does not, because it reads as the same number as "7" while differing in length.
  if (text.empty() || text.size() > 15 || (text[0] == u'0' && text.size() > 1)) return false;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

}  // namespace

// Cheap refusals come before any reading: "10" and "9" are both plain numerals and differ, so they
// are unequal at once. Only pairs such as "1" and "1.0" reach the reader, where both must read as
// numbers for the texts to be equal.
bool Detail::TextsLooseEqual(std::u16string_view left, std::u16string_view right) {
  if (left == right) return true;
  // Distinct digits read as distinct numbers, and a text no number reads from equals no other.
  if (Syntax::NumberText::OpensNoNumber(left) || Syntax::NumberText::OpensNoNumber(right) ||
      (PlainNumeral(left) && PlainNumeral(right))) {
    return false;
  }
  double a, b;
  return Syntax::NumberText::TryRead(left, a) && Syntax::NumberText::TryRead(right, b) && a == b;
}

std::int32_t Detail::CompareTexts(std::u16string_view a, std::u16string_view b) {
  if (Syntax::NumberText::OpensNoNumber(a) || Syntax::NumberText::OpensNoNumber(b)) {
    return TextSearch::CompareOrdinal(a, b);
  }
  if (PlainNumeral(a) && PlainNumeral(b)) {
    // Without leading zeros the longer numeral is the larger: "9" against "10" gives -1 by length,
    // where comparing units would put "9" last. Equal lengths leave the order to the digits.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int order = TextSearch::CompareOrdinal(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  double x, y;
  if (Syntax::NumberText::TryRead(a, x) && Syntax::NumberText::TryRead(b, y)) {
    return Detail::CompareFloats(x, y);
  }
  return TextSearch::CompareOrdinal(a, b);
}

namespace {

// Goes through the list view, so a range and a plain list with equal items are equal. The depth
// grows by one per level, which is what lets `StrictAt` stop runaway nesting.
bool ListsEqual(const Value& l, const Value& r, int depth) {
  const std::size_t count = ListCount(l);
  if (count != ListCount(r)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!StrictAt(ListAt(l, i), ListAt(r, i), depth + 1)) return false;
  }
  return true;
}

bool MapsEqual(const Value& l, const Value& r, int depth) {
  const auto* left = l.As<MapObject>();
  const auto* right = r.As<MapObject>();
  const std::vector<MapObject::Entry> entries = left->Snapshot();
  // With equal counts, finding each left key on the right proves the key sets are the same, so no
  // second pass from the right is needed and the order of the entries does not matter.
  if (entries.size() != right->Count()) return false;
  Value other;
  for (const MapObject::Entry& e : entries) {
    if (!right->TryGet(e.Key.TextView(), other)) return false;
    if (!StrictAt(e.Item, other, depth + 1)) return false;
  }
  return true;
}

// The recursive core of strict equality; lists and maps come back here for each pair of items, so
// unwrapping, the password check and the depth limit apply at every level. The family tests must
// stay ahead of the kind test, which would otherwise make a range and a plain list unequal.
bool StrictAt(const Value& left, const Value& right, int depth) {
  const Value& l = Unwrap(left);
  const Value& r = Unwrap(right);
  if (l.IsNull() || r.IsNull()) return l.IsNull() && r.IsNull();
  CheckPassword(l, r);
  const ValueKind lk = l.Kind();
  const ValueKind rk = r.Kind();
  // The outermost pair is at depth 0, so a pair at depth 200 is still compared and one at 201
  // raises, unless a null has already settled it.
  if (depth > kMaxCompareDepth) {
    throw WendrilException(u"The values are nested too deeply to compare.", u"Limit");
  }
  // The same object is equal without a walk, which also settles a list that holds itself compared
  // with itself.
  if (IsListKind(lk) && IsListKind(rk)) return l.SameAs(r) || ListsEqual(l, r, depth);
  if (IsMapKind(lk) && IsMapKind(rk)) return l.SameAs(r) || MapsEqual(l, r, depth);
  // From here both sides have one kind, so switching on the left is enough and the casts of the
  // right are sound. A float and a big whole number end here as unequal, whatever their amounts.
  if (lk != rk) return false;
  switch (lk) {
    case ValueKind::Unset:
    case ValueKind::Null:
      return true;
    case ValueKind::Bool:
      return l.AsBool() == r.AsBool();
    case ValueKind::Number: {
      const double a = l.AsNumber(), b = r.AsNumber();
      // NaN equals NaN here, unlike in loose equality; 0 and -0 are equal in both.
      return a == b || (std::isnan(a) && std::isnan(b));
    }
    case ValueKind::BigInt:
      return l.As<BigIntObject>()->Get() == r.As<BigIntObject>()->Get();
    case ValueKind::Text:
      return l.SameAs(r) || l.TextView() == r.TextView();
    case ValueKind::Date:
      // The date kind is ignored: a UTC and a local date with the same ticks are equal.
      return l.Ticks() == r.Ticks();
    case ValueKind::Function:
      return l.Object() == r.Object();
    case ValueKind::List:
    case ValueKind::TypedList:
    case ValueKind::Range:
    case ValueKind::Map:
    case ValueKind::Record:
    case ValueKind::Error:
      return false;  // handled above
    case ValueKind::Set:
    case ValueKind::Uuid:
    case ValueKind::Regex:
    case ValueKind::Refined:
    case ValueKind::Object:
    case ValueKind::Host:
      return l.Object() == r.Object() || l.Object()->OwnEquals(*r.Object());
  }
  return false;
}

// An ISemanticText value against a text: the text read as the value's type.
bool SemanticAgainstText(const Value& semantic, const Value& text) {
  IWObject* w = semantic.Object()->AsWObject();
  Value converted;
  std::optional<std::u16string> problem;
  if (!SemanticTypes::TryConvert(w->TypeName(), text, converted, problem)) return false;
  const Value& c = Unwrap(converted);
  return c.IsHeap() &&
         (c.Object() == semantic.Object() || semantic.Object()->OwnEquals(*c.Object()));
}

// The heap test must come first, because inline kinds have no object to ask.
bool IsSemantic(const Value& v) { return v.IsHeap() && v.Object()->AsSemanticText() != nullptr; }

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

using Detail::CompareFloats;

std::int32_t CompareOrdinal(std::u16string_view a, std::u16string_view b) {
  return TextSearch::CompareOrdinal(a, b);
}

[[noreturn]] void RaiseCantCompare(const Value& l, const Value& r, std::u16string_view op) {
  throw WendrilException(u"Can't compare " + Describe(l) + u" with " + Describe(r) + u" using '" +
                             std::u16string(op) + u"'.",
                         u"Type");
}

}  // namespace

// Falsy are null, unset, false, zero, NaN, and empty texts, lists, maps and sets, unless a hook
// decides otherwise for a script object. The text "0" is truthy, since only its length counts.
bool Truthy(const Value& value) {
  const Value& v = Unwrap(value);
  switch (v.Kind()) {
    case ValueKind::Unset:
    case ValueKind::Null:
      return false;
    case ValueKind::Bool:
      return v.AsBool();
    case ValueKind::Number: {
      const double d = v.AsNumber();
      return d != 0 && !std::isnan(d);
    }
    case ValueKind::BigInt:
      return !v.As<BigIntObject>()->Get().IsZero();
    case ValueKind::Text:
      return !v.TextView().empty();
    case ValueKind::Date:
      return true;
    case ValueKind::List:
    case ValueKind::TypedList:
    case ValueKind::Range:
      return ListCount(v) > 0;
    case ValueKind::Map:
    case ValueKind::Record:
    case ValueKind::Error:
      return v.As<MapObject>()->Count() > 0;
    case ValueKind::Set:
    case ValueKind::Uuid:
    case ValueKind::Regex:
    case ValueKind::Refined:
    case ValueKind::Function:
    case ValueKind::Object:
    case ValueKind::Host:
      if (v.Object()->AsWObject()) {
        const NativeHooks& hooks = NativeHooks::Get();
        bool falsy = false;
        // The hook's return says whether it decided, and `falsy` holds its answer. Only when it
        // declines does a set go by its count.
        if (hooks.TryFalsy && hooks.TryFalsy(v, falsy)) return !falsy;
        if (v.IsSet()) return v.As<SetValue>()->Count() > 0;
      }
      return true;
  }
  return true;
}

// Null, booleans and dates give false and leave `number` untouched; callers rely on that to fall
// through to their other rules.
bool TryNumber(const Value& value, double& number) {
  const Value& v = Unwrap(value);
  if (v.IsNumber()) {
    number = v.AsNumber();
    return true;
  }
  if (v.IsBigInt()) {
    number = v.As<BigIntObject>()->Get().ToDouble();
    return true;
  }
  if (v.IsText()) return Syntax::NumberText::TryRead(v.TextView(), number);
  return false;
}

double ToNumber(const Value& value, std::u16string_view what) {
  double number;
  if (value.IsNumber()) return value.AsNumber();
  // A refined number misses the quick test above and is unwrapped here.
  if (TryNumber(value, number)) return number;
  throw NumberNeeded(what, value);
}

WendrilException NumberNeeded(std::u16string_view what, const Value& value) {
  return WendrilException(
      std::u16string(what) + u" needs a number, but got " + Describe(value) + u".", u"Type");
}

// 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
std::int32_t ToInt(const Value& value, std::u16string_view what) {
  return ClampTruncate<std::int32_t>(ToNumber(value, what));
}

bool Detail::StrictEqualsAny(const Value& left, const Value& right) {
  return StrictAt(left, right, 0);
}

// Works from the most specific rule to the most general, each step returning when it applies, so
// the order decides the result. Native hooks come before the built-in rules for semantic texts,
// containers and numbers, and comparing text forms is the last resort.
bool Detail::LooseEqualsAny(const Value& left, const Value& right) {
  const Value& l = Unwrap(left);
  const Value& r = Unwrap(right);
  // The common cases first: two numbers, two texts.
  if (l.IsNumber() && r.IsNumber()) return l.AsNumber() == r.AsNumber();
  // No native type defines the equality of a plain text, nor is one semantic or a password.
  if (l.IsText() && r.IsText()) return Detail::TextsLooseEqual(l.TextView(), r.TextView());
  if (l.IsNull() || r.IsNull()) return l.IsNull() && r.IsNull();
  CheckPassword(l, r);
  const NativeHooks& hooks = NativeHooks::Get();
  if (hooks.TryEquals) {
    bool equal = false;
    if (hooks.TryEquals(l, r, equal)) return equal;
  }
  if (IsSemantic(l) && r.IsText()) return SemanticAgainstText(l, r);
  if (l.IsText() && IsSemantic(r)) return SemanticAgainstText(r, l);
  // Loose rules stop at containers: their items compare strictly, so a list of 1 and a list of "1"
  // are unequal although 1 == "1" holds.
  if (l.IsList() || r.IsList() || l.IsMap() || r.IsMap() || l.IsFunction() || r.IsFunction() ||
      (l.IsHeap() && l.Object()->AsCallable()) || (r.IsHeap() && r.Object()->AsCallable())) {
    return StrictEquals(l, r);
  }
  if (l.IsSet()) return r.IsSet() && l.As<SetValue>()->SameItems(*r.As<SetValue>());
  // Keeps a set from being compared by its text form below.
  if (r.IsSet()) return false;
  if (l.IsBigInt() || r.IsBigInt()) {
    BigInt a, b;
    // Compared exactly, since floats would make 2^53 and 2^53 + 1 equal. If either side is not
    // whole, the later rules decide.
    if (WholeNumbers::TryWhole(l, a) && WholeNumbers::TryWhole(r, b)) return a == b;
  }
  if (l.IsNumber() || r.IsNumber()) {
    double a, b;
    // 5 and "5" meet here as floats. When one side does not read as a number, as with 1 and true,
    // their text forms are compared at the end.
    if (TryNumber(l, a) && TryNumber(r, b)) return a == b;
  }
  if (l.IsDate() && r.IsDate()) return l.Ticks() == r.Ticks();
  // Two host objects know their own equality; equal texts need not be equal objects (two
  // styles of same-named scripts in different folders).
  if (l.Kind() == ValueKind::Host && r.Kind() == ValueKind::Host) return StrictEquals(l, r);
  return ToStr(l) == ToStr(r);
}

// Null is refused only near the end, so the password check and the native hooks see it first. An
// empty result comes only from the strict branch.
std::optional<std::int32_t> Detail::CompareAny(const Value& left, const Value& right,
                                               std::u16string_view op, bool strict) {
  const Value& l = Unwrap(left);
  const Value& r = Unwrap(right);
  if (l.IsNumber() && r.IsNumber()) return CompareFloats(l.AsNumber(), r.AsNumber());
  // No native type orders a plain text, nor is one a password.
  if (l.IsText() && r.IsText()) return Detail::CompareTexts(l.TextView(), r.TextView());
  CheckPassword(l, r);
  const NativeHooks& hooks = NativeHooks::Get();
  if (hooks.TryCompare) {
    int result = 0;
    if (hooks.TryCompare(l, r, op, result)) return result;
  }
  if (l.IsBigInt() || r.IsBigInt()) {
    BigInt a, b;
    if (WholeNumbers::TryWhole(l, a) && WholeNumbers::TryWhole(r, b)) return Sign(a.Compare(b));
  }
  {
    double a, b;
    // 5 against "10" is ordered here as numbers, giving -1.
    if (TryNumber(l, a) && TryNumber(r, b)) return CompareFloats(a, b);
  }
  if (strict) {
    // Booleans do not read as numbers, so they get past the step above. When not strict, such a
    // pair is ordered by text forms instead.
    if ((l.IsBool() && r.IsNumeric()) || (l.IsNumeric() && r.IsBool())) RaiseCantCompare(l, r, op);
    // The text did not read as a number, so there is no order, and <, <=, > and >= are all false.
    if ((l.IsNumber() && r.IsText()) || (l.IsText() && r.IsNumber())) return std::nullopt;
  }
  if (l.IsDate() && r.IsDate()) {
    return l.Ticks() < r.Ticks() ? -1 : (l.Ticks() > r.Ticks() ? 1 : 0);
  }
  if (l.IsNull() || l.IsUnset() || r.IsNull() || r.IsUnset()) RaiseCantCompare(l, r, op);
  if (l.IsText() && r.IsText()) return CompareOrdinal(l.TextView(), r.TextView());
  // What is left, such as a boolean against a text, is ordered by the units of the text forms.
  return CompareOrdinal(ToStr(l), ToStr(r));
}

// Not being strict, it orders mixed booleans, numbers and texts instead of raising or giving none.
// A null item still raises unless a native hook orders it.
std::int32_t ValueComparer::operator()(const Value& left, const Value& right) const {
  return Compare(left, right, op_, false).value_or(0);
}

ValueComparer Comparer(std::u16string_view op) { return ValueComparer(std::u16string(op)); }

}  // namespace Wendril::Core::Values
