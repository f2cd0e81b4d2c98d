/*
 * Holds the state of one routed request and turns it into answers: views, error answers, or the
 * refusal of a live action. The request map is the shared input; Entry and Field read it and
 * RestoreLiveRequest rewrites it, so that call has to come before code that reads the method or
 * body of a live action. The frames supply prefixes, middleware and the API flag while routes are
 * declared. The sign-in view and the page context are made on first use and then kept, so the
 * views of one request render in the same page context.
 */
#include "Wendril.Http/RequestContext.h"

#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/HttpPackage.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageLive.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Http {

namespace {

// Ends each part of the live proof scope, so that two neighbouring parts can't run together and
// read the same as a different pair.
constexpr char16_t kNul = u'\0';
constexpr std::size_t kLiveBodyLimit = 1048576;

// Gives a null value when the map isn't a map or lacks the key, so calls can be nested without
// checks between them.
Core::Value Field(const Core::Value& map, std::u16string_view key) {
  Core::Value value;
  if (map.IsMap()) map.As<Core::MapObject>()->TryGet(key, value);
  return value;
}

}  // namespace

RequestContext::RequestContext(HttpApp& app, Core::Value request)
    : App(app), Request(std::move(request)) {}

// Defined here because the header only forward declares PageContext, and the unique_ptr needs the
// complete type to delete it.
RequestContext::~RequestContext() = default;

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

// The result lists outer frames before inner ones, and within a frame its own middleware text
// before its Middleware elements. A frame's text is resolved once, at the first call, and later
// routes reuse Own.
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

// The innermost frame that sets the flag decides: outer true and inner unset gives true, outer
// true and inner false gives false.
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
  // The matched route decides the format. Without one, such as for a 404, the path does, and an
  // empty path counts as the root.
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

std::shared_ptr<Auth::AuthRequest> RequestContext::Auth() {
  if (!auth_) auth_ = Auth::AuthRequest::For(Request, App.Auth());
  return auth_;
}

Web::PageContext& RequestContext::Page() {
  if (page_) return *page_;
  page_ = std::make_unique<Web::PageContext>(App.SiteRoot, Request);
  // Copied when the page is made; a live event that arrives later is handed over by
  // RestoreLiveRequest.
  page_->Live = Live;
  page_->Cancellation = Cancel;
  // The shared_ptr built from an empty one points at this context without owning it, so a host
  // that drops the item doesn't delete the context.
  page_->SetUpHost = [this](Core::WendrilHost& host) {
    // The page's scripts see this request (@route, @abort, ...) and the project's
    // configuration; the context outlives the page render it owns.
    host.SetItem(std::u16string(kItem),
                 std::shared_ptr<Core::HostItem>(std::shared_ptr<Core::HostItem>(), this));
    App.CopyStartupConfig(host);
  };
  page_->RouteProof =
      Web::PageLive::Sign(Core::Value::Object(Core::MapObject::Make()), LiveProofScope());
  page_->LiveProblem = [this] { return LiveUnavailable(); };
  return *page_;
}

// The scope names GET whatever the request's method, because a token signed while showing the page
// is verified in RestoreLiveRequest while the method is still POST.
std::u16string RequestContext::LiveProofScope() const {
  // A session's CSRF token closes the scope once sign-in exists; until then a request has no
  // session, and the scope binds tokens to this application's page address alone.
  return std::u16string(u"GET") + kNul + App.SiteRoot + kNul + Entry(u"url") + kNul;
}

// GET and HEAD pass. For another method the path needs a GET route that answers: a POST to /save
// with only a POST route yields the message.
std::optional<std::u16string> RequestContext::LiveUnavailable() const {
  const std::u16string method = Entry(u"method");
  if (method == u"GET" || method == u"HEAD") return std::nullopt;
  const std::u16string path = Entry(u"path");
  if (auto match = Routes.Match(u"GET", path); match && match->Answer) return std::nullopt;
  return u"This page answers " + method + u" " + path + u", and <live> blocks call back with GET " +
         path + u", which has no route. Redirect to a GET page after handling the " + method +
         u", or add a GET route for " + path + u" that shows the same view.";
}

Core::Ref<HttpResponse> RequestContext::RenderView(
    std::u16string_view name, const std::vector<std::pair<std::u16string, Core::Value>>& values,
    bool allow_writes) {
  std::optional<std::u16string> file = App.FindView(name);
  if (!file) {
    std::u16string looked;
    for (const auto& candidate : App.ViewCandidates(name)) {
      looked += (looked.empty() ? u"" : u", ") + candidate;
    }
    throw Core::WendrilException(u"There is no view '" + std::u16string(name) + u"'. Looked for " +
                                     looked + u" in the site folder.",
                                 u"FileNotFound");
  }
  Web::PageContext& page = Page();
  // Set anew for each view, because the page context is shared; the caller and the settings both
  // have to allow writes.
  page.AllowWrites = allow_writes && App.Settings().WriteFiles;
  std::map<std::u16string, std::u16string> params;
  if (Current) {
    const Core::Value given = Field(Request, u"params");
    if (given.IsMap()) {
      for (const auto& entry : given.As<Core::MapObject>()->Snapshot()) {
        if (!entry.Item.IsNull()) {
          params[std::u16string(entry.Key.TextView())] = Core::Values::ToStr(entry.Item);
        }
      }
    }
  }
  Web::PageResult result =
      Web::PageRenderer::RenderFile(page, *file, Current ? &params : nullptr, &values);
  auto response = HttpResponse::Make(result.Status, result.Body, result.ContentType);
  response->BodyBytes = result.BodyBytes;
  for (const auto& [header, text] : result.Headers) response->SetHeader(header, text);
  for (const auto& cookie : result.Cookies) response->AddCookie(cookie);
  return response;
}

// Checks run from the signature to the type, the size and the parse, and the method and body in
// the request map change only after they all pass. An empty result means carry on, either as an
// ordinary request or as the restored GET.
std::optional<Web::PageResult> RequestContext::RestoreLiveRequest() {
  auto* map = Request.As<Core::MapObject>();
  const Core::Value header = Field(Field(Request, u"headers"), u"x-wendril-live");
  if (Entry(u"method") != u"POST" || header.IsNull()) return std::nullopt;
  // An exception from here leaves the function; the try below doesn't turn it into a 400.
  Web::PageLive::Verify(std::u16string(Core::Values::ToStr(header)), LiveProofScope());
  Core::Value files = Field(Request, u"__wendrilLiveFiles");
  map->Remove(u"__wendrilLiveFiles");
  if (!files.IsMap()) {
    std::u16string type = Core::Values::ToStr(Field(Field(Request, u"headers"), u"content-type"));
    // Drops parameters: "application/json; charset=utf-8" becomes "application/json". Without a
    // semicolon find gives npos and the text stays whole.
    type = type.substr(0, type.find(u';'));
    while (!type.empty() && (type.back() == u' ' || type.back() == u'\t')) type.pop_back();
    while (!type.empty() && (type.front() == u' ' || type.front() == u'\t')) type.erase(0, 1);
    if (!Syntax::TextCase::EqualsIgnoringCase(type, u"application/json")) {
      return Web::PageResult::Bare(415);
    }
  }
  const std::u16string body = Entry(u"body");
  // Measured after encoding, since one UTF-16 unit can take up to three bytes.
  if (Syntax::Utf8::Encode(body).size() > kLiveBodyLimit) return Web::PageResult::Bare(413);
  std::pair<std::u16string, Web::LiveEvent> parsed;
  try {
    parsed = Web::PageLive::ParseRequest(body, true);
  } catch (...) {
    return Web::PageResult::Bare(400);
  }
  Live = std::make_shared<Web::LiveEvent>(std::move(parsed.second));
  if (files.IsMap()) Live->Files = files;
  if (page_) page_->Live = Live;
  // From here the action reads as a plain GET with no body, form or files; the event itself lives
  // on in Live.
  map->Set(u"method", Core::Value::Text(u"GET"));
  map->Set(u"body", Core::Value::Text(u""));
  map->Set(u"form", Core::Value::Object(Core::MapObject::Make()));
  map->Set(u"files", Core::Value::Object(Core::MapObject::Make()));
  return std::nullopt;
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
