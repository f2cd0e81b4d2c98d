// One problem of a rule declaration: the rule or option word it is about and
// a full sentence. Made by the rule declaration checks, reported by type
// declarations, use-site options, the project file reader and the analyzer.
#pragma once

#include <string>

namespace Wendril::Core {

struct RuleProblem {
  std::u16string Rule;
  std::u16string Message;

  bool operator==(const RuleProblem&) const = default;
  std::u16string ToString() const {
    return u"RuleProblem { Rule = " + Rule + u", Message = " + Message + u" }";
  }
};

}  // namespace Wendril::Core
