// The members of colour values: channels, hex and CSS forms, mixing,
// lightening and darkening, luminance and contrast.
#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/ColorType.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

namespace {

// An amount: the argument at `index` (or named amount) when it is a number,
// held to 0 to 1; otherwise the default, also for a text such as '0.5'.
double Amount(CallContext& context, std::size_t index, double otherwise) {
  const Value* amount = context.Argument(index, u"amount");
  if (!amount || !Values::Unwrap(*amount).IsNumber()) return otherwise;
  // Mix, Lighten and Darken don't check the amount themselves and rely on this range: 1.5 is held
  // to 1, which mixes all the way to the other colour.
  return std::clamp(Values::Unwrap(*amount).AsNumber(), 0.0, 1.0);
}

// Converts the argument through ColorType::Other, so a text such as 'blue' works as well as a
// colour, and one that can't be read throws the Value error. A missing argument is passed on as a
// default Value.
Value OtherArgument(CallContext& context) {
  const Value* other = context.Argument(0, u"other");
  return ColorType::Other(other ? *other : Value());
}

Value RgbMember(const Value& self, CallContext&) {
  // The channels come from the stored parts, not from the hex text, so a mixed colour can show
  // fractions here that its hex form has rounded away.
  auto map = MapObject::Make();
  for (const char16_t* c : {u"r", u"g", u"b", u"a"})
    map->Set(c, Value::Number(ColorType::Ch(self, c)));
  return Value::Object(std::move(map));
}
Value HexMember(const Value& self, CallContext&) { return Value::Text(ColorType::Hex(self)); }
Value CssMember(const Value& self, CallContext&) { return Value::Text(ColorType::Css(self)); }
Value MixMember(const Value& self, CallContext& context) {
  // The amount is the second argument here, after the other colour, but the first one in lighten
  // and darken. For #ff8800 mixed with blue at 0.5 the result is #804480.
  return ColorType::Mix(self, OtherArgument(context), Amount(context, 1, 0.5));
}
Value LightenMember(const Value& self, CallContext& context) {
  // The default must agree with the 0.2 given in the member's description below; the same holds
  // for darken and mix.
  return ColorType::Lighten(self, Amount(context, 0, 0.2));
}
Value DarkenMember(const Value& self, CallContext& context) {
  return ColorType::Darken(self, Amount(context, 0, 0.2));
}
Value LuminanceMember(const Value& self) { return Value::Number(ColorType::Luminance(self)); }
Value ContrastMember(const Value& self, CallContext& context) {
  const Value* other = context.Argument(0, u"other");
  // Passed on unconverted, unlike in MixMember, because ContrastRatio calls ColorType::Other
  // itself.
  return Value::Number(ColorType::ContrastRatio(self, other ? *other : Value()));
}

}  // namespace

void ColorType::DeclareMembers(NativeMembers& members) const {
  // Every example starts from #ff8800, so results can be worked out by hand: lighten(0.5) gives
  // #ffc480, darken() gives #cc6d00, luminance is 0.3887 and the contrast with white is 2.39.
  const std::u16string let = u"<let name=\"x\" type=\"color\" value=\"'#ff8800'\" />\n";
  // Each Examples or RefusesMissing call follows the member it belongs to, so a new member has to
  // be added as a whole group and not in the middle of one.
  members
      .Method(u"rgb", u"", u"Its red, green, blue (0-255) and alpha (0-1): { r, g, b, a }.", u"map",
              &RgbMember)
      .Examples(u"color->rgb", let + u"<echo>{ $x->rgb() }</echo>")
      .Method(u"hex", u"", u"Its #rrggbb form, without the alpha.", u"string", &HexMember)
      .Examples(u"color->hex", let + u"<echo>{ $x->hex() }</echo>")
      .Method(u"css", u"", u"Its CSS form: #rrggbb, or rgb(r g b / a) with transparency.",
              u"string", &CssMember)
      .Examples(u"color->css", let + u"<echo>{ $x->css() }</echo>")
      .Method(u"mix", u"other: color, amount?: number",
              u"The colour part way to the other: amount 0.5 (the default) is halfway.", u"color",
              &MixMember)
      .RefusesMissing()
      .Examples(u"color->mix", let + u"<echo>{ $x->mix('blue') }</echo>")
      .Method(u"lighten", u"amount?: number",
              u"Mixed with white: amount 0.2 (the default) is a fifth of the way.", u"color",
              &LightenMember)
      .Examples(u"color->lighten", let + u"<echo>{ $x->lighten(0.5) }</echo>")
      .Method(u"darken", u"amount?: number",
              u"Mixed with black: amount 0.2 (the default) is a fifth of the way.", u"color",
              &DarkenMember)
      .Examples(u"color->darken", let + u"<echo>{ $x->darken() }</echo>")
      .Field(u"luminance", u"number",
             u"How light it looks, from 0 (black) to 1 (white), as WCAG measures it.",
             &LuminanceMember)
      .Examples(u"color.luminance", let + u"<echo>{ $x.luminance }</echo>")
      .Method(u"contrast_ratio", u"other: color",
              u"The WCAG contrast ratio with the other colour, from 1 to 21. Text needs 4.5 or "
              u"more.",
              u"number", &ContrastMember)
      .RefusesMissing()
      .Examples(u"color->contrast_ratio", let + u"<echo>{ $x->contrast_ratio('white') }</echo>");
}

}  // namespace Wendril::Core
