// A list that keeps a single item in place and moves to the heap from the second on: most
// diagnostics carry one fix and most fixes one change, and a report is written for every
// mistake of a file. Reads as a std::vector (contiguous, begin/end, size, []), converts from
// and to one, and compares with one.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Wendril::Syntax {

template <typename T>
class SmallList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  SmallList() = default;
  // A list of this one item.
  explicit SmallList(T item) { one_.emplace(std::move(item)); }
  SmallList(std::initializer_list<T> items) {
    if (items.size() == 1) {
      one_.emplace(*items.begin());
    } else {
      many_.assign(items.begin(), items.end());
    }
  }
  // Takes a vector's items: a single one is moved in place and the vector's block freed.
  SmallList(std::vector<T> items) {  // NOLINT(google-explicit-constructor)
    if (items.size() == 1) {
      one_.emplace(std::move(items.front()));
    } else {
      many_ = std::move(items);
    }
  }

  operator std::vector<T>() const& {  // NOLINT(google-explicit-constructor)
    return std::vector<T>(begin(), end());
  }
  operator std::vector<T>() && {  // NOLINT(google-explicit-constructor)
    if (!one_) return std::move(many_);
    std::vector<T> out;
    out.push_back(std::move(*one_));
    one_.reset();
    return out;
  }

  T* data() { return one_ ? &*one_ : many_.data(); }
  const T* data() const { return one_ ? &*one_ : many_.data(); }
  std::size_t size() const { return one_ ? 1 : many_.size(); }
  bool empty() const { return !one_ && many_.empty(); }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  const T& at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("SmallList::at");
    return data()[i];
  }
  T& front() { return *data(); }
  const T& front() const { return *data(); }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  void clear() {
    one_.reset();
    many_.clear();
  }
  void reserve(std::size_t count) {
    if (count > 1) Spill(count);
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (empty()) return one_.emplace(std::forward<Args>(args)...);
    if (one_) {
      // Made before the kept item moves: the arguments may be that item.
      T item(std::forward<Args>(args)...);
      Spill(2);
      return many_.emplace_back(std::move(item));
    }
    // The vector's own growth keeps an argument that is one of its items.
    return many_.emplace_back(std::forward<Args>(args)...);
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }

  friend bool operator==(const SmallList& a, const SmallList& b) { return Same(a, b); }
  friend bool operator==(const SmallList& a, const std::vector<T>& b) { return Same(a, b); }

 private:
  // The items on the heap from now on, with room for `count`.
  void Spill(std::size_t count) {
    many_.reserve(count);
    if (one_) {
      many_.push_back(std::move(*one_));
      one_.reset();
    }
  }
  template <typename Other>
  static bool Same(const SmallList& a, const Other& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }

  // At most one of the two holds items.
  std::optional<T> one_;
  std::vector<T> many_;
};

}  // namespace Wendril::Syntax
