#include "Wendril.Core/Runtime/Values/Freeing.h"

#include <cstdlib>

namespace Wendril::Core::Freeing {

namespace {

struct Pending {
  FreeFunction Free;
  void* Object;
};

// Plain data only, so a thread's exit runs no destructor for it while other
// thread-local values are still being freed.
struct WorkList {
  Pending* Items = nullptr;
  unsigned Size = 0;
  unsigned Capacity = 0;
};

thread_local WorkList work;

bool Grow(WorkList& w) noexcept {
  const unsigned capacity = w.Capacity == 0 ? 64 : w.Capacity * 2;
  void* items = std::realloc(w.Items, capacity * sizeof(Pending));
  if (items == nullptr) return false;
  w.Items = static_cast<Pending*>(items);
  w.Capacity = capacity;
  return true;
}

}  // namespace

void Level::Outermost() noexcept {
  // The outermost level: free what was queued, each at level one again, so
  // its own nested frees recurse a little and queue the rest.
  WorkList& w = work;
  while (w.Size > 0) {
    const Pending next = w.Items[--w.Size];
    next.Free(next.Object);
  }
  std::free(w.Items);
  w.Items = nullptr;
  w.Capacity = 0;
  depth.Queued = false;
  depth.Now = 0;
}

void Later(FreeFunction free, void* object) noexcept {
  WorkList& w = work;
  if (w.Size == w.Capacity && !Grow(w)) {
    free(object);
    return;
  }
  w.Items[w.Size++] = Pending{free, object};
  depth.Queued = true;
}

int DeepestLevel() noexcept { return depth.Deepest; }
void ResetDeepestLevel() noexcept { depth.Deepest = 0; }

}  // namespace Wendril::Core::Freeing
