// The process exit codes with the meanings the top-level help prints. Code
// returns these by name so a number never drifts from its meaning.
#pragma once

#include <string_view>
#include <vector>

namespace Wendril::Core {

struct ExitCode {
  int Code;
  std::u16string_view Meaning;
};

struct ExitCodes {
  static constexpr int Success = 0;
  static constexpr int Problems = 1;
  static constexpr int Usage = 2;
  static constexpr int ScriptError = 3;
  static constexpr int Internal = 70;
  static constexpr int CtrlC = 130;

  static const std::vector<ExitCode>& All();
};

}  // namespace Wendril::Core
