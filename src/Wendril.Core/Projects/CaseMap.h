// An ordered map with text keys compared ignoring case (ordinal): the project
// file's maps keep file order, and a later key of the
// same name in any case replaces the earlier entry in place.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Projects/ProjectText.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

template <typename T>
class CaseMap {
 public:
  using Entry = std::pair<std::u16string, T>;

  const T* Find(std::u16string_view key) const {
    for (const Entry& e : entries_) {
      if (Syntax::TextCase::EqualsIgnoringCase(e.first, key)) return &e.second;
    }
    return nullptr;
  }
  T* Find(std::u16string_view key) {
    for (Entry& e : entries_) {
      if (Syntax::TextCase::EqualsIgnoringCase(e.first, key)) return &e.second;
    }
    return nullptr;
  }
  bool Contains(std::u16string_view key) const { return Find(key) != nullptr; }

  // Replaces an entry of the same key (in any case), key form included.
  void Set(std::u16string_view key, T value) {
    for (Entry& e : entries_) {
      if (Syntax::TextCase::EqualsIgnoringCase(e.first, key)) {
        e.first = std::u16string(key);
        e.second = std::move(value);
        return;
      }
    }
    entries_.emplace_back(std::u16string(key), std::move(value));
  }
  bool Remove(std::u16string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (Syntax::TextCase::EqualsIgnoringCase(it->first, key)) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const std::vector<Entry>& Entries() const { return entries_; }
  bool operator==(const CaseMap& other) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace Wendril::Core
