// One project's HTTP application: its route files, the route table built from
// them (cached, rebuilt under one lock when a file it read changes), its page
// site, the throttle counters, and the handling of each routed request with a
// fresh interpreter on a big-stack thread. One lives for a whole `serve`; the
// routes command makes a short-lived one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Http/RequestDeadlines.h"
#include "Wendril.Http/RouteTable.h"
#include "Wendril.Http/ThrottleFileStore.h"
#include "Wendril.Web/Pages/PageResult.h"

namespace Wendril::Output {
class TextWriter;
}
namespace Wendril::Web {
class PageContext;
class PageSite;
struct PageRequest;
}  // namespace Wendril::Web
namespace Wendril::Core {
class Interpreter;
class WendrilHost;
}  // namespace Wendril::Core

namespace Wendril::Auth {
class AuthApp;
}

namespace Wendril::Http {

class RequestContext;
class HttpResponse;

struct RouteFile {
  std::u16string Path;
  std::u16string Prefix;
  bool Api = false;
};

class HttpApp {
 public:
  // Fails with FileNotFound when a configured route file is missing.
  HttpApp(const std::u16string& site_folder, std::shared_ptr<const Core::ProjectConfig> config,
          Output::TextWriter* log);
  ~HttpApp();

  std::u16string SiteRoot;
  std::shared_ptr<const Core::ProjectConfig> Config;
  Output::TextWriter* Log;
  std::vector<RouteFile> RouteFiles;
  bool Production = false;

  const Core::HttpSettings& Settings() const;
  // Loads the project's configuration once, in a host of its own, so request interpreters get
  // a copy instead of loading it again; nothing without a project file.
  void LoadStartupConfig();
  Web::PageSite& Site();
  bool IsApiPath(std::u16string_view path) const;

  // The cached table; raises the route files' errors (the old table stays).
  std::shared_ptr<const RouteTable> Table();
  // A fresh run of the route files.
  std::shared_ptr<const RouteTable> LoadRoutes();
  // A fresh run of the route files, then `use` with the table and the interpreter that ran
  // them (alive for the call), on a big-stack thread.
  void WithRoutes(const std::function<void(const RouteTable&, Core::Interpreter&)>& use);
  // Whether /_api and /_openapi.* are served: http.openapi.enabled, else on except in
  // production.
  bool ServesOpenApi() const;
  // The document text, JSON or YAML, of a fresh run of the route files.
  std::u16string OpenApiText(bool yaml, std::size_t* paths = nullptr);

  // The page server's handler: a result, or none to let the site folder answer.
  std::optional<Web::PageResult> Handle(Web::PageRequest& request);
  // The routed handling of a completed request map, on the calling (big-stack) thread.
  std::optional<Web::PageResult> HandleHere(const Core::Value& request);

  std::unique_ptr<Core::Interpreter> NewInterpreter(const std::shared_ptr<RequestContext>& context);
  // Gives a host the project's configuration, loaded once at start-up.
  void CopyStartupConfig(Core::WendrilHost& host);

  // Views: the views folder when it exists, the files a view name may mean (site-relative),
  // and the first of them that exists; a name leaving the site is an Argument error.
  std::optional<std::u16string> ViewsFolder() const;
  std::vector<std::u16string> ViewCandidates(std::u16string_view name) const;
  std::optional<std::u16string> FindView(std::u16string_view name) const;
  void RunRouteFiles(RequestContext& context, Core::Interpreter& interpreter);

  // The application's sign-in state, made on first use; raises the user model's errors.
  std::shared_ptr<Auth::AuthApp> Auth();
  // The folder the project file is in, else the site folder.
  std::u16string ProjectFolder() const;

  // Counts a hit on `key`; whether it is allowed, with the remaining count and the seconds
  // until the window ends.
  bool Throttle(const std::u16string& key, int limit, double seconds, int& remaining,
                double& retry_after);
  // The shared store throttle.store "file" asks for, made once; none counts in this process.
  ThrottleFileStore* ThrottleStore();
  void WriteLog(std::u16string_view line);

  static Web::PageResult ToPage(const HttpResponse& response, std::u16string_view method);
  // The 409 answer of a page whose live state no longer verifies.
  static Web::PageResult Expired();

  static void Complete(Core::Value& request);

 private:
  // Lets pages, model forms and the sign-in package find a routed request's sign-in view.
  static void InstallSignIn();
  // Keeps the folders of the sign-in stores (users, sessions, tokens) from being served.
  void ProtectSignInStores(Web::PageSite& site) const;
  // A file page's session: its view in the page's host, and the cookies for its result.
  std::function<void(Web::PageResult&)> OpenSession(Web::PageContext& context);
  Web::PageResult TimedOut();
  std::optional<Web::PageResult> OpenApiPage(std::u16string_view path);
  std::optional<Web::PageResult> Routed(RequestContext& context, Core::Interpreter& interpreter);
  std::optional<Web::PageResult> Answer(RequestContext& context, Core::Interpreter& interpreter);

  std::shared_ptr<Core::WendrilHost> startup_host_;
  std::vector<std::u16string> startup_sources_;
  std::mutex startup_lock_;
  std::recursive_mutex table_lock_;
  bool rebuilding_ = false;
  std::shared_ptr<const RouteTable> table_;
  std::map<std::u16string, std::optional<std::int64_t>> snapshot_;
  std::once_flag site_once_;
  std::unique_ptr<Web::PageSite> site_;
  std::mutex log_lock_;
  RequestDeadlines deadlines_;

  struct Counter {
    int Count = 0;
    std::chrono::steady_clock::time_point Start;
  };
  std::mutex auth_lock_;
  std::shared_ptr<Auth::AuthApp> auth_;
  std::mutex throttle_lock_;
  bool store_made_ = false;
  std::unique_ptr<ThrottleFileStore> store_;
  std::map<std::u16string, Counter> counters_;
  double longest_window_ = 0;
  std::chrono::steady_clock::time_point last_sweep_ = std::chrono::steady_clock::now();
};

}  // namespace Wendril::Http
