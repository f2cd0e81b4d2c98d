// The messages and small rules about what an element may hold and where it
// may stand: no content, must be inside, outside a loop, and the elements
// that hold only their steps (collection, Migration, Down).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Syntax {

class ElementInfo;

struct ContentRules {
  static Wording NoContent(std::u16string_view name);
  static Wording MustBeInside(std::u16string_view name, const std::vector<std::u16string>& parents);
  static Wording OutsideLoop(std::u16string_view name);
  static Wording OnlySteps(const ElementInfo& holder, const std::vector<const ElementInfo*>& all);
  static std::u16string Or(const std::vector<std::u16string>& names);
  // The "{" that opens a code-form block, from the offset where the element's
  // head ends; nothing when it is not there.
  static std::optional<int32_t> OpeningBrace(std::u16string_view source, int32_t head_end);
  static bool IsStepOf(const ElementInfo& info, const ElementInfo& holder);
  // `described` when it describes an element that holds only its steps, else null (also for
  // an element the catalogue doesn't know, whose description is null).
  static const ElementInfo* StepsHolder(const ElementInfo* described);
  static std::vector<std::u16string> StepsOf(const ElementInfo& holder,
                                             const std::vector<const ElementInfo*>& all);
};

}  // namespace Wendril::Syntax
