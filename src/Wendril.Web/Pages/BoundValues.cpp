/*
 * Turns what a control sent into the type its binding asks for, or into a message naming the key.
 * Read trims if asked and hands over to As when a type word is given; a failed conversion returns
 * null with the message rather than throwing.
 */
#include "Wendril.Web/Pages/BoundValues.h"

#include <cmath>

#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

using Core::Value;

BoundValues::Result BoundValues::Read(const Value& value, bool trim,
                                      std::optional<std::u16string_view> as,
                                      std::u16string_view key) {
  Value read = value;
  // Values other than text pass through untrimmed.
  if (trim && value.IsText()) read = Value::Text(PageStrings::Trim(value.TextView()));
  if (as) return As(read, *as, key);
  return {read, std::nullopt};
}

BoundValues::Result BoundValues::As(const Value& value, std::u16string_view word,
                                    std::u16string_view key) {
  // Returns before the trimming below, so a string keeps its outer white space unless trim was
  // set.
  if (word == u"string") return {Value::Text(Core::Values::ToStr(value)), std::nullopt};
  const std::u16string s = value.IsNull()
                               ? std::u16string()
                               : std::u16string(PageStrings::Trim(Core::Values::ToStr(value)));
  if (word == u"bool") {
    if (value.IsBool()) return {value, std::nullopt};
    if (const std::optional<bool> flag = Syntax::FlagText::Read(s)) {
      return {Value::Boolean(*flag), std::nullopt};
    }
    return {Value(), std::u16string(key) + u" takes true or false, and '" + s + u"' is neither."};
  }
  double number = 0;
  // Null has become empty text by now and is refused, as are infinities and NaN.
  const bool read =
      !s.empty() && Core::Values::TryNumber(Value::Text(s), number) && std::isfinite(number);
  if (word == u"int") {
    // 12.0 passes as 12, while 12.5 is refused.
    if (read && std::floor(number) == number) return {Value::Number(number), std::nullopt};
    return {Value(), std::u16string(key) + u" takes a whole number, and '" + s + u"' isn't one."};
  }
  // Any word other than string, bool and int ends up here as a number.
  if (read) return {Value::Number(number), std::nullopt};
  return {Value(), std::u16string(key) + u" takes a number, and '" + s + u"' isn't one."};
}

}  // namespace Wendril::Web
