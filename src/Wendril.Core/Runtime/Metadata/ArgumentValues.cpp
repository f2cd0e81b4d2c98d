/*
 * Judges run-time values against a parameter's type text by reducing each to a kind name and
 * leaving the verdict to the syntax layer's ArgumentKinds. Check builds on Problem and throws only
 * when that returns a text.
 */
#include "Wendril.Core/Runtime/Metadata/ArgumentValues.h"

#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/ArgumentKinds.h"

namespace Wendril::Core {

std::u16string ArgumentValues::Kind(const Value& value) {
  return Values::TypeOf(Values::Unwrap(value));
}

std::optional<std::u16string> ArgumentValues::Problem(std::optional<std::u16string_view> type_text,
                                                      const Value& value) {
  const Value plain = Values::Unwrap(value);
  const std::u16string kind = Values::TypeOf(plain);
  // For text the content goes along with the kind, so the verdict and its message can depend on
  // what was written.
  if (plain.IsText()) return Syntax::ArgumentKinds::Problem(type_text, kind, plain.TextView());
  return Syntax::ArgumentKinds::Problem(type_text, kind);
}

void ArgumentValues::Check(std::u16string_view name, std::optional<std::u16string_view> type_text,
                           const Value& value) {
  std::optional<std::u16string> problem = Problem(type_text, value);
  if (!problem) return;
  throw WendrilException(Syntax::ArgumentKinds::Message(name, *problem, type_text), u"Type");
}

}  // namespace Wendril::Core
