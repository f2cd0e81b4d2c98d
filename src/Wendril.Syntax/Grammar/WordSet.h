// A read-only list of words that is also an ordinal set: iteration keeps the
// table's order (completion and docs show it), lookups search a sorted copy.
// The grammar tables build their word lists once as WordSets and WordMaps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace Wendril::Syntax {

class WordSet {
 public:
  WordSet() = default;
  WordSet(std::initializer_list<std::u16string_view> words) : words_(words) { Index(); }
  explicit WordSet(std::vector<std::u16string_view> words) : words_(std::move(words)) { Index(); }

  bool Contains(std::u16string_view word) const {
    // Most lookups miss on length alone, which is cheaper than a search.
    const uint64_t bit = word.size() < 63 ? uint64_t{1} << word.size() : uint64_t{1} << 63;
    if (!(lengths_ & bit)) return false;
    return std::binary_search(sorted_.begin(), sorted_.end(), word);
  }

  const std::vector<std::u16string_view>& Words() const { return words_; }
  auto begin() const { return words_.begin(); }
  auto end() const { return words_.end(); }
  size_t size() const { return words_.size(); }
  std::u16string_view operator[](size_t i) const { return words_[i]; }

 private:
  void Index() {
    sorted_ = words_;
    std::sort(sorted_.begin(), sorted_.end());
    for (auto word : words_) {
      lengths_ |= word.size() < 63 ? uint64_t{1} << word.size() : uint64_t{1} << 63;
    }
  }

  std::vector<std::u16string_view> words_;
  std::vector<std::u16string_view> sorted_;
  // Bit n is set when some word has n code units; bit 63 stands for every
  // length from 63 up.
  uint64_t lengths_ = 0;
};

// A read-only map from words to entries of a table that outlives it.
template <typename T>
class WordMap {
 public:
  WordMap() = default;
  explicit WordMap(std::vector<std::pair<std::u16string_view, const T*>> entries)
      : entries_(std::move(entries)) {
    // Stable, so that of two equal words the first in table order wins.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   entries_.end());
  }

  const T* Find(std::u16string_view word) const {
    auto it =
        std::lower_bound(entries_.begin(), entries_.end(), word,
                         [](const auto& entry, std::u16string_view w) { return entry.first < w; });
    return it != entries_.end() && it->first == word ? it->second : nullptr;
  }
  bool Contains(std::u16string_view word) const { return Find(word) != nullptr; }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::u16string_view, const T*>> entries_;
};

}  // namespace Wendril::Syntax
