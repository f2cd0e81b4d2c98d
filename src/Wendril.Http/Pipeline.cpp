/*
 * Takes one request from its raw body to a response. ReadJson has to come before the controller,
 * because it puts json and input into the request map that the controller's arguments are drawn
 * from. Run walks the middleware list by calling itself with the next index and hands the request
 * to the final step at the end, so the answer travels back through the middleware. CallController
 * produces a route's value from a view, a redirect, a script body or a function. An
 * HttpAbortSignal becomes a response inside Run, while script errors leave it; ErrorAnswer and
 * Failure build the answers for errors.
 */
#include "Wendril.Http/Pipeline.h"

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/BuiltInMiddleware.h"
#include "Wendril.Http/HttpAbortSignal.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/HttpPackage.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Http {
namespace {

using Core::MapObject;
using Core::Value;
using Core::WendrilException;

// The `next` a script middleware is given: runs the rest of the pipeline.
class NextFunction final : public Core::FunctionValue {
 public:
  explicit NextFunction(std::function<Value(const Value*)> rest) : rest_(std::move(rest)) {}
  std::u16string Name() const override { return u"next"; }
  Value Call(Core::CallContext& context) override {
    // Only a map counts as a replacement request. Both @next() and @next(5) pass null, and Run
    // then carries on with the request the middleware was given.
    const Value* given = context.Positional.empty() ? nullptr : &context.Positional[0];
    if (given && !given->IsMap()) given = nullptr;
    return rest_(given);
  }
  std::u16string OwnText() const override { return u"@next()"; }

 private:
  std::function<Value(const Value*)> rest_;
};

// Gives null for a missing key and also when the value isn't a map, so lookups can be chained
// without checks.
Value Entry(const Value& map, std::u16string_view key) {
  Value item;
  if (map.IsMap()) map.As<MapObject>()->TryGet(key, item);
  return item;
}

std::u16string Label(std::u16string_view name, bool path_parameter) {
  // Asked first, so a path parameter named query isn't described as the query string.
  if (path_parameter) return u"The {" + std::u16string(name) + u"} in the path";
  if (name == u"json" || name == u"body") return u"The request body";
  if (name == u"query") return u"The query string";
  if (name == u"form") return u"The form";
  if (name == u"files") return u"The uploaded files";
  if (name == u"input") return u"The request's input";
  return u"The request's " + std::u16string(name);
}

// The record type of a data model that a parameter's declared type names (a plain name, not
// optional and not a list), or null.
const Core::RecordType* ModelTypeOf(Core::Interpreter& interpreter,
                                    const Core::UserFunction& function, std::u16string_view type) {
  Core::TypeRefPtr parsed = Core::TypeRef::Parse(type);
  if (!parsed || !parsed->IsSimple() || !function.Defining() || !function.Where) return nullptr;
  auto scope = interpreter.Types().ScopeFor(*function.Defining());
  Value resolved = Core::Shapes::TryResolve(*parsed, scope.get(),
                                            interpreter.Types().ModuleFor(*function.Where));
  const auto* record = dynamic_cast<const Core::RecordType*>(resolved.Object());
  // CallController looks records up through RecordKind, so a record type without one doesn't count
  // as a model.
  return record && record->RecordKind ? record : nullptr;
}

}  // namespace

// Returns an answer only when the body can't be parsed; nullopt means carry on. After a 400, json
// and input haven't been set. The request must already be a map.
std::optional<Core::Ref<HttpResponse>> Pipeline::ReadJson(RequestContext& context) {
  auto* map = context.Request.As<MapObject>();
  std::u16string body = Core::Values::ToStr(Entry(context.Request, u"body"));
  Value headers = Entry(context.Request, u"headers");
  std::u16string type = Core::Values::ToStr(Entry(headers, u"content-type"));
  Value json;
  bool blank = body.find_first_not_of(u" \t\r\n") == std::u16string::npos;
  // A body sent without a JSON content type stays text, and json is then null. Any type that
  // contains json will do, such as application/problem+json.
  if (!blank && Syntax::TextCase::FindIgnoringCase(type, u"json") != std::u16string::npos) {
    try {
      json = Core::Values::ParseJson(body);
    } catch (const WendrilException& error) {
      return context.ErrorResponse(400, u"The request body isn't valid JSON: " + error.Message());
    }
  }
  map->Set(u"json", json);
  auto input = MapObject::Make();
  // Later sources overwrite earlier ones: with ?id=1 and the JSON body {"id":2}, input holds 2. A
  // JSON list adds nothing to input and is found only under json.
  for (std::u16string_view source : {u"query", u"form"}) {
    Value part = Entry(context.Request, source);
    if (!part.IsMap()) continue;
    for (const auto& entry : part.As<MapObject>()->Snapshot()) input->Set(entry.Key, entry.Item);
  }
  if (json.IsMap()) {
    for (const auto& entry : json.As<MapObject>()->Snapshot()) input->Set(entry.Key, entry.Item);
  }
  map->Set(u"input", Value::Object(input));
  return std::nullopt;
}

Core::Ref<HttpResponse> Pipeline::Run(RequestContext& context, Core::Interpreter& interpreter,
                                      const std::vector<MiddlewareRef>& list, std::size_t index,
                                      const Value& request, const Step& final_step) {
  try {
    if (index == list.size()) return HttpResponse::From(final_step(request));
    const MiddlewareRef& middleware = list[index];
    auto rest = [&, index](const Value& map) {
      return Run(context, interpreter, list, index + 1, map, final_step);
    };
    if (middleware.Function.IsFunction()) {
      auto next = Core::MakeRef<NextFunction>(
          [&, rest](const Value* given) { return Value::Object(rest(given ? *given : request)); });
      Value arguments[] = {request, Value::Object(next)};
      Value result = interpreter.Call(middleware.Function, arguments, nullptr, nullptr, nullptr);
      // Null is refused, so a middleware that forgets to return the result of next fails with a
      // message that names it.
      if (result.IsNull()) {
        throw WendrilException(u"The middleware " + middleware.Name +
                                   u" returned nothing. Return $next($request) to carry on, or a "
                                   u"response to stop here.",
                               u"Http");
      }
      return HttpResponse::From(result);
    }
    return BuiltInMiddleware::Run(middleware, context, request,
                                  [&](const Value& map) { return rest(map); });
  } catch (const HttpAbortSignal& signal) {
    // Caught at the level where it was thrown, so an abort in the final step comes back to the
    // outer middleware as the ordinary result of next, and they can still change it.
    return signal.Response;
  }
}

Value Pipeline::CallController(RequestContext& context, Core::Interpreter& interpreter,
                               const Route& route, const Value& request) {
  Value params = Entry(request, u"params");
  if (route.View) {
    // The path parameters become the view's variables.
    std::vector<std::pair<std::u16string, Value>> values;
    if (params.IsMap()) {
      for (const auto& entry : params.As<MapObject>()->Snapshot()) {
        values.emplace_back(std::u16string(entry.Key.TextView()), entry.Item);
      }
    }
    return Value::Object(context.RenderView(*route.View, values, true));
  }
  if (route.Redirect) return Value::Object(HttpPackage::Redirect(*route.Redirect, route.Status));
  auto bag = MapObject::Make();
  if (params.IsMap()) {
    for (const auto& entry : params.As<MapObject>()->Snapshot()) bag->Set(entry.Key, entry.Item);
  }
  Value json = Entry(request, u"json");
  bag->Set(u"request", request);
  bag->Set(u"json", json);
  // The parsed JSON when there is any, else the raw text.
  bag->Set(u"body", json.IsNull() ? Entry(request, u"body") : json);
  for (std::u16string_view key : {u"query", u"form"}) bag->Set(key, Entry(request, key));
  Value files = Entry(request, u"files");
  // Without uploads the controller gets an empty map instead of null.
  bag->Set(u"files", files.IsNull() ? Value::Object(MapObject::Make()) : files);
  for (std::u16string_view key : {u"input", u"headers", u"cookies"}) {
    bag->Set(key, Entry(request, key));
  }
  // Set after the fixed names so that the path wins: for /find/{query}, query holds the path
  // segment and not the query string's map.
  if (params.IsMap()) {
    for (const auto& entry : params.As<MapObject>()->Snapshot()) bag->Set(entry.Key, entry.Item);
  }
  if (route.Body) {
    // A child scope for this call keeps the request's variables out of the route's own scope.
    Core::ScopeRef scope = Core::Scope::Child(route.Scope.Get());
    for (const auto& entry : bag->Snapshot()) {
      scope->Declare(Core::Names::Intern(entry.Key.TextView()), entry.Item);
    }
    Core::Completion flow = interpreter.ExecuteNodes(route.Body->Children, *scope, *route.Module);
    // A return leaves its value in the run state, from where it is moved out; a body that ends
    // without one gives null.
    if (flow == Core::Completion::Return) return std::move(Core::RunState::Current().Returned);
    return Value();
  }
  auto* function = route.Controller.Object()
                       ? dynamic_cast<Core::UserFunction*>(route.Controller.Object())
                       : nullptr;
  // Without a script function's parameter list there are no names to match, so the whole request
  // is the one argument.
  if (!function) {
    Value arguments[] = {request};
    return interpreter.Call(route.Controller, arguments, nullptr, nullptr, nullptr);
  }
  std::vector<std::pair<std::u16string, Value>> named;
  for (const auto& parameter : function->Shape->Parameters) {
    const std::u16string& name = Core::Names::Text(parameter.Name);
    Value value;
    // Names the request doesn't supply are left out and left to the call itself.
    if (!bag->TryGet(name, value)) continue;
    bool path_parameter = params.IsMap() && params.As<MapObject>()->Contains(name);
    if (parameter.Type && !function->IsLambda && function->Defining()) {
      // A path parameter typed as a model is the record its key names, or a 404.
      if (path_parameter) {
        if (const Core::RecordType* model = ModelTypeOf(interpreter, *function, *parameter.Type)) {
          Core::CallContext call(interpreter, name, {}, nullptr, function->Defining(),
                                 function->Where);
          Value found;
          // If no record is found, the value goes on to ConvertTo, where a failed conversion of a
          // path parameter becomes a 404.
          if (model->RecordKind->TryFind(call, *model, value, found)) {
            named.emplace_back(name, found);
            continue;
          }
        }
      }
      try {
        value = interpreter.ConvertTo(value, *parameter.Type, Label(name, path_parameter),
                                      *function->Defining(), function->Where);
      } catch (const WendrilException& error) {
        const std::u16string& type = error.Type();
        // Only these types are taken to mean that the value doesn't fit; other errors go on to the
        // caller unchanged.
        if (type != u"Shape" && type != u"Type" && type != u"Argument") throw;
        // A path value that doesn't fit means there is no such address, as with /users/abc for a
        // numeric id. A misfit from the body or query is a 422 instead.
        if (path_parameter) throw HttpAbortSignal(context.ErrorResponse(404, error.Message()));
        auto answer = context.ErrorResponse(422, error.Message());
        // Only a JSON answer is rebuilt, to add the list of problems; other kinds keep the form
        // ErrorResponse gave them.
        if (answer->ContentType && answer->ContentType->starts_with(u"application/json")) {
          auto body = MapObject::Make();
          body->Set(u"error", Value::Text(error.Message()));
          body->Set(u"status", Value::Number(422));
          if (auto* fields = error.FieldsIfAny()) {
            Value problems;
            if (fields->TryGet(u"problems", problems)) body->Set(u"problems", problems);
          }
          answer = HttpResponse::Json(Value::Object(body), 422);
        }
        // Thrown so that the controller isn't called; Run turns it into the response when this is
        // its final step.
        throw HttpAbortSignal(answer);
      }
    }
    named.emplace_back(name, value);
  }
  // Passed by name, so a parameter that was left out doesn't shift the ones after it.
  return interpreter.Call(route.Controller, {}, &named, nullptr, nullptr);
}

// Gives 0, which is no HTTP status, when ErrorTypes has none for the error.
int Pipeline::StatusOf(const WendrilException& error) {
  return Core::ErrorTypes::StatusOf(error).value_or(0);
}

Core::Ref<HttpResponse> Pipeline::ErrorAnswer(RequestContext& context,
                                              const WendrilException& error, int status) {
  context.App.WriteLog(u"  " + Core::Values::FormatNumber(status) + u" " + error.Type() + u": " +
                       error.Message());
  auto answer = context.ErrorResponse(status, error.Message());
  // Sixteen is the length of application/json, so a charset behind it doesn't matter.
  if (answer->ContentType && answer->ContentType->substr(0, 16) == u"application/json") {
    auto body = MapObject::Make();
    body->Set(u"error", Value::Text(error.Message()));
    body->Set(u"status", Value::Number(status));
    body->Set(u"type", Value::Text(error.Type()));
    if (auto* fields = error.FieldsIfAny()) {
      for (const auto& entry : fields->Snapshot()) {
        std::u16string_view key = entry.Key.TextView();
        // The error's own fields are copied into the body but can't replace the three set above.
        if (key == u"error" || key == u"status" || key == u"type") continue;
        body->Set(entry.Key, entry.Item);
      }
    }
    answer = HttpResponse::Json(Value::Object(body), status);
  }
  // Headers are set only now, because a JSON answer was replaced above and would have lost them.
  // An error with a retry_after of 30 gets the header Retry-After: 30, whatever its status.
  if (auto* fields = error.FieldsIfAny()) {
    Value retry;
    if (fields->TryGet(u"retry_after", retry)) {
      answer->SetHeader(u"Retry-After", Core::Values::ToStr(retry));
    }
  }
  // HTTP asks a 401 to name the scheme the client should use.
  if (status == 401) answer->SetHeader(u"WWW-Authenticate", u"Bearer");
  return answer;
}

Core::Ref<HttpResponse> Pipeline::Failure(RequestContext& context, const std::u16string& message) {
  // The log gets the full message even when HideErrorDetails keeps it from the client, so the
  // cause can still be found there.
  context.App.WriteLog(u"  error: " + message);
  return context.ErrorResponse(500,
                               context.App.Site().HideErrorDetails
                                   ? u"Something went wrong on our side. Please try again later."
                                   : message);
}

}  // namespace Wendril::Http
