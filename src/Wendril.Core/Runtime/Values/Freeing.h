// Frees nested values without deep recursion. Freeing a list frees its items,
// which free theirs; past a fixed depth, objects are queued on a per-thread
// work list instead and freed once the outermost free returns, so a value
// nested a million deep frees on any stack. Used by `HeapObject::Release` and
// by error states, whose causes chain.
#pragma once

namespace Wendril::Core::Freeing {

using FreeFunction = void (*)(void* object) noexcept;

// Levels freed by plain recursion before objects are queued: each level is a
// few destructor frames (object, its vector or map, the value, the release),
// so 64 levels stay well under the smallest thread stack the system uses.
constexpr int kMaxLevel = 64;

// This thread's depth of nested freeing, and the deepest it went since the last reset. Plain
// numbers read inline: every free of an object that holds values counts a level.
struct Depth {
  int Now = 0;
  int Deepest = 0;
  // Whether objects wait on the work list for the outermost level to end.
  bool Queued = false;
};
inline thread_local constinit Depth depth;

// Counts one level of nested freeing; the outermost level, on leaving, frees
// whatever was queued meanwhile.
class Level {
 public:
  Level() noexcept {
    if (++depth.Now > depth.Deepest) depth.Deepest = depth.Now;
  }
  ~Level() {
    if (depth.Now > 1 || !depth.Queued) {
      --depth.Now;
      return;
    }
    Outermost();
  }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

 private:
  static void Outermost() noexcept;
};

// True when freeing is nested so deep that the next object should be queued.
inline bool AtLimit() noexcept { return depth.Now >= kMaxLevel; }
// Queues `free(object)` to run when the outermost level ends. When the queue
// cannot grow, frees at once.
void Later(FreeFunction free, void* object) noexcept;
// How deep frees nested at most in this thread since the last reset; for tests.
int DeepestLevel() noexcept;
void ResetDeepestLevel() noexcept;

}  // namespace Wendril::Core::Freeing
