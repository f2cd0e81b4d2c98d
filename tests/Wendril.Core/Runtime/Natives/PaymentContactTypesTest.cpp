#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/CardType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

Value Make(std::u16string_view type, std::u16string_view text) {
  Value v;
  std::optional<std::u16string> problem;
  EXPECT_TRUE(NativeTypeRegistry::Get(type)->Parse(text, v, problem)) << Encode(text);
  return v;
}

TEST(PaymentContactTypesTest, CardBrandsByLeadingDigits) {
  struct Case {
    std::u16string digits;
    std::string brand;
  } cases[] = {
      {u"4111", "visa"},       {u"5100", "mastercard"}, {u"5599", "mastercard"},
      {u"2221", "mastercard"}, {u"2720", "mastercard"}, {u"2721", "unknown"},
      {u"3400", "amex"},       {u"3700", "amex"},       {u"6011", "discover"},
      {u"6500", "discover"},   {u"6440", "discover"},   {u"6490", "discover"},
      {u"3528", "jcb"},        {u"3600", "diners"},     {u"3800", "diners"},
      {u"3900", "diners"},     {u"3000", "diners"},     {u"3050", "diners"},
      {u"3060", "unknown"},    {u"6200", "unionpay"},   {u"5000", "maestro"},
      {u"5600", "maestro"},    {u"6300", "maestro"},    {u"6900", "maestro"},
      {u"1234", "unknown"},    {u"7000", "unknown"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Encode(CardType::Brand(c.digits)), c.brand) << Encode(c.digits);
  Value card = Make(u"card", u"4242 4242 4242 4242");
  EXPECT_EQ(Encode(Values::ToStr(card)), "•••• 4242");
  EXPECT_EQ(Encode(dynamic_cast<NativeText*>(card.Object())->Text()), "4242424242424242");
}

TEST(PaymentContactTypesTest, PhoneCountriesOption) {
  const NativeType& phone = *NativeTypeRegistry::Get(u"phone");
  auto problems = [&](std::u16string_view number, Value countries) {
    auto options = MapObject::Make();
    options->Set(u"countries", countries);
    std::string joined;
    for (const auto& p : phone.OptionProblems(Make(u"phone", number), *options))
      joined += Encode(p);
    return joined;
  };
  Value uk = Value::Object(MakeRef<ListObject>(std::vector<Value>{Value::Text(u"+44")}));
  Value both = Value::Object(
      MakeRef<ListObject>(std::vector<Value>{Value::Text(u"+44"), Value::Text(u" 353 ")}));
  EXPECT_EQ(problems(u"+447700900123", uk), "");
  EXPECT_EQ(problems(u"+447700900123", Value::Text(u"+44")), "");
  EXPECT_EQ(problems(u"+447700900123", Value::Text(u"44")), "");
  EXPECT_EQ(problems(u"+14155552671", uk), "must be a +44 number");
  EXPECT_EQ(problems(u"+14155552671", both), "must be a +44 or +353 number");
}

}  // namespace
}  // namespace Wendril::Core
