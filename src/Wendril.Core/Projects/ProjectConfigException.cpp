/*
 * Keeps the message in two forms, UTF-8 for what() and UTF-16 for scripts, and hands over a copy
 * of itself as the script error's cause.
 */
#include "Wendril.Core/Projects/ProjectConfigException.h"

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

ProjectConfigException::ProjectConfigException(std::u16string message)
    : std::runtime_error(Syntax::Utf8::Encode(message)), message_(std::move(message)) {}

WendrilException ProjectConfigException::ToWendrilError() const {
  return WendrilException(message_, ErrorType, std::make_exception_ptr(*this));
}

}  // namespace Wendril::Core
