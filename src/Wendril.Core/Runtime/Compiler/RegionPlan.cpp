#include "Wendril.Core/Runtime/Compiler/RegionPlan.h"

#include <algorithm>

namespace Wendril::Core {

std::int32_t Lex::Declare(NameId name) {
  if (Scoped()) return -1;
  if (const std::int32_t own = Own(name); own >= 0) return own;
  region_.Names.insert(name);
  const std::int32_t slot = region_.NextSlot++;
  names_.emplace_back(name, slot);
  return slot;
}

std::int32_t Lex::Own(NameId name) const {
  for (const auto& [n, slot] : names_) {
    if (n == name) return slot;
  }
  return -1;
}

std::vector<std::int32_t> Lex::Candidates(NameId name) const {
  std::vector<std::int32_t> out;
  for (const Lex* level = this; level; level = level->parent_) {
    if (const std::int32_t slot = level->Own(name); slot >= 0) out.push_back(slot);
  }
  return out;
}

std::vector<NameId> Lex::VisibleNames() const {
  std::vector<NameId> out;
  for (const Lex* level = this; level; level = level->parent_) {
    for (const auto& [name, slot] : level->names_) out.push_back(name);
  }
  return out;
}

SlotNames Lex::Visible() const {
  std::vector<const Lex*> levels;
  for (const Lex* level = this; level; level = level->parent_) levels.push_back(level);
  std::reverse(levels.begin(), levels.end());
  SlotNames out;
  for (const Lex* level : levels) {
    for (const auto& entry : level->names_) out.push_back(entry);
  }
  return out;
}

std::vector<std::int32_t> Lex::OwnSlots() const {
  std::vector<std::int32_t> out;
  for (const auto& [name, slot] : names_) out.push_back(slot);
  return out;
}

Lex& Lex::MakeChild(const ElementPlan& element) {
  auto& child = children_[&element];
  if (!child) child = std::make_unique<Lex>(region_, this);
  return *child;
}

Lex* Lex::Child(const ElementPlan& element) const {
  auto found = children_.find(&element);
  return found == children_.end() ? nullptr : found->second.get();
}

}  // namespace Wendril::Core
