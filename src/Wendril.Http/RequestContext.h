// One routed request in its interpreter: the application, the request map, the
// route table the route files declared in this run, the frames of the `Routes`
// and `Group` elements being run, and the current route. Kept in the request
// interpreter's host under "Wendril.Http.Request"; used by that request's
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Cancellation.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Http/HttpResponse.h"
#include "Wendril.Http/RouteTable.h"
#include "Wendril.Web/Pages/PageResult.h"

namespace Wendril::Web {
class PageContext;
struct LiveEvent;
}  // namespace Wendril::Web

namespace Wendril::Core {
class ElementRun;
class Interpreter;
}  // namespace Wendril::Core

namespace Wendril::Auth {
class AuthRequest;
}

namespace Wendril::Http {

class HttpApp;
struct RouteFile;

class RequestContext final : public Core::HostItem {
 public:
  static constexpr std::u16string_view kItem = u"Wendril.Http.Request";

  RequestContext(HttpApp& app, Core::Value request);
  ~RequestContext() override;

  struct Frame {
    std::u16string Prefix;
    // The block's own `middleware` text, resolved at the first route inside it (where the
    // functions the block declares are visible), then the entries of its Middleware elements.
    std::optional<std::u16string> Pending;
    std::vector<MiddlewareRef> Own;
    std::vector<MiddlewareRef> Middleware;
    std::u16string NamePrefix;
    std::optional<bool> Api;
  };

  HttpApp& App;
  Core::Value Request;
  RouteTable Routes;
  const Route* Current = nullptr;
  const RouteFile* File = nullptr;
  std::vector<Frame> Frames;
  // Fired by a client that goes away; the request's interpreter stops at its next check.
  Core::CancellationToken Cancel;
  // Headers every answer of this request receives (such as the ETag of `@etag`).
  std::vector<std::pair<std::u16string, std::u16string>> PendingHeaders;
  // True once the request deadline (not the client) cancelled the request.
  std::function<bool()> Expired;
  // The live request of a live action that reached a page of this application, else none.
  std::shared_ptr<Web::LiveEvent> Live;

  // The request's sign-in view, made on first use; null until then for `MadeAuth`.
  std::shared_ptr<Auth::AuthRequest> Auth();
  const std::shared_ptr<Auth::AuthRequest>& MadeAuth() const { return auth_; }

  // The context of the interpreter running an element, or the "only works in route files"
  // error naming the element.
  static RequestContext& Of(Core::ElementRun& run);
  static RequestContext* Find(Core::Interpreter& interpreter);

  // The prefix, name prefix and middleware in force, outermost first.
  std::u16string Prefix() const;
  std::u16string NamePrefix() const;
  // Resolves what the frames left pending in the scope of the route being declared.
  std::vector<MiddlewareRef> Middleware(Core::ElementRun& run);
  bool Api() const;
  // JSON with "error" and "status" on an API route or path, else a small HTML page.
  Core::Ref<HttpResponse> ErrorResponse(int status,
                                        const std::optional<std::u16string>& message) const;
  // Sets a pending header, replacing one of the same name (ignoring case).
  void SetPending(std::u16string_view name, std::u16string value);
  // Gives the answer every pending header it lacks.
  void ApplyPending(HttpResponse& response) const;
  // The request map's text entry, or empty text.
  std::u16string Entry(std::u16string_view key) const;

  // The page context views and file pages of this request render in, made on first use.
  Web::PageContext& Page();
  // What the live tokens of this request are bound to: its page address in this application.
  std::u16string LiveProofScope() const;
  // Why live blocks can't work on this answer, or none.
  std::optional<std::u16string> LiveUnavailable() const;
  // A view of the site rendered with the values as variables.
  Core::Ref<HttpResponse> RenderView(
      std::u16string_view name, const std::vector<std::pair<std::u16string, Core::Value>>& values,
      bool allow_writes);
  // A live action posted to a page of this application becomes a GET of that page again; an
  // answer when the live request itself is refused.
  std::optional<Web::PageResult> RestoreLiveRequest();

 private:
  std::unique_ptr<Web::PageContext> page_;
  std::shared_ptr<Auth::AuthRequest> auth_;
};

}  // namespace Wendril::Http
