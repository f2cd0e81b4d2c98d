// Frees nested values without deep recursion. Freeing a list frees its items,
// which free theirs; past a fixed depth, objects are queued on a per-thread
// work list instead and freed once the outermost free returns, so a value
// nested a million deep frees on any stack. Used by `HeapObject::Release` and
// by error states, whose causes chain.
#pragma once

namespace Wendril::Core::Freeing {

using FreeFunction = void (*)(void* object) noexcept;

// Counts one level of nested freeing; the outermost level, on leaving, frees
// whatever was queued meanwhile.
class Level {
 public:
  Level() noexcept;
  ~Level();
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
};

// True when freeing is nested so deep that the next object should be queued.
bool AtLimit() noexcept;
// Queues `free(object)` to run when the outermost level ends. When the queue
// cannot grow, frees at once.
void Later(FreeFunction free, void* object) noexcept;
// How deep frees nested at most in this thread since the last reset; for tests.
int DeepestLevel() noexcept;
void ResetDeepestLevel() noexcept;

}  // namespace Wendril::Core::Freeing
