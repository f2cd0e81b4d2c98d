/*
 * Gives each distinct text a number and turns numbers back into texts, through one table that both
 * methods reach under its lock.
 */
#include "Wendril.Core/Runtime/Interpreter/Names.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace Wendril::Core {
namespace {

struct Table {
  std::mutex lock;
  // A deque keeps every text at its place while the table grows.
  std::deque<std::u16string> texts;
  std::unordered_map<std::u16string_view, NameId> ids;
};

Table& Shared() {
  // Allocated once and never deleted, so references handed out by Text outlive static destruction.
  static auto* table = new Table();
  return *table;
}

}  // namespace

NameId Names::Intern(std::u16string_view text) {
  Table& table = Shared();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.ids.find(text);
  if (found != table.ids.end()) return found->second;
  // The id is the text's index in the deque, so the first text gets 0 and Text can index directly.
  const auto id = static_cast<NameId>(table.texts.size());
  table.texts.emplace_back(text);
  // The key views the deque's copy, since the caller's text may be gone later.
  table.ids.emplace(table.texts.back(), id);
  return id;
}

const std::u16string& Names::Text(NameId id) {
  Table& table = Shared();
  std::lock_guard<std::mutex> guard(table.lock);
  static const std::u16string kNone;
  // An id not handed out yet yields an empty text instead of reading past the end.
  return id < table.texts.size() ? table.texts[id] : kNone;
}

}  // namespace Wendril::Core
