// The catalogue of the live attributes and directives of pages, as far as the
// readers of start tags need it: which names exist and what each takes between
// its brackets. Built once, read-only.
#pragma once

#include <optional>
#include <string_view>

namespace Wendril::Syntax {

enum class LiveDirectiveArgument : uint8_t {
  QuotedText = 0,
  OptionalText = 1,
  NoArgument = 2,
  Code = 3,
  CodeOrWords = 4,
};

struct LiveAttributes {
  // The catalogue's own name for a name (ignoring case; every "live-use-..."
  // name finds "live-use-"), or none.
  static std::optional<std::u16string_view> Get(std::u16string_view name);
  static bool IsDirective(std::u16string_view name) { return Get(name).has_value(); }
  static std::optional<LiveDirectiveArgument> ArgumentFor(std::u16string_view name);
};

}  // namespace Wendril::Syntax
