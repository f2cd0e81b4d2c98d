// Questions about a template's declared inputs and its attributes: prop
// names and the keys they are passed under, the flag rule, the props a page or
// component declares, load callbacks, which attributes need a live block and
// the companion script of a component. Stateless; shared by the page renderer
// and the checker, which both read templates.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Markup/MarkupElement.h"

namespace Wendril::Syntax {

struct TemplateContract {
  // A prop a template declares with <prop name="..." required>.
  struct Input {
    std::u16string Name;
    bool Required = false;
    const MarkupElement* Element = nullptr;
  };

  static bool IsPropName(std::u16string_view name);
  // The key a prop or attribute name is passed under: "-" as "_", lower case.
  static std::u16string PropKey(std::u16string_view name);
  // On when present with no value, or with "true" or "yes" in any case.
  static bool IsRequired(bool present, const std::optional<std::u16string>& value);
  // The <prop> declarations at the top of a template, in order (the first of
  // each key counts).
  static std::vector<Input> Inputs(const MarkupNodeList& nodes);
  static bool IsLoadCallback(std::u16string_view name);
  static bool NeedsLiveOwner(std::u16string_view name);
  static std::optional<std::u16string> CompanionPath(std::u16string_view template_path);
};

}  // namespace Wendril::Syntax
