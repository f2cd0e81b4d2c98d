// The static checker behind the runtime's strict mode: a strict script with
// strict errors is refused before it runs, with these problems.
#pragma once

#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Types/StrictTypes.h"

namespace Wendril::Language {

class DocumentAnalysis;

struct StrictChecker {
  // The check the program installs into the runtime's strict-mode hook.
  static Core::StrictTypes::Checker Checker();
  // Empty when the file is not strict or has no strict errors.
  static std::vector<Core::StrictProblem> Check(std::u16string_view path, std::u16string_view text);
  // The strict-marked errors of an analysis marked strict, by offset.
  static std::vector<Core::StrictProblem> ProblemsOf(const DocumentAnalysis& analysis);
};

}  // namespace Wendril::Language
