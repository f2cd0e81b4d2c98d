#include "Wendril.Core/Runtime/Values/Freeing.h"

#include <cstdlib>

namespace Wendril::Core::Freeing {

namespace {

// Levels freed by plain recursion before objects are queued: each level is a
// few destructor frames (object, its vector or map, the value, the release),
// so 64 levels stay well under the smallest thread stack the system uses.
constexpr int kMaxLevel = 64;

struct Pending {
  FreeFunction Free;
  void* Object;
};

// Plain data only, so a thread's exit runs no destructor for it while other
// thread-local values are still being freed.
struct WorkList {
  int LevelNow = 0;
  int Deepest = 0;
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

Level::Level() noexcept {
  WorkList& w = work;
  if (++w.LevelNow > w.Deepest) w.Deepest = w.LevelNow;
}

Level::~Level() {
  WorkList& w = work;
  if (w.LevelNow > 1) {
    --w.LevelNow;
    return;
  }
  // The outermost level: free what was queued, each at level one again, so
  // its own nested frees recurse a little and queue the rest.
  if (w.Items == nullptr) {
    w.LevelNow = 0;
    return;
  }
  while (w.Size > 0) {
    const Pending next = w.Items[--w.Size];
    next.Free(next.Object);
  }
  std::free(w.Items);
  w.Items = nullptr;
  w.Capacity = 0;
  w.LevelNow = 0;
}

bool AtLimit() noexcept { return work.LevelNow >= kMaxLevel; }

void Later(FreeFunction free, void* object) noexcept {
  WorkList& w = work;
  if (w.Size == w.Capacity && !Grow(w)) {
    free(object);
    return;
  }
  w.Items[w.Size++] = Pending{free, object};
}

int DeepestLevel() noexcept { return work.Deepest; }
void ResetDeepestLevel() noexcept { work.Deepest = 0; }

}  // namespace Wendril::Core::Freeing
