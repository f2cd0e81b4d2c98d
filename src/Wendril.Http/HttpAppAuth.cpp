// The sign-in side of the HTTP application: its sign-in state, and the hooks through which the
// sign-in package, pages and model forms find a routed request's sign-in view.
#include <filesystem>
#include <mutex>

#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/ModelFormBinding.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageRuntime.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Http {
namespace {

namespace fs = std::filesystem;

// Sign-in views reach running code by two ways. For a file page, OpenSession stores a view in the
// page's host and returns a function that later moves its cookies into the result; for a routed
// request, the finder set by InstallSignIn gets the view from the RequestContext held in the host.
// OpenSession relies on the one AuthApp that Auth makes under auth_lock_. ProjectFolder and the
// sign-in settings locate that state, and also the stores ProtectSignInStores hides.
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
  // If For throws, auth_ stays empty, so the error reaches this caller and the next call tries
  // again.
  if (!auth_) auth_ = Auth::AuthApp::For(ProjectFolder(), Settings().Auth);
  return auth_;
}

void HttpApp::ProtectSignInStores(Web::PageSite& site) const {
  const Core::AuthSettings& settings = Settings().Auth;
  const std::u16string project = ProjectFolder();
  Auth::AuthApp::Folders folders =
      Auth::AuthApp::StorageFolders(project, Auth::AuthApp::AppNameOf(project), settings);
  const fs::path root(Syntax::Utf8::Encode(SiteRoot));
  // With the site at /srv/app/public, a store at /srv/app/public/data/users gives inward
  // "data/users", which is hidden. One at /srv/app/data/users gives "../data/users" inward and
  // "../../public" outward, so neither branch applies. A store that is the site folder itself
  // gives "." and hides the whole site.
  auto hide = [&](const std::u16string& folder, std::u16string_view name) {
    const fs::path store = fs::path(Syntax::Utf8::Encode(folder)) / Syntax::Utf8::Encode(name);
    const std::string inward = store.lexically_normal().lexically_relative(root).generic_string();
    const std::string outward = root.lexically_relative(store.lexically_normal()).generic_string();
    if (!inward.empty() && inward != ".." && !inward.starts_with("../")) {
      site.HideFolder(Syntax::Utf8::Decode(inward));
    } else if (!outward.empty() && outward != ".." && !outward.starts_with("../")) {
      // The site lies inside the store: none of it is served.
      site.HideFolder(u".");
    }
  };
  for (std::u16string_view name : {u"users", u"_passkeys"}) hide(folders.Data, name);
  for (std::u16string_view name : {u"sessions", u"tokens", u"resets"}) hide(folders.State, name);
}

std::function<void(Web::PageResult&)> HttpApp::OpenSession(Web::PageContext& context) {
  std::shared_ptr<Auth::AuthApp> app;
  try {
    app = Auth();
  } catch (const Core::WendrilException& error) {
    // A sign-in setting that can't work shows on the routes that use it; the page goes on
    // without a session.
    WriteLog(u"  error: " + error.Message());
    // The result is an empty function, so a caller must test it before calling.
    return nullptr;
  }
  auto view = Auth::AuthRequest::For(context.Request, app);
  auto item = std::make_shared<Auth::AuthRequest::Item>(view);
  // The earlier hook is kept and run first; assigning without it would drop set-up already
  // attached to the page.
  auto before = context.SetUpHost;
  context.SetUpHost = [before, item](Core::WendrilHost& host) {
    if (before) before(host);
    host.SetItem(std::u16string(Auth::AuthRequest::kItem), item);
  };
  return [view](Web::PageResult& result) {
    std::vector<std::u16string> cookies = view->Finish();
    // Session cookies go ahead of those the page set itself, keeping both groups in order.
    result.Cookies.insert(result.Cookies.begin(), cookies.begin(), cookies.end());
  };
}

void HttpApp::InstallSignIn() {
  static std::once_flag once;
  // The hooks are process-wide while applications can be several, so the lambdas capture no
  // HttpApp and work from the host or context passed in.
  std::call_once(once, [] {
    Auth::AuthRequest::SetFinder([](Core::WendrilHost& host) -> std::shared_ptr<Auth::AuthRequest> {
      RequestContext* context = ContextOf(host);
      return context ? context->Auth() : nullptr;
    });
    Web::PageRuntime::CsrfSource = [](Web::PageRuntime& runtime) {
      auto view = Auth::AuthRequest::Current(runtime.Interpreter().Host());
      if (!view) {
        throw Web::PageException(
            u"<form model-update> needs the request's session for its CSRF token, and this page "
            u"is rendered outside a served request.");
      }
      return view->CsrfToken();
    };
    ModelFormBinding::Install(
        {[](RequestContext& context, const Core::Value&) { return context.Auth()->SessionUser(); },
         [](RequestContext& context) { return context.App.Auth()->UserModel; }});
  });
}

}  // namespace Wendril::Http
