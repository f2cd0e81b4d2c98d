// The files, and the parts of script files, that a piece of work reached: a
// map from full path to part keys ("*", "fn:main", "type:Point/fn:area").
// Filled from any thread through DependencyTrace; it only grows. The test
// command and the HTTP application keep one per test or route table.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {

class DependencySet {
 public:
  void Add(std::u16string_view file, std::u16string_view part);
  // Every (file, part) of another set; nothing for none or this set itself.
  void AddAll(const DependencySet* other);
  // A snapshot: each file's parts in ordinal order.
  std::map<std::u16string, std::vector<std::u16string>> Files() const;

 private:
  mutable std::mutex lock_;
  std::map<std::u16string, std::set<std::u16string, std::less<>>, std::less<>> files_;
};

}  // namespace Wendril::Core
