// The allocator of a container's item vector whose first block may sit right after the
// container object, in the same allocation (`ListObject`, `MapObject` made at a known size):
// a list read from JSON then costs one allocation, not two. Growth past that block goes to the
// heap as usual; the block itself is freed with its object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace Wendril::Core {

template <class T>
class TailAllocator {
 public:
  using value_type = T;
  // The block belongs to one container: it moves with the items, and copies get none.
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using propagate_on_container_copy_assignment = std::false_type;
  using is_always_equal = std::false_type;

  TailAllocator() noexcept = default;
  TailAllocator(T* tail, std::size_t capacity) noexcept
      : tail_(tail), capacity_(static_cast<std::uint32_t>(capacity)) {}
  template <class U>
  TailAllocator(const TailAllocator<U>&) noexcept {}

  TailAllocator select_on_container_copy_construction() const noexcept { return {}; }

  T* allocate(std::size_t n) {
    if (tail_ && !tail_used_ && n <= capacity_) {
      tail_used_ = true;
      return tail_;
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (p == tail_) {
      tail_used_ = false;
      return;
    }
    std::allocator<T>().deallocate(p, n);
  }

  friend bool operator==(const TailAllocator& a, const TailAllocator& b) noexcept {
    return a.tail_ == b.tail_;
  }

 private:
  T* tail_ = nullptr;
  std::uint32_t capacity_ = 0;
  bool tail_used_ = false;
};

}  // namespace Wendril::Core
