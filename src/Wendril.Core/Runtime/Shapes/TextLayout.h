// The text of an element's content: its { } expressions interpolated and, in
// XML-form scripts, the literal white space tidied while every interpolated
// value stays exactly as it was written out. The element runner uses it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class IShapeEvaluator;
class ITypeScope;
class ITypeModule;

struct TextLayout {
  using Escape = std::function<std::u16string(std::u16string_view)>;
  using ToText = std::function<std::u16string(const Value&)>;

  static std::u16string Fill(IShapeEvaluator& evaluator, std::optional<std::u16string_view> text,
                             const ITypeScope* scope, const ITypeModule* module,
                             const Escape* escape = nullptr, const ToText* to_text = nullptr,
                             bool flag = false);
  // The mark that holds the place of held value `index` while the literal
  // text around it is tidied.
  static std::u16string Placeholder(std::size_t index);
  // Tidies XML-form text whose values were replaced by placeholders, then
  // puts the held texts back, untouched.
  static std::u16string TidyHeld(std::u16string_view interpolated,
                                 const std::vector<std::u16string>& held);
  // Whether the module is a code-form script.
  static bool IsCode(const ITypeModule* module);
};

}  // namespace Wendril::Core
