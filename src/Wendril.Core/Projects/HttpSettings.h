// The `http` section of a project: route files, middleware, views, CORS,
// limits, headers, proxy and outbound rules, sign-in and OpenAPI. Filled only
// while the project file is read; the HTTP application only reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Projects/AuthSettings.h"
#include "Wendril.Core/Projects/CaseMap.h"
#include "Wendril.Core/Projects/ServeSettings.h"

namespace Wendril::Core {

struct RouteFileSetting {
  std::optional<std::u16string> File;
  std::u16string Prefix;
  bool Api = false;
};

struct HttpSettings {
  // Null means the default route files.
  std::optional<std::vector<RouteFileSetting>> Routes;
  std::vector<std::u16string> Middleware;
  CaseMap<std::vector<std::u16string>> Groups;
  std::u16string Views = u"views";
  std::u16string ApiPrefix = u"/api";
  bool WriteFiles = true;
  std::vector<std::u16string> CorsOrigins{u"*"};
  std::vector<std::u16string> CorsMethods{u"GET", u"POST", u"PUT", u"PATCH", u"DELETE", u"OPTIONS"};
  std::vector<std::u16string> CorsHeaders{u"Content-Type", u"Authorization"};
  bool CorsCredentials = false;
  std::u16string TokenEnv = u"API_TOKEN";
  AuthSettings Auth;
  int32_t ThrottleLimit = 60;
  double ThrottleSeconds = 60;
  std::u16string ThrottleStore = u"memory";
  // 8 MiB and 1 MiB.
  int64_t UploadLimit = 8388608;
  int64_t BodyLimit = 1048576;
  CaseMap<std::u16string> Headers;
  std::optional<std::u16string> ProxySecretEnv;
  std::u16string ProxyHeader = u"X-Proxy-Secret";
  OpenApiSettings OpenApi;
  // Seconds; none means no limit.
  std::optional<double> Timeout = 30.0;
  std::vector<std::u16string> OutboundAllow;

  // "routes", "api", "routes/web", "routes/api".
  static const std::vector<std::u16string>& DefaultRouteFiles();
};

}  // namespace Wendril::Core
