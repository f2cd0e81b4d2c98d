/*
 * Gathers part keys per file under a mutex, with transparent comparers so that Add looks up by
 * view and builds strings only for a new file or part.
 */
#include "Wendril.Core/Runtime/Interpreter/DependencySet.h"

namespace Wendril::Core {

void DependencySet::Add(std::u16string_view file, std::u16string_view part) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = files_.find(file);
  if (it == files_.end())
    it = files_.emplace(std::u16string(file), std::set<std::u16string, std::less<>>{}).first;
  if (it->second.find(part) == it->second.end()) it->second.emplace(part);
}

void DependencySet::AddAll(const DependencySet* other) {
  if (!other || other == this) return;
  // Files copies under the other set's lock and lets it go before Add takes this one, so no two
  // locks are held together.
  for (const auto& [file, parts] : other->Files()) {
    for (const std::u16string& part : parts) Add(file, part);
  }
}

std::map<std::u16string, std::vector<std::u16string>> DependencySet::Files() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::map<std::u16string, std::vector<std::u16string>> out;
  for (const auto& [file, parts] : files_)
    out.emplace(file, std::vector<std::u16string>(parts.begin(), parts.end()));
  return out;
}

}  // namespace Wendril::Core
