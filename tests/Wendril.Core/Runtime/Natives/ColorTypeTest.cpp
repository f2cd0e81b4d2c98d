/*
 * Checks how colours are read from text, mixed, measured and compared. Read goes through the
 * registered type's Parse and gives the canonical text or the problem, while C goes through
 * ColorType::Other, which raises an error instead, and supplies the operands of the later tests.
 * The expected numbers are compared exactly, so they also fix how far each result is rounded.
 */
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/ColorType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// The canonical text, or "!" and the problem.
std::string Read(std::u16string_view text) {
  Value v;
  std::optional<std::u16string> problem;
  if (!NativeTypeRegistry::Get(u"color")->Parse(text, v, problem)) {
    return "!" + Encode(problem.value_or(u""));
  }
  return Encode(Values::ToStr(v));
}

// Raises a WendrilException for text that isn't a colour, so the callers need no check of their
// own.
Value C(std::u16string_view text) { return ColorType::Other(Value::Text(text)); }

// Short forms double their digits: #f808 is ff 88 00 88. Percentages are taken of 255 and rounded:
// 64.7% is 164.985, so 165 or a5. An alpha of 50% is 127.5, so 80 in hex. The canonical text
// leaves alpha out when the colour is opaque, as for #ffff. 'nan' does read as a number and fails
// at the range, unlike 'a'.
TEST(ColorTypeTest, Reads) {
  const std::string kHex = "!a hex colour has 3, 4, 6 or 8 hex digits after the #, as in #ff8800";
  const std::string kUse = "!use #rrggbb, rgb(r, g, b) or a CSS colour name such as orange";
  struct Case {
    std::u16string text;
    std::string result;
  } cases[] = {
      {u"ORANGE", "#ffa500"},
      {u" orange ", "#ffa500"},
      {u"#FFA500", "#ffa500"},
      {u"rgb(255, 165, 0)", "#ffa500"},
      {u"rgb(100% 64.7% 0%)", "#ffa500"},
      {u"#fff", "#ffffff"},
      {u"#ffff", "#ffffff"},
      {u"#f808", "#ff880088"},
      {u"#ff880080", "#ff880080"},
      {u"transparent", "#00000000"},
      {u"rgba(255 136 0 / 50%)", "#ff880080"},
      {u"rgb(255, 136, 0, 0.5)", "#ff880080"},
      {u"RGB(255,136,0))", "#ff8800"},
      {u"", "!it is empty"},
      {u"#12345", kHex},
      {u"#ggg", kHex},
      {u"#", kHex},
      {u"hsl(0, 0%, 0%)", kUse},
      {u"rgb(255, 136, 0", kUse},
      {u"purpleish", kUse},
      {u"rgb(255, 136)",
       "!rgb() takes three numbers and an optional alpha, as in rgb(255, 136, 0)"},
      {u"rgb(1, 2, 3, 4, 5)",
       "!rgb() takes three numbers and an optional alpha, as in rgb(255, 136, 0)"},
      {u"rgb(300, 0, 0)", "!'300' must be 0 to 255"},
      {u"rgb(0, 0, 101%)", "!'101%' must be 0 to 255"},
      {u"rgb(0, 0, 0, 2)", "!the alpha '2' must be 0 to 1"},
      {u"rgb(0, 0, 0, 150%)", "!the alpha '150%' must be 0 to 1"},
      {u"rgb(a, 0, 0)", "!'a' isn't a number"},
      {u"rgb(nan, 0, 0)", "!'nan' must be 0 to 255"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text), c.result) << Encode(c.text);
  // 80 in hex is 128, and 128 / 255 = 0.50196 is given to three decimals.
  EXPECT_EQ(ColorType::Ch(C(u"#ff880080"), u"a"), 0.502);
  EXPECT_EQ(ColorType::Ch(C(u"#ffff"), u"a"), 1);
}

// Channels keep their fractions and are rounded for the text: halfway between ff and 00 is 127.5,
// printed as 80. Lighten moves each channel towards 255, so green goes from 136 to 195.5, printed
// as c4. Darken by 0.2 scales it to 108.8, printed as 6d.
TEST(ColorTypeTest, MixesAndShades) {
  Value orange = C(u"#ff8800");
  Value mixed = ColorType::Mix(orange, C(u"blue"), 0.5);
  EXPECT_EQ(Encode(Values::ToStr(mixed)), "#804480");
  EXPECT_EQ(ColorType::Ch(mixed, u"r"), 127.5);
  EXPECT_EQ(ColorType::Ch(mixed, u"g"), 68);
  EXPECT_EQ(ColorType::Ch(mixed, u"b"), 127.5);
  EXPECT_EQ(ColorType::Ch(mixed, u"a"), 1);
  EXPECT_EQ(Encode(Values::ToStr(ColorType::Lighten(orange, 0.5))), "#ffc480");
  EXPECT_EQ(Encode(Values::ToStr(ColorType::Darken(orange, 0.2))), "#cc6d00");
  EXPECT_EQ(Encode(Values::ToStr(ColorType::Lighten(orange, 1))), "#ffffff");
  EXPECT_EQ(Encode(ColorType::Css(orange)), "#ff8800");
  EXPECT_EQ(Encode(ColorType::Css(C(u"#ff880080"))), "rgb(255 136 0 / 0.502)");
  EXPECT_EQ(Encode(ColorType::Hex(C(u"#ff880080"))), "#ff8800");
}

TEST(ColorTypeTest, LuminanceAndContrast) {
  EXPECT_EQ(ColorType::Luminance(C(u"white")), 1);
  EXPECT_EQ(ColorType::Luminance(C(u"black")), 0);
  EXPECT_EQ(ColorType::Luminance(C(u"#ff8800")), 0.3887);
  EXPECT_EQ(ColorType::ContrastRatio(C(u"black"), Value::Text(u"white")), 21);
  EXPECT_EQ(ColorType::ContrastRatio(C(u"#ff8800"), Value::Text(u"white")), 2.39);
}

TEST(ColorTypeTest, OtherNamesTheProblem) {
  try {
    ColorType::Other(Value::Text(u"purpleish"));
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Type()), "Value");
    EXPECT_EQ(Encode(e.Message()),
              "'purpleish' isn't a color: use #rrggbb, rgb(r, g, b) or a CSS colour name such as "
              "orange.");
  }
}

TEST(ColorTypeTest, EqualByTextAndUnordered) {
  // Both spellings have the canonical text #ff8800, which is what makes them equal.
  EXPECT_TRUE(C(u"#FF8800").Object()->OwnEquals(*C(u"rgb(255, 136, 0)").Object()));
  int order = 0;
  try {
    // The operator goes in by its name, lt, and the message shows it as '<'.
    NativeTypeRegistry::TryCompare(C(u"red"), C(u"blue"), u"lt", order);
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Type()), "Type");
    EXPECT_EQ(Encode(e.Message()),
              "Color values have no order, so '<' can't compare them. Compare a field, or the "
              "text with ->to_string().");
  }
}

}  // namespace
}  // namespace Wendril::Core
