// The `Wendril.Http` package: the route declarations of route files (Routes,
// Get ... Any, Route, Group, Middleware), the commands controllers and
// middleware answer with, the `http_response` value's members and the
// `request` variable. Declarations add routes to the request context's table.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Http/HttpResponse.h"
#include "Wendril.Http/RouteTable.h"

namespace Wendril::Core {
class ElementRun;
}

namespace Wendril::Http {

class RequestContext;

class HttpPackage final : public Core::WendrilPackage {
 public:
  HttpPackage();
  static std::unique_ptr<Core::WendrilPackage> Make() { return std::make_unique<HttpPackage>(); }

  static Core::Ref<HttpResponse> Redirect(const std::u16string& to, int status);
  static std::u16string ReasonPhrase(int status);
  // A controller or middleware reference turned into a function of the declaring scope, an
  // imported script or a package; errors raised against `attribute`.
  static Core::Value ResolveFunction(Core::ElementRun& run, std::u16string_view text,
                                     std::u16string_view attribute, bool middleware);
  // Adds a route the element declared to the table being built, placed at the element.
  static void AddDeclaredRoute(Core::ElementRun& run, RequestContext& context,
                               std::shared_ptr<Route> route);
  // Words separated by commas or blanks, or a bracketed list of them.
  static std::vector<std::u16string> NameList(std::u16string_view text);
  // The automatic csrf entry of a web route in a file that imports Wendril.Auth, unless the
  // list holds one or http.auth.csrf is off.
  static void AddCsrf(Core::ElementRun& run, const RequestContext& context,
                      std::vector<MiddlewareRef>& list);
  static std::vector<MiddlewareRef> ResolveMiddleware(Core::ElementRun& run,
                                                      std::u16string_view text,
                                                      std::u16string_view attribute);
  // A middleware-list attribute: a list of functions whose words are the built-in
  // middleware, each function taking (request: map, next: fn).
  static Syntax::AttributeInfo Middleware(std::u16string help, std::u16string name = u"middleware",
                                          bool required = false);

 protected:
  void Register(Core::PackageBuilder& builder) override;

 private:
  static void RegisterElements(Core::PackageBuilder& builder);
  static void RegisterCommands(Core::PackageBuilder& builder);
};

}  // namespace Wendril::Http
