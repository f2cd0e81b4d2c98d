// A process-wide memo table with a fixed bound that never forgets everything
// at once. Used by the type-text parse cache and the strict-mode problem
// cache, whose keys come from scripts and so from outside.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace Wendril::Core {

// Entries live in two generations of at most half the bound each. New ones
// go to the young generation; when it is full, the old one is dropped and the
// young one becomes old. A hit in the old generation moves the entry back to
// the young one, so entries in use survive a flood of new keys, which pushes
// out only the entries nobody asked for since. Safe from many threads;
// callers compute a missing answer outside the lock and Put it.
template <typename Key, typename Value, typename Hash, typename Equal = std::equal_to<>>
class BoundedCache {
 public:
  explicit BoundedCache(std::size_t limit) : half_(limit / 2 > 0 ? limit / 2 : 1) {}

  // A copy of the entry for the key, or none. `K` is any key type that the
  // hash and equality take (a view for text keys, say).
  template <typename K>
  std::optional<Value> Find(const K& key) {
    {
      std::shared_lock lock(lock_);
      if (auto found = young_.find(key); found != young_.end()) return found->second;
    }
    std::unique_lock lock(lock_);
    if (auto found = young_.find(key); found != young_.end()) return found->second;
    auto found = old_.find(key);
    if (found == old_.end()) return std::nullopt;
    Value value = found->second;
    auto node = old_.extract(found);
    MakeRoom();
    young_.insert(std::move(node));
    return value;
  }

  // Adds or replaces the entry for the key.
  void Put(Key key, Value value) {
    std::unique_lock lock(lock_);
    old_.erase(key);
    if (auto found = young_.find(key); found != young_.end()) {
      found->second = std::move(value);
      return;
    }
    MakeRoom();
    young_.emplace(std::move(key), std::move(value));
  }

  std::size_t Size() const {
    std::shared_lock lock(lock_);
    return young_.size() + old_.size();
  }

 private:
  // The young generation takes one more entry; the lock is held.
  void MakeRoom() {
    if (young_.size() < half_) return;
    old_ = std::move(young_);
    young_.clear();
  }

  mutable std::shared_mutex lock_;
  std::size_t half_;
  std::unordered_map<Key, Value, Hash, Equal> young_;
  std::unordered_map<Key, Value, Hash, Equal> old_;
};

}  // namespace Wendril::Core
