// The members of money values: the amount and currency, adding and taking
// away with a rate, writing for a locale, and sharing into exact parts.
#include <cmath>
#include <filesystem>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/HostTranslator.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Natives/MemberArguments.h"
#include "Wendril.Core/Runtime/Natives/MoneyExchangeRates.h"
#include "Wendril.Core/Runtime/Natives/MoneyType.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Services/Formats.h"
#include "Wendril.Core/Runtime/Services/Translator.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

using Decimal = Platform::Decimal;

// Null means that the call gave no such argument; the members below use that for both optional and
// required ones.
const Value* Given(const CallContext& context, std::size_t index, std::u16string_view name) {
  return context.Argument(index, name);
}

// The folder of the calling script, whose project's settings may hold rates.
std::u16string FolderOf(const CallContext& context) {
  // A call without a module or path gives an empty folder, which MoneyExchangeRates::TryGet
  // replaces with the host's working folder.
  if (!context.CallModule || !context.CallModule->Path) return u"";
  std::filesystem::path path(Syntax::Utf8::Encode(*context.CallModule->Path));
  return Syntax::Utf8::Decode(path.parent_path().string());
}

Value ListOf(std::vector<Value> items) {
  return Value::Object(MakeRef<ListObject>(std::move(items)));
}

namespace M {

// Converts the Decimal amount to a double, so the number a script reads may be rounded where the
// stored amount is not.
Value AmountOf(const Value& self) { return Value::Number(MoneyType::Amount(self).ToDouble()); }

// Reads the part stored with the money text; a value that isn't a NativeText, or has no such part,
// gives a default Value.
Value CurrencyOf(const Value& self) {
  auto* text = dynamic_cast<const NativeText*>(Values::Unwrap(self).Object());
  const Value* currency = text ? text->Part(u"currency") : nullptr;
  return currency ? *currency : Value();
}

// Does the work of both Add and Subtract. Subtracting adds the negated amount, so GBP 10.00 less
// GBP 0.50 is worked out as 10.00 + -0.50, and both directions share one path for rates and
// rounding.
Value AddWithRate(const Value& self, CallContext& context, int sign) {
  std::u16string display = MemberArguments::Display(context);
  const Value* given = Given(context, 0, u"other");
  // Coerce may turn the argument into money. An unset result means that it could not, and the type
  // test below also stops anything that came back as another type.
  Value other = given ? NativeTypeRegistry::Get(u"money")->Coerce(*given) : Value::Unset();
  if (other.IsUnset() || NativeTypeRegistry::TypeOf(other) != u"money") {
    throw WendrilException(display + u" needs a money amount for other, but got " +
                               (given ? Values::Describe(*given) : Values::Describe(Value())) +
                               u".",
                           u"Type");
  }
  std::optional<Decimal> rate;
  // An explicit rate is checked before the addition starts, so a bad one fails even when both
  // amounts are in the same currency.
  if (const Value* r = Given(context, 1, u"rate")) rate = MoneyType::RequireRate(*r);
  if (sign < 0) other = MoneyType::Of(MoneyType::Amount(other).Negate(), other);
  WendrilHost* host = &context.Owner.Host();
  std::u16string folder = FolderOf(context);
  // Passed to Add as a way to ask for a rate, not as a rate, so the table and settings are read
  // only if Add calls it. It is handed over by address and lives only until this call returns.
  MoneyType::RateLookup lookup = [host, folder](std::u16string_view from, std::u16string_view to) {
    return MoneyExchangeRates::TryGet(host, folder, from, to);
  };
  return MoneyType::Add(self, other, &lookup, rate, display);
}

Value Add(const Value& self, CallContext& context) { return AddWithRate(self, context, 1); }
Value Subtract(const Value& self, CallContext& context) { return AddWithRate(self, context, -1); }

Value Format(const Value& self, CallContext& context) {
  // A missing or empty locale leaves this unset, and the host's translator for the script's folder
  // then decides.
  std::optional<std::u16string> locale;
  if (const Value* given = Given(context, 0, u"locale")) {
    std::u16string text = Values::ToStr(*given);
    if (!text.empty()) locale = Translator::Normalise(text);
  }
  if (!locale) locale = HostTranslator::For(context.Owner.Host(), FolderOf(context)).Locale();
  // The amount passes through a double for writing only; the money value itself is not changed.
  return Value::Text(Formats::Currency(MoneyType::Amount(self).ToDouble(), MoneyType::Code(self),
                                       locale, MoneyType::Digits(self)));
}

Value Split(const Value& self, CallContext& context) {
  double parts = MemberArguments::Number(context, 0, u"parts");
  // Written as a negated range test so that NaN, for which every comparison is false, is refused
  // too. It must come before the cast below, because converting a negative or NaN double to an
  // unsigned size is undefined. The upper limit also bounds the size of the list.
  if (!(parts >= 1 && parts <= 10000 && parts == std::trunc(parts))) {
    throw WendrilException(u"->split() needs a whole number of parts from 1 to 10000, not " +
                               Values::FormatNumber(parts) + u".",
                           u"Argument");
  }
  // An equal split is an allocation with a ratio of 1 for each part: 3 parts become [1, 1, 1], so
  // MoneyType::Allocate alone decides where leftover minor units go.
  std::vector<Decimal> ratios(static_cast<std::size_t>(parts), Decimal::FromInt(1));
  return ListOf(MoneyType::Allocate(self, ratios));
}

Value Allocate(const Value& self, CallContext& context) {
  const Value* given = Given(context, 0, u"ratios");
  Value list = given ? Values::Unwrap(*given) : Value();
  // A missing argument is a default Value and fails here as no list. An empty list is refused as
  // well, since there would be no part to hold the amount.
  if (!list.IsList() || Values::ListCount(list) == 0) {
    throw WendrilException(u"->allocate() needs a list of ratios, such as [1, 1, 2], not " +
                               Values::Describe(list) + u".",
                           u"Argument");
  }
  std::vector<Decimal> ratios;
  bool above_zero = false;
  for (std::size_t i = 0; i < Values::ListCount(list); ++i) {
    Value item = Values::Unwrap(Values::ListAt(list, i));
    // The finite test is needed beside the sign test because NaN < 0 is false. A single ratio of 0
    // is allowed.
    if (!item.IsNumber() || !std::isfinite(item.AsNumber()) || item.AsNumber() < 0) {
      throw WendrilException(u"->allocate() needs ratios that are numbers of 0 or more, not " +
                                 Values::Describe(item) + u".",
                             u"Argument");
    }
    ratios.push_back(MoneyType::Factor(item.AsNumber()));
    // Tested on the converted Decimal and not on the double, so a ratio that becomes zero in the
    // conversion doesn't count as above zero.
    above_zero = above_zero || !ratios.back().IsZero();
  }
  // Ratios such as [0, 0] add up to nothing, which leaves no proportion to share by.
  if (!above_zero) {
    throw WendrilException(u"->allocate() needs at least one ratio above 0.", u"Argument");
  }
  return ListOf(MoneyType::Allocate(self, ratios));
}

// Missing arguments go on as default Values, so this function checks nothing itself and leaves
// that to MoneyExchangeRates::Set. The rate is stored on the host, where later additions find it
// before the project's settings.
Value SetExchangeRate(CallContext& context) {
  const Value* from = Given(context, 0, u"from");
  const Value* to = Given(context, 1, u"to");
  const Value* rate = Given(context, 2, u"rate");
  MoneyExchangeRates::Set(context.Owner.Host(), from ? *from : Value(), to ? *to : Value(),
                          rate ? *rate : Value());
  return Value();
}

// Adds from left to right, so the first amount sets the currency of the running sum and the order
// can matter: GBP 9.50 then GBP 0.50 starts at 9.50 and ends at 10.00.
Value Total(const Value& list, CallContext& context) {
  std::size_t count = Values::ListCount(list);
  // An empty list has no first amount to take a currency from, so there is no zero to return.
  if (count == 0) return Value();
  WendrilHost* host = &context.Owner.Host();
  std::u16string folder = FolderOf(context);
  MoneyType::RateLookup lookup = [host, folder](std::u16string_view from, std::u16string_view to) {
    return MoneyExchangeRates::TryGet(host, folder, from, to);
  };
  const NativeType& money = *NativeTypeRegistry::Get(u"money");
  // Converts one entry at a time as the loop reaches it. The error describes the entry as it stood
  // in the list, and no partial sum is returned.
  auto item = [&](std::size_t i) {
    Value value = money.Coerce(Values::ListAt(list, i));
    if (value.IsUnset()) {
      throw WendrilException(u"->total() needs money amounts, but got " +
                                 Values::Describe(Values::ListAt(list, i)) + u".",
                             u"Type");
    }
    return value;
  };
  Value sum = item(0);
  // Starts at 1 because item(0) is already the sum. No explicit rate is given, so a foreign amount
  // depends on the lookup.
  for (std::size_t i = 1; i < count; ++i) {
    sum = MoneyType::Add(sum, item(i), &lookup, std::nullopt, u"->add()");
  }
  return sum;
}

}  // namespace M

constexpr char16_t kLet[] = u"<let name=\"x\" type=\"money\" value=\"'GBP 10.00'\" />\n";

// `extra` goes between the declaration of x and the echo, so the expression can use a second
// variable, as the ->add() example does with $euros.
std::u16string Echo(std::u16string_view expression, std::u16string_view extra = u"") {
  return std::u16string(kLet) + std::u16string(extra) + u"<echo>" + std::u16string(expression) +
         u"</echo>";
}

}  // namespace

// Members of a list of money are declared here, apart from those of a single amount in
// DeclareMembers.
void MoneyType::DeclareListMembers(NativeListMembers& members) const {
  members.Method(u"total", u"",
                 u"Adds the amounts in list order in the first currency, using the same exchange "
                 u"rates and rounding as +. An empty list gives null.",
                 u"money", &M::Total,
                 u"<let name=\"x\" type=\"money[]\" value=\"['GBP 9.50', 'GBP 0.50']\" />\n"
                 u"<echo>{ $x->total() }</echo>");
}

void MoneyType::DeclareCommands(PackageBuilder& builder) const {
  // The names and order in this signature must match what SetExchangeRate asks for: from at 0, to
  // at 1, rate at 2.
  builder.CommandWith(u"set_exchange_rate", &M::SetExchangeRate,
                      u"from: currency, to: currency, rate: number");
}

// Each signature must agree with the names and positions that its function reads: renaming `rate`
// here without changing AddWithRate would make the two disagree. A parameter marked with ? is one
// whose absence the function handles.
void MoneyType::DeclareMembers(NativeMembers& members) const {
  members
      .Field(u"amount", u"number",
             u"The amount as a number, without the currency: 9.5 for GBP 9.50.", &M::AmountOf)
      .Examples(u"money.amount", Echo(u"{ $x.amount }"))
      .Field(u"currency", u"currency", u"The currency the amount is in: GBP.", &M::CurrencyOf)
      .Examples(u"money.currency", Echo(u"{ $x.currency.name }"))
      .Method(u"add", u"other: money, rate?: number",
              u"Adds another amount in this amount's currency. For a foreign amount, rate gives "
              u"units of the receiving currency per unit of the other. Omitting rate uses the "
              u"receiving amount's rates table, then @set_exchange_rate(), then the project's "
              u"money.exchange_rates setting. The incoming amount rounds to the nearest minor "
              u"unit, with ties away from zero.",
              u"money", &M::Add)
      .Examples(u"money->add",
                Echo(u"{ $x->add($euros, rate: 0.8) }",
                     u"<let name=\"euros\" type=\"money\" value=\"'EUR 5.00'\" />\n"))
      .Method(u"subtract", u"other: money, rate?: number",
              u"Takes another amount away, in this amount's currency, converting a foreign "
              u"amount the same way ->add() does: rate, then the rates table, "
              u"@set_exchange_rate() and money.exchange_rates.",
              u"money", &M::Subtract)
      .Examples(u"money->subtract",
                Echo(u"{ $x->subtract($fee) }",
                     u"<let name=\"fee\" type=\"money\" value=\"'GBP 0.50'\" />\n"))
      .Method(u"format", u"locale?: string",
              u"The amount written for a locale, or the current one: £10.00 in en, 10,00 £ in fr.",
              u"string", &M::Format)
      .Examples(u"money->format", Echo(u"{ $x->format('en') } { $x->format('fr') }"))
      .Method(u"split", u"parts: number",
              u"The amount shared into this many parts that add up to it exactly: GBP 10.00 in 3 "
              u"is GBP 3.34, GBP 3.33 and GBP 3.33.",
              u"money[]", &M::Split)
      .Examples(u"money->split", Echo(u"{ $x->split(3) }"))
      .Method(u"allocate", u"ratios: list",
              u"The amount shared by these ratios, in parts that add up to it exactly: GBP 10.00 "
              u"by [1, 1, 2] is GBP 2.50, GBP 2.50 and GBP 5.00.",
              u"money[]", &M::Allocate)
      .Examples(u"money->allocate", Echo(u"{ $x->allocate([1, 1, 2]) }"));
}

}  // namespace Wendril::Core
