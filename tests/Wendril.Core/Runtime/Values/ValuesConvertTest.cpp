// Conversion to named types and its errors.
#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/SetValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

Value Num(double d) { return Value::Number(d); }
Value Txt(const char16_t* t) { return Value::Text(t); }

// Each row runs through the throwing and the trying form, which must agree on kind and text.
// Fractions are cut toward zero: "-3.9" gives -3, where rounding down would give -4. Type names
// ignore case and outer spaces, as "BOOL " shows. A list of 1, 1, 2 becomes the set 1, 2, and a
// set turned into a list keeps its order, 3 before 1.
TEST(ValuesConvert, Accepted) {
  struct Case {
    Value value;
    const char16_t* type;
    const char* kind;
    const char* text;
  } cases[] = {
      {Txt(u"42"), u"int", "number", "42"},
      {Txt(u"3.9"), u"int", "number", "3"},
      {Txt(u"-3.9"), u"int", "number", "-3"},
      {Txt(u"12345678901234567890"), u"int", "number", "12345678901234567890"},
      {Txt(u"yes"), u"bool", "bool", "true"},
      {Txt(u" Off "), u"bool", "bool", "false"},
      {Txt(u""), u"bool", "bool", "false"},
      {Num(2), u"bool", "bool", "true"},
      {Num(0), u"BOOL ", "bool", "false"},
      // The name is lower-cased by invariant rules: the dotted capital I
      // lower-cases to i.
      {Txt(u"8"), u"\u0130NT", "number", "8"},
      {Num(7), u"string", "string", "7"},
      {Txt(u"1.5"), u"number", "number", "1.5"},
      {Txt(u"x"), u"any", "string", "x"},
      {Txt(u"x"), u"", "string", "x"},
      {Value::Object(ListObject::Make({Num(1), Num(1), Num(2)})), u"set", "set", "1, 2"},
      {Value::Object(SetValue::Of({Num(3), Num(1)})), u"list", "list", "3, 1"},
  };
  for (const Case& c : cases) {
    const Value r = Values::ConvertTo(c.value, c.type, u"The value");
    EXPECT_EQ(Encode(Values::TypeOf(r)), c.kind) << c.text;
    EXPECT_EQ(Encode(Values::ToStr(r)), c.text);
    Value tried;
    ASSERT_TRUE(Values::TryConvertTo(c.value, c.type, tried)) << c.text;
    EXPECT_EQ(Encode(Values::TypeOf(tried)), c.kind) << c.text;
    EXPECT_EQ(Encode(Values::ToStr(tried)), c.text);
  }
  // A big whole number from text stays exact.
  EXPECT_TRUE(Values::ConvertTo(Txt(u"12345678901234567890"), u"int", u"x").IsBigInt());
}

// The message is built from the caller's label, the wanted type with its article, and a
// description of the value: texts appear in quotes, other values in brackets after their kind.
TEST(ValuesConvert, Refused) {
  struct Case {
    Value value;
    const char16_t* type;
    const char* message;
  } cases[] = {
      {Value::Boolean(true), u"int", "The value must be an int, but got a bool (true)."},
      {Txt(u"maybe"), u"bool", "The value must be a bool, but got the string 'maybe'."},
      {Txt(u"abc"), u"number", "The value must be a number, but got the string 'abc'."},
      {Num(1), u"map", "The value must be a map, but got a number (1)."},
      {Num(1), u"fn", "The value must be a fn, but got a number (1)."},
  };
  for (const Case& c : cases) {
    // The trying form refuses the same values and leaves its result alone.
    Value tried = Txt(u"untouched");
    EXPECT_FALSE(Values::TryConvertTo(c.value, c.type, tried)) << c.message;
    EXPECT_EQ(Encode(Values::ToStr(tried)), "untouched");
    try {
      Values::ConvertTo(c.value, c.type, u"The value");
      // This failure doesn't end the test, so the remaining rows still run.
      ADD_FAILURE() << "no error: " << c.message;
    } catch (const WendrilException& e) {
      EXPECT_EQ(Encode(e.Type()), "Type");
      EXPECT_EQ(Encode(e.Message()), c.message);
    }
  }
}

// An unknown type name is an error in ConvertTo but a plain false here. Both failed calls leave
// the result at its initial null.
TEST(ValuesConvert, TryingAnUnknownTypeOrABadSemanticValueAnswersFalse) {
  Value tried;
  EXPECT_FALSE(Values::TryConvertTo(Num(1), u"colour", tried));
  EXPECT_FALSE(Values::TryConvertTo(Txt(u"not an address"), u"email", tried));
  EXPECT_TRUE(tried.IsNull());
}

// The label goes into the message as given, so a variable name such as $paint works as well as a
// phrase.
TEST(ValuesConvert, UnknownTypeListsTheDeclarableNames) {
  try {
    Values::ConvertTo(Num(1), u"colour", u"$paint");
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Message()),
              "Unknown type 'colour' for $paint. Use one of: string, int, float, number, bool, "
              "list, set, map, fn, date, markdown, latex, formatted_file, document, any.");
  }
}

// Null is refused, not counted as 0.
TEST(ValuesConvert, ToNumberMessage) {
  try {
    Values::ToNumber(Value(), u"The count");
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Message()), "The count needs a number, but got null.");
  }
}

TEST(ValuesConvert, ShiftDate) {
  // ShiftDate takes a callable that yields the new ticks, and puts the given kind on the result.
  EXPECT_EQ(Values::ShiftDate([] { return std::optional<std::int64_t>(5); }, DateKind::Utc).Ticks(),
            5);
  try {
    // The callable does return a value here, so the refusal comes from -1 lying before the first
    // date that can be held, not from an empty optional.
    Values::ShiftDate([] { return std::optional<std::int64_t>(-1); }, DateKind::Utc);
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Type()), "Argument");
    EXPECT_EQ(Encode(e.Message()),
              "That is outside the dates Wendril can hold (the years 1 to 9999).");
  }
}

}  // namespace
}  // namespace Wendril::Core
