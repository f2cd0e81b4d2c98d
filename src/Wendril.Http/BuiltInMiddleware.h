// The middleware a route names by word (log, cors, throttle:30, signed, ...)
// rather than by function: dispatched by name, each given its argument, the
// request context, the request map and the rest of the pipeline. Also the
// client address behind a trusted proxy and its counting group.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Http/HttpResponse.h"
#include "Wendril.Http/RouteTable.h"

namespace Wendril::Http {

class RequestContext;

struct BuiltInMiddleware {
  using Next = std::function<Core::Ref<HttpResponse>(const Core::Value& request)>;

  static bool IsBuiltIn(std::u16string_view name);
  // The built-in names in the order the documentation lists them.
  static std::vector<std::u16string> Names();
  static Core::Ref<HttpResponse> Run(const MiddlewareRef& middleware, RequestContext& context,
                                     const Core::Value& request, const Next& next);
  static std::optional<std::u16string> Header(const Core::Value& request, std::u16string_view name);
  static bool WantsJson(RequestContext& context, const Core::Value& request);
};

struct ClientAddress {
  // The last X-Forwarded-For entry when the proxy's secret header is right, else the
  // connection's address ("127.0.0.1" when none).
  static std::u16string Of(
      const std::optional<std::u16string>& connection,
      const std::function<std::optional<std::u16string>(std::u16string_view)>& header,
      const std::u16string& proxy_header, const std::optional<std::u16string>& secret);
  // One IPv4 address, or the /64 of an IPv6 one.
  static std::u16string Group(const std::u16string& address);
};

}  // namespace Wendril::Http
