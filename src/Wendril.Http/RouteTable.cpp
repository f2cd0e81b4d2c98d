/*
 * Keeps routes in declaration order and answers two questions: which route serves a request, and
 * what URL a named route has. Add fills a list that owns the routes and a name index that points
 * into it. Match tries the patterns in order and asks Route::Allows about the method, while Url
 * looks up the name and leaves the building to the pattern.
 */
#include "Wendril.Http/RouteTable.h"

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Http {

bool Route::Allows(std::u16string_view method) const {
  if (Methods.empty()) return true;
  for (const auto& own : Methods) {
    if (Syntax::TextCase::EqualsIgnoringCase(own, method)) return true;
  }
  // A GET route also answers HEAD. The plain comparison with GET relies on Methods being in upper
  // case.
  if (Syntax::TextCase::EqualsAscii(Syntax::TextCase::ToUpperAscii(method), u"HEAD")) {
    for (const auto& own : Methods) {
      if (own == u"GET") return true;
    }
  }
  return false;
}

std::u16string Route::Target() const {
  if (ControllerText) return *ControllerText;
  if (View) return u"view " + *View;
  if (Redirect) return u"redirect " + *Redirect;
  if (Body) return u"inline";
  return u"-";
}

std::u16string Route::MethodsText() const {
  if (Methods.empty()) return u"ANY";
  std::u16string text;
  for (const auto& method : Methods) {
    if (!text.empty()) text += u"|";
    text += method;
  }
  return text;
}

// The name is checked before anything is stored, so a duplicate leaves the table unchanged.
// Unnamed routes go into the list only.
void RouteTable::Add(std::shared_ptr<Route> route) {
  if (route->Name) {
    auto found = names_.find(*route->Name);
    if (found != names_.end()) {
      throw Core::WendrilException(u"Two routes are named " + *route->Name + u": " +
                                       found->second->ToString() + u" and " + route->ToString() +
                                       u". Route names must be unique.",
                                   u"Http");
    }
    // The raw pointer stays valid as the list grows, because the shared pointer in routes_ keeps
    // the route itself in place.
    names_[*route->Name] = route.get();
  }
  routes_.push_back(std::move(route));
}

// There are three outcomes: nothing when no pattern fits, a match with Answer set, or a match with
// a null Answer, where Allowed lists the methods the path would take.
std::optional<RouteMatch> RouteTable::Match(std::u16string_view method,
                                            std::u16string_view path) const {
  if (!Web::PageSite::IsPlainPath(path)) return std::nullopt;
  RouteMatch result;
  std::vector<std::u16string> allowed;
  RouteParams params;
  for (const auto& route : routes_) {
    // A route that fits the path but not the method doesn't end the search; a later one may still
    // answer.
    if (!route->Pattern->TryMatch(path, params)) continue;
    if (route->Allows(method)) {
      RouteMatch answer;
      answer.Answer = route.get();
      answer.PathRoute = route.get();
      answer.Params = std::move(params);
      return answer;
    }
    // Without an answer, the first route that fitted the path supplies PathRoute and Params.
    if (!result.PathRoute) {
      result.PathRoute = route.get();
      result.Params = params;
    }
    for (const auto& own : route->Methods) {
      if (std::find(allowed.begin(), allowed.end(), own) == allowed.end()) allowed.push_back(own);
    }
  }
  if (!result.PathRoute) return std::nullopt;
  bool get = std::find(allowed.begin(), allowed.end(), u"GET") != allowed.end();
  bool head = std::find(allowed.begin(), allowed.end(), u"HEAD") != allowed.end();
  // Mirrors Route::Allows: routes for GET and POST report GET, POST and HEAD.
  if (get && !head) allowed.push_back(u"HEAD");
  result.Allowed = std::move(allowed);
  return result;
}

const Route* RouteTable::Named(const std::u16string& name) const {
  auto found = names_.find(name);
  return found == names_.end() ? nullptr : found->second;
}

std::u16string RouteTable::Url(const std::u16string& name, const Core::Value& values) const {
  const Route* route = Named(name);
  if (!route) {
    std::vector<std::u16string> known;
    for (const auto& [key, unused] : names_) known.push_back(key);
    std::u16string message = u"There is no route named '" + name + u"'.";
    if (auto close = Syntax::Spelling::Closest(name, known)) {
      message += u" Did you mean " + *close + u"?";
    }
    throw Core::WendrilException(message, u"Argument");
  }
  return route->Pattern->Url(values);
}

}  // namespace Wendril::Http
