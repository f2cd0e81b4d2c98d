// Whether a code-form statement goes on past the end of its line: the line
// splitter of the code parser and the formatter ask at every line break.
// The cast and catch-tail questions belong to the expression parser, which
// sits above this library and installs them as hooks at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Wendril::Syntax {

struct StatementLineHooks {
  // Whether a cast decides a trimmed line's end: null when it does not,
  // else whether the line continues.
  std::optional<bool> (*CastContinuesAfter)(std::u16string_view line) = nullptr;
  // Whether a cast ("as" and a type) starts at the index.
  bool (*CastStartsLine)(std::u16string_view text, int32_t index) = nullptr;
  // Whether a one-line catch tail ("catch Type as e =>") starts at the index.
  bool (*StartsArrowCatch)(std::u16string_view text, int32_t index) = nullptr;
};

struct StatementLines {
  // Installed once by the expression parser's library; until then casts
  // decide nothing and no line starts with a cast or a catch tail.
  static void InstallHooks(const StatementLineHooks& hooks);

  // Whether the statement of this line goes on on the next line.
  static bool EndsWithContinuation(std::u16string_view line);
  // Whether the line starting at `offset` continues the statement before it.
  static bool StartsWithContinuation(std::u16string_view text, int32_t offset);
  // Whether the line ends with a regex literal (so a final "/" is no
  // division sign).
  static bool EndsWithRegex(std::u16string_view line);
};

}  // namespace Wendril::Syntax
