// The two model options that became mixins of Wendril.Data, and the message
// that says so. Used when a model is declared at run time and by the
// analyzer, both under WD6014.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Syntax {

struct ModelMixins {
  // The mixin an option became ("timestamps" is Timestamps), or none.
  static std::optional<std::u16string_view> MixinOf(std::u16string_view option);
  // The option must be one of the two in the table; without a model name the
  // example uses Post.
  static std::u16string Message(std::u16string_view option,
                                std::optional<std::u16string_view> model = std::nullopt);
};

}  // namespace Wendril::Syntax
