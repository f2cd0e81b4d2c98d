// A per-thread list of freed blocks of one size, reused by the next allocation of that size.
// Objects made and dropped in bursts (call scopes, lambdas) skip the general allocator.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace Wendril::Core {

// `Tag` keeps the lists of two types apart; at most `Limit` blocks are kept.
template <class Tag, std::size_t Limit>
class FreeList {
 public:
  static void* Take(std::size_t size) {
    if (!Gone()) {
      std::vector<void*>& free = List().Free;
      if (size == Tag::kBlockSize && !free.empty()) {
        void* p = free.back();
        free.pop_back();
        return p;
      }
    }
    return ::operator new(size);
  }

  static void Give(void* p) noexcept {
    // An object freed after the thread's list is gone (by a static destroyed at exit) goes
    // straight to the heap.
    if (!Gone()) {
      std::vector<void*>& free = List().Free;
      if (free.size() < Limit) {
        free.push_back(p);
        return;
      }
    }
    ::operator delete(p);
  }

 private:
  struct Blocks {
    std::vector<void*> Free;
    ~Blocks() {
      Gone() = true;
      for (void* p : Free) ::operator delete(p);
    }
  };
  static Blocks& List() {
    thread_local Blocks blocks;
    return blocks;
  }
  // Trivially destroyed, so it can still be read after the list's own destructor ran.
  static bool& Gone() {
    thread_local bool gone = false;
    return gone;
  }
};

}  // namespace Wendril::Core
