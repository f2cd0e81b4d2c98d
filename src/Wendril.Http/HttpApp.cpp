/*
 * Serves the routes of a site: it finds the route files, runs them as scripts to build a
 * `RouteTable`, and answers matching requests through the middleware pipeline. `Handle` uses the
 * cached `Table` to see whether a route owns the path and reads the request into a map; `Routed`
 * and `Answer` then run the route files again in a fresh interpreter, match there and turn
 * exceptions into answers. No result means that no route answered. The table, the startup
 * configuration, the throttle counters and the log are shared between requests, each under its own
 * lock, and the page site is made once on first use.
 */
#include "Wendril.Http/HttpApp.h"

#include <chrono>
#include <cmath>
#include <filesystem>

#include <sys/stat.h>

#include "Platform/Http/HttpRequest.h"
#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Core/Output/Console.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Interpreter/DependencySet.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptCache.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/BuiltInMiddleware.h"
#include "Wendril.Http/HttpAbortSignal.h"
#include "Wendril.Http/OpenApi.h"
#include "Wendril.Http/Pipeline.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Http/RouteCatalog.h"
#include "Wendril.Http/SignedUrls.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageLive.h"
#include "Wendril.Web/Pages/PageServer.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Http {
namespace {

namespace fs = std::filesystem;
using Core::MapObject;
using Core::Value;
using Core::WendrilException;

// Routed requests and route loading run scripts that may recurse deeply.
constexpr std::size_t kRequestStack = 67108864;
// Both limits go to every interpreter made here, so they hold for loading routes as well as for
// answering requests.
constexpr std::int64_t kStepLimit = 5000000;
constexpr std::int32_t kDepthLimit = 200;

// A folder of that name, or a path that can't be examined, counts as absent; the error code keeps
// this from throwing.
bool Exists(const std::u16string& path) {
  std::error_code error;
  return fs::is_regular_file(Syntax::Utf8::Encode(path), error);
}

// The write time in nanoseconds, or none for a missing file.
std::optional<std::int64_t> WriteTime(const std::u16string& path) {
  struct stat info {};
  if (::stat(Syntax::Utf8::Encode(path).c_str(), &info) != 0) return std::nullopt;
  // Whole seconds would miss a second save within the same second. 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool IsApiName(std::u16string_view path) {
  // Without a slash `find_last_of` gives npos, and adding 1 wraps to 0, so the whole path is the
  // name.
  std::u16string_view name = path.substr(path.find_last_of(u'/') + 1);
  return Syntax::TextCase::EqualsIgnoringCase(name, u"api.wendril") ||
         Syntax::TextCase::EqualsIgnoringCase(name, u"api.wd.xml");
}

// Used when the app has no configuration. It is static, so the reference `Settings` hands out
// stays valid.
const Core::ProjectConfig& DefaultConfig() {
  static const Core::ProjectConfig config;
  return config;
}

// Gives "routes.wendril:12: " and the message, or the message alone when the error has no file or
// no line above 0.
std::u16string Located(const WendrilException& error) {
  std::u16string text;
  if (error.File() && error.Line() > 0) {
    // The file's name only: an error keeps its full path, which a page never shows.
    const std::u16string& file = *error.File();
    const std::size_t slash = file.find_last_of(u"/\\");
    text = (slash == std::u16string::npos ? file : file.substr(slash + 1)) + u":" +
           Syntax::Utf8::Decode(std::to_string(error.Line())) + u": ";
  }
  return text + error.Message();
}

}  // namespace

HttpApp::HttpApp(const std::u16string& site_folder,
                 std::shared_ptr<const Core::ProjectConfig> config, Output::TextWriter* log)
    : Config(std::move(config)), Log(log) {
  InstallSignIn();
  std::error_code error;
  fs::path full = fs::absolute(Syntax::Utf8::Encode(site_folder), error).lexically_normal();
  // Kept absolute and without a slash at the end, because paths below are built as the root, "/"
  // and a name. The loop leaves a root of "/" as it is.
  SiteRoot = Syntax::Utf8::Decode(full.string());
  while (SiteRoot.size() > 1 && SiteRoot.back() == u'/') SiteRoot.pop_back();
  const Core::HttpSettings& http = Settings();
  // A configured list replaces the search for files below, even when it is empty.
  if (http.Routes) {
    for (const auto& entry : *http.Routes) {
      // An entry without a file leaves a path that ends in "/", which is no regular file, so it
      // fails with the same error.
      std::u16string file = entry.File.value_or(u"");
      std::u16string path = SiteRoot + u"/" + file;
      if (!Exists(path)) {
        throw WendrilException(
            u"http.routes: there is no route file " + file + u" in " + SiteRoot + u".",
            u"FileNotFound");
      }
      bool api = entry.Api || IsApiName(path);
      // The entry's own prefix comes first, then the shared API prefix for an API file, then none.
      std::u16string prefix = !entry.Prefix.empty() ? entry.Prefix : api ? http.ApiPrefix : u"";
      RouteFiles.push_back({path, prefix, api});
    }
    return;
  }
  // Files are kept in this order, which is also the order they run in. For one name the ".wendril"
  // form wins and the break skips ".wd.xml", but several names may be present together.
  for (std::u16string_view name : {u"routes", u"api", u"routes/web", u"routes/api"}) {
    for (std::u16string_view extension : {u".wendril", u".wd.xml"}) {
      std::u16string path = SiteRoot + u"/" + std::u16string(name) + std::u16string(extension);
      if (!Exists(path)) continue;
      bool api = name == u"api" || name.ends_with(u"/api");
      RouteFiles.push_back({path, api ? http.ApiPrefix : u"", api});
      break;
    }
  }
}

HttpApp::~HttpApp() = default;

const Core::HttpSettings& HttpApp::Settings() const {
  return (Config ? *Config : DefaultConfig()).Http;
}

// Runs the project's configuration once, in a host that may not write and is confined to the
// project folder. `NewInterpreter` copies the outcome into later hosts.
void HttpApp::LoadStartupConfig() {
  std::lock_guard guard(startup_lock_);
  if (startup_host_ || !Config || !Config->Path) return;
  Output::TextWriter* out = Log ? Log : &Output::Console::Out();
  auto host = std::make_shared<Core::WendrilHost>(out, &Output::Console::Error(), nullptr);
  std::u16string folder = Config->Root;
  host->AllowedRoot = folder;
  host->AllowedRootName = u"the project folder";
  host->CanWrite = false;
  host->SetWorkingFolder(folder);
  host->ProjectOptions = Config->ConfigOptions(std::nullopt);
  auto value = Core::HostConfig::For(*host, folder);
  value->EnsureLoaded();
  startup_sources_ = value->FileSources();
  // Set last: if loading throws, the host stays empty and the next call tries again instead of
  // finding half a configuration.
  startup_host_ = std::move(host);
}

// `call_once` lets one thread build the site while others wait; a build that throws is tried again
// by the next caller. The configuration loads first, because the files it read have to be known
// before they can be hidden.
Web::PageSite& HttpApp::Site() {
  std::call_once(site_once_, [this] {
    LoadStartupConfig();
    site_ = std::make_unique<Web::PageSite>(SiteRoot);
    // Configuration files are never served.
    for (const auto& source : startup_sources_) {
      fs::path relative =
          fs::path(Syntax::Utf8::Encode(source)).lexically_relative(Syntax::Utf8::Encode(SiteRoot));
      std::string text = relative.generic_string();
      // A relative path that starts with ".." lies outside the site folder and can't be asked for
      // through it; an empty one means the two paths couldn't be related.
      if (!text.empty() && !text.starts_with("..")) site_->HideFile(Syntax::Utf8::Decode(text));
    }
    site_->UploadLimit = static_cast<std::uint64_t>(Settings().UploadLimit);
    site_->BodyLimit = static_cast<std::uint64_t>(Settings().BodyLimit);
    if (Config && Config->Path) {
      fs::path relative = fs::path(Syntax::Utf8::Encode(*Config->Path))
                              .lexically_relative(Syntax::Utf8::Encode(SiteRoot));
      site_->HideFile(Syntax::Utf8::Decode(relative.generic_string()));
    }
    ProtectSignInStores(*site_);
    site_->OpenSession = [this](Web::PageContext& context) { return OpenSession(context); };
    std::u16string views = Settings().Views;
    while (!views.empty() && (views.front() == u'/' || views.front() == u'\\')) views.erase(0, 1);
    // Hides the first folder of the path, so views in "/app/views" hide all of "app".
    if (!views.empty()) site_->HideFolder(views.substr(0, views.find_first_of(u"/\\")));
    if (!RouteFiles.empty()) {
      // Tells the page site which paths to leave to routes. Under an API prefix that is so even
      // without a matching route, because `Answer` gives those a 404 of its own.
      site_->RouteOwns = [this](const std::u16string& path) {
        if (IsApiPath(path)) return true;
        std::shared_ptr<const RouteTable> table;
        try {
          table = Table();
        } catch (...) {
          // A table that can't be built claims nothing here; `Handle` is the one to show the
          // error.
          return false;
        }
        return table && table->Match(u"GET", path).has_value();
      };
    }
  });
  return *site_;
}

bool HttpApp::IsApiPath(std::u16string_view path) const {
  // The slash added to both sides makes whole segments match: prefix "/api" takes "/api" and
  // "/api/users" but not "/apix".
  std::u16string normal = RoutePattern::Normalise(path) + u"/";
  for (const auto& file : RouteFiles) {
    if (!file.Api) continue;
    std::u16string prefix = RoutePattern::Normalise(file.Prefix);
    // A prefix of "/" would turn every path of the site into an API path, so such a file is passed
    // over.
    if (prefix == u"/") continue;
    if (Syntax::TextCase::StartsWithIgnoringCase(normal, prefix + u"/")) return true;
  }
  return false;
}

void HttpApp::WriteLog(std::u16string_view line) {
  if (!Log) return;
  // Requests run on several threads; the lock keeps their lines whole and in one piece.
  std::lock_guard guard(log_lock_);
  Log->WriteLine(line);
  Log->Flush();
}

// Gives a request map the entries the rest of the code reads without checking. Entries already
// there are kept, apart from `params`, `method` and `has_valid_signature`, which are written anew.
// The value must be a map.
void HttpApp::Complete(Value& request) {
  auto* map = request.As<MapObject>();
  auto missing = [&](std::u16string_view key, Value value) {
    if (!map->Contains(key)) map->Set(key, std::move(value));
  };
  missing(u"method", Value::Text(u"GET"));
  missing(u"scheme", Value::Text(u"http"));
  missing(u"path", Value::Text(u"/"));
  // Falls back to the path, which is why `path` is filled in first.
  missing(u"url", map->Get(u"path"));
  for (std::u16string_view key : {u"query", u"form", u"files", u"headers", u"cookies"}) {
    missing(key, Value::Object(MapObject::Make()));
  }
  missing(u"body", Value::Text(u""));
  missing(u"ip", Value::Text(u"127.0.0.1"));
  map->Set(u"params", Value::Object(MapObject::Make()));
  map->Set(u"method",
           Value::Text(Syntax::TextCase::ToUpperAscii(Core::Values::ToStr(map->Get(u"method")))));
  double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Overwritten whatever the map held, since the signed middleware relies on it. The check uses
  // the url entry and the current time in seconds.
  map->Set(u"has_valid_signature",
           Value::Boolean(SignedUrls::IsValid(Core::Values::ToStr(map->Get(u"url")), now)));
}

std::unique_ptr<Core::Interpreter> HttpApp::NewInterpreter(
    const std::shared_ptr<RequestContext>& context) {
  Output::TextWriter* out = Log ? Log : &Output::Console::Out();
  auto host = std::make_shared<Core::WendrilHost>(out, &Output::Console::Error(), nullptr);
  host->AllowedRoot = SiteRoot;
  host->AllowedRootName = u"the site folder";
  host->CanWrite = Settings().WriteFiles;
  host->SetWorkingFolder(SiteRoot);
  // Attaches the context to the host, so that code running in the interpreter can reach the
  // request it works for.
  host->SetItem(std::u16string(RequestContext::kItem), context);
  std::shared_ptr<Core::WendrilHost> startup;
  {
    // The lock covers taking the pointer and not the copying; the shared pointer keeps the startup
    // host alive meanwhile.
    std::lock_guard guard(startup_lock_);
    startup = startup_host_;
  }
  if (startup) Core::HostConfig::CopyTo(*startup, *host);
  Core::InterpreterOptions options;
  options.Scripts = &Core::ScriptCache::Shared();
  options.MaxSteps = kStepLimit;
  options.MaxDepth = kDepthLimit;
  // Read at this moment, so `Cancel` has to be set on the context before this method is called, as
  // `Handle` does.
  options.Cancellation = context->Cancel;
  if (Settings().Timeout && *Settings().Timeout > 0) {
    // Seconds become whole milliseconds: 2.5 gives 2500. Without a timeout above 0 the option is
    // left alone.
    options.Timeout =
        std::chrono::milliseconds(static_cast<std::int64_t>(*Settings().Timeout * 1000));
  }
  return std::make_unique<Core::Interpreter>(host, nullptr, options);
}

// Runs the files in order in one interpreter, which gathers their routes in `context.Routes`. The
// first file that fails ends the run.
void HttpApp::RunRouteFiles(RequestContext& context, Core::Interpreter& interpreter) {
  for (const RouteFile& file : RouteFiles) {
    Core::Module& module = interpreter.Load(file.Path);
    // The code form wraps a file's blocks in the script element; its route block is the one
    // element after the imports.
    std::u16string_view name = module.Root ? std::u16string_view(module.Root->Name) : u"";
    if (name == u"wendril" && module.Root) {
      std::u16string_view found;
      for (const auto& child : module.Root->Children) {
        auto* element = dynamic_cast<const Syntax::MarkupElement*>(child.get());
        // Imports and functions may stand before the route block. If nothing else follows, the
        // name stays empty and the file is refused below.
        if (!element || element->Name == u"import" || element->Name == u"fn") continue;
        found = element->Name;
        break;
      }
      name = found;
    }
    // "Wendril." is 8 characters, so "Wendril.Routes" and "Routes" both pass the next test.
    if (name.starts_with(u"Wendril.")) name.remove_prefix(8);
    if (name != u"Routes") {
      std::u16string file_name = file.Path.substr(file.Path.find_last_of(u'/') + 1);
      WendrilException error(file_name +
                                 u" is a route file, so it holds Routes { } after import "
                                 u"Wendril.Http (or <Wendril.Routes> in an XML file), not " +
                                 std::u16string(name) + u".",
                             u"Http");
      error.SetFile(module.DisplayName);
      // `Located` leaves the file name out unless the line is above 0, so the first line is given
      // for a fault of the file as a whole.
      error.SetLine(1);
      throw error;
    }
    // Tells what the file declares which file it belongs to. It is cleared after a failure too, so
    // no later code takes its routes for this file's.
    context.File = &file;
    try {
      interpreter.RunModule(module);
    } catch (...) {
      context.File = nullptr;
      throw;
    }
    context.File = nullptr;
  }
}

// Runs the route files for a made-up GET of "/", with no visitor behind it. The table and
// interpreter given to `use` last as long as that call, so whatever is to be kept must be copied
// out within it.
void HttpApp::WithRoutes(const std::function<void(const RouteTable&, Core::Interpreter&)>& use) {
  Core::StackThread::RunAndWait(kRequestStack, [&] {
    Value request = Value::Object(MapObject::Make());
    Complete(request);
    // `Complete` doesn't add these two, so a route file that looks at them finds them empty
    // instead of missing.
    request.As<MapObject>()->Set(u"json", Value());
    request.As<MapObject>()->Set(u"input", Value::Object(MapObject::Make()));
    auto context = std::make_shared<RequestContext>(*this, request);
    auto interpreter = NewInterpreter(context);
    RunRouteFiles(*context, *interpreter);
    use(context->Routes, *interpreter);
  });
}

std::shared_ptr<const RouteTable> HttpApp::LoadRoutes() {
  std::shared_ptr<const RouteTable> table;
  WithRoutes([&](const RouteTable& routes, Core::Interpreter&) {
    // Copied because the context that owns the routes ends with `WithRoutes`. The copy serves for
    // matching; to answer a request, `Answer` runs the files again.
    table = std::make_shared<const RouteTable>(routes);
  });
  return table;
}

// The setting decides when it is given, on or off; otherwise the description is served outside
// production.
bool HttpApp::ServesOpenApi() const {
  if (Settings().OpenApi.Enabled) return *Settings().OpenApi.Enabled;
  return !Production;
}

std::u16string HttpApp::OpenApiText(bool yaml, std::size_t* paths) {
  std::u16string text;
  WithRoutes([&](const RouteTable& table, Core::Interpreter& interpreter) {
    // Built inside the callback because it needs the live interpreter; the text alone leaves it.
    Value document = Value::Object(OpenApi::Document(*this, table, interpreter));
    if (paths) {
      Value entries;
      document.As<MapObject>()->TryGet(u"paths", entries);
      *paths = entries.IsMap() ? entries.As<MapObject>()->Count() : 0;
    }
    text = yaml ? OpenApi::ToYaml(document) : OpenApi::ToJson(document);
  });
  return text;
}

// None for a path that isn't one of these, so that `Handle` goes on with ordinary routing. A slash
// at the end makes no difference: "/_api/" is "/_api".
std::optional<Web::PageResult> HttpApp::OpenApiPage(std::u16string_view path) {
  if (!ServesOpenApi()) return std::nullopt;
  std::u16string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == u'/') trimmed.remove_suffix(1);
  if (trimmed == u"/_api") {
    Web::PageResult page = Web::PageResult::Bare(200);
    page.ContentType = u"text/html; charset=utf-8";
    // The configured title, else the project's name, else none.
    page.Body = OpenApiViewer::Page(Settings().OpenApi.Title ? Settings().OpenApi.Title
                                    : Config                 ? Config->Name
                                                             : std::nullopt);
    return page;
  }
  bool json = trimmed == u"/_openapi.json";
  if (!json && trimmed != u"/_openapi.yaml") return std::nullopt;
  Web::PageResult page = Web::PageResult::Bare(200);
  page.ContentType = json ? u"application/json; charset=utf-8" : u"application/yaml; charset=utf-8";
  page.Body = OpenApiText(!json);
  // Lets tools on other origins read the description; "no-cache" makes a browser ask again, so
  // changed routes show up.
  page.Set(u"Access-Control-Allow-Origin", u"*");
  page.Set(u"Cache-Control", u"no-cache");
  return page;
}

// Returns the cached table while its files are unchanged. The lock is held through a rebuild, so
// other requests wait for it instead of each building their own.
std::shared_ptr<const RouteTable> HttpApp::Table() {
  std::lock_guard guard(table_lock_);
  // A rebuild that reaches the table again (a route file asking for URLs) sees the old one.
  if (rebuilding_) return table_;
  if (table_) {
    bool fresh = true;
    for (const auto& file : RouteFiles) fresh = fresh && snapshot_.count(file.Path);
    // Any difference counts, not just a newer time, so putting back an older copy also rebuilds. A
    // missing file is noted as none and is noticed when it appears or goes.
    for (const auto& [path, time] : snapshot_) fresh = fresh && WriteTime(path) == time;
    if (fresh) return table_;
  }
  // Swaps in a set of its own, so the files read during the build are gathered apart from whatever
  // the caller is tracing. Afterwards the caller's trace is put back and given those files too,
  // since its work now depends on them.
  auto remembered = Core::DependencyTrace::Current();
  auto set = std::make_shared<Core::DependencySet>();
  Core::DependencyTrace::Current(set);
  rebuilding_ = true;
  std::shared_ptr<const RouteTable> built;
  try {
    built = LoadRoutes();
  } catch (...) {
    // `table_` and `snapshot_` keep their old values, so the next request finds them stale and
    // tries again until the files are mended.
    rebuilding_ = false;
    Core::DependencyTrace::Current(remembered);
    if (remembered) remembered->AddAll(set.get());
    throw;
  }
  rebuilding_ = false;
  Core::DependencyTrace::Current(remembered);
  if (remembered) remembered->AddAll(set.get());
  table_ = built;
  snapshot_.clear();
  for (const auto& file : RouteFiles) snapshot_[file.Path] = WriteTime(file.Path);
  // Files the route files read, such as imports, are watched as well; otherwise an edit there
  // would leave the old routes in use.
  for (const auto& [path, parts] : set->Files()) {
    if (!snapshot_.count(path)) snapshot_[path] = WriteTime(path);
  }
  return table_;
}

Web::PageResult HttpApp::ToPage(const HttpResponse& response, std::u16string_view method) {
  Web::PageResult page = Web::PageResult::Bare(response.Status);
  // A HEAD answer keeps the status and headers of the GET but carries no body.
  if (method != u"HEAD") {
    page.Body = response.Body;
    page.BodyBytes = response.BodyBytes;
  }
  page.ContentType = response.ContentType.value_or(u"text/plain; charset=utf-8");
  for (const auto& [name, value] : response.HeaderLines()) {
    // Cookies go into a list, because one answer may set several and each needs a header line of
    // its own.
    if (Syntax::TextCase::EqualsIgnoringCase(name, u"set-cookie")) {
      page.Cookies.push_back(value);
    } else {
      page.Set(name, value);
    }
  }
  return page;
}

// None leaves the request to whatever serves the site's pages. Paths under "/_wd/" are left alone
// before any route is looked at.
std::optional<Web::PageResult> HttpApp::Handle(Web::PageRequest& request) {
  if (RouteFiles.empty() || request.Path.starts_with(u"/_wd/")) return std::nullopt;
  std::shared_ptr<const RouteTable> table;
  try {
    table = Table();
  } catch (const WendrilException& error) {
    if (Production) WriteLog(u"  error: " + Located(error));
    return Web::PageServer::ErrorPageText(Located(error), !Site().HideErrorDetails);
  }
  // Comes before the site's own routes and their middleware, so auth on a route doesn't cover
  // these pages.
  if (request.Path.starts_with(u"/_api") || request.Path.starts_with(u"/_openapi.")) {
    try {
      if (auto page = OpenApiPage(request.Path)) {
        if (request.Method == u"HEAD") page->Body.clear();
        return page;
      }
    } catch (const WendrilException& error) {
      return Web::PageServer::ErrorPageText(Located(error), !Site().HideErrorDetails);
    }
  }
  bool api = IsApiPath(request.Path);
  // A live action is a GET of the page it was rendered on.
  const bool live = Web::PageServer::IsLiveRequest(request);
  // Decided before the body is read, so a request for an ordinary page passes through untouched.
  // An API path goes on without a match and gets its 404 in `Answer`.
  if (!api && !(table && table->Match(live ? u"GET" : request.Method, request.Path))) {
    return std::nullopt;
  }
  auto [map, problem] =
      Web::PageServer::ReadPageRequest(request, live, Site().UploadLimit, Site().BodyLimit);
  if (problem) {
    // API callers get the problem as JSON with its message and status, others the page that
    // `ReadPageRequest` made.
    if (api && !problem->Body.empty()) {
      auto body = MapObject::Make();
      body->Set(u"error", Value::Text(Web::PageServer::BodyErrorMessage(problem->Status)));
      body->Set(u"status", Value::Number(problem->Status));
      return ToPage(*HttpResponse::Json(Value::Object(body), problem->Status), request.Method);
    }
    return problem;
  }
  // Stays empty when the setting or the variable is missing; `ClientAddress::Of` then uses the
  // connection's address.
  std::optional<std::u16string> secret;
  if (Settings().ProxySecretEnv) {
    if (auto value =
            Output::Console::GetEnv(Syntax::Utf8::Encode(*Settings().ProxySecretEnv).c_str())) {
      secret = Syntax::Utf8::Decode(*value);
    }
  }
  std::u16string ip = ClientAddress::Of(
      request.Http.RemoteAddress.empty()
          ? std::nullopt
          : std::optional<std::u16string>(Syntax::Utf8::Decode(request.Http.RemoteAddress)),
      [&](std::u16string_view name) { return request.Header(name); }, Settings().ProxyHeader,
      secret);
  // Set before `Complete`, which would otherwise fill in 127.0.0.1.
  map.As<MapObject>()->Set(u"ip", Value::Text(ip));
  Complete(map);
  std::optional<Web::PageResult> result;
  std::optional<RequestDeadlines::Entry> deadline;
  if (Settings().Timeout && *Settings().Timeout > 0) {
    deadline.emplace(deadlines_, request.Aborted,
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(*Settings().Timeout)));
  }
  Core::CancellationToken cancel = deadline ? deadline->Token() : request.Aborted;
  auto run = [&] {
    auto context = std::make_shared<RequestContext>(*this, map);
    context->Cancel = cancel;
    // Refers to the local `deadline`, which holds because `run` has ended before `Handle` returns.
    if (deadline) context->Expired = [&deadline] { return deadline->Expired(); };
    auto interpreter = NewInterpreter(context);
    try {
      result = Routed(*context, *interpreter);
    } catch (const Core::WorkCancelled&) {
      // Work is also cancelled when the client goes away. That isn't a timeout, so it is passed
      // on.
      if (!deadline || !deadline->Expired()) throw;
      result = TimedOut();
    }
  };
  // The server's workers already have the big stack; a thread of its own costs two wake-ups.
  if (Core::StackThread::StackLeft() >= kRequestStack - kRequestStack / 8) {
    run();
  } else {
    Core::StackThread::RunAndWait(kRequestStack, run);
  }
  return result;
}

Web::PageResult HttpApp::Expired() {
  Web::PageResult result = Web::PageResult::Bare(409);
  result.ContentType = u"text/plain; charset=utf-8";
  result.Body = std::u16string(Web::LiveExpiredException::kMessage);
  return result;
}

// Answers on the caller's own stack and without a deadline entry or the steps in `Handle`. The
// request map must already hold what `Complete` adds.
std::optional<Web::PageResult> HttpApp::HandleHere(const Value& request) {
  auto context = std::make_shared<RequestContext>(*this, request);
  auto interpreter = NewInterpreter(context);
  return Routed(*context, *interpreter);
}

std::optional<Web::PageResult> HttpApp::Routed(RequestContext& context,
                                               Core::Interpreter& interpreter) {
  std::optional<Web::PageResult> result = Answer(context, interpreter);
  // The session is written and its cookie set once the answer is known, whatever it is.
  if (const auto& view = context.MadeAuth()) {
    std::vector<std::u16string> cookies;
    try {
      cookies = view->Finish();
    } catch (const WendrilException& error) {
      // A session that can't be written replaces the finished answer with an error page, so the
      // visitor isn't told that something worked when it was lost.
      return ToPage(*Pipeline::Failure(context, Located(error)), context.Entry(u"method"));
    }
    // The session's cookies go ahead of those the answer set itself.
    if (result) result->Cookies.insert(result->Cookies.begin(), cookies.begin(), cookies.end());
  }
  return result;
}

std::optional<Web::PageResult> HttpApp::Answer(RequestContext& context,
                                               Core::Interpreter& interpreter) {
  std::u16string method = context.Entry(u"method");
  std::u16string path = context.Entry(u"path");
  try {
    // Restoring a live action may change the request's method, so it is read again afterwards.
    if (auto refused = context.RestoreLiveRequest()) return refused;
    method = context.Entry(u"method");
    // Handlers belong to the interpreter that ran their file, hence the fresh run and a second
    // match rather than the cached table.
    RunRouteFiles(context, interpreter);
    auto match = context.Routes.Match(method, path);
    if (!match) {
      if (!IsApiPath(path)) return std::nullopt;
      return ToPage(*context.ErrorResponse(404, u"No route for " + method + u" " + path + u"."),
                    method);
    }
    auto* map = context.Request.As<MapObject>();
    // When the path exists but not for this method, its route becomes the current one, so its
    // middleware and name are still known.
    context.Current = match->Answer ? match->Answer : match->PathRoute;
    // Comes before the pipeline: a body that can't be read as JSON is answered without running
    // middleware.
    if (auto failed = Pipeline::ReadJson(context)) return ToPage(**failed, method);
    Value params;
    map->TryGet(u"params", params);
    for (const auto& [name, value] : match->Params) {
      // An optional parameter left out of the path is set to null, so handlers find the key either
      // way.
      params.As<MapObject>()->Set(name, value ? Value::Text(*value) : Value());
    }
    map->Set(u"route", context.Current->Name ? Value::Text(*context.Current->Name) : Value());
    map->Set(u"route_info", RouteCatalog::HttpInfo(*context.Current, false));
    Core::Ref<HttpResponse> response;
    if (match->Answer) {
      response = Pipeline::Run(context, interpreter, match->Answer->Middleware, 0, context.Request,
                               [&](const Value& final_map) {
                                 auto answer = HttpResponse::From(Pipeline::CallController(
                                     context, interpreter, *match->Answer, final_map));
                                 // Applied here so that middleware see the headers on the way
                                 // back, and once more at the end for what they added themselves
                                 // or for an answer that never reached the controller.
                                 context.ApplyPending(*answer);
                                 return Value::Object(answer);
                               });
    } else {
      std::u16string allowed;
      for (const auto& name : *match->Allowed) allowed += (allowed.empty() ? u"" : u", ") + name;
      // Goes through the route's middleware, so cors can answer a preflight. With routes for GET
      // and POST the Allow header reads "GET, POST, OPTIONS".
      if (method == u"OPTIONS") {
        std::u16string allow = allowed + u", OPTIONS";
        response = Pipeline::Run(context, interpreter, match->PathRoute->Middleware, 0,
                                 context.Request, [&](const Value&) {
                                   auto answer = HttpResponse::Make(204, u"", std::nullopt);
                                   answer->SetHeader(u"Allow", allow);
                                   return Value::Object(answer);
                                 });
      } else {
        // Answered without running middleware. HTTP asks a 405 to list the methods that do work.
        response =
            context.ErrorResponse(405, path + u" answers " + allowed + u", not " + method + u".");
        response->SetHeader(u"Allow", allowed);
      }
    }
    context.ApplyPending(*response);
    return ToPage(*response, method);
  } catch (const HttpAbortSignal& signal) {
    // What the script set before it aborted, such as headers, goes out with the ready answer.
    context.ApplyPending(*signal.Response);
    return ToPage(*signal.Response, method);
  } catch (const Web::LiveExpiredException&) {
    return Expired();
  } catch (const Web::PageException& error) {
    // A page error caused by a script error with a status answers that status.
    if (error.Inner) {
      if (int status = Pipeline::StatusOf(*error.Inner); status > 0) {
        return ToPage(*Pipeline::ErrorAnswer(context, *error.Inner, status), method);
      }
    }
    return ToPage(*Pipeline::Failure(context, error.Report()), method);
  } catch (const WendrilException& error) {
    // A working script outlives http.timeout with a Limit error, a waiting one is cancelled.
    if (Settings().Timeout &&
        ((error.Type() == u"Limit" &&
          error.Message().starts_with(u"The script ran for more than")) ||
         (error.Type() == u"Cancelled" && context.Expired && context.Expired()))) {
      // The test above looks at the message as well as the type, so a Limit error with another
      // text isn't reported as a timeout.
      return TimedOut();
    }
    // An error with a status of its own answers with it; the rest become the general failure page.
    int status = Pipeline::StatusOf(error);
    if (status > 0) return ToPage(*Pipeline::ErrorAnswer(context, error, status), method);
    return ToPage(*Pipeline::Failure(context, Located(error)), method);
  }
}

// Reads the timeout without a check, so it may be called just when one is set, as both callers
// make sure.
Web::PageResult HttpApp::TimedOut() {
  WriteLog(u"  error: the request ran out of time (http.timeout).");
  return Web::PageServer::TimedOut(*Settings().Timeout, !Site().HideErrorDetails);
}

// Chosen at first use and kept. Null means counting in this process, which is also what "database"
// comes to, after a single warning. `Throttle` takes the same lock later, so this one must be
// released first.
ThrottleFileStore* HttpApp::ThrottleStore() {
  std::lock_guard guard(throttle_lock_);
  if (store_made_) return store_.get();
  store_made_ = true;
  const std::u16string& kind = Settings().ThrottleStore;
  if (kind == u"file") {
    std::u16string app = Core::AppFolders::CleanName(
        Core::AppFolders::AppNameFor(Config ? Config->Name : std::nullopt, std::nullopt));
    store_ = std::make_unique<ThrottleFileStore>(Core::AppFolders::Folder(app, u"cache") +
                                                 u"/wendril-cache/throttle");
  } else if (kind == u"database") {
    WriteLog(
        u"  warning: throttle.store \"database\" needs the database cache store, which "
        u"this build lacks; requests are counted in this process.");
  }
  return store_.get();
}

bool HttpApp::Throttle(const std::u16string& key, int limit, double seconds, int& remaining,
                       double& retry_after) {
  if (ThrottleFileStore* store = ThrottleStore()) {
    // Wall-clock time, because counts in files can outlive the process and a steady clock's start
    // means nothing to another run.
    double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    ThrottleFileStore::Hit hit = store->Count(u"throttle:" + key, now, seconds);
    remaining = static_cast<int>(std::max<long long>(0, limit - hit.Count));
    retry_after = std::max(0.0, hit.Expiry - now);
    return hit.Count <= limit;
  }
  std::lock_guard guard(throttle_lock_);
  auto now = std::chrono::steady_clock::now();
  // Counters don't record their own window, so the sweep goes by the longest one seen; a shorter
  // one would drop counts still in use.
  longest_window_ = std::max(longest_window_, seconds);
  // Clears old counters at most about once a minute, which keeps the map from growing with every
  // client without a full walk per request.
  if (now - last_sweep_ >= std::chrono::seconds(60) || now < last_sweep_) {
    last_sweep_ = now;
    std::erase_if(counters_, [&](const auto& entry) {
      return std::chrono::duration<double>(now - entry.second.Start).count() >= longest_window_;
    });
  }
  Counter& counter = counters_[key];
  double age = std::chrono::duration<double>(now - counter.Start).count();
  // A count of 0 marks a counter just made by the lookup above. The window starts at a client's
  // first request and doesn't slide.
  if (counter.Count == 0 || age >= seconds) {
    counter.Count = 0;
    counter.Start = now;
    age = 0;
  }
  // Refused requests count too but don't move the start. With a limit of 2 in 60 seconds, requests
  // at 0, 10 and 20 seconds leave 1, 0 and 0; the third is refused with 40 seconds to wait, and
  // one at 60 starts a new window.
  ++counter.Count;
  remaining = std::max(0, limit - counter.Count);
  retry_after = std::max(0.0, seconds - age);
  return counter.Count <= limit;
}

}  // namespace Wendril::Http
