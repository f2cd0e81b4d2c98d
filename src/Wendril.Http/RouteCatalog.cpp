/*
 * Answers a script's questions about routes and builds asset addresses and sitemaps. Each command
 * function reads its arguments and finds its data, then leaves the work to a RouteCatalog method,
 * apart from route_is, which compares in place. The routes and route_match commands pick their
 * table through Current: inside a request the table of that request, otherwise the one of the
 * application in the working folder. Nothing here changes a route table. Register ties the
 * functions to their command names and signatures.
 */
#include "Wendril.Http/RouteCatalog.h"

#include <set>

#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/CallArguments.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/LocalApi.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Http {
namespace {

using Core::CallContext;
using Core::ListObject;
using Core::MapObject;
using Core::Value;
using Core::WendrilException;

Value Texts(const std::vector<std::u16string>& texts) {
  auto list = ListObject::Make();
  for (const auto& text : texts) list->Append(Value::Text(text));
  return Value::Object(list);
}

Value OptionalText(const std::optional<std::u16string>& text) {
  return text ? Value::Text(*text) : Value();
}

// HTTP routes and file pages share this map, so a script can read the same keys from both; what
// doesn't apply is null or an empty list.
Value Info(std::u16string_view kind, const std::u16string& path,
           const std::optional<std::u16string>& name, const std::vector<std::u16string>& methods,
           const std::vector<std::u16string>& parameters,
           const std::optional<std::u16string>& label_key, bool any_method, const Value& data) {
  auto info = MapObject::Make();
  info->Set(u"kind", Value::Text(std::u16string(kind)));
  info->Set(u"path", Value::Text(path));
  info->Set(u"name", OptionalText(name));
  info->Set(u"methods", Texts(methods));
  info->Set(u"any_method", Value::Boolean(any_method));
  info->Set(u"parameters", Texts(parameters));
  info->Set(u"label_key", OptionalText(label_key));
  // Labels come from the project's translations, which request interpreters don't load yet.
  info->Set(u"label", Value());
  info->Set(u"data", data);
  return Value::Object(info);
}

// A route that answers GET is listed with HEAD too: GET, POST becomes GET, POST, HEAD. A list that
// names HEAD stays as it is, and so does an empty one, which stands for any method.
std::vector<std::u16string> WithHead(std::vector<std::u16string> methods) {
  bool get = false, head = false;
  for (const auto& method : methods) {
    get = get || method == u"GET";
    head = head || method == u"HEAD";
  }
  if (get && !head) methods.push_back(u"HEAD");
  return methods;
}

// The route table a command reads: the request's own (still being built while its route files
// run), else the application of the calling script's folder.
std::shared_ptr<const RouteTable> Current(CallContext& call, RequestContext*& context,
                                          std::shared_ptr<HttpApp>& app) {
  // Fills context inside a request and leaves app alone; otherwise context is null and app holds
  // the application, or null if there is none.
  context = RequestContext::Find(call.Owner);
  if (context) {
    // The deleter does nothing because the table belongs to the context, so the pointer is good
    // only as long as the context.
    return std::shared_ptr<const RouteTable>(&context->Routes, [](const RouteTable*) {});
  }
  app = LocalApi::AppFor(call.Owner.Host().WorkingFolder(), true);
  // An application without route files gives an empty table but stays in app, so Match can still
  // look for file pages.
  if (!app || app->RouteFiles.empty()) return std::make_shared<const RouteTable>();
  return app->Table();
}

Value RoutesCommand(CallContext& call) {
  const Value* kind = Arg(call, 0, u"kind");
  const Value* data_type = Arg(call, 1, u"data_type");
  if (kind && !kind->IsNull()) {
    std::u16string text = Core::Values::ToStr(*kind);
    if (text != u"http" && text != u"page") {
      throw WendrilException(u"kind must be page or http.", u"Argument");
    }
    // File pages are listed by the page site, which this build doesn't enumerate.
    if (text == u"page") return Value::Object(ListObject::Make());
  }
  RequestContext* context = nullptr;
  std::shared_ptr<HttpApp> app;
  auto table = Current(call, context, app);
  const Value* type = data_type && !data_type->IsNull() ? data_type : nullptr;
  return Value::Object(ListObject::Make(RouteCatalog::Entries(*table, type, true)));
}

// False outside a request, without the argument, and when the request map holds no route_info map.
// The text must equal the name or the path exactly, including case.
Value RouteIs(CallContext& call) {
  const Value* wanted = Arg(call, 0, u"name_or_pattern");
  RequestContext* context = RequestContext::Find(call.Owner);
  if (!context || !wanted) return Value::Boolean(false);
  Value info;
  if (!context->Request.As<MapObject>()->TryGet(u"route_info", info) || !info.IsMap()) {
    return Value::Boolean(false);
  }
  std::u16string text = Core::Values::ToStr(*wanted);
  Value name, path;
  info.As<MapObject>()->TryGet(u"name", name);
  info.As<MapObject>()->TryGet(u"path", path);
  return Value::Boolean((name.IsText() && name.TextView() == text) ||
                        (path.IsText() && path.TextView() == text));
}

Value RouteMatchCommand(CallContext& call) {
  const Value* path = Arg(call, 0, u"path");
  const Value* method = Arg(call, 1, u"method");
  RequestContext* context = nullptr;
  std::shared_ptr<HttpApp> app;
  auto table = Current(call, context, app);
  HttpApp* owner = context ? &context->App : app.get();
  return RouteCatalog::Match(*table, owner, path ? Core::Values::ToStr(*path) : u"",
                             method && !method->IsNull() ? Core::Values::ToStr(*method) : u"GET");
}

Value AssetUrlCommand(CallContext& call) {
  const Value* path = Arg(call, 0, u"path");
  Core::WendrilHost& host = call.Owner.Host();
  auto config = Core::HostConfig::For(host, host.WorkingFolder());
  Value assets = config->Get(u"assets");
  Value base, manifest;
  // Without an assets map both values stay null, which AssetUrl takes as the base / and no
  // manifest.
  if (assets.IsMap()) {
    assets.As<MapObject>()->TryGet(u"base", base);
    assets.As<MapObject>()->TryGet(u"manifest", manifest);
  }
  return Value::Text(
      RouteCatalog::AssetUrl(path ? Core::Values::ToStr(*path) : u"", base, manifest));
}

Value SitemapCommand(CallContext& call) {
  const Value* paths = Arg(call, 0, u"paths");
  const Value* origin = Arg(call, 1, u"origin");
  std::vector<Value> items;
  if (paths && paths->IsList()) {
    auto* list = paths->As<ListObject>();
    for (std::size_t i = 0; i < list->Count(); ++i) items.push_back(list->At(i));
  }
  return Value::Text(
      RouteCatalog::Sitemap(items, origin ? Core::Values::ToStr(*origin) : std::u16string()));
}

}  // namespace

// A route declared without methods answers any method, hence the empty check. Data is passed on
// only when with_data asks for it; Match leaves it out.
Value RouteCatalog::HttpInfo(const Route& route, bool with_data) {
  return Info(u"http", route.Pattern->Text, route.Name, WithHead(route.Methods),
              route.Pattern->Parameters, route.LabelKey, route.Methods.empty(),
              with_data && !route.Data.IsNull() ? route.Data : Value());
}

std::vector<Value> RouteCatalog::Entries(const RouteTable& table, const Value* data_type,
                                         bool with_data) {
  const Core::RecordType* wanted =
      data_type ? dynamic_cast<const Core::RecordType*>(data_type->Object()) : nullptr;
  std::vector<Value> entries;
  for (const auto& route : table.Routes()) {
    if (wanted) {
      // Types are compared by address, so the data has to be a record of that very RecordType
      // object; a route without record data is left out.
      auto* record = dynamic_cast<const Core::Record*>(route->Data.Object());
      if (!record || &record->Type() != wanted) continue;
    }
    entries.push_back(HttpInfo(*route, with_data));
  }
  return entries;
}

// Looks first among the declared routes and then, outside API paths, among the file pages. The
// result has the same four keys in each case: status, route, parameters and allowed.
Value RouteCatalog::Match(const RouteTable& table, HttpApp* app, std::u16string_view path,
                          std::u16string_view method) {
  std::u16string verb = Syntax::TextCase::ToUpperAscii(method);
  std::u16string before(path.substr(0, path.find(u'?')));
  // The query is cut before decoding, so an encoded question mark stays part of the path:
  // /a%3Fb?x=1 becomes /a?b.
  std::u16string decoded =
      Syntax::Utf8::Decode(Platform::Http::UrlText::Decode(Syntax::Utf8::Encode(before), false));
  auto result = MapObject::Make();
  auto params_of = [](const RouteParams& params) {
    auto map = MapObject::Make();
    for (const auto& [name, value] : params) map->Set(name, value ? Value::Text(*value) : Value());
    return Value::Object(map);
  };
  if (auto match = table.Match(verb, decoded)) {
    // When the path fits but the method doesn't, the route that fits the path is reported instead.
    const Route* route = match->Answer ? match->Answer : match->PathRoute;
    // If the path has only a POST route, POST gives 200, GET 405 and OPTIONS 204; for the 204,
    // OPTIONS joins the allowed list.
    int status = match->Answer ? 200 : verb == u"OPTIONS" ? 204 : 405;
    std::vector<std::u16string> allowed;
    if (!match->Answer && match->Allowed) {
      allowed = *match->Allowed;
      if (status == 204) allowed.push_back(u"OPTIONS");
    }
    result->Set(u"status", Value::Number(status));
    result->Set(u"route", route ? HttpInfo(*route, false) : Value());
    result->Set(u"parameters", params_of(match->Params));
    result->Set(u"allowed", Texts(allowed));
    return Value::Object(result);
  }
  // Reached only if no declared route fits the path, so a route wins over a page at the same
  // address, even with a 405.
  if (app && !app->IsApiPath(decoded)) {
    Web::PageRoute page = app->Site().Resolve(path);
    if (page.Kind == Web::PageRouteKind::Page) {
      std::vector<std::u16string> names;
      auto values = MapObject::Make();
      for (const auto& [name, value] : page.Params) {
        names.push_back(name);
        values->Set(name, Value::Text(value));
      }
      result->Set(u"status", Value::Number(200));
      // A named empty optional: GCC 12 takes a temporary one's text as maybe uninitialized.
      const std::optional<std::u16string> none;
      // Pages carry no name, label key or data, and the flag marks them as answering any method.
      result->Set(u"route", Info(u"page", decoded, none, {}, names, none, true, Value()));
      result->Set(u"parameters", Value::Object(values));
      result->Set(u"allowed", Texts({}));
      return Value::Object(result);
    }
  }
  result->Set(u"status", Value::Number(404));
  result->Set(u"route", Value());
  result->Set(u"parameters", Value());
  result->Set(u"allowed", Texts({}));
  return Value::Object(result);
}

// With base /static/ the path /css/app.css becomes /static/css/app.css; a manifest that maps
// css/app.css to css/app.1f.css gives /static/css/app.1f.css.
std::u16string RouteCatalog::AssetUrl(std::u16string_view path, const Value& base,
                                      const Value& manifest) {
  std::u16string stripped(path);
  while (!stripped.empty() && stripped.front() == u'/') stripped.erase(0, 1);
  bool bad = stripped.find(u'\\') != std::u16string::npos;
  for (char16_t c : stripped) bad = bad || c < 0x20 || c == 0x7F;
  std::size_t start = 0;
  // Checks the path segment by segment for . and .., so names such as a..b pass. For a/.. it reads
  // a from 0 to 1 and .. from 2 to 4, and the next start, 5, is past the size of 4 and ends the
  // loop.
  while (!bad && start <= stripped.size()) {
    std::size_t end = stripped.find(u'/', start);
    if (end == std::u16string::npos) end = stripped.size();
    std::u16string_view segment = std::u16string_view(stripped).substr(start, end - start);
    bad = segment == u"." || segment == u"..";
    start = end + 1;
  }
  if (bad) {
    throw WendrilException(u"An asset path must be relative to the public asset directory.",
                           u"Argument");
  }
  // Trailing slashes go and one is put back below, so /static and /static/ give the same result
  // and / alone gives an empty prefix.
  std::u16string prefix = base.IsText() ? std::u16string(base.TextView()) : u"/";
  while (!prefix.empty() && prefix.back() == u'/') prefix.pop_back();
  std::u16string target = stripped;
  if (manifest.IsMap()) {
    Value mapped;
    // A path missing from the manifest, or mapped to something other than text, keeps its own
    // name.
    if (manifest.As<MapObject>()->TryGet(stripped, mapped) && mapped.IsText()) {
      target = std::u16string(mapped.TextView());
    }
  }
  while (!target.empty() && target.front() == u'/') target.erase(0, 1);
  return prefix + u"/" + target;
}

// Splits the origin into scheme, authority and tail, rebuilds it from the first two, and puts it
// before each path. One bad path throws, so there is no partial sitemap.
std::u16string RouteCatalog::Sitemap(const std::vector<Value>& paths, std::u16string_view origin) {
  std::u16string text(origin);
  std::size_t scheme = text.find(u"://");
  std::u16string name =
      scheme == std::u16string::npos ? u"" : Syntax::TextCase::ToLowerAscii(text.substr(0, scheme));
  std::u16string rest = scheme == std::u16string::npos ? u"" : text.substr(scheme + 3);
  std::size_t slash = rest.find(u'/');
  std::u16string authority = rest.substr(0, slash);
  // A missing slash counts as /, so an origin passes with or without a trailing slash, while one
  // ending in /shop is refused.
  std::u16string tail = slash == std::u16string::npos ? u"/" : rest.substr(slash);
  bool good = (name == u"http" || name == u"https") && !authority.empty() &&
              authority.find_first_of(u"@?#\\ ") == std::u16string::npos && tail == u"/";
  if (!good) {
    throw WendrilException(u"origin must be an HTTP or HTTPS origin, such as https://example.com.",
                           u"Argument");
  }
  std::u16string root = name + u"://" + authority;
  std::vector<std::u16string> urls;
  std::set<std::u16string> seen;
  for (const Value& item : paths) {
    std::u16string path = Core::Values::ToStr(item);
    // Braces are refused because a pattern such as /users/{id} isn't an address yet; a second
    // slash at the start is refused as well.
    bool fits = path.starts_with(u"/") && !path.starts_with(u"//") &&
                path.find_first_of(u"\\{} \t\r\n") == std::u16string::npos;
    if (!fits) {
      throw WendrilException(u"'" + path + u"' must be a concrete public path starting with /.",
                             u"Argument");
    }
    std::u16string url = root + path;
    // Duplicates are dropped while the order of first appearance stays, which the set alone
    // wouldn't keep.
    if (seen.insert(url).second) urls.push_back(url);
  }
  const std::u16string space = u"http://www.sitemaps.org/schemas/sitemap/0.9";
  if (urls.empty()) return u"<urlset xmlns=\"" + space + u"\" />";
  std::u16string xml = u"<urlset xmlns=\"" + space + u"\">\n";
  for (const auto& url : urls) {
    // Escaped because & is legal in an address but not on its own in XML.
    xml += u"  <url>\n    <loc>" + Core::Values::HtmlEscape(url) + u"</loc>\n  </url>\n";
  }
  return xml + u"</urlset>";
}

// The handlers fetch arguments by position and name, so a signature here and the Arg calls of its
// handler have to change together.
void RouteCatalog::Register(Core::PackageBuilder& builder) {
  using Options = Core::PackageBuilder::CommandOptions;
  builder.CommandWith(
      u"routes", &RoutesCommand, u"kind?: (page|http), data_type?: type, locale?: string",
      Options{{},
              u"Lists declared HTTP routes and canonical file-based pages. Filter by kind or the "
              u"declared type of attached route data.",
              u"{ kind: string, path: string, name: string, methods: string[], any_method: bool, "
              u"parameters: string[], label_key: string, label: string, data: any }[]"});
  builder.CommandWith(
      u"route_is", &RouteIs, u"name_or_pattern: string",
      Options{{},
              u"True if the current request matched this route name or canonical pattern.",
              u"bool"});
  builder.CommandWith(u"route_match", &RouteMatchCommand, u"path: string, method?: string",
                      Options{{},
                              u"Looks up a path and method without dispatching it. Returns "
                              u"status, route, parameters, and allowed methods.",
                              u"map"});
  builder.CommandWith(u"asset_url", &AssetUrlCommand, u"path: string",
                      Options{{},
                              u"Builds a public asset URL using assets.base and the optional "
                              u"assets.manifest map in project configuration.",
                              u"string"});
  builder.CommandWith(
      u"sitemap", &SitemapCommand, u"paths: list, origin: string",
      Options{{},
              u"An XML sitemap for an explicit list of public paths, with the given HTTP or "
              u"HTTPS origin.",
              u"string"});
}

}  // namespace Wendril::Http
