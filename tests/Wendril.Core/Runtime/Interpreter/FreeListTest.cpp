#include <thread>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Interpreter/FreeList.h"

namespace Wendril::Core {
namespace {

struct Blocks {
  static constexpr std::size_t kBlockSize = 48;
};
using Pool = FreeList<Blocks, 2>;

// Made on its thread before the pool, so destroyed after it: what it frees then reaches a
// list that is gone, as when a static holding interpreters is destroyed at exit.
struct Late {
  void* Block = nullptr;
  ~Late() {
    if (Block) Pool::Give(Block);
  }
};
thread_local Late t_late;

TEST(FreeList, ReusesFreedBlocksUpToItsLimitAndOutlivesItsThread) {
  std::thread([] {
    t_late.Block = nullptr;
    void* a = Pool::Take(48);
    Pool::Give(a);
    void* again = Pool::Take(48);
    EXPECT_EQ(again, a);
    void* other = Pool::Take(16);  // another size is never taken from the list
    ::operator delete(other);
    void* b = Pool::Take(48);
    void* c = Pool::Take(48);
    Pool::Give(again);
    Pool::Give(b);
    Pool::Give(c);  // past the limit: to the heap
    // The last given comes back first; `a` stays listed until the thread's list goes.
    t_late.Block = Pool::Take(48);
    EXPECT_EQ(t_late.Block, b);
  }).join();
}

}  // namespace
}  // namespace Wendril::Core
