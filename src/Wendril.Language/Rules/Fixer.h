// Rewrites a script with the quick fixes that are always safe: retired
// spellings, duration units, quotes around plain text and a few renames, plus
// whatever the caller's test admits. Each pass analyses the current text and
// applies every first fix that overlaps no other; it stops when nothing is
// left to fix or after a pass limit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Syntax/Text/Diagnostic.h"

namespace Wendril::Core {
class ProjectConfig;
}

namespace Wendril::Language {

struct Fixer {
  using Extra = std::function<bool(const Syntax::Diagnostic&)>;

  // The fixed text and the number of diagnostics fixed over all passes.
  static std::pair<std::u16string, int32_t> Apply(std::u16string text,
                                                  std::optional<std::u16string> path,
                                                  const Core::ProjectConfig* config,
                                                  const Extra& extra = {});
  static bool IsRename(const Syntax::Diagnostic& diagnostic);
  static bool IsAutoFixable(std::u16string_view code);
  // Whether two of the changes overlap (an insertion overlaps only a
  // replacement around it).
  static bool Overlapping(const std::vector<Syntax::TextChange>& changes);
  // The text with the chosen changes made, from the last to the first so
  // earlier positions stay right; a change that overlaps one made already
  // is left out.
  static std::u16string ApplyChanges(std::u16string_view text,
                                     std::vector<Syntax::TextChange> changes);
};

}  // namespace Wendril::Language
