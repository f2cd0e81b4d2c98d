// The bare condition of "if", "elif", "while" and "match" start tags (a
// condition written right after the element name, without an attribute name).
// The markup parser and the page template parser find it with Scan; the
// form converter asks CanWrite before writing a condition that way.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Wendril::Syntax {

struct ShorthandCondition {
  struct Head {
    int32_t Start = 0;
    // After the condition's last non-blank character.
    int32_t End = 0;
    // Where reading goes on: after the closing ">" or where scanning stopped.
    int32_t Next = 0;
    bool Closed = false;
    bool SelfClosing = false;
  };

  // "test" for if, elif and while; "value" for match; none otherwise (exact).
  static std::optional<std::u16string_view> AttributeFor(std::u16string_view element_name);
  // `position` is the offset just after the element name of a start tag.
  static bool Scan(std::u16string_view text, int32_t position, Head& head);
  static bool CanWrite(std::u16string_view condition);
};

}  // namespace Wendril::Syntax
