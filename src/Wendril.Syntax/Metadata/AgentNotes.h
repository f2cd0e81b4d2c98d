// Notes for the agent docs attached to an element or callable by its
// package; the summary replaces the description there.
#pragma once

#include <string>
#include <vector>

namespace Wendril::Syntax {

struct AgentNotes {
  std::u16string Summary;
  std::vector<std::u16string> Pitfalls;
  std::vector<std::u16string> Examples;
};

}  // namespace Wendril::Syntax
