/*
 * Finds and stores parsed scripts in one mutex-guarded map of shared pointers, so an entry a
 * caller still holds outlives its replacement or a clearing of the map.
 */
#include "Wendril.Core/Runtime/Interpreter/ScriptCache.h"

#include "Wendril.Core/Runtime/Interpreter/Module.h"

namespace Wendril::Core {

ScriptCache& ScriptCache::Shared() {
  static ScriptCache cache;
  return cache;
}

std::shared_ptr<const ScriptCache::Entry> ScriptCache::Get(std::u16string_view path,
                                                           std::u16string_view text) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = entries_.find(std::u16string(path));
  if (it == entries_.end() || it->second->Text != text) return nullptr;
  return it->second;
}

void ScriptCache::Add(std::u16string_view path, std::u16string_view text, const Module& module) {
  auto entry = std::make_shared<Entry>();
  entry->Text = std::u16string(text);
  entry->Source = module.Source;
  entry->Document = module.Document;
  std::u16string key(path);
  std::lock_guard<std::mutex> hold(lock_);
  // Replacing a known path doesn't grow the map, so only a new path at the limit clears it: with
  // 4000 entries, the next new path leaves a map of one.
  if (entries_.size() >= kCapacity && entries_.find(key) == entries_.end()) entries_.clear();
  entries_[std::move(key)] = std::move(entry);
}

size_t ScriptCache::Count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

}  // namespace Wendril::Core
