// The names of the page language: the control elements with their flags, the
// HTML and SVG element names, which tags may name components, and the default
// packages of page modules. Read-only tables shared by the template parser,
// the renderer and the checker.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Wendril::Web {

struct PageElementNames {
  // Flag bits of a control element.
  static constexpr std::uint8_t kControl = 1;
  static constexpr std::uint8_t kOwnLine = 2;
  static constexpr std::uint8_t kDedentBody = 4;
  static constexpr std::uint8_t kFreeForComponent = 8;

  static constexpr std::array<std::u16string_view, 3> DefaultPackages = {
      u"Wendril.IO", u"Wendril.Markdown", u"Wendril.Web"};

  // The flags of a control element name (ignoring case); 0 for any other name.
  static std::uint8_t Flags(std::u16string_view name);
  static bool IsControl(std::u16string_view name) { return Flags(name) & kControl; }
  // Whether the name is in the control element table at all (import and placeholder too).
  static bool IsPageElement(std::u16string_view name);
  // A control element name whose flags lack the component bit.
  static bool IsReserved(std::u16string_view name);
  static bool IsHtmlOrSvg(std::u16string_view name);
  static bool CanBeComponent(std::u16string_view tag);
};

}  // namespace Wendril::Web
