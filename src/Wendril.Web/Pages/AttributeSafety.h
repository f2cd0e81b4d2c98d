// What keeps a value bound into an attribute from turning it into code: event
// handler and srcdoc attributes take no { } values, addresses may not run
// script, and CSS values may not load anything or leave their declaration.
// Used by the HTML element writer.
#pragma once

#include <array>
#include <string_view>

#include "Wendril.Web/Pages/PageException.h"

namespace Wendril::Web {

struct AttributeSafety {
  // Character references decoded as a browser reads an attribute: numeric ones with or without
  // the closing semicolon, named ones with it.
  static std::u16string DecodeEntities(std::u16string_view text);
  static constexpr std::array<std::u16string_view, 12> UrlAttributes = {
      u"href",       u"src",  u"action",     u"formaction", u"poster", u"cite",
      u"background", u"ping", u"xlink:href", u"codebase",   u"data",   u"manifest"};
  static constexpr std::array<std::u16string_view, 9> LoadingPatterns = {
      u"url(",    u"image-set(", u"expression(",  u"javascript:", u"vbscript:",
      u"@import", u"behavior",   u"-moz-binding", u"src("};

  static bool IsUrlAttribute(std::u16string_view name);
  static bool IsCodeAttribute(std::u16string_view name);
  static PageException CodeAttributeError(std::u16string_view name);
  static bool ValueStartsUrl(std::u16string_view text);
  static bool IsSafeCssValue(std::u16string_view text);
  static bool LoadsSomething(std::u16string_view css);
  // An address with a javascript: or vbscript: scheme once entities are decoded and the
  // characters browsers skip are dropped.
  static bool RunsCode(std::u16string_view address);
};

}  // namespace Wendril::Web
