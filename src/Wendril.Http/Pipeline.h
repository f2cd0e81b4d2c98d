// What runs once a routed request matched: its JSON body read into the
// request map, its middleware list around the controller, the controller's
// call with arguments bound by name, and the answers to failures.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Http/HttpResponse.h"
#include "Wendril.Http/RouteTable.h"

namespace Wendril::Core {
class Interpreter;
class WendrilException;
}  // namespace Wendril::Core

namespace Wendril::Http {

class RequestContext;

struct Pipeline {
  using Step = std::function<Core::Value(const Core::Value& request)>;

  // Sets "json" and "input"; an answer when the body claims JSON and isn't.
  static std::optional<Core::Ref<HttpResponse>> ReadJson(RequestContext& context);
  static Core::Ref<HttpResponse> Run(RequestContext& context, Core::Interpreter& interpreter,
                                     const std::vector<MiddlewareRef>& list, std::size_t index,
                                     const Core::Value& request, const Step& final_step);
  static Core::Value CallController(RequestContext& context, Core::Interpreter& interpreter,
                                    const Route& route, const Core::Value& request);

  // The HTTP status of the error's type, or 0.
  static int StatusOf(const Core::WendrilException& error);
  static Core::Ref<HttpResponse> ErrorAnswer(RequestContext& context,
                                             const Core::WendrilException& error, int status);
  static Core::Ref<HttpResponse> Failure(RequestContext& context, const std::u16string& message);
};

}  // namespace Wendril::Http
