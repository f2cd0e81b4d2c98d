// The page context of a render, kept in its interpreter host's items under "Wendril.Web.Page",
// where the web package's live-action commands look for the live action they run in. Made by
// the page runtime with the render's interpreter; lives no longer than the context.
#pragma once

#include <string_view>

#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"

namespace Wendril::Web {

class PageContext;

struct PageContextItem : Core::HostItem {
  static constexpr std::u16string_view kKey = u"Wendril.Web.Page";
  explicit PageContextItem(PageContext& context) : Context(context) {}
  PageContext& Context;
};

}  // namespace Wendril::Web
