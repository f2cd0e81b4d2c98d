// One tag word that doc comments know ("@param", "@returns" ...), with what it
// takes and what it means; editors list these for completion and hover.
#pragma once

#include <optional>
#include <string>

namespace Wendril::Syntax {

struct DocTag {
  std::u16string Name;
  std::u16string Takes;
  std::u16string Description;
  bool Repeats = false;
  std::optional<std::u16string> AliasOf;

  bool operator==(const DocTag&) const = default;
  std::u16string ToString() const;
};

}  // namespace Wendril::Syntax
