// An array whose size is set all at once (a map's hash index), held in one pointer: the size
// sits in the block before the items. Small maps keep none, so each of millions of small maps
// pays 8 bytes for it, not a vector's 24. Items must be trivially copyable.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Wendril::Core {

template <class T>
class SizedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  SizedArray() noexcept = default;
  SizedArray(const SizedArray&) = delete;
  SizedArray& operator=(const SizedArray&) = delete;
  ~SizedArray() { clear(); }

  bool empty() const noexcept { return block_ == nullptr; }
  std::size_t size() const noexcept { return block_ == nullptr ? 0 : block_->Size; }
  T* data() noexcept { return block_ == nullptr ? nullptr : block_->Items(); }
  const T* data() const noexcept { return block_ == nullptr ? nullptr : block_->Items(); }
  T& operator[](std::size_t i) noexcept { return block_->Items()[i]; }
  const T& operator[](std::size_t i) const noexcept { return block_->Items()[i]; }

  // `count` copies of `item`, in place of what was there.
  void assign(std::size_t count, const T& item) {
    if (count == 0) {
      clear();
      return;
    }
    Block* fresh = block_ != nullptr && block_->Size == count ? block_ : Make(count);
    T* const items = fresh->Items();
    for (std::size_t i = 0; i < count; ++i) items[i] = item;
    if (fresh != block_) {
      clear();
      block_ = fresh;
    }
  }
  void clear() noexcept {
    if (block_ != nullptr) ::operator delete(block_);
    block_ = nullptr;
  }
  void swap(SizedArray& other) noexcept { std::swap(block_, other.block_); }

 private:
  struct alignas(alignof(T) > alignof(std::size_t) ? alignof(T) : alignof(std::size_t)) Block {
    std::size_t Size;
    T* Items() noexcept { return reinterpret_cast<T*>(this + 1); }
    const T* Items() const noexcept { return reinterpret_cast<const T*>(this + 1); }
  };

  static Block* Make(std::size_t count) {
    void* memory = ::operator new(sizeof(Block) + count * sizeof(T));
    auto* block = ::new (memory) Block;
    block->Size = count;
    return block;
  }

  Block* block_ = nullptr;
};

}  // namespace Wendril::Core
