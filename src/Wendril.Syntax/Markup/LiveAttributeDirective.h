// Recognises one live directive of a page's start tag ("@on-click(...)",
// "@bind($title)", "@if($note)" ...) and finds how far its bracketed argument
// goes, so that the markup parser and the page template parser can turn it
// into an attribute whose value is the argument text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

struct LiveAttributeDirective {
  struct Reading {
    // Lower case, without "@"; "class" reads as "class-if".
    std::u16string Name;
    std::optional<std::u16string> Problem;
    int32_t End = 0;
    char16_t Quote = 0;
    TextSpan NameSpan{};
    bool HasValue = false;
    TextSpan ValueSpan{};
  };

  // True when a directive starts at `offset` (the "@"); false leaves the text
  // to be read as an ordinary attribute. A wrong argument is a Problem, not a refusal.
  static bool TryRead(std::u16string_view text, int32_t offset, Reading& reading);
  // The problem for empty brackets of a code directive, or none where they are allowed.
  static std::optional<std::u16string> EmptyMessage(std::u16string_view name);
  static int32_t SkipSpace(std::u16string_view text, int32_t offset);
};

}  // namespace Wendril::Syntax
