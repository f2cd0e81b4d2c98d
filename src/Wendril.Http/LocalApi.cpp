/*
 * Answers requests that scripts make to the application in their own process, without a socket.
 * Install hooks Handle into the core; Handle picks the app, completes the request map in place,
 * runs it and turns the page result into a LocalResponse. The app is the one already answering an
 * outer request, else one registered by Start for the same site root, else one cached per project
 * file. The registered and cached apps are shared between threads, so both maps are used only
 * under the one lock.
 */
#include "Wendril.Http/LocalApi.h"

#include <filesystem>
#include <mutex>

#include <sys/stat.h>

#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Core/Runtime/Interpreter/StackThread.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Http {
namespace {

using Core::MapObject;
using Core::Value;

// Stack size for a thread started to run a request, and the measure Handle uses to decide whether
// the current thread has enough left.
constexpr std::size_t kRequestStack = 67108864;

// Guards Running and Cached. It is not recursive, so code that holds it must not call Start, Stop
// or AppFor.
std::mutex lock;
// Applications `serve` runs in this process, by site root; not owned.
std::map<std::u16string, HttpApp*>& Running() {
  static std::map<std::u16string, HttpApp*> running;
  return running;
}
// Applications made for a project file, with the file's write time when made. Never destroyed:
// their route tables hold script values that must not outlive the process's heap teardown.
std::map<std::u16string, std::pair<std::shared_ptr<HttpApp>, std::int64_t>>& Cached() {
  static auto* cached =
      new std::map<std::u16string, std::pair<std::shared_ptr<HttpApp>, std::int64_t>>();
  return *cached;
}

// Write time in nanoseconds, or -1 when the file can't be read by stat. 2 seconds and 5
// nanoseconds give 2000000005, so two edits within one second can still differ.
std::int64_t WriteTime(const std::u16string& path) {
  struct stat info {};
  if (::stat(Syntax::Utf8::Encode(path).c_str(), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::u16string Trim(std::u16string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end && (text[start] == u' ' || text[start] == u'\t')) ++start;
  while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return std::u16string(text.substr(start, end - start));
}

// Null both when the key is absent and when its value isn't a map, so callers need one test.
MapObject* MapEntry(MapObject& map, std::u16string_view key) {
  Value value;
  if (map.TryGet(key, value) && value.IsMap()) return value.As<MapObject>();
  return nullptr;
}

// The application a running one or a request being answered already gives, as a shared owner
// that doesn't delete it.
std::shared_ptr<HttpApp> Borrowed(HttpApp* app) {
  return std::shared_ptr<HttpApp>(app, [](HttpApp*) {});
}

}  // namespace

void LocalApi::Install() { Core::LocalRequests::Install(&LocalApi::Handle); }

// A later app with the same site root takes the entry over. The pointer is not owned, so Stop has
// to run before the app is destroyed.
void LocalApi::Start(HttpApp& app) {
  std::lock_guard guard(lock);
  Running()[app.SiteRoot] = &app;
}

// Compares the pointer as well as the root: if another app has since taken this site root, its
// entry stays.
void LocalApi::Stop(HttpApp& app) {
  std::lock_guard guard(lock);
  auto found = Running().find(app.SiteRoot);
  if (found != Running().end() && found->second == &app) Running().erase(found);
}

// Splits a Cookie header into names and values. `a=1; b="x y"; c` gives a as 1 and b as x y, and c
// is skipped for want of an equals sign. Values are not percent-decoded.
std::map<std::u16string, std::u16string> LocalApi::ParseCookies(std::u16string_view header) {
  std::map<std::u16string, std::u16string> cookies;
  std::size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop; an empty header makes one pass and
  // yields nothing.
  while (start <= header.size()) {
    std::size_t end = header.find(u';', start);
    if (end == std::u16string_view::npos) end = header.size();
    std::u16string piece = Trim(header.substr(start, end - start));
    start = end + 1;
    // Only the first equals sign splits, so "t=a=b" gives t the value "a=b".
    std::size_t equals = piece.find(u'=');
    if (piece.empty() || equals == std::u16string::npos || equals == 0) continue;
    std::u16string name = Trim(std::u16string_view(piece).substr(0, equals));
    std::u16string value = Trim(std::u16string_view(piece).substr(equals + 1));
    // The size test keeps a value that is one lone quote from being taken as a quoted pair.
    if (value.size() > 1 && value.front() == u'"' && value.back() == u'"') {
      value = value.substr(1, value.size() - 2);
    }
    // emplace doesn't overwrite, so the first of two cookies with the same name wins.
    cookies.emplace(name, value);
  }
  return cookies;
}

// Carries the caller's identity from the request being answered to the one a script makes inside
// it. Of the headers only cookie and authorization are passed on, and a header the inner request
// has set itself is kept.
void LocalApi::Forward(const Value& outer, const Value& inner) {
  auto* from = outer.As<MapObject>();
  auto* to = inner.As<MapObject>();
  if (!from || !to) return;
  MapObject* headers = MapEntry(*to, u"headers");
  if (!headers) {
    to->Set(u"headers", Value::Object(MapObject::Make()));
    headers = MapEntry(*to, u"headers");
  }
  // Read before the loop below, which may add the outer cookie header; afterwards the two cases
  // could not be told apart.
  bool own_cookie = headers->Contains(u"cookie");
  if (MapObject* outer_headers = MapEntry(*from, u"headers")) {
    for (std::u16string_view name : {u"cookie", u"authorization"}) {
      for (const auto& entry : outer_headers->Snapshot()) {
        if (!Syntax::TextCase::EqualsIgnoringCase(entry.Key.TextView(), name)) continue;
        if (!entry.Item.IsNull() && !headers->Contains(name)) headers->Set(name, entry.Item);
        break;
      }
    }
  }
  if (!own_cookie) {
    if (MapObject* cookies = MapEntry(*from, u"cookies")) {
      // A fresh map, so that changes to the inner request's cookies don't reach the outer request.
      auto copy = MapObject::Make();
      for (const auto& entry : cookies->Snapshot()) copy->Set(entry.Key.TextView(), entry.Item);
      to->Set(u"cookies", Value::Object(copy));
    }
  }
  Value ip;
  if (from->TryGet(u"ip", ip) && !ip.IsNull()) to->Set(u"ip", ip);
  for (std::u16string_view key : {u"Wendril.Auth.ActingAs", u"Wendril.Auth.ActingAsGuest"}) {
    Value value;
    if (from->TryGet(key, value) && !to->Contains(key)) to->Set(key, value);
  }
}

// Finds or builds the app for a folder. With any_folder false, the result is null when there is no
// project file, or when the cached app has no route files; with true, a plain folder is accepted
// too.
std::shared_ptr<HttpApp> LocalApi::AppFor(const std::u16string& folder, bool any_folder) {
  std::optional<std::u16string> file = Core::ProjectConfig::Find(folder);
  std::lock_guard guard(lock);
  if (!file) {
    if (!any_folder) return nullptr;
    std::filesystem::path at(Syntax::Utf8::Encode(folder));
    // Looks for a running app in the folder and then in each parent. A relative path ends when its
    // parent is empty; the root is its own parent, so it needs the break.
    for (; !at.empty(); at = at.parent_path()) {
      auto found = Running().find(Syntax::Utf8::Decode(at.string()));
      if (found != Running().end()) return Borrowed(found->second);
      if (at == at.parent_path()) break;
    }
    return std::make_shared<HttpApp>(folder, nullptr, nullptr);
  }
  auto config = std::make_shared<const Core::ProjectConfig>(Core::ProjectConfig::Load(*file));
  std::u16string root = config->SiteRoot();
  if (auto found = Running().find(root); found != Running().end()) {
    return Borrowed(found->second);
  }
  std::int64_t written = WriteTime(*file);
  // The entry is rebuilt when the project file's write time differs. If building throws, a new
  // entry keeps its null app and the next call tries again. The lock is held meanwhile, so two
  // callers can't both build it, and a caller still using a replaced app keeps it alive through
  // its own pointer.
  auto& entry = Cached()[*file];
  if (!entry.first || entry.second != written) {
    entry = {std::make_shared<HttpApp>(root, config, nullptr), written};
  }
  if (!any_folder && entry.first->RouteFiles.empty()) return nullptr;
  return entry.first;
}

// Returns nothing when no app is found, when the request isn't a map, or when a routes-only
// request matches no route. The request's map is filled in place, so the caller's map changes too.
std::optional<Core::LocalResponse> LocalApi::Handle(Core::WendrilHost* host,
                                                    const std::optional<std::u16string>& folder,
                                                    const Value& request) {
  RequestContext* outer = nullptr;
  if (host) outer = dynamic_cast<RequestContext*>(host->Item(RequestContext::kItem).get());
  // Inside a request the folder is ignored and the app answering that request is used again.
  std::shared_ptr<HttpApp> app =
      outer ? Borrowed(&outer->App) : AppFor(folder.value_or(u"."), false);
  if (!app) return std::nullopt;
  auto* map = request.As<MapObject>();
  if (!map) return std::nullopt;
  if (outer) Forward(outer->Request, request);
  // A test that acts as someone sends its requests as them.
  if (Value user; host && !map->Contains(Auth::AuthRequest::kActingAs) &&
                  Auth::AuthRequest::ActingOn(*host, user)) {
    map->Set(Auth::AuthRequest::kActingAs, user);
  }
  MapObject* headers = MapEntry(*map, u"headers");
  // Runs after Forward, so cookies passed on from the outer request are kept and the header isn't
  // parsed over them.
  if (!map->Contains(u"cookies") && headers) {
    Value cookie;
    if (headers->TryGet(u"cookie", cookie) && cookie.IsText()) {
      auto cookies = MapObject::Make();
      for (const auto& [name, value] : ParseCookies(cookie.TextView())) {
        cookies->Set(name, Value::Text(value));
      }
      map->Set(u"cookies", Value::Object(cookies));
    }
  }
  if (!map->Contains(u"form") && headers) {
    Value type;
    if (headers->TryGet(u"content-type", type) && type.IsText() &&
        Web::PageServer::IsUrlEncodedForm(type.TextView())) {
      Value body;
      map->TryGet(u"body", body);
      map->Set(u"form",
               Web::PageServer::UrlEncodedForm(Syntax::Utf8::Encode(Core::Values::ToStr(body))));
    }
  }
  // The marker is read and then removed before the app runs, so that it doesn't show up in the
  // request the app sees.
  bool routes_only = map->Contains(Core::LocalRequests::kRoutesOnly);
  map->Remove(Core::LocalRequests::kRoutesOnly);
  HttpApp::Complete(const_cast<Value&>(request));
  if (!map->Contains(u"url")) map->Set(u"url", map->Get(u"path"));

  std::optional<Web::PageResult> result;
  // Both are read on the calling thread because run may execute on another one, where they have to
  // be set again.
  int depth = Core::LocalRequests::Depth();
  Core::WendrilHost* test_host = Core::AppFolders::TestHost();
  auto run = [&] {
    Core::LocalRequests::SetDepth(depth);
    Core::AppFolders::TestHostScope test(test_host);
    result = app->HandleHere(request);
  };
  // Runs in place while at least seven eighths of the size, 58720256, is left. A deeper caller
  // gets a new thread with a full stack, and waiting for it keeps the variables that run refers to
  // alive.
  if (Core::StackThread::StackLeft() >= kRequestStack - kRequestStack / 8) {
    run();
  } else {
    Core::StackThread::RunAndWait(kRequestStack, run);
  }
  std::u16string method = Core::Values::ToStr(map->Get(u"method"));
  std::u16string path = Core::Values::ToStr(map->Get(u"path"));
  if (!result) {
    if (routes_only) return std::nullopt;
    Web::PageResult missing = Web::PageResult::Bare(404);
    missing.ContentType = u"application/json; charset=utf-8";
    auto body = MapObject::Make();
    body->Set(u"error", Value::Text(u"No route for " + method + u" " + path + u"."));
    missing.Body = Core::Values::ToJson(Value::Object(body), false);
    result = std::move(missing);
  }
  Core::LocalResponse answer;
  answer.Status = result->Status;
  answer.Reason = Web::PageServer::ReasonPhrase(result->Status);
  answer.Body = result->Body;
  answer.BodyBytes = result->BodyBytes;
  answer.File = result->File;
  // Replaces a header of the same name, ignoring case, so the defaults below give way to the
  // result's own headers. A result header "content-type" changes the value but keeps the spelling
  // "Content-Type".
  auto set = [&](std::u16string name, std::vector<std::u16string> values) {
    for (auto& [key, existing] : answer.Headers) {
      if (Syntax::TextCase::EqualsIgnoringCase(key, name)) {
        existing = std::move(values);
        return;
      }
    }
    answer.Headers.emplace_back(std::move(name), std::move(values));
  };
  set(u"Content-Type", {result->ContentType});
  set(u"Server", {u"wendril"});
  for (const auto& [name, value] : result->Headers) set(name, {value});
  // Set last and as one list, so the result's cookies replace a Set-Cookie found among its
  // headers.
  if (!result->Cookies.empty()) set(u"Set-Cookie", result->Cookies);
  return answer;
}

}  // namespace Wendril::Http
