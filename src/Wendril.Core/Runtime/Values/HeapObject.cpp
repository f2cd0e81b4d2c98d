#include "Wendril.Core/Runtime/Values/HeapObject.h"

#include "Wendril.Core/Runtime/Values/Freeing.h"

namespace Wendril::Core {

namespace {

void DeleteObject(void* object) noexcept { delete static_cast<const HeapObject*>(object); }

}  // namespace

void HeapObject::Destroy(const HeapObject* object) noexcept {
  if (Freeing::AtLimit()) {
    Freeing::Later(&DeleteObject, const_cast<HeapObject*>(object));
    return;
  }
  Freeing::Level level;
  delete object;
}

}  // namespace Wendril::Core
