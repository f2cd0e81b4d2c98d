// Questions about a template's declared inputs and its attributes: prop
// names, the flag rule, load callbacks, which attributes need a live block,
// the companion script of a component and the address of a model form
// binding. Stateless; shared by the renderer and the checker.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Web {

struct TemplateContract {
  static bool IsPropName(std::u16string_view name);
  // On when present with no value, or with "true" or "yes" in any case.
  static bool IsRequired(bool present, const std::optional<std::u16string>& value);
  static bool IsLoadCallback(std::u16string_view name);
  static bool NeedsLiveOwner(std::u16string_view name);
  static std::optional<std::u16string> CompanionPath(std::u16string_view template_path);
};

// The POST address of a model form binding, shared by the HTTP package and the renderer.
struct ModelFormPath {
  // "/_forms/" + the binding name; fails with a PageException for a bad name.
  static std::u16string For(std::u16string_view binding);
};

}  // namespace Wendril::Web
