/*
 * Keeps the message as UTF-8 for what() and as UTF-16 for reports, and attaches itself to the
 * converted error.
 */
#include "Wendril/UsageError.h"

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril {

UsageError::UsageError(std::u16string message)
    : std::invalid_argument(Syntax::Utf8::Encode(message)), message_(std::move(message)) {}

Core::WendrilException UsageError::ToWendrilError() const {
  return Core::WendrilException(message_, u"Argument", std::make_exception_ptr(*this));
}

}  // namespace Wendril
