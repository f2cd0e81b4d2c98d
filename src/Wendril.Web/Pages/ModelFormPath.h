// The POST address of a model form binding, shared by the HTTP package and the renderer.
#pragma once

#include <string>
#include <string_view>

namespace Wendril::Web {

struct ModelFormPath {
  // "/_forms/" + the binding name; fails with a PageException for a bad name.
  static std::u16string For(std::u16string_view binding);
};

}  // namespace Wendril::Web
