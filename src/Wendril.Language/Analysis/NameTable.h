// A table by name that keeps insertion order, with ordinal (case-sensitive)
// keys: the fields and methods of a shape, the members of an import. Lookups
// are hashed, so N fields cost N, and addresses of values never move.
#pragma once

#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Wendril::Language {

template <typename T>
class NameTable {
 public:
  struct Entry {
    std::u16string Name;
    T Value;
  };

  NameTable() = default;
  NameTable(const NameTable& other) { *this = other; }
  NameTable& operator=(const NameTable& other) {
    if (this == &other) return *this;
    entries_.clear();
    index_.clear();
    for (const Entry& e : other.entries_) Add(e.Name, e.Value);
    read_only_ = false;
    return *this;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const Entry& At(std::size_t i) const { return entries_[i]; }

  const T* Find(std::u16string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].Value;
  }
  T* Find(std::u16string_view name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].Value;
  }
  bool Contains(std::u16string_view name) const { return index_.count(name) > 0; }

  // Adds unless the name is there; the first entry of a name stays. Answers
  // whether it was added.
  bool Add(std::u16string_view name, T value) {
    Check();
    if (index_.count(name)) return false;
    entries_.push_back(Entry{std::u16string(name), std::move(value)});
    index_.emplace(entries_.back().Name, entries_.size() - 1);
    return true;
  }
  // Replaces the value of a name in its place, or appends it.
  void Set(std::u16string_view name, T value) {
    Check();
    if (T* found = Find(name)) {
      *found = std::move(value);
      return;
    }
    Add(name, std::move(value));
  }

  // A read-only table refuses every change: the frozen shapes' empty fields.
  void MakeReadOnly() { read_only_ = true; }
  bool IsReadOnly() const { return read_only_; }

 private:
  void Check() const {
    if (read_only_) throw std::logic_error("The table is read-only.");
  }
  std::deque<Entry> entries_;
  std::unordered_map<std::u16string_view, std::size_t> index_;
  bool read_only_ = false;
};

}  // namespace Wendril::Language
