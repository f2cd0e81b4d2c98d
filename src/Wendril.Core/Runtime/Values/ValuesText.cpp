// Type names, text forms, number text and descriptions for messages.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/ICallable.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/NumberCast.h"
#include "Wendril.Core/Runtime/Values/NumberRange.h"
#include "Wendril.Core/Runtime/Values/RefinedValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core::Values {

namespace {

// Lists inside lists deeper than this are refused rather than overflowing the
// stack (a list that holds itself would otherwise never end).
constexpr int kMaxTextDepth = 200;

// One tick is 100 ns, so a second is 10,000,000 ticks and a minute sixty times that.
constexpr std::int64_t kTicksPerMinute = 600'000'000LL;
constexpr std::int64_t kTicksPerDay = 1440 * kTicksPerMinute;

// Pads with zeros on the left up to the width and never cuts: 7 at width 2 gives "07", 12345 at
// width 4 stays "12345". The zeros go in before any minus sign, so this suits only values that are
// not negative. The 24 characters hold any 64-bit integer, which is why the error code goes
// unread.
void AppendDigits(std::u16string& out, std::int64_t n, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  for (int pad = width - static_cast<int>(end - buf); pad > 0; --pad) out.push_back(u'0');
  for (char* p = buf; p != end; ++p) out.push_back(static_cast<char16_t>(*p));
}

// Writes "YYYY-MM-DD", then " HH:MM" unless the time is exactly midnight. The divisions truncate
// toward zero, so the sums count on ticks not being negative.
void AppendDate(std::int64_t ticks, std::u16string& out) {
  // Days since 0001-01-01 to a civil date (proleptic Gregorian), counted from
  // 0000-03-01 so leap days fall at the end of each year.
  const std::int64_t days = ticks / kTicksPerDay;
  const std::int64_t minutes = (ticks % kTicksPerDay) / kTicksPerMinute;
  // Tests the whole remainder, not the minutes: 30 seconds past midnight still prints " 00:00",
  // though the seconds themselves are never shown.
  const bool midnight = ticks % kTicksPerDay == 0;
  // 0000-03-01 lies 306 days before 0001-01-01. For day 59 this gives z = 365, then yoe = 1, doy =
  // 0 and mp = 0, which comes out as 0001-03-01.
  const std::int64_t z = days + 306;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days gathered so far so that dividing by 365 gives the year within the
  // 400-year era, 0 to 399. The last term matters only on the era's final day, 146096, which would
  // otherwise land in year 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March as 0. Five months from March take 153 days (31+30+31+30+31), so
  // this line and the next turn a day of the year into month and day without a table.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year: day 0 has yoe = 0 and month 1, giving year 1.
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  AppendDigits(out, year, 4);
  out.push_back(u'-');
  AppendDigits(out, month, 2);
  out.push_back(u'-');
  AppendDigits(out, day, 2);
  if (midnight) return;
  out.push_back(u' ');
  AppendDigits(out, minutes / 60, 2);
  out.push_back(u':');
  AppendDigits(out, minutes % 60, 2);
}

// Declared ahead because lists and their items call each other, passing the depth along.
void AppendStrAt(const Value& value, std::u16string& out, int depth);

// Joins the items with ", " and no brackets, so a list within a list reads flat: [1, [2, 3]] gives
// "1, 2, 3". The outermost list has depth 0. When the limit is hit, the text appended so far stays
// in the output.
void AppendListItems(const Value& list, std::u16string& out, int depth) {
  if (depth > kMaxTextDepth) {
    throw WendrilException(u"The list is nested too deeply to show as text.", u"Limit");
  }
  const std::size_t count = ListCount(list);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += u", ";
    AppendStrAt(ListAt(list, i), out, depth + 1);
  }
}

void AppendStrAt(const Value& value, std::u16string& out, int depth) {
  const Value& v = Unwrap(value);
  switch (v.Kind()) {
    case ValueKind::Unset:
    // Null adds nothing, but the list's separators remain: [1, null, 2] gives "1, , 2".
    case ValueKind::Null:
      return;
    case ValueKind::Text:
      out += v.TextView();
      return;
    case ValueKind::Bool:
      out += v.AsBool() ? u"true" : u"false";
      return;
    case ValueKind::Number:
      AppendNumber(v.AsNumber(), out);
      return;
    case ValueKind::BigInt:
      out += v.As<BigIntObject>()->Get().ToDecimal();
      return;
    case ValueKind::Date:
      AppendDate(v.Ticks(), out);
      return;
    case ValueKind::List:
    case ValueKind::TypedList:
    case ValueKind::Range:
      AppendListItems(v, out, depth);
      return;
    case ValueKind::Map:
    case ValueKind::Record:
    case ValueKind::Error:
      // From here down the JSON writer takes over, with its own nesting limit; the depth counted
      // here is not passed on.
      out += ToJson(v, false);
      return;
    case ValueKind::Set:
    case ValueKind::Uuid:
    case ValueKind::Regex:
    case ValueKind::Function:
    case ValueKind::Object:
    case ValueKind::Refined:
    case ValueKind::Host: {
      HeapObject* object = v.Object();
      if (IWObject* w = object->AsWObject()) {
        out += w->ToText();
      } else {
        out += object->OwnText();
      }
      return;
    }
  }
}

}  // namespace

// Makes no check of the kind itself, so the caller must already know that the value is a refined
// one. The result is a reference, not a copy.
const Value& Detail::UnwrapRefined(const Value& value) noexcept {
  return value.As<RefinedValue>()->Base();
}

std::u16string TypeOf(const Value& value) {
  const Value& v = Unwrap(value);
  switch (v.Kind()) {
    case ValueKind::Unset:
    case ValueKind::Null:
      return u"null";
    case ValueKind::Bool:
      return u"bool";
    case ValueKind::Number:
    case ValueKind::BigInt:
      return u"number";
    case ValueKind::Text:
      return u"string";
    case ValueKind::Date:
      return u"date";
    case ValueKind::List:
    case ValueKind::TypedList:
    case ValueKind::Range:
      return u"list";
    case ValueKind::Map:
    case ValueKind::Record:
    case ValueKind::Error:
      return u"map";
    case ValueKind::Function:
      return u"fn";
    case ValueKind::Set:
    case ValueKind::Uuid:
    case ValueKind::Regex:
    case ValueKind::Object:
    case ValueKind::Refined:
    case ValueKind::Host: {
      HeapObject* object = v.Object();
      // Asked before the object's own type name, so an object that can be called reports "fn"
      // whatever name it carries.
      if (object->AsCallable()) return u"fn";
      if (IWObject* w = object->AsWObject()) return w->TypeName();
      return std::u16string(object->ClassName());
    }
  }
  return u"null";
}

// Text is copied straight out; everything else goes through the same walk as AppendStr, starting
// at depth 0.
std::u16string ToStr(const Value& value) {
  const Value& v = Unwrap(value);
  if (v.IsText()) return std::u16string(v.TextView());
  std::u16string out;
  AppendStrAt(v, out, 0);
  return out;
}

void AppendStr(const Value& value, std::u16string& out) { AppendStrAt(value, out, 0); }

// Gives back existing text where it can: a text value is returned as it is, without its
// refinement, and null, true and false share one value each. Other kinds build a new text on every
// call.
Value ToStrValue(const Value& value) {
  // Shared by every thread; immortal, so sharing costs no counting.
  static const Value kEmpty = [] {
    Value v = Value::Text(u"");
    v.Object()->MakeImmortal();
    return v;
  }();
  static const Value kTrue = [] {
    Value v = Value::Text(u"true");
    v.Object()->MakeImmortal();
    return v;
  }();
  static const Value kFalse = [] {
    Value v = Value::Text(u"false");
    v.Object()->MakeImmortal();
    return v;
  }();
  const Value& v = Unwrap(value);
  if (v.IsText()) return v;
  if (v.IsNull() || v.IsUnset()) return kEmpty;
  if (v.IsBool()) return v.AsBool() ? kTrue : kFalse;
  return Value::Text(ToStr(v));
}

// The table is filled once, on the first call, and indexed by the code unit itself. Empty text,
// longer text and units from 128 up get a new value.
Value UnitText(std::u16string_view text) {
  // Code units below 128: the one-unit texts a plain text is made of.
  constexpr std::size_t kUnits = 128;
  static const std::array<Value, kUnits> kTexts = [] {
    std::array<Value, kUnits> texts;
    for (std::size_t unit = 0; unit < kUnits; ++unit) {
      const char16_t one = static_cast<char16_t>(unit);
      texts[unit] = Value::Text(std::u16string_view(&one, 1));
      texts[unit].Object()->MakeImmortal();
    }
    return texts;
  }();
  if (text.size() == 1 && text[0] < kUnits) return kTexts[text[0]];
  return Value::Text(text);
}

// Indexes by UTF-16 unit, with negative positions counted from the end: for 5 units, -1 is the
// last and -6 gives an empty Value.
Value TextItem(std::u16string_view text, std::int64_t at) {
  const auto count = static_cast<std::int64_t>(text.size());
  if (at < 0) at += count;
  if (at < 0 || at >= count) return Value();
  const auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  const auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  const auto unit = static_cast<std::size_t>(at);
  const char16_t c = text[unit];
  // Either half of a surrogate pair yields the whole pair, so in "a" plus one pair, positions 1
  // and 2 return the same text. A half without its partner falls through and is returned alone.
  if (low(c) && unit > 0 && high(text[unit - 1])) return Value::Text(text.substr(unit - 1, 2));
  if (high(c) && at + 1 < count && low(text[unit + 1])) return Value::Text(text.substr(unit, 2));
  return UnitText(text.substr(unit, 1));
}

// Counts UTF-16 units: 40 pass unchanged, while 41 become the first 40 plus an ellipsis.
std::u16string Shorten(std::u16string_view text) {
  if (text.size() <= 40) return std::u16string(text);
  std::u16string out(text.substr(0, 40));
  out.push_back(u'\u2026');
  return out;
}

// Gives phrases such as "null", "the string 'abc'" or "a list (1, 2)". The full text is built
// before it is shortened, so a list nested past the text limit raises its error from here too.
std::u16string Describe(const Value& value) {
  const Value& v = Unwrap(value);
  if (v.IsNull() || v.IsUnset()) return u"null";
  if (v.IsText()) return u"the string '" + Shorten(v.TextView()) + u"'";
  if (v.IsFunction() || (v.IsHeap() && v.Object()->AsCallable())) return u"a function";
  const std::u16string type = TypeOf(v);
  // "an ip", "an email", but "a uuid" and "a url": they are read letter by letter.
  const bool spelled = type.starts_with(u"uu") || type.starts_with(u"url");
  return (spelled ? u"a" : Article(type)) + u" " + type + u" (" + Shorten(ToStr(v)) + u")";
}

// Goes by the first letter alone, in either case, not by the sound; Describe therefore handles its
// spelled-out names before asking.
std::u16string Article(std::u16string_view word) {
  if (word.empty()) return u"a";
  const char32_t c = Syntax::TextCase::LowerOf(word[0]);
  return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u' ? u"an" : u"a";
}

std::u16string OrList(const std::vector<std::u16string>& words) {
  if (words.empty()) return u"";
  std::u16string out = words[0];
  for (std::size_t i = 1; i < words.size(); ++i) {
    // Only the last word is joined with "or": "a", "a or b", "a, b or c".
    out += i + 1 == words.size() ? u" or " : u", ";
    out += words[i];
  }
  return out;
}

// Works in one pass over the input, so the ampersands it adds are not escaped again. Text that is
// already escaped is: "&lt;" becomes "&amp;lt;".
std::u16string HtmlEscape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'"':
        out += u"&quot;";
        break;
      case u'&':
        out += u"&amp;";
        break;
      case u'\'':
        out += u"&#39;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The argument lands right after "not by", so it needs its own article, as in "a number".
std::u16string DateMovesOnlyByDuration(std::u16string_view kind_of_value) {
  return u"A date moves by a duration ($date + 1d, $date - 2h) or by calendar units "
         u"($date->add(days: 1)), not by " +
         std::u16string(kind_of_value) + u".";
}

// Anything that is not a list counts as 0, so a loop over it simply does nothing.
std::size_t ListCount(const Value& list) {
  const Value& v = Unwrap(list);
  if (v.IsRange()) return static_cast<std::size_t>(v.As<NumberRange>()->Count());
  if (v.IsList()) return v.As<ListObject>()->Count();
  return 0;
}

// Does not compare the index with ListCount here; callers keep below it, as AppendListItems does.
Value ListAt(const Value& list, std::size_t index) {
  const Value& v = Unwrap(list);
  if (v.IsRange()) return v.As<NumberRange>()->At(index);
  if (v.IsList()) return v.As<ListObject>()->At(index);
  return Value();
}

}  // namespace Wendril::Core::Values
