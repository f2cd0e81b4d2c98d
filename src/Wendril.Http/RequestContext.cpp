#include "Wendril.Http/RequestContext.h"

#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/HttpPackage.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Http {

RequestContext* RequestContext::Find(Core::Interpreter& interpreter) {
  auto item = interpreter.Host().Item(kItem);
  return dynamic_cast<RequestContext*>(item.get());
}

RequestContext& RequestContext::Of(Core::ElementRun& run) {
  if (RequestContext* context = Find(run.Owner)) return *context;
  std::u16string name(run.Element.Name);
  throw run.Fail(u"<" + name +
                     u"> only works in route files served by wendril serve (or listed by "
                     u"wendril routes).",
                 u"Context");
}

std::u16string RequestContext::Prefix() const {
  std::u16string prefix = u"/";
  for (const auto& frame : Frames) prefix = RoutePattern::Join(prefix, frame.Prefix);
  return prefix;
}

std::u16string RequestContext::NamePrefix() const {
  std::u16string prefix;
  for (const auto& frame : Frames) prefix += frame.NamePrefix;
  return prefix;
}

std::vector<MiddlewareRef> RequestContext::Middleware(Core::ElementRun& run) {
  std::vector<MiddlewareRef> list;
  for (auto& frame : Frames) {
    if (frame.Pending) {
      std::u16string text = *frame.Pending;
      frame.Pending.reset();
      frame.Own = HttpPackage::ResolveMiddleware(run, text, u"middleware");
    }
    list.insert(list.end(), frame.Own.begin(), frame.Own.end());
    list.insert(list.end(), frame.Middleware.begin(), frame.Middleware.end());
  }
  return list;
}

bool RequestContext::Api() const {
  for (auto frame = Frames.rbegin(); frame != Frames.rend(); ++frame) {
    if (frame->Api) return *frame->Api;
  }
  return false;
}

std::u16string RequestContext::Entry(std::u16string_view key) const {
  Core::Value value;
  if (!Request.IsMap() || !Request.As<Core::MapObject>()->TryGet(key, value) || value.IsNull()) {
    return u"";
  }
  return Core::Values::ToStr(value);
}

Core::Ref<HttpResponse> RequestContext::ErrorResponse(
    int status, const std::optional<std::u16string>& message) const {
  std::u16string path = Entry(u"path");
  bool json = Current ? Current->Api : App.IsApiPath(path.empty() ? u"/" : path);
  std::u16string reason = Web::PageServer::ReasonPhrase(status);
  if (status == 419) reason = u"Page Expired";
  if (reason.empty()) reason = u"Error " + Syntax::Utf8::Decode(std::to_string(status));
  std::u16string text = message ? *message : reason;
  if (json) {
    auto map = Core::MapObject::Make();
    map->Set(u"error", Core::Value::Text(text));
    map->Set(u"status", Core::Value::Number(status));
    return HttpResponse::Json(Core::Value::Object(map), status);
  }
  std::u16string body = u"<!doctype html><meta charset=\"utf-8\"><title>" +
                        Core::Values::HtmlEscape(reason) +
                        u"</title><style>body{font:15px/1.5 "
                        u"system-ui,sans-serif;margin:40px;color:#222}</style><h1>" +
                        Syntax::Utf8::Decode(std::to_string(status)) + u" " +
                        Core::Values::HtmlEscape(reason) + u"</h1>";
  if (message) body += u"<p>" + Core::Values::HtmlEscape(*message) + u"</p>";
  return HttpResponse::Make(status, body, u"text/html; charset=utf-8");
}

void RequestContext::SetPending(std::u16string_view name, std::u16string value) {
  for (auto& [key, text] : PendingHeaders) {
    if (Syntax::TextCase::EqualsIgnoringCase(key, name)) {
      text = std::move(value);
      return;
    }
  }
  PendingHeaders.emplace_back(std::u16string(name), std::move(value));
}

void RequestContext::ApplyPending(HttpResponse& response) const {
  for (const auto& [name, text] : PendingHeaders) {
    if (!response.Header(name)) response.SetHeader(name, text);
  }
}

}  // namespace Wendril::Http
