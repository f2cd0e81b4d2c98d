/*
 * Reads arguments for native members and turns a missing or wrong one into an error that names the
 * method.
 */
#include "Wendril.Core/Runtime/Natives/MemberArguments.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core::MemberArguments {

std::u16string Display(const CallContext& context) {
  return u"->" + std::u16string(context.Name) + u"()";
}

double Number(const CallContext& context, std::size_t index, std::u16string_view name) {
  const Value* given = context.Argument(index, name);
  // Missing and wrong arguments stay apart: no value gives the Argument error, a value of another
  // kind the Type error below.
  if (!given) {
    throw WendrilException(
        Display(context) + u" needs a value for '" + std::u16string(name) + u"'.", u"Argument");
  }
  const Value& value = Values::Unwrap(*given);
  double number;
  if (value.IsNumeric() && Values::TryNumber(value, number)) return number;
  // Positions count from 1 in the message, so index 0 is reported as argument 1.
  throw WendrilException(u"Argument " + Values::FormatNumber(static_cast<double>(index + 1)) +
                             u" of " + Display(context) + u" needs a number, but got " +
                             Values::Describe(value) + u".",
                         u"Type");
}

}  // namespace Wendril::Core::MemberArguments
