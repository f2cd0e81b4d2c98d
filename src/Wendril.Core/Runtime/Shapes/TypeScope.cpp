/*
 * Keeps a small list of variables in the order they were declared and passes what it can't answer
 * to the parent scope.
 */
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"

namespace Wendril::Core {

void TypeScope::Declare(std::u16string_view name, Value value) {
  for (auto& entry : own_) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  own_.emplace_back(std::u16string(name), std::move(value));
}

bool TypeScope::TryGet(std::u16string_view name, Value& value) const {
  for (const auto& entry : own_) {
    if (entry.first == name) {
      value = entry.second;
      return true;
    }
  }
  // Self comes after the scope's own variables, so a declared variable of that name hides it, and
  // before the parent's.
  if (self_ && name == u"Self") {
    value = Value::Borrowed(self_);
    return true;
  }
  return parent_ && parent_->TryGet(name, value);
}

void TypeScope::ListNames(std::vector<std::pair<std::u16string, Value>>& names) const {
  // Own names go in before the parent's, so of two equal names the nearer scope's comes first.
  names.insert(names.end(), own_.begin(), own_.end());
  if (parent_) parent_->ListNames(names);
}

std::shared_ptr<const PatternLiteralScope> TypeScope::PatternTypes() const {
  return parent_ ? parent_->PatternTypes() : nullptr;
}

}  // namespace Wendril::Core
