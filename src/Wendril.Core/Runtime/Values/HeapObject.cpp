#include "Wendril.Core/Runtime/Values/HeapObject.h"

#include "Wendril.Core/Runtime/Values/Freeing.h"
#include "Wendril.Core/Runtime/Values/TextObject.h"

namespace Wendril::Core {

namespace {

void DeleteObject(void* object) noexcept { delete static_cast<const HeapObject*>(object); }

// Out of line, so the text path of `Destroy` needs no stack frame.
[[gnu::noinline]] void DestroyCounted(const HeapObject* object) noexcept {
  if (Freeing::AtLimit()) {
    Freeing::Later(&DeleteObject, const_cast<HeapObject*>(object));
    return;
  }
  Freeing::Level level;
  delete object;
}

}  // namespace

void HeapObject::Destroy(const HeapObject* object) noexcept {
  // A text holds no values, so its free never nests: the commonest free skips the counting.
  if (object->Kind() == ValueKind::Text) {
    delete static_cast<const TextObject*>(object);
    return;
  }
  DestroyCounted(object);
}

}  // namespace Wendril::Core
