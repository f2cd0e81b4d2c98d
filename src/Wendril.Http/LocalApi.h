// The HTTP side of in-process requests (a script asking its own application for a path): finds
// the application (the one `serve` runs in this process, else one made for the project and
// cached until its project file changes), completes the request map, carries the caller's
// request's cookies and Authorization over, runs the routed handling and gives back a local
// response.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Wendril.Core/Runtime/Interpreter/LocalRequests.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Http {

class HttpApp;

class LocalApi {
 public:
  // Installs the handler into the runtime services, unless one is installed.
  static void Install();
  // The running applications, by site root.
  static void Start(HttpApp& app);
  static void Stop(HttpApp& app);

  static std::optional<Core::LocalResponse> Handle(Core::WendrilHost* host,
                                                   const std::optional<std::u16string>& folder,
                                                   const Core::Value& request);
  // The application for a script's folder, or none.
  static std::shared_ptr<HttpApp> AppFor(const std::u16string& folder, bool any_folder);
  // Carries the outer request's cookies, Authorization and address into the inner one.
  static void Forward(const Core::Value& outer, const Core::Value& inner);
  static std::map<std::u16string, std::u16string> ParseCookies(std::u16string_view header);
};

}  // namespace Wendril::Http
