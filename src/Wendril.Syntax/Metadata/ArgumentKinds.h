// Whether an argument of a given kind (the type name of a value or of the
// written argument: number, string, list...) fits a parameter's type text,
// and the message when it does not. The interpreter raises it for built-ins;
// the checker reports it before the script runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax {

struct ArgumentKinds {
  // Nothing when the kind fits. `text` is the literal text of a text
  // argument; with it the answer is worked out without the cache.
  static std::optional<std::u16string> Problem(std::optional<std::u16string_view> type_text,
                                               std::optional<std::u16string_view> kind,
                                               std::optional<std::u16string_view> text = {});
  static std::u16string Message(std::u16string_view name, std::u16string_view problem,
                                std::optional<std::u16string_view> type_text);
  static std::u16string Need(std::u16string_view type_name);
  static bool IsContent(std::u16string_view kind);
};

}  // namespace Wendril::Syntax
