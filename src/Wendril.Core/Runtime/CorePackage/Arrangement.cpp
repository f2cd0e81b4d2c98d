/*
 * Tells an Arrangement from other lists; the kind test comes first, so non-lists never reach the
 * dynamic_cast.
 */
#include "Wendril.Core/Runtime/CorePackage/Arrangement.h"

#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core {

const Arrangement* Arrangement::Of(const Value& value) {
  const Value& v = Values::Unwrap(value);
  return v.Kind() == ValueKind::List ? dynamic_cast<const Arrangement*>(v.Object()) : nullptr;
}

}  // namespace Wendril::Core
