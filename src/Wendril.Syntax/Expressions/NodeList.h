// A fixed list of node pointers in a parse's arena: what node classes hold
// for their items (a list's items, a call's arguments, a match's arms).
// Trivially destructible, so the arena frees it with the nodes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Wendril::Syntax {

template <typename T>
class NodeList {
 public:
  using value_type = const T*;
  using const_iterator = const T* const*;

  NodeList() = default;
  NodeList(const T* const* items, size_t count)
      : items_(items), size_(static_cast<uint32_t>(count)) {}

  const T* const* begin() const { return items_; }
  const T* const* end() const { return items_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* operator[](size_t i) const { return items_[i]; }
  const T* front() const { return items_[0]; }
  const T* back() const { return items_[size_ - 1]; }

 private:
  const T* const* items_ = nullptr;
  uint32_t size_ = 0;
};

}  // namespace Wendril::Syntax
