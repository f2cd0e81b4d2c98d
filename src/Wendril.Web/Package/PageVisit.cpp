/*
 * Fetches a page of the project without a network connection and keeps what came back. `Open`
 * prepares the site, headers and folder, then asks `Routed`; an answer goes to `FollowRedirects`,
 * and with none `RenderFilePage` draws the page from a file. Either way `Path`, `Status` and
 * `Html` describe the page the visit is on, and members and later actions read them. `Headers` and
 * `Cookies` last across requests: `Routed` sends both and updates the cookies from each answer.
 */
#include "Wendril.Web/Package/PageVisit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Package/PageScan.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Web {
namespace {

using Core::Value;
using Core::WendrilException;
using Syntax::TextCase::EqualsIgnoringCase;
using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// Redirects a visit follows before it gives up, as a browser would after a loop.
constexpr int kRedirectLimit = 5;

std::u16string Trim(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

// Binary mode keeps line ends as they are in the file. A file that can't be opened gives empty
// text here, with no error.
std::u16string ReadUtf8(const std::u16string& path) {
  std::ifstream in(std::filesystem::path(Encode(path)), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return Decode(text.str());
}

std::u16string Quote(std::u16string_view path) {
  return u"@visit('" + std::u16string(path) + u"')";
}

// The path and query of a site address as the request map holds them.
struct Address {
  // The whole resolved address, before any URL decoding.
  std::u16string Url;
  // The path part after URL decoding.
  std::u16string Path;
  // The query as it stands in the address; `QueryMap` splits it into pairs.
  std::u16string Query;
};

std::optional<Address> Resolve(std::u16string_view path) {
  auto resolved = Platform::Http::UrlText::ResolveOnSite(Encode(path));
  if (!resolved) return std::nullopt;
  Address address;
  address.Url = Decode(*resolved);
  std::string_view raw_path = Platform::Http::UrlText::PathOf(*resolved);
  address.Path = Decode(Platform::Http::UrlText::Decode(raw_path, false));
  address.Query = Decode(Platform::Http::UrlText::QueryOf(*resolved));
  return address;
}

// Each query key to its value; a key given several times holds its values joined with ",".
Value QueryMap(std::u16string_view query) {
  auto map = Core::MapObject::Make();
  for (const auto& [name, value] : Platform::Http::UrlText::Pairs(Encode(query))) {
    std::u16string key = Decode(name);
    // A key given without a value becomes empty text, so the map still shows that it was there.
    std::u16string text = value ? Decode(*value) : u"";
    Value earlier;
    // For "a=1&a=2" the first pair stores "1" and the second finds it and stores "1,2".
    if (map->TryGet(key, earlier)) text = std::u16string(earlier.TextView()) + u"," + text;
    map->Set(key, Value::Text(text));
  }
  return Value::Object(map);
}

// Gives the values as a list because an answer may set several cookies, each on its own Set-Cookie
// line. The name is matched without regard to case, and a missing header gives an empty list.
std::vector<std::u16string> HeaderValues(const Core::LocalResponse& answer,
                                         std::u16string_view name) {
  for (const auto& [key, values] : answer.Headers) {
    if (EqualsIgnoringCase(key, name)) return values;
  }
  return {};
}

}  // namespace

// Null for a value that isn't a visit. The pointer takes no reference, so the value must outlive
// its use.
PageVisit* PageVisit::Of(const Value& value) {
  Core::HeapObject* object = Core::Values::Unwrap(value).Object();
  if (!object || value.Kind() != Core::ValueKind::Object) return nullptr;
  return dynamic_cast<PageVisit*>(object);
}

std::u16string PageVisit::Display(const Core::CallContext& call) {
  return (call.IsCommand ? u"@" : u"->") + std::u16string(call.Name) + u"()";
}

// Replaces a header of the same name, whatever its case, so `Headers` holds one entry per name and
// the last value set wins.
void PageVisit::SetHeader(std::u16string name, std::u16string value) {
  for (auto& [key, existing] : Headers) {
    if (EqualsIgnoringCase(key, name)) {
      existing = std::move(value);
      return;
    }
  }
  Headers.emplace_back(std::move(name), std::move(value));
}

// The order matters: the headers must be complete before the first request, because `Routed` reads
// them from the visit, and the folder must be known before the site and the routes are looked up.
Value PageVisit::Open(Core::CallContext& call, std::u16string_view path, const Value& options,
                      const std::optional<std::u16string>& bearer) {
  if (Trim(path).empty()) {
    throw WendrilException(
        u"@visit() needs the address of a page, such as @visit('/') or @visit('/tasks').",
        u"Argument");
  }
  auto visit = Core::MakeRef<PageVisit>();
  // A path without a leading slash is taken from the site's root: 'tasks' becomes '/tasks'.
  visit->Path = path.starts_with(u'/') ? std::u16string(path) : u"/" + std::u16string(path);
  Core::WendrilHost& host = call.Owner.Host();
  visit->Host = &host;
  // The folder of the calling module decides which project is visited; a call without one uses the
  // host's working folder.
  visit->Directory = call.CallModule && !call.CallModule->Directory.empty()
                         ? call.CallModule->Directory
                         : host.WorkingFolder();
  // The site's root may differ from `Directory`: a project file found from there names its own.
  // `Directory` itself stays unchanged, since `Routed` passes it on to find the routes.
  std::u16string site_root = visit->Directory;
  if (auto file = Core::ProjectConfig::Find(visit->Directory)) {
    site_root = Core::ProjectConfig::Parse(ReadUtf8(*file), *file).SiteRoot();
  }
  visit->Site = std::make_shared<PageSite>(site_root);
  // Options that aren't a map are ignored, and so is a "headers" entry that isn't one.
  if (Core::MapObject* map = Core::Values::Unwrap(options).As<Core::MapObject>();
      map && Core::Values::Unwrap(options).IsMap()) {
    Value headers;
    if (map->TryGet(u"headers", headers) && Core::Values::Unwrap(headers).IsMap()) {
      for (const auto& entry : Core::Values::Unwrap(headers).As<Core::MapObject>()->Snapshot()) {
        visit->SetHeader(Syntax::TextCase::ToLowerAscii(Core::Values::ToStr(entry.Key)),
                         Core::Values::ToStr(entry.Item));
      }
    }
  }
  // Set after the options, so a bearer token replaces an authorization header given there.
  if (bearer && !bearer->empty()) visit->SetHeader(u"authorization", u"Bearer " + *bearer);
  // Routes are asked through the HTTP package, which installs the in-process handler when made.
  Core::PackageRegistry::Shared().Get(u"Wendril.Http");
  // Any answer from a route counts, a 404 included; the file page is tried when no route answers
  // at all.
  if (auto answer = visit->Routed(u"GET", visit->Path, std::nullopt, {})) {
    visit->FollowRedirects(std::move(*answer));
  } else {
    visit->RenderFilePage();
  }
  return Value::Object(visit);
}

// Draws the page from its file and fills `Html` and `Status`. `Path` stays as asked for, since no
// redirect is followed here.
void PageVisit::RenderFilePage() {
  auto address = Resolve(Path);
  PageRoute route;
  // An address that doesn't resolve leaves the default route. The lines after the check read
  // `address` without testing it, so a default `PageRoute` must not be of kind `Page`.
  if (address) route = Site->Resolve(address->Url);
  if (route.Kind != PageRouteKind::Page) {
    throw WendrilException(
        Quote(Path) + u": the site has no page at " + (address ? address->Path : Path) + u".",
        u"NotFound");
  }
  // The page sees the path, address and query; the visit's headers and cookies go out through
  // `Routed`.
  auto request = Core::MapObject::Make();
  request->Set(u"path", Value::Text(address->Path));
  request->Set(u"url", Value::Text(address->Url));
  request->Set(u"query", QueryMap(address->Query));
  PageContext context(Site->Root, Value::Object(request));
  try {
    PageResult result = PageRenderer::RenderFile(context, route.File, &route.Params);
    Html = result.Body;
    Status = result.Status;
  } catch (const PageException& error) {
    // Turned into the exception type that the other failures of a visit use, with the visited
    // address in front of the message.
    throw WendrilException(Quote(Path) + u": the page didn't render. " + error.Message, u"Http");
  }
}

// Builds the request map, sends it, and takes over the answer's cookies before returning. Since
// every request to the routes passes through here, cookies set on a redirect or a form answer are
// sent with the next request.
std::optional<Core::LocalResponse> PageVisit::Routed(
    std::u16string_view method, std::u16string_view path, const std::optional<std::u16string>& body,
    const std::vector<std::pair<std::u16string, std::u16string>>& extra) {
  auto address = Resolve(path);
  if (!address) return std::nullopt;
  // A copy, so the extra headers and the cookie line last for this request and `Headers` stays as
  // the test set it.
  std::vector<std::pair<std::u16string, std::u16string>> headers = Headers;
  auto set = [&](const std::u16string& name, std::u16string value) {
    for (auto& [key, existing] : headers) {
      if (EqualsIgnoringCase(key, name)) {
        existing = std::move(value);
        return;
      }
    }
    headers.emplace_back(name, std::move(value));
  };
  // Extras come after the visit's own headers and replace those of the same name.
  for (const auto& [name, value] : extra) set(name, value);
  if (!Cookies.empty()) {
    std::u16string jar;
    for (const auto& [name, value] : Cookies) {
      jar += (jar.empty() ? u"" : u"; ") + name + u"=" + value;
    }
    std::u16string cookie = jar;
    for (const auto& [key, existing] : headers) {
      // A cookie header chosen by the test goes first: "theme=dark" with a stored `sid` of 7 is
      // sent as "theme=dark; sid=7". Using `set` afterwards replaces the old line, where adding
      // would leave two.
      if (EqualsIgnoringCase(key, u"cookie") && !existing.empty()) cookie = existing + u"; " + jar;
    }
    set(u"cookie", cookie);
  }
  auto header_map = Core::MapObject::Make();
  for (const auto& [name, value] : headers) header_map->Set(name, Value::Text(value));
  auto request = Core::MapObject::Make();
  request->Set(u"method", Value::Text(method));
  request->Set(u"path", Value::Text(address->Path));
  request->Set(u"url", Value::Text(address->Url));
  request->Set(u"query", QueryMap(address->Query));
  request->Set(u"headers", Value::Object(header_map));
  // A request without a body carries empty text, so the key is always there to read.
  request->Set(u"body", Value::Text(body.value_or(u"")));
  auto answer = Core::LocalRequests::TrySendToRoutes(Host, Directory, Value::Object(request));
  if (!answer) return std::nullopt;
  for (const std::u16string& line : HeaderValues(*answer, u"Set-Cookie")) {
    // Keeps the "name=value" part; without a ";" the whole line is taken.
    std::u16string_view pair = std::u16string_view(line).substr(0, line.find(u';'));
    std::size_t equals = pair.find(u'=');
    // A line with no "=" or with an empty name is skipped.
    if (equals == std::u16string_view::npos || equals == 0) continue;
    std::u16string name = Trim(pair.substr(0, equals));
    std::u16string value = Trim(pair.substr(equals + 1));
    // An empty value or a Max-Age of 0 deletes the cookie. Path, domain and expiry date aren't
    // looked at, so a stored cookie goes with every later request.
    bool removes = value.empty() ||
                   Syntax::TextCase::FindIgnoringCase(line, u"max-age=0") != std::u16string::npos;
    auto known = std::find_if(Cookies.begin(), Cookies.end(),
                              [&](const auto& cookie) { return cookie.first == name; });
    if (removes) {
      if (known != Cookies.end()) Cookies.erase(known);
    } else if (known != Cookies.end()) {
      // A known cookie keeps its place in the list, which is also its place in the header sent.
      known->second = value;
    } else {
      Cookies.emplace_back(name, value);
    }
  }
  return answer;
}

void PageVisit::FollowRedirects(Core::LocalResponse answer) {
  for (int followed = 0;; ++followed) {
    Status = answer.Status;
    std::optional<std::u16string> location = answer.Header(u"Location");
    // Follows addresses that start with a single "/". For "//host/x" or a full address the visit
    // stops on the redirect answer itself, with its status and body for the test to read.
    bool redirect = answer.Status >= 300 && answer.Status <= 399 && location &&
                    location->starts_with(u'/') && !location->starts_with(u"//");
    if (!redirect) {
      if (answer.Status == 404) {
        throw WendrilException(
            Quote(Path) + u": the site has no page at " + Path + u" (its route answered 404).",
            u"NotFound");
      }
      // Other error statuses, such as 500, are kept and not raised, so a test can check them
      // through `status` and `html`.
      Html = answer.Body;
      return;
    }
    // Five redirects are followed, at counts 0 to 4; a sixth redirect arrives at count 5 and
    // raises.
    if (followed == kRedirectLimit) {
      throw WendrilException(Quote(Path) + u": the page redirected more than " +
                                 Decode(std::to_string(kRedirectLimit)) + u" times.",
                             u"Http");
    }
    std::u16string from = Path;
    // Moved before the request, so a 404 or a loop is reported with the address that caused it.
    Path = *location;
    // The next address is fetched with GET even when the redirect answered a POST. File pages
    // aren't tried here, so a target without a route raises.
    auto next = Routed(u"GET", Path, std::nullopt, {});
    if (!next) {
      throw WendrilException(
          u"@visit(): " + from + u" redirected to " + *location + u", which has no route.",
          u"NotFound");
    }
    answer = std::move(*next);
  }
}

// The text is trimmed, so the labels compared later have no outer spaces; a missing, non-text or
// blank argument raises.
std::u16string PageVisit::Label(Core::CallContext& call) {
  if (!call.Positional.empty() && call.Positional[0].IsText()) {
    std::u16string label = Trim(call.Positional[0].TextView());
    if (!label.empty()) return label;
  }
  throw WendrilException(
      Display(call) + u" needs the text of a button or link on the page, such as 'Add'.",
      u"Argument");
}

Value PageVisit::Classes(Core::CallContext& call, std::u16string_view text) const {
  for (const PageTag& tag : PageScan::Tags(Html)) {
    // An element's own text runs from its tag to the next "<". In `<p><b>Add</b></p>` the `p` has
    // none and the `b` has "Add", so the classes come from the element directly around the words.
    // The first match in document order is used.
    std::size_t next = Html.find(u'<', tag.End());
    std::u16string_view own = std::u16string_view(Html).substr(
        tag.End(), next == std::u16string::npos ? std::u16string::npos : next - tag.End());
    if (Trim(PageScan::Decode(own)) != text) continue;
    auto list = Core::ListObject::Make();
    std::u16string classes = PageScan::Decoded(tag, u"class").value_or(u"");
    std::size_t at = 0;
    while (at <= classes.size()) {
      std::size_t space = classes.find(u' ', at);
      if (space == std::u16string::npos) space = classes.size();
      // Skips the empty stretch between two spaces: "btn  big" gives "btn" at 0, nothing at 4 and
      // "big" at 5. The next start is then 9, past the length of 8, which ends the loop. An
      // element without a class gives an empty list.
      if (space > at) list->Append(Value::Text(classes.substr(at, space - at)));
      at = space + 1;
    }
    return Value::Object(list);
  }
  throw WendrilException(
      Display(call) + u": nothing on the page has the text '" + std::u16string(text) + u"'.",
      u"NotFound");
}

// Values reflect the page as it is at the time of reading: `text` is worked out again from `Html`
// on each read, so it follows redraws and form answers. False means there is no such member.
bool PageVisit::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"path") {
    result = Value::Text(Path);
  } else if (name == u"status") {
    result = Value::Number(Status);
  } else if (name == u"html") {
    result = Value::Text(Html);
  } else if (name == u"text") {
    result = Value::Text(PageScan::Text(Html));
  } else {
    return false;
  }
  return true;
}

// `classes` leaves the page alone and is answered here. Other names go to `TryCallLive`, whose
// false result marks an unknown method.
bool PageVisit::TryCallMethod(Core::CallContext& context, std::u16string_view name, Value& result) {
  if (name == u"classes") {
    result = Classes(context, Label(context));
    return true;
  }
  return TryCallLive(context, name, result);
}

}  // namespace Wendril::Web
