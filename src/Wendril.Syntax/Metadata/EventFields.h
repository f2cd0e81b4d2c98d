// The fields of the `$event` value a handler sees: for page handlers (by
// handler kind) and for window handlers, and the sentence hover shows for
// `$event`. Built once, read-only; used by the checker, the editor, the page
// renderer and the documentation site.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {

struct EventFields {
  struct Field {
    std::u16string Name;
    std::u16string Type;
    std::u16string Description;
    bool operator==(const Field&) const = default;
  };

  // A kind's extra fields first, then the common ones they do not shadow;
  // the common fields for any other kind and for none (kind ignoring case).
  static std::vector<Field> ForPage(std::optional<std::u16string_view> kind);
  // The one field of "on_enter" and "on_change" (exact), else none.
  static std::vector<Field> ForWindow(std::optional<std::u16string_view> handler);
  static std::u16string Describe(std::optional<std::u16string_view> kind);
};

}  // namespace Wendril::Syntax
