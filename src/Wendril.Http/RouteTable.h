// The routes that a run of the route files declared, in declaration order,
// with unique names: finds the route that answers a method and path (and what
// the path would allow when none does) and builds the URL of a named route.
// Built by one interpreter while the route files run, then only read.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Http/RoutePattern.h"

namespace Wendril::Core {
class Module;
struct ElementPlan;
}  // namespace Wendril::Core

namespace Wendril::Http {

struct MiddlewareRef {
  std::u16string Name;
  std::optional<std::u16string> Argument;
  // The script function to call; null for a built-in.
  Core::Value Function;
  std::u16string ToString() const { return Argument ? Name + u":" + *Argument : Name; }
};

struct Route {
  // Upper case; empty answers every method.
  std::vector<std::u16string> Methods;
  std::shared_ptr<const RoutePattern> Pattern;
  std::optional<std::u16string> Name;
  std::vector<MiddlewareRef> Middleware;
  Core::Value Controller;
  std::optional<std::u16string> ControllerText;
  std::optional<std::u16string> View;
  std::optional<std::u16string> Redirect;
  // The `label_key` and `data` options: a translation key and a record of route metadata.
  std::optional<std::u16string> LabelKey;
  Core::Value Data;
  // The declaring element when the route answers with the statements inside it.
  const Core::ElementPlan* Body = nullptr;
  const Core::ElementPlan* Element = nullptr;
  Core::Module* Module = nullptr;
  Core::ScopeRef Scope;
  std::u16string File;
  std::int32_t Line = 0;
  int Status = 302;
  bool Api = false;

  bool Allows(std::u16string_view method) const;
  std::u16string Target() const;
  std::u16string MethodsText() const;
  std::u16string ToString() const { return MethodsText() + u" " + Pattern->Text; }
};

using RouteParams = std::vector<std::pair<std::u16string, std::optional<std::u16string>>>;

struct RouteMatch {
  const Route* Answer = nullptr;
  RouteParams Params;
  // When no route answered the method: what the path allows.
  std::optional<std::vector<std::u16string>> Allowed;
  const Route* PathRoute = nullptr;
};

class RouteTable {
 public:
  const std::vector<std::shared_ptr<Route>>& Routes() const { return routes_; }
  // Raises "Two routes are named ..." for a name already taken.
  void Add(std::shared_ptr<Route> route);
  std::optional<RouteMatch> Match(std::u16string_view method, std::u16string_view path) const;
  std::u16string Url(const std::u16string& name, const Core::Value& values) const;
  const Route* Named(const std::u16string& name) const;

 private:
  std::vector<std::shared_ptr<Route>> routes_;
  std::map<std::u16string, const Route*> names_;
};

}  // namespace Wendril::Http
