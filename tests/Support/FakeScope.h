// A type scope for tests: the names a test puts in, nothing else, and no
// pattern types.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Testing {

class FakeScope : public Core::ITypeScope {
 public:
  bool TryGet(std::u16string_view name, Core::Value& value) const override {
    auto found = names.find(std::u16string(name));
    if (found == names.end()) return false;
    value = found->second;
    return true;
  }
  std::shared_ptr<const Core::PatternLiteralScope> PatternTypes() const override { return nullptr; }
  void ListNames(std::vector<std::pair<std::u16string, Core::Value>>& out) const override {
    out.insert(out.end(), names.begin(), names.end());
  }

  std::map<std::u16string, Core::Value> names;
};

}  // namespace Wendril::Testing
