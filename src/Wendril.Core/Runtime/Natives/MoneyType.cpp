/*
 * Builds, reads and combines money values. A money value is a NativeText of type "money" whose
 * parts hold the amount as decimal text, the currency and, optionally, a table of exchange rates.
 * Text enters through Parse, which hands the checked amount to Of; the operators and Allocate also
 * finish in Of, so rounding and display text are settled in one place. Amount, Code, Digits and
 * Rates read the parts back and fall back to defaults when a part is absent. Addition goes through
 * big integers in minor units, while the other operators work on decimals and turn an overflow
 * into a Math error.
 */
#include "Wendril.Core/Runtime/Natives/MoneyType.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Natives/CurrencyType.h"
#include "Wendril.Core/Runtime/Natives/MoneyExchangeRates.h"
#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Natives/TextSupport.h"
#include "Wendril.Core/Runtime/Values/BigInt.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

using Decimal = Platform::Decimal;
namespace T = NativeTextSupport;

// Null when the unwrapped value isn't a NativeText; the helpers below rely on that to treat other
// values as having no parts.
const NativeText* TextOf(const Value& value) {
  return dynamic_cast<const NativeText*>(Values::Unwrap(value).Object());
}

// The pointer refers to a part held by the value's own object, so use it only while that value is
// alive.
const Value* PartOf(const Value& value, std::u16string_view name) {
  const NativeText* text = TextOf(value);
  return text ? text->Part(name) : nullptr;
}

bool IsMoney(const Value& value) {
  const NativeText* text = TextOf(value);
  return text && text->TypeName() == u"money";
}

// Decimal reads and writes char strings while the runtime's text is char16_t, so amounts pass
// through this pair in both directions.
std::string Narrow(std::u16string_view text) { return Syntax::Utf8::Encode(text); }
std::u16string Wide(std::string_view text) { return Syntax::Utf8::Decode(text); }

// The amount with exactly `digits` decimals (the amount has no more).
std::u16string Fixed(const Decimal& amount, int digits) {
  // With two digits, 9.5 gains one zero to become 9.50, and 12 first gains a point, then two
  // zeros, to become 12.00. The scale must not exceed `digits`: the difference is cast to an
  // unsigned size, so a negative one would turn into a huge count. Of meets this by rounding
  // first.
  std::string text = amount.ToString();
  int scale = amount.Scale();
  if (scale == 0 && digits > 0) text += ".";
  text.append(static_cast<std::size_t>(digits - scale), '0');
  return Wide(text);
}

// ASCII digits only, so digits of other scripts are refused before any text reaches the decimal
// parser.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// -?[0-9][0-9.,]* to the end of the text.
bool IsNumberText(std::u16string_view text) {
  // Deliberately loose: 1,2.3 passes here, so that Parse recognises the text as an amount with a
  // currency and can then explain what is wrong with the number itself.
  if (!text.empty() && text.front() == u'-') text.remove_prefix(1);
  if (text.empty() || !IsDigit(text.front())) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return IsDigit(c) || c == u'.' || c == u','; });
}

std::u16string_view TrimStart(std::u16string_view text) {
  while (!text.empty() && T::IsWhite(text.front())) text.remove_prefix(1);
  return text;
}
std::u16string_view TrimEnd(std::u16string_view text) {
  while (!text.empty() && T::IsWhite(text.back())) text.remove_suffix(1);
  return text;
}

// ^[0-9]+(\.[0-9]+)?$
bool IsPlain(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == 0) return false;
  if (i == text.size()) return true;
  if (text[i] != u'.' || i + 1 == text.size()) return false;
  for (++i; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

// ^[0-9]{1,3}(,[0-9]{3})+(\.[0-9]+)?$
bool IsGrouped(std::u16string_view text) {
  std::size_t point = text.find(u'.');
  std::u16string_view whole = text.substr(0, point);
  // The fraction keeps its point, so putting a 0 in front turns .50 into 0.50 and lets IsPlain
  // check it. A bare trailing point fails there too.
  if (point != std::u16string_view::npos && !IsPlain(u"0" + std::u16string(text.substr(point)))) {
    return false;
  }
  std::size_t comma = whole.find(u',');
  if (comma == std::u16string_view::npos || comma == 0 || comma > 3) return false;
  for (std::size_t i = 0; i < comma; ++i) {
    if (!IsDigit(whole[i])) return false;
  }
  // From the first comma on, the text must be blocks of four characters, a comma and three digits.
  // In 1,234,567 the rest is ",234,567", eight long, with commas at positions 0 and 4.
  std::u16string_view rest = whole.substr(comma);
  if (rest.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i % 4 == 0 ? rest[i] != u',' : !IsDigit(rest[i])) return false;
  }
  return true;
}

// Gives the signed coefficient and drops the scale: 9.50 held with scale 2 becomes 950. The caller
// has to keep track of the scale itself.
BigInt Big(const Decimal& d) {
  BigInt b = *BigInt::Parse(Wide(Decimal::Make(false, d.Coefficient(), 0)->ToString()));
  return d.Negative() ? -b : b;
}

// `n` must not be negative, because it is cast to unsigned. MinorUnits picks its branch so that
// the difference it passes is zero or more.
BigInt TenTo(int n) { return BigInt(10).Pow(static_cast<std::uint32_t>(n)); }

// The amount times the rate, in whole minor units of `digits` decimals,
// rounded once, halves away from zero.
BigInt MinorUnits(const Decimal& amount, const std::optional<Decimal>& rate, int digits) {
  // Coefficients multiply and scales add, so nothing is lost before the rounding. For 10.01 at a
  // rate of 0.855 and two digits, 1001 * 855 is 855855 with scale 5; dividing by 1000 leaves 855
  // and remainder 855, and twice the remainder reaches 1000, so the result is 856.
  BigInt m = Big(amount);
  int s = amount.Scale();
  if (rate && !(*rate == Decimal::FromInt(1))) {
    m = m * Big(*rate);
    s += rate->Scale();
  }
  if (s <= digits) return m * TenTo(digits - s);
  BigInt p = TenTo(s - digits), q, r;
  m.DivRem(p, q, r);
  // Doubling the remainder compares it with one half without fractions. A tie isn't below `p`, so
  // it goes on to the step away from zero, whose direction comes from the sign of the product.
  BigInt twice = r * BigInt(2);
  if (twice.CompareAbs(p) < 0) return q;
  return q + BigInt(m.Sign() < 0 ? -1 : 1);
}

[[noreturn]] void SumOutOfRange() {
  throw WendrilException(
      u"The result of adding these amounts is too large to represent exactly in money "
      u"arithmetic.",
      u"Math");
}

[[noreturn]] void ResultOutOfRange() {
  throw WendrilException(u"The result is too large to represent exactly in money arithmetic.",
                         u"Math");
}

// Places the point `digits` from the right: 1856 with two digits is 18.56. Throws the sum error
// when the total can't be held exactly.
Decimal FromMinorUnits(BigInt units, int digits) {
  // A coefficient wider than 96 bits is shortened only by removing trailing zeros that stand for
  // decimals, which leaves the value unchanged. A nonzero last digit, or no decimals left to give
  // up, means the sum can't be represented, and it is refused rather than rounded.
  while (units.BitLength() > 96) {
    BigInt q, r;
    units.DivRem(BigInt(10), q, r);
    if (digits == 0 || !r.IsZero()) SumOutOfRange();
    units = q;
    --digits;
  }
  std::string text = units.ToDecimal8();
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.erase(0, 1);
  // The loop above has limited the units to 96 bits, so building them up in 128 bits can't
  // overflow.
  unsigned __int128 c = 0;
  for (char ch : text) c = c * 10 + static_cast<unsigned>(ch - '0');
  std::optional<Decimal> d = Decimal::Make(negative, c, digits);
  if (!d) SumOutOfRange();
  return *d;
}

// Runs decimal arithmetic and turns its overflow into the runtime's own Math error. The arithmetic
// has to happen inside the callable; an operand computed before the call isn't covered.
template <typename F>
Decimal Checked(F&& f) {
  try {
    return f();
  } catch (const Platform::DecimalOverflow&) {
    ResultOutOfRange();
  }
}

// Rates are stored as decimal text, which Rates parses back, so they don't pass through a binary
// floating-point number on the way.
Value RatesValue(const std::map<std::u16string, Decimal>& table) {
  auto map = MapObject::Make();
  for (const auto& [code, rate] : table) map->Set(code, Value::Text(Wide(rate.ToString())));
  return Value::Object(map);
}

}  // namespace

// Tries a symbol in front, then a code in front, then a code behind, and validates the number only
// once one of them matches. `result` is written only on success, and each failure sets `problem`
// to a message for the user.
bool MoneyType::Parse(std::u16string_view text_in, Value& result,
                      std::optional<std::u16string>& problem) const {
  std::u16string_view text = T::Trim(text_in);
  if (text.empty()) {
    problem = u"it is empty";
    return false;
  }
  std::u16string code, number;
  bool negative = false, matched = false;
  // The symbol form: -? [£$€¥] \s* number.
  {
    std::u16string_view rest = text;
    bool neg = false;
    if (!rest.empty() && rest.front() == u'-') {
      neg = true;
      rest.remove_prefix(1);
    }
    static constexpr std::pair<char16_t, const char16_t*> kSymbols[] = {
        {u'£', u"GBP"}, {u'$', u"USD"}, {u'€', u"EUR"}, {u'¥', u"JPY"}};
    for (const auto& [symbol, symbol_code] : kSymbols) {
      if (rest.empty() || rest.front() != symbol) continue;
      std::u16string_view num = TrimStart(rest.substr(1));
      // A symbol followed by something other than a number leaves `matched` false, so the text
      // ends up at the general advice on how to write an amount.
      if (!IsNumberText(num)) break;
      // A minus may stand before or after the symbol, so -£5 and £-5 both work, but -£-5 is
      // refused instead of cancelling out.
      if (neg && num.front() == u'-') {
        problem = u"it has two minus signs";
        return false;
      }
      code = symbol_code;
      number = std::u16string(num);
      negative = neg;
      matched = true;
      break;
    }
  }
  if (!matched && text.size() >= 3 && IsLetter(text[0]) && IsLetter(text[1]) && IsLetter(text[2]) &&
      IsNumberText(TrimStart(text.substr(3)))) {
    code = std::u16string(text.substr(0, 3));
    number = std::u16string(TrimStart(text.substr(3)));
    matched = true;
  }
  // Any minus sign here belongs to the number, as in -5 GBP. A sign before a leading code, as in
  // -GBP 5, matches none of the forms.
  if (!matched && text.size() >= 3) {
    std::u16string_view letters = text.substr(text.size() - 3);
    std::u16string_view num = TrimEnd(text.substr(0, text.size() - 3));
    if (IsLetter(letters[0]) && IsLetter(letters[1]) && IsLetter(letters[2]) && IsNumberText(num)) {
      code = std::u16string(letters);
      number = std::u16string(num);
      matched = true;
    }
  }
  if (!matched) {
    // Minus signs are skipped only to choose the message: -9.50 is a proper number that lacks a
    // currency, while other text gets the full advice.
    std::u16string_view bare = text;
    while (!bare.empty() && bare.front() == u'-') bare.remove_prefix(1);
    problem = IsPlain(bare) || IsGrouped(bare)
                  ? u"it needs a currency, as in GBP 9.50, 9.50 GBP or £9.50"
                  : u"write it as a currency code and an amount, such as GBP 9.50 or 9.50 GBP, "
                    u"or with £, $, € or ¥ in front";
    return false;
  }
  // Codes may be typed in lower case; raising them first means the lookup and the messages below
  // see GBP for gbp.
  for (char16_t& c : code) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  // The sign moves into the flag because IsPlain and IsGrouped accept digits, points and commas
  // only.
  if (!number.empty() && number.front() == u'-') {
    number.erase(0, 1);
    negative = true;
  }
  // This is where the strict shape is enforced: 1,234.50 passes, while 1,23 and 1.234,50 are
  // refused rather than guessed at.
  if (!IsPlain(number) && !IsGrouped(number)) {
    problem = number +
              u" isn't an amount: the decimal point is . and , only groups thousands, as in "
              u"1,234.50";
    return false;
  }
  Value currency = CurrencyType::Find(code);
  if (currency.IsUnset()) {
    problem = code + u" isn't an ISO 4217 currency code";
    return false;
  }
  int digits = CurrencyType::Digits(currency);
  std::size_t point = number.find(u'.');
  int written = point == std::u16string::npos ? 0 : static_cast<int>(number.size() - point - 1);
  // Excess decimals are an error, not something to round away, and they are counted as written:
  // with two digits allowed, 9.500 has three and is refused even though its last digit is zero.
  if (written > digits) {
    problem = digits == 0 ? code + u" amounts are whole numbers"
                          : code + u" amounts have at most " + Values::FormatNumber(digits) +
                                u" decimal place" + (digits == 1 ? u"" : u"s");
    return false;
  }
  std::u16string plain;
  for (char16_t c : number) {
    if (c != u',') plain.push_back(c);
  }
  std::optional<Decimal> amount = Decimal::Parse(Narrow(plain));
  if (!amount) {
    problem = u"the amount is too large to represent exactly in money arithmetic";
    return false;
  }
  if (negative) amount = amount->Negate();
  result = Of(*amount, currency);
  return true;
}

Value MoneyType::Of(const Decimal& amount, const Value& currency_or_money) {
  std::map<std::u16string, Value> parts;
  Value currency = currency_or_money;
  // Given a money value, the new one takes over its currency and rates table, which is how results
  // of arithmetic keep the rates of the operand passed here.
  if (IsMoney(currency_or_money)) {
    if (const Value* c = PartOf(currency_or_money, u"currency")) currency = *c;
    if (const Value* rates = PartOf(currency_or_money, u"rates")) parts.emplace(u"rates", *rates);
  }
  int digits = CurrencyType::Digits(currency);
  Decimal rounded = amount.Round(digits);
  // An amount such as -0.004 rounds to zero; the default decimal replaces it so that no minus sign
  // or leftover scale shows in the text.
  if (rounded.IsZero()) rounded = Decimal();
  std::u16string text = Values::ToStr(currency) + u" " + Fixed(rounded, digits);
  // The part holds the unpadded decimal that Amount parses, while the display text above is padded
  // to the currency's digits.
  parts.emplace(u"amount", Value::Text(Wide(rounded.ToString())));
  parts.emplace(u"currency", currency);
  return NativeText::Make(u"money", std::move(text), std::move(parts));
}

// A missing or unreadable amount counts as zero, so a value that isn't money reads as 0 here
// instead of failing.
Platform::Decimal MoneyType::Amount(const Value& money) {
  const Value* amount = PartOf(money, u"amount");
  if (!amount) return Decimal();
  return Decimal::Parse(Narrow(Values::ToStr(*amount))).value_or(Decimal());
}

std::u16string MoneyType::Code(const Value& money) {
  const Value* currency = PartOf(money, u"currency");
  return currency ? Values::ToStr(*currency) : u"";
}

// Falls back to two decimals when the value has no currency part.
int MoneyType::Digits(const Value& money) {
  const Value* currency = PartOf(money, u"currency");
  return currency ? CurrencyType::Digits(*currency) : 2;
}

// None means the value carries no table, which differs from an empty one. Entries whose rate
// doesn't parse are left out.
std::optional<std::map<std::u16string, Platform::Decimal>> MoneyType::Rates(const Value& money) {
  const Value* rates = PartOf(money, u"rates");
  if (!rates || !rates->IsMap()) return std::nullopt;
  std::map<std::u16string, Decimal> table;
  for (const auto& entry : rates->As<MapObject>()->Snapshot()) {
    if (auto d = Decimal::Parse(Narrow(Values::ToStr(entry.Item)))) {
      table.emplace(Values::ToStr(entry.Key), *d);
    }
  }
  return table;
}

// The operators call this as a guard and ignore the result. The returned reference is to the
// caller's own `right`, so it lives only as long as that argument.
const Value& MoneyType::Same(const Value& left, const Value& right, std::u16string_view verb) {
  if (Code(left) == Code(right)) return right;
  throw WendrilException(u"Can't " + std::u16string(verb) + u" " + Values::ToStr(left) + u" and " +
                             Values::ToStr(right) +
                             u": they are in different currencies. Convert one to the other's "
                             u"currency first.",
                         u"Type");
}

// Finds the factor that turns the right currency into the left one. The left value's own table
// wins over the lookup, and a table on the right value isn't consulted. With { EUR: 0.8 } on a GBP
// amount, EUR 10 counts as GBP 8.
Platform::Decimal MoneyType::IncomingRate(const Value& left, const Value& right,
                                          const RateLookup* lookup) {
  std::u16string from = Code(right), to = Code(left);
  if (auto table = Rates(left)) {
    if (auto it = table->find(from); it != table->end()) return it->second;
  }
  // Both the pointer and the function it points to may be empty; either way the search ends in the
  // error below.
  if (lookup && *lookup) {
    if (std::optional<Decimal> rate = (*lookup)(from, to)) return *rate;
  }
  throw WendrilException(u"Can't add " + Values::ToStr(left) + u" and " + Values::ToStr(right) +
                             u": they are in different currencies. Pass a rate to ->add() or "
                             u"register " +
                             from + u" to " + to + u" with @set_exchange_rate().",
                         u"Type");
}

// The result is in the left currency and keeps the left rates table. An explicit `rate` takes
// precedence over IncomingRate; `display` only names the rate in the error text.
Value MoneyType::Add(const Value& left, const Value& right, const RateLookup* lookup,
                     std::optional<Decimal> rate, std::u16string_view display) {
  if (Code(left) == Code(right)) {
    if (rate && !(*rate == Decimal::FromInt(1))) {
      throw WendrilException(u"The rate for " + std::u16string(display) +
                                 u" must be 1 when both amounts are in " + Code(left) + u".",
                             u"Argument");
    }
    rate = std::nullopt;
  } else if (!rate) {
    rate = IncomingRate(left, right, lookup);
  }
  int digits = Digits(left);
  // The foreign amount is rounded to the left currency's minor units before the sum. GBP 10 plus
  // EUR 10.01 at 0.855 is 1000 + 856, or GBP 18.56.
  BigInt sum =
      MinorUnits(Amount(left), std::nullopt, digits) + MinorUnits(Amount(right), rate, digits);
  return Of(FromMinorUnits(std::move(sum), digits), left);
}

// Refuses NaN, infinities and magnitudes above 1e15. A number the decimal conversion can't give
// becomes zero, which Divisor then rejects when it is used to divide.
Platform::Decimal MoneyType::Factor(double number) {
  if (!std::isfinite(number) || std::fabs(number) > 1e15) {
    throw WendrilException(Values::FormatNumber(number) + u" is too large to use with money.",
                           u"Math");
  }
  return Decimal::FromDouble(number).value_or(Decimal());
}

const Platform::Decimal& MoneyType::Divisor(const Decimal& divisor) {
  if (divisor.IsZero()) throw WendrilException(u"Division by zero.", u"Math");
  return divisor;
}

std::vector<Value> MoneyType::Allocate(const Value& money, const std::vector<Decimal>& ratios) {
  int digits = Digits(money);
  Decimal amount = Amount(money);
  // Works on the absolute amount and restores the sign at the end, so a negative amount splits
  // into the same figures as its positive twin.
  Decimal units = Checked([&] {
    return Decimal::Multiply(
        amount.Negative() ? amount.Negate() : amount,
        *Decimal::Parse("1" + std::string(static_cast<std::size_t>(digits), '0')));
  });
  Decimal total;
  for (const Decimal& r : ratios) total = Checked([&] { return Decimal::Add(total, r); });
  std::vector<Decimal> shares, remainders;
  Decimal given;
  for (const Decimal& r : ratios) {
    Decimal exact = Checked([&] { return Decimal::Divide(Decimal::Multiply(units, r), total); });
    Decimal share = exact.Floor();
    shares.push_back(share);
    remainders.push_back(Decimal::Subtract(exact, share));
    given = Decimal::Add(given, share);
  }
  Decimal leftover = Decimal::Subtract(units, given);
  std::vector<std::size_t> order(ratios.size());
  std::iota(order.begin(), order.end(), 0);
  // Largest fraction first. The sort has to be stable so that equal fractions favour the earlier
  // ratio and the split is repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return Decimal::Compare(remainders[a], remainders[b]) > 0;
  });
  auto left = static_cast<std::size_t>(leftover.ToDouble());
  for (std::size_t i = 0; i < left && i < order.size(); ++i) {
    shares[order[i]] = Decimal::Add(shares[order[i]], Decimal::FromInt(1));
  }
  std::vector<Value> parts;
  for (const Decimal& share : shares) {
    // The coefficient equals the unit count only at scale 0, hence the trim. Rebuilding it with
    // scale `digits` turns 334 into 3.34, and Of adds the currency and rates of `money`.
    Decimal minor = *Decimal::Make(amount.Negative(), share.Trimmed().Coefficient(), 0);
    parts.push_back(Of(*Decimal::Make(minor.Negative(), minor.Coefficient(), digits), money));
  }
  return parts;
}

std::optional<Platform::Decimal> MoneyType::TryRate(const Value& value) {
  const Value& v = Values::Unwrap(value);
  if (!v.IsNumber()) return std::nullopt;
  double number = v.AsNumber();
  if (!std::isfinite(number) || number <= 0) return std::nullopt;
  char buffer[64];
  // to_chars writes the shortest text that reads back as the same double, so 0.8 becomes exactly
  // 0.8 in decimal rather than its long binary expansion.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (ec != std::errc()) return std::nullopt;
  std::optional<Decimal> rate = Decimal::ParseFloat(std::string_view(buffer, end - buffer));
  // Converting back must give the same double. A rate too small or too precise for the decimal is
  // refused this way instead of being silently altered.
  if (!rate || rate->IsZero() || rate->ToDouble() != number) return std::nullopt;
  return rate;
}

// The throwing form of TryRate, for callers that can't go on without a rate.
Platform::Decimal MoneyType::RequireRate(const Value& value) {
  if (std::optional<Decimal> rate = TryRate(value)) return *rate;
  throw WendrilException(u"An exchange rate must be a positive finite number in decimal range.",
                         u"Argument");
}

// Stops at the first problem, so after a failure `table` may hold the entries read before it and
// shouldn't be used.
std::optional<std::u16string> MoneyType::ReadRates(const Value& value,
                                                   std::map<std::u16string, Decimal>& table) {
  table.clear();
  const Value& v = Values::Unwrap(value);
  if (!v.IsMap()) {
    return u"Money rates must be a map of currency codes to positive numbers, such as { EUR: 0.8 "
           u"}.";
  }
  for (const auto& entry : v.As<MapObject>()->Snapshot()) {
    std::u16string key = Values::ToStr(entry.Key);
    Value currency = CurrencyType::Find(key);
    if (currency.IsUnset())
      return u"'" + key + u"' in money rates must be an ISO 4217 currency code.";
    std::u16string code = Values::ToStr(currency);
    std::optional<Decimal> rate = TryRate(entry.Item);
    if (!rate) {
      return u"The money rate for " + code + u" must be a positive finite number in decimal range.";
    }
    // Duplicates are judged by the text of the currency found, not by the key as written, so two
    // keys that lead to the same currency are reported.
    if (!table.emplace(code, *rate).second) {
      return u"The money rates map lists " + code + u" more than once.";
    }
  }
  return std::nullopt;
}

std::optional<std::u16string> MoneyType::RatesProblem(const Value& value) {
  std::map<std::u16string, Decimal> table;
  return ReadRates(value, table);
}

// `money` must be a money value, because its text is used without a null check. Bad rates throw a
// Type error.
Value MoneyType::WithRates(const Value& money, const Value& rates) {
  std::map<std::u16string, Decimal> table;
  if (auto problem = ReadRates(rates, table)) throw WendrilException(*problem, u"Type");
  const NativeText* text = TextOf(money);
  std::map<std::u16string, Value> parts;
  // Only these two parts are copied, so the new table replaces an earlier one instead of merging
  // with it. The display text is reused because rates don't appear in it.
  for (const char16_t* name : {u"amount", u"currency"}) {
    if (const Value* part = text->Part(name)) parts.emplace(name, *part);
  }
  parts.emplace(u"rates", RatesValue(table));
  return NativeText::Make(u"money", text->Text(), std::move(parts));
}

// An empty list means there is nothing to complain about, which includes values that aren't money
// and options without rates.
std::vector<std::u16string> MoneyType::OptionProblems(const Value& value,
                                                      const MapObject& options) const {
  Value rates;
  if (!IsMoney(value) || !options.TryGet(u"rates", rates)) return {};
  if (auto problem = RatesProblem(rates)) return {*problem};
  return {};
}

// Amounts in different currencies are simply unequal, without conversion or error. Rates tables
// play no part in the comparison.
const Equality& MoneyType::GetEquality() const {
  static const Equality equality{u"value", [](const Value& a, const Value& b) {
                                   return Code(a) == Code(b) &&
                                          Decimal::Compare(Amount(a), Amount(b)) == 0;
                                 }};
  return equality;
}

// Unlike equality, ordering throws for different currencies, because without a rate neither amount
// can be called the larger.
const Ordering& MoneyType::GetOrdering() const {
  static const Ordering ordering{u"value", [](const Value& a, const Value& b) {
                                   Same(a, b, u"compare");
                                   return Decimal::Compare(Amount(a), Amount(b));
                                 }};
  return ordering;
}

void MoneyType::DeclareOperators(NativeOperators& ops) const {
  ops.Binary(u"+", u"money", u"money", u"money",
             u"Adds in the left currency. For a foreign amount, uses the left amount's rates "
             u"table, then @set_exchange_rate() or the project's money.exchange_rates setting.",
             [](const Value& a, const Value& b) {
               // The host is fetched when the operator runs, not when it is declared, so each
               // addition uses the host current at that moment.
               WendrilHost* host = Interpreter::OperatorHost();
               RateLookup lookup = [host](std::u16string_view from, std::u16string_view to) {
                 return MoneyExchangeRates::TryGet(host, u"", from, to);
               };
               // Passing the address of a local is fine here, since Add uses the lookup only
               // during the call.
               return Add(a, b, &lookup, std::nullopt, u"->add()");
             })
      .Binary(u"-", u"money", u"money", u"money",
              u"The second amount taken from the first, in one currency: GBP 10 - GBP 0.50 is "
              u"GBP 9.50.",
              [](const Value& a, const Value& b) {
                // Subtraction doesn't convert: a rates table on the left amount helps + but not -.
                Same(a, b, u"subtract");
                return Of(Checked([&] { return Decimal::Subtract(Amount(a), Amount(b)); }), a);
              })
      .Binary(u"*", u"money", u"number", u"money",
              u"The amount times a number, rounded to the currency's smallest unit: GBP 9.50 * 3 "
              u"is GBP 28.50.",
              [](const Value& a, const Value& b) {
                // The product is kept in decimal and rounded once by Of, so GBP 9.99 * 0.5 is
                // 4.995 and becomes GBP 5.00.
                Decimal factor = Factor(b.AsNumber());
                return Of(Checked([&] { return Decimal::Multiply(Amount(a), factor); }), a);
              })
      .Binary(u"*", u"number", u"money", u"money",
              u"The amount times a number, rounded to the currency's smallest unit: 3 * GBP 9.50 "
              u"is GBP 28.50.",
              [](const Value& a, const Value& b) {
                Decimal factor = Factor(a.AsNumber());
                return Of(Checked([&] { return Decimal::Multiply(factor, Amount(b)); }), b);
              })
      .Binary(u"/", u"money", u"number", u"money",
              u"The amount divided by a number, rounded to the currency's smallest unit: GBP 10 "
              u"/ 4 is GBP 2.50. Use ->split(n) to share it without losing pennies.",
              [](const Value& a, const Value& b) {
                // Divisor returns a reference to its argument, here a temporary that dies with
                // this statement, so the result must be copied into a value and not bound to a
                // reference.
                const Decimal divisor = Divisor(Factor(b.AsNumber()));
                return Of(Checked([&] { return Decimal::Divide(Amount(a), divisor); }), a);
              })
      .Binary(u"/", u"money", u"money", u"number",
              u"How many times the second amount fits in the first, in one currency: GBP 10 / "
              u"GBP 2.50 is 4.",
              [](const Value& a, const Value& b) {
                Same(a, b, u"divide");
                // A second amount of zero raises the division error before any arithmetic takes
                // place.
                const Decimal divisor = Divisor(Amount(b));
                return Value::Number(
                    Checked([&] { return Decimal::Divide(Amount(a), divisor); }).ToDouble());
              })
      .Binary(
          u"~/", u"money", u"money", u"number",
          u"How many whole times the second amount fits in the first, in one currency: GBP 10 "
          u"~/ GBP 3 is 3.",
          [](const Value& a, const Value& b) {
            Same(a, b, u"divide");
            const Decimal divisor = Divisor(Amount(b));
            // The quotient is floored, not truncated, so GBP -10 ~/ GBP 3 gives -4.
            return Value::Number(
                Checked([&] { return Decimal::Divide(Amount(a), divisor); }).Floor().ToDouble());
          })
      .Negate(u"money", u"The amount with its sign turned over: -GBP 9.50 is GBP -9.50.",
              [](const Value& v) { return Of(Amount(v).Negate(), v); })
      .Falsy(u"An amount of 0 (GBP 0.00) is false; every other amount is true.",
             [](const Value& v) { return Amount(v).IsZero(); });
}

}  // namespace Wendril::Core
