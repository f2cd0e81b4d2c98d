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

void HeapObject::AddRefAtomic() const noexcept {
  if (!immortal_) std::atomic_ref<std::uint32_t>(refs_).fetch_add(1, std::memory_order_relaxed);
}

void HeapObject::ReleaseAtomic() const noexcept {
  if (immortal_) return;
  // The last owner frees without a read-modify-write: with one reference
  // left, held here, no other thread can reach the object to count it.
  std::atomic_ref<std::uint32_t> refs(refs_);
  if (refs.load(std::memory_order_acquire) == 1 ||
      refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Destroy(this);
  }
}

void HeapObject::Destroy(const HeapObject* object) noexcept {
  // A text holds no values, so its free never nests: the commonest free skips the counting.
  if (object->Kind() == ValueKind::Text) {
    delete static_cast<const TextObject*>(object);
    return;
  }
  DestroyCounted(object);
}

}  // namespace Wendril::Core
