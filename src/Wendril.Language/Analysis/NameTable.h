// A table by name that keeps insertion order, with ordinal (case-sensitive)
// keys: the fields and methods of a shape, the members of an import. Lookups
// are hashed, so N fields cost N, and addresses of values never move.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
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
    store_.reset();
    if (other.store_) {
      for (const Entry& e : other.store_->Entries) Add(e.Name, e.Value);
    }
    read_only_ = false;
    return *this;
  }

  std::size_t size() const { return store_ ? store_->Entries.size() : 0; }
  bool empty() const { return size() == 0; }
  auto begin() const { return store_ ? store_->Entries.cbegin() : Empty().cbegin(); }
  auto end() const { return store_ ? store_->Entries.cend() : Empty().cend(); }
  const Entry& At(std::size_t i) const { return store_->Entries[i]; }

  const T* Find(std::u16string_view name) const {
    if (!store_) return nullptr;
    auto it = store_->Index.find(name);
    return it == store_->Index.end() ? nullptr : &store_->Entries[it->second].Value;
  }
  T* Find(std::u16string_view name) {
    return const_cast<T*>(static_cast<const NameTable*>(this)->Find(name));
  }
  bool Contains(std::u16string_view name) const { return Find(name) != nullptr; }

  // Adds unless the name is there; the first entry of a name stays. Answers
  // whether it was added.
  bool Add(std::u16string_view name, T value) {
    Check();
    if (Contains(name)) return false;
    // Most shapes have no fields or methods: the table is made on first use.
    if (!store_) store_ = std::make_unique<Store>();
    store_->Entries.push_back(Entry{std::u16string(name), std::move(value)});
    store_->Index.emplace(store_->Entries.back().Name, store_->Entries.size() - 1);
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
  struct Store {
    std::deque<Entry> Entries;
    std::unordered_map<std::u16string_view, std::size_t> Index;
  };
  static const std::deque<Entry>& Empty() {
    static const std::deque<Entry> empty;
    return empty;
  }
  void Check() const {
    if (read_only_) throw std::logic_error("The table is read-only.");
  }
  std::unique_ptr<Store> store_;
  bool read_only_ = false;
};

}  // namespace Wendril::Language
