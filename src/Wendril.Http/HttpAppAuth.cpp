// The sign-in side of the HTTP application: its sign-in state, and the hooks through which the
// sign-in package, pages and model forms find a routed request's sign-in view.
#include <mutex>

#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/ModelFormBinding.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageRuntime.h"

namespace Wendril::Http {
namespace {

RequestContext* ContextOf(const Core::WendrilHost& host) {
  return dynamic_cast<RequestContext*>(host.Item(RequestContext::kItem).get());
}

}  // namespace

std::u16string HttpApp::ProjectFolder() const {
  if (Config && Config->Path && !Config->Root.empty()) return Config->Root;
  return SiteRoot;
}

std::shared_ptr<Auth::AuthApp> HttpApp::Auth() {
  std::lock_guard guard(auth_lock_);
  if (!auth_) auth_ = Auth::AuthApp::For(ProjectFolder(), Settings().Auth);
  return auth_;
}

void HttpApp::InstallSignIn() {
  static std::once_flag once;
  std::call_once(once, [] {
    Auth::AuthRequest::SetFinder([](Core::WendrilHost& host) -> std::shared_ptr<Auth::AuthRequest> {
      RequestContext* context = ContextOf(host);
      return context ? context->Auth() : nullptr;
    });
    Web::PageRuntime::CsrfSource = [](Web::PageRuntime& runtime) {
      RequestContext* context = ContextOf(runtime.Interpreter().Host());
      if (!context) {
        throw Web::PageException(
            u"<form model-update> needs the request's session for its CSRF token: show the page "
            u"from a route (view: the page) of this app.");
      }
      return context->Auth()->CsrfToken();
    };
    ModelFormBinding::Install(
        {[](RequestContext& context, const Core::Value&) { return context.Auth()->SessionUser(); },
         [](RequestContext& context) { return context.App.Auth()->UserModel; }});
  });
}

}  // namespace Wendril::Http
