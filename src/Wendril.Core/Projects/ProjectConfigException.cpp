#include "Wendril.Core/Projects/ProjectConfigException.h"

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

ProjectConfigException::ProjectConfigException(std::u16string message)
    : std::runtime_error(Syntax::Utf8::Encode(message)), message_(std::move(message)) {}

}  // namespace Wendril::Core
