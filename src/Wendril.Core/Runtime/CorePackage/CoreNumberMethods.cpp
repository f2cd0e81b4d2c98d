// The methods of numbers. A big whole number stays exact where a method keeps whole numbers
// (round, floor, ceil, abs, to_int); the others read it as its nearest double.
#include <cmath>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/CorePackage/MethodSupport.h"
#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/NumberCast.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"

namespace Wendril::Core {
namespace {

using namespace Methods;

// The receiver as a double, which the methods below use once a big whole number is out of the way.
// The result of TryNumber isn't checked: if it writes nothing, the answer is 0.
double N(const Value& receiver) {
  double number = 0;
  Values::TryNumber(Values::Unwrap(receiver), number);
  return number;
}

bool IsBig(const Value& receiver) { return Values::Unwrap(receiver).IsBigInt(); }

// Half away from zero.
double RoundHalfAway(double x) { return std::round(x); }

// A big whole number has no fraction, so it comes back unchanged whatever digits says. Otherwise
// the number is scaled up, rounded and scaled down: 1.25 with 1 digit goes to 12.5, then 13, then
// 1.3.
Value Round(const Value& receiver, CallContext& context) {
  if (IsBig(receiver)) return receiver;
  const double x = N(receiver);
  int digits = 0;
  if (ArgSet(context, 0, u"digits"))
    digits = std::clamp<std::int32_t>(Int(context, 0, u"digits"), 0, 15);
  // Doubles this large have no fraction left to round. The test is written as a negation so that
  // NaN also leaves here.
  if (!(std::fabs(x) < 1e16)) return Value::Number(x);
  if (digits == 0) return Value::Number(RoundHalfAway(x));
  const double scale = std::pow(10.0, digits);
  const double scaled = x * scale;
  if (!std::isfinite(scaled)) return Value::Number(x);
  return Value::Number(RoundHalfAway(scaled) / scale);
}

Value Floor(const Value& receiver, CallContext&) {
  return IsBig(receiver) ? receiver : Value::Number(std::floor(N(receiver)));
}

Value Ceil(const Value& receiver, CallContext&) {
  return IsBig(receiver) ? receiver : Value::Number(std::ceil(N(receiver)));
}

// A big number is negated as a BigInt, which keeps it exact, and Settle turns the result into a
// value. One that isn't negative is returned as it came.
Value Abs(const Value& receiver, CallContext&) {
  if (IsBig(receiver)) {
    BigInt whole;
    WholeNumbers::TryWhole(Values::Unwrap(receiver), whole);
    return whole.Sign() < 0 ? WholeNumbers::Settle(-whole) : receiver;
  }
  return Value::Number(std::fabs(N(receiver)));
}

Value Min(const Value& receiver, CallContext& context) {
  const double a = N(receiver), b = Num(context, 0, u"other");
  // Each comparison with NaN is false, so without this line a NaN receiver would give the other
  // number.
  if (std::isnan(a) || std::isnan(b)) return Value::Number(NAN);
  // Numbers that compare equal can still differ as 0 and -0. Min picks -0 when either is -0.
  if (a == b) return Value::Number(std::signbit(a) ? a : b);
  return Value::Number(a < b ? a : b);
}

Value Max(const Value& receiver, CallContext& context) {
  const double a = N(receiver), b = Num(context, 0, u"other");
  if (std::isnan(a) || std::isnan(b)) return Value::Number(NAN);
  // The counterpart of the rule in Min: 0 wins over -0.
  if (a == b) return Value::Number(std::signbit(a) ? b : a);
  return Value::Number(a > b ? a : b);
}

// The limits are checked before the receiver, so a min above max is an error even when the number
// is NaN.
Value Clamp(const Value& receiver, CallContext& context) {
  const double low = Num(context, 0, u"min"), high = Num(context, 1, u"max");
  if (low > high) {
    throw WendrilException(u"->clamp() needs min (" + Values::FormatNumber(low) +
                               u") to be at most max (" + Values::FormatNumber(high) + u").",
                           u"Argument");
  }
  const double x = N(receiver);
  // NaN would otherwise come back as max, because std::min returns its first argument when the
  // comparison is false.
  if (std::isnan(x)) return Value::Number(x);
  return Value::Number(x < low ? low : std::min(high, x));
}

// The registered signature allows a default, but a number needs no conversion that could fail, so
// it isn't read.
Value ToNumber(const Value& receiver, CallContext&) { return receiver; }

// Drops the fraction towards zero: -2.7 gives -2, where floor gives -3.
Value ToInt(const Value& receiver, CallContext&) {
  return IsBig(receiver) ? receiver : Value::Number(std::trunc(N(receiver)));
}

Value Increment(const Value& receiver, CallContext&) { return Value::Number(N(receiver) + 1); }
Value Decrement(const Value& receiver, CallContext&) { return Value::Number(N(receiver) - 1); }

bool LowBit(const Value& receiver, int wanted) {
  if (IsBig(receiver)) {
    BigInt whole;
    WholeNumbers::TryWhole(Values::Unwrap(receiver), whole);
    return static_cast<int>(mpz_odd_p(whole.Raw()) != 0) == wanted;
  }
  const double r = std::fmod(N(receiver), 2.0);
  // fmod keeps the sign of the number, so -3 leaves -1 and an odd number has to be tested for both
  // signs.
  return wanted == 0 ? r == 0 : (r == 1 || r == -1);
}
Value IsEven(const Value& receiver, CallContext&) { return Value::Boolean(LowBit(receiver, 0)); }
Value IsOdd(const Value& receiver, CallContext&) { return Value::Boolean(LowBit(receiver, 1)); }

Value Times(const Value& receiver, CallContext& context) {
  const auto count = TryTruncate<std::int32_t>(N(receiver));
  // This comes before the function argument is read, so a count below 1 gives the empty list even
  // when no function was passed.
  if (!count || *count < 1) return MakeList({});
  ItemCall call(context, Fn(context, 0, u"fn"));
  std::vector<Value> out;
  // Reserves at most 1048576 places up front, so a huge count doesn't claim its memory before the
  // first call. The list still grows past that.
  out.reserve(static_cast<std::size_t>(std::min<std::int32_t>(*count, 1 << 20)));
  for (std::int32_t i = 0; i < *count; ++i) out.push_back(call.One(Value::Number(i)));
  return MakeList(std::move(out));
}

// Digits of |x| with `decimals` places, grouped by thousands when asked.
std::u16string Fixed(double x, int decimals, bool grouped) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(x));
  std::string digits(buffer);
  // Without a point find gives npos, and substr then takes the whole text.
  std::string whole = digits.substr(0, digits.find('.'));
  const std::string fraction =
      digits.find('.') == std::string::npos ? std::string() : digits.substr(digits.find('.'));
  if (grouped) {
    // Works from the right, so a comma put in doesn't shift the places still to come: 1234567 gets
    // one at 4, then one at 1, giving 1,234,567. Stopping above 0 avoids a leading comma.
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(at, ",");
  }
  std::string out = whole + fraction;
  // A number that prints as zero loses its sign, so -0.004 with 2 places is 0.00 and not -0.00.
  bool zero = true;
  for (char c : out) zero = zero && (c == '0' || c == '.' || c == ',');
  if (std::signbit(x) && !zero) out = "-" + out;
  return std::u16string(out.begin(), out.end());
}

// Rounding half away from zero at `decimals` places before printing, as the format patterns do.
double HalfAway(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = x * scale;
  // Past this size the scaled number has no fraction to round, and an overflow to infinity would
  // spoil the division, so x goes back as it is.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 1e16) return x;
  // Printing alone would turn 2.5 with no places into 2, since an exact half goes to the even
  // digit there; std::round makes it 3.
  const double rounded = std::round(scaled);
  // Printing a representable neighbour of a half must not round the other way.
  return rounded / scale;
}

// Reads the pattern in one of two ways: a letter n, f or p with up to two digits, or else a
// picture of 0s and #. A big whole number is formatted as its nearest double.
Value Format(const Value& receiver, CallContext& context) {
  const double x = N(receiver);
  const Value* arg = Arg(context, 0, u"pattern");
  const std::u16string pattern = arg ? Values::ToStr(*arg) : u"N0";
  auto refuse = [&]() -> Value {
    throw WendrilException(u"'" + pattern +
                               u"' isn't a number format. Use one such as N2 (1,234.50), 0.00 or "
                               u"P0.",
                           u"Argument");
  };
  if (pattern.empty()) return Value::Text(Values::FormatNumber(x));
  // NaN and the infinities have no digits to arrange. They return before the pattern is examined,
  // so here a bad pattern isn't refused.
  if (!std::isfinite(x)) return Value::Text(Values::FormatNumber(x));
  // Setting this bit makes an ASCII capital small, so N2 and n2 mean the same.
  const auto letter = static_cast<char16_t>(pattern[0] | 0x20);
  bool standard = pattern.size() <= 3 && (letter == u'n' || letter == u'f' || letter == u'p');
  int precision = -1;
  if (standard && pattern.size() > 1) {
    precision = 0;
    for (std::size_t i = 1; i < pattern.size(); ++i) {
      // Something other than a digit sends the pattern on to the picture branch, where the
      // precision worked out here isn't used.
      if (pattern[i] < u'0' || pattern[i] > u'9') standard = false;
      precision = precision * 10 + (pattern[i] - u'0');
    }
  }
  if (standard) {
    // The -1 marks a letter without digits, which gets 2 places: N prints like N2.
    if (precision < 0) precision = 2;
    if (letter == u'p') {
      // Multiplying comes before rounding, so the places count for the percentage: 0.256 with P0
      // becomes 25.6, then 26 %.
      return Value::Text(Fixed(HalfAway(x * 100, precision), precision, true) + u" %");
    }
    return Value::Text(Fixed(HalfAway(x, precision), precision, letter == u'n'));
  }
  // A picture of 0s and # with at most one point and optional grouping commas.
  std::size_t point = pattern.find(u'.');
  // For the picture 0.0# these end as min_whole 1, decimals 2 and min_decimals 1: round to two
  // places, but always show one.
  int min_whole = 0, decimals = 0, min_decimals = 0;
  bool grouped = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    const bool after = point != std::u16string::npos && i > point;
    if (c == u'0') {
      if (after) {
        ++decimals;
        ++min_decimals;
      } else {
        ++min_whole;
      }
    } else if (c == u'#') {
      if (after) ++decimals;
    } else if (c == u',' && !after) {
      // One comma anywhere before the point groups the whole number by thousands; its place in the
      // picture doesn't matter.
      grouped = true;
    } else if (c != u'.' || i != point) {
      // Reached by any other character, a second point, or a comma after the point.
      return refuse();
    }
  }
  // Printed without grouping, because zeros may still be put in front and the commas must count
  // those too.
  std::u16string text = Fixed(HalfAway(x, decimals), decimals, false);
  const bool negative = !text.empty() && text[0] == u'-';
  // The sign is set aside so that the padding zeros go between it and the digits.
  if (negative) text.erase(0, 1);
  std::size_t dot = text.find(u'.');
  std::u16string whole = text.substr(0, dot);
  std::u16string fraction = dot == std::u16string::npos ? u"" : text.substr(dot + 1);
  // Drops the zeros that only a # asked for: 1.50 under 0.0# becomes 1.5.
  while (static_cast<int>(fraction.size()) > min_decimals && !fraction.empty() &&
         fraction.back() == u'0') {
    fraction.pop_back();
  }
  // Without a 0 before the point a lone zero isn't shown, so 0.5 under #.## gives .5.
  if (whole == u"0" && min_whole == 0) whole.clear();
  while (static_cast<int>(whole.size()) < min_whole) whole.insert(0, 1, u'0');
  if (grouped) {
    // Grouping follows the padding: 12 under 0,000 is first 0012 and then 0,012.
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(at, u",");
  }
  std::u16string out = (negative ? u"-" : u"") + whole;
  if (!fraction.empty()) out += u"." + fraction;
  return Value::Text(out);
}

// The whole number a value stands for, or the Argument error naming `label`.
BigInt WholeOf(const Value& value_in, std::u16string_view label) {
  const Value& value = Values::Unwrap(value_in);
  BigInt whole;
  if (WholeNumbers::TryWhole(value, whole)) return whole;
  const std::u16string shown =
      value.IsNumber() ? Values::FormatNumber(value.AsNumber()) : Values::Describe(value);
  throw WendrilException(u"->bits() works on whole numbers, but " + std::u16string(label) +
                             u" is " + shown + u". Round it first: ->round().",
                         u"Argument");
}

// Does exactly one bit operation on whole numbers of any size. It counts what was asked for,
// refuses none or several, and only then reads the operand.
Value Bits(const Value& receiver, CallContext& context) {
  const BigInt n = WholeOf(receiver, u"the number");
  // The order matters three times over: it gives the argument positions, the value of chosen, and
  // the cases of the switch. Position 4 is invert.
  static constexpr std::u16string_view kNames[] = {u"and", u"or", u"xor", u"shift"};
  int chosen = -1, asked = 0;
  const Value* operand = nullptr;
  for (int i = 0; i < 4; ++i) {
    const Value* v = ArgSet(context, static_cast<std::size_t>(i), kNames[i]);
    if (!v) continue;
    ++asked;
    chosen = i;
    operand = v;
  }
  const Value* invert = Arg(context, 4, u"invert");
  // An invert that is false counts as not given, so it can stand beside one of the others.
  const bool inverting = invert && invert->IsBool() && invert->AsBool();
  asked += inverting ? 1 : 0;
  if (asked == 0) {
    throw WendrilException(
        u"->bits() needs one of and:, or:, xor:, shift: or invert, as in 12->bits(and: 10).",
        u"Argument");
  }
  if (asked > 1) {
    throw WendrilException(
        u"->bits() does one step at a time: call it again for the next, as in "
        u"$flags->bits(and: 12)->bits(invert).",
        u"Argument");
  }
  BigInt result;
  if (inverting) {
    // Flips the bits as if the sign went on without end, so n becomes -n - 1: 12 gives -13.
    mpz_com(result.Raw(), n.Raw());
    return WholeNumbers::Settle(result);
  }
  const BigInt m = WholeOf(*operand, std::u16string(kNames[chosen]) + u":");
  // For 12 and 10, and gives 8, or gives 14 and xor gives 6.
  switch (chosen) {
    case 0:
      mpz_and(result.Raw(), n.Raw(), m.Raw());
      break;
    case 1:
      mpz_ior(result.Raw(), n.Raw(), m.Raw());
      break;
    case 2:
      mpz_xor(result.Raw(), n.Raw(), m.Raw());
      break;
    default: {
      if (m.Sign() >= 0) {
        // Zero stays zero however far it is shifted, so it leaves before the size limit can refuse
        // it.
        if (n.IsZero()) return Value::Number(0);
        // Past the size limit the result is one bit too big, which Settle refuses.
        const bool fits =
            mpz_cmp_ui(m.Raw(), 100000) <= 0 && n.BitLength() + mpz_get_ui(m.Raw()) <= 100000;
        if (fits) {
          mpz_mul_2exp(result.Raw(), n.Raw(), mpz_get_ui(m.Raw()));
        } else {
          // Avoids building the real result, which could take a vast amount of memory.
          mpz_setbit(result.Raw(), 100001);
        }
      } else {
        // A negative shift goes right, rounding down: -5 shifted by -1 is -3, not -2.
        BigInt by = -m;
        // When the shift exceeds the number's length, only the sign is left: -1 for a negative
        // number, 0 otherwise. It also keeps the distance small enough for mpz_get_ui.
        if (mpz_cmp_ui(by.Raw(), n.BitLength()) > 0) return Value::Number(n.Sign() < 0 ? -1 : 0);
        mpz_fdiv_q_2exp(result.Raw(), n.Raw(), mpz_get_ui(by.Raw()));
      }
    }
  }
  return WholeNumbers::Settle(result);
}

Value ToDate(const Value& receiver, CallContext&) {
  const double seconds = N(receiver);
  // Written as a negated range so that NaN is refused too. The lowest value lands exactly on tick
  // 0 with the epoch below.
  if (!(seconds >= -62135596800.0 && seconds <= 253402300799.0)) {
    throw WendrilException(
        Values::ToStr(receiver) + u" is not a Unix timestamp (seconds since 1970).", u"Format");
  }
  constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
  // Rounds to whole milliseconds, of 10000 ticks each: 1.5 seconds is 1500 milliseconds, or
  // 15000000 ticks.
  const auto millis = static_cast<std::int64_t>(std::nearbyint(seconds * 1000.0));
  const std::int64_t utc = kUnixEpochTicks + millis * 10000;
  // The ticks stored are those of the local clock, so the offset for that very moment is added and
  // the date is marked as local.
  return Value::Date(utc + DateTicks::LocalOffsetAtUtc(utc), DateKind::Local);
}

}  // namespace

// Ties each method name to its function and its signature text.
void CorePackage::RegisterNumberMethods(PackageBuilder& builder) {
  builder.Method(u"number", u"round", Round, u"digits?: number");
  builder.Method(u"number", u"floor", Floor, u"");
  builder.Method(u"number", u"ceil", Ceil, u"");
  builder.Method(u"number", u"abs", Abs, u"");
  builder.Method(u"number", u"min", Min, u"other: number");
  builder.Method(u"number", u"max", Max, u"other: number");
  builder.Method(u"number", u"bits", Bits, u"and|or|xor|shift?: number, invert?: bool");
  builder.Method(u"number", u"clamp", Clamp, u"min: number, max: number");
  builder.Method(u"number", u"to_date", ToDate, u"");
  builder.Method(u"number", u"to_number", ToNumber, u"default?");
  builder.Method(u"number", u"to_int", ToInt, u"");
  builder.Method(u"number", u"format", Format, u"pattern?");
  builder.Method(u"number", u"increment", Increment, u"");
  builder.Method(u"number", u"decrement", Decrement, u"");
  builder.Method(u"number", u"is_even", IsEven, u"");
  builder.Method(u"number", u"is_odd", IsOdd, u"");
  // A count below 1 gives the empty list without looking at the function.
  builder.Method(u"number", u"times", Times, u"fn(i)").ReadsArguments = [](const Value& receiver) {
    // The same test as at the start of Times. The two must change together, or a call could skip
    // an argument that Times then reads.
    const auto count = TryTruncate<std::int32_t>(N(receiver));
    return count && *count >= 1;
  };
}

}  // namespace Wendril::Core
