/*
 * Turns the build's WENDRIL_VERSION text into UTF-16 for callers.
 */
#include "Wendril/SelfUpdater.h"

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril {

std::u16string SelfUpdater::CurrentVersion() { return Syntax::Utf8::Decode(WENDRIL_VERSION); }

}  // namespace Wendril
