// The package's commands (@response, @redirect, @abort, @route, @signed_url,
// ...), the `http_response` value's members and the `request` variable.
#include <chrono>
#include <cmath>

#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Natives/Base64Type.h"
#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/BuiltInMiddleware.h"
#include "Wendril.Http/CallArguments.h"
#include "Wendril.Http/HttpAbortSignal.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/HttpCaching.h"
#include "Wendril.Http/HttpPackage.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Http/RouteCatalog.h"
#include "Wendril.Http/SignedUrls.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Http {
namespace {

using Core::CallContext;
using Core::MapObject;
using Core::Value;
using Core::WendrilException;

// The escaping works on UTF-8 bytes, hence the conversion there and back.
std::u16string Escape(std::u16string_view text) {
  return Syntax::Utf8::Decode(Platform::Http::UrlText::Escape(Syntax::Utf8::Encode(text)));
}

// Named arguments other than `skip`, then the entries of a map at `position`.
Value Values(CallContext& context, std::initializer_list<std::u16string_view> skip,
             std::size_t position) {
  // Named arguments go in first, so an entry of the positional map with the same key replaces the
  // named one. `View` merges the other way round.
  auto map = MapObject::Make();
  if (context.Named) {
    for (const auto& [key, value] : *context.Named) {
      bool skipped = false;
      for (auto name : skip) skipped = skipped || key == name;
      if (!skipped) map->Set(key, value);
    }
  }
  if (position < context.Positional.size() && context.Positional[position].IsMap()) {
    for (const auto& entry : context.Positional[position].As<MapObject>()->Snapshot()) {
      map->Set(entry.Key, entry.Item);
    }
  }
  return Value::Object(map);
}

// Null when no request is being handled; commands either raise an error then or fall back to an
// answer that needs no request.
RequestContext* Context(CallContext& context) { return RequestContext::Find(context.Owner); }

// The body's type picks the answer: an existing response is reused, null or text becomes HTML,
// bytes become a binary body, and anything else is sent as JSON. Status, type and headers are
// applied afterwards, so they override these defaults.
Value Response(CallContext& context) {
  const Value* given = Arg(context, 0, u"body");
  Value body = given ? Core::Values::Unwrap(*given) : Value();
  Core::Ref<HttpResponse> response;
  if (HttpResponse* existing = HttpResponse::Of(body)) {
    // This refers to the same response object, not a copy, so the status, type and headers given
    // here change the caller's value too.
    response = Core::Ref<HttpResponse>(existing);
  } else if (body.IsNull() || body.IsText()) {
    // Must come before the JSON case, or a plain text would be sent as JSON. Null gives an empty
    // page with status 200.
    response =
        HttpResponse::Make(200, std::u16string(body.TextOrEmpty()), u"text/html; charset=utf-8");
  } else if (std::vector<std::uint8_t> bytes; Core::Base64Type::TryDecodeBytes(body, bytes)) {
    response = HttpResponse::Make(200, u"", u"application/octet-stream");
    response->BodyBytes = std::string(bytes.begin(), bytes.end());
  } else {
    response = HttpResponse::Json(body, 200);
  }
  if (const Value* status = Arg(context, 1, u"status"); status && !status->IsNull()) {
    response->Status = Core::Values::ToInt(*status, u"status");
  }
  if (const Value* type = Arg(context, 2, u"type"); type && !type->IsNull()) {
    response->ContentType = Core::Values::ToStr(*type);
  }
  if (const Value* headers = Arg(context, 3, u"headers"); headers && headers->IsMap()) {
    for (const auto& entry : headers->As<MapObject>()->Snapshot()) {
      response->SetHeader(entry.Key.TextView(), Core::Values::ToStr(entry.Item));
    }
  }
  return Value::Object(response);
}

Value Etag(CallContext& context) {
  const Value* value = Arg(context, 0, u"value");
  const Value* weak = Arg(context, 1, u"weak");
  // A missing value is tagged as null rather than refused.
  return Value::Text(HttpCaching::EtagCommand(Context(context), value ? *value : Value(),
                                              weak && Core::Values::Truthy(*weak)));
}

// An explicit null counts as not given, so both yield `fallback`.
int StatusArg(CallContext& context, std::size_t index, int fallback) {
  const Value* status = Arg(context, index, u"status");
  if (!status || status->IsNull()) return fallback;
  return Core::Values::ToInt(*status, u"status");
}

Value RedirectCommand(CallContext& context) {
  const Value* to = Arg(context, 0, u"to");
  return Value::Object(
      HttpPackage::Redirect(to ? Core::Values::ToStr(*to) : u"/", StatusArg(context, 1, 302)));
}

// The target starts as the given default, or "/", and is replaced only by a Referer that passes
// the checks below. Outside a request, or with a blank or foreign Referer, the default stands.
Value RedirectBack(CallContext& context) {
  const Value* given = Arg(context, 0, u"default");
  std::u16string fallback = given && !given->IsNull() ? Core::Values::ToStr(*given) : u"/";
  std::u16string target = fallback;
  if (RequestContext* request = Context(context)) {
    std::u16string referer = BuiltInMiddleware::Header(request->Request, u"referer").value_or(u"");
    if (referer.find_first_not_of(u" \t") != std::u16string::npos) {
      // A local path is taken as it is. Browsers read "//name" as another host and may treat a
      // backslash as a slash, so both forms are kept out of this branch.
      if (referer.starts_with(u"/") && !referer.starts_with(u"//") &&
          referer.find(u'\\') == std::u16string::npos) {
        target = referer;
      } else {
        std::u16string host = BuiltInMiddleware::Header(request->Request, u"host").value_or(u"");
        for (std::u16string_view scheme : {u"http://", u"https://"}) {
          if (!Syntax::TextCase::StartsWithIgnoringCase(referer, scheme)) continue;
          std::u16string rest = referer.substr(scheme.size());
          // The authority ends at the first "/", "?" or "#". It is compared whole with the Host
          // header, port included, so the same name on another port is not a match.
          std::size_t slash = rest.find_first_of(u"/?#");
          std::u16string authority = rest.substr(0, slash);
          if (!host.empty() && Syntax::TextCase::EqualsIgnoringCase(authority, host)) {
            // Only the path and query are reused, never the scheme or host. With host "localhost",
            // a remainder of "localhost/cart?p=2#top" gives "/cart?p=2", "localhost?p=2" gives
            // "/?p=2" and "localhost" alone gives "/".
            std::u16string tail = slash == std::u16string::npos ? u"/" : rest.substr(slash);
            tail = tail.substr(0, tail.find(u'#'));
            target = tail.starts_with(u"/") ? tail : u"/" + tail;
          }
        }
      }
    }
  }
  return Value::Object(HttpPackage::Redirect(target, StatusArg(context, 1, 302)));
}

// Never returns normally: the answer travels in the thrown signal. Inside a request the error
// answer is built by the request context; elsewhere it is plain text with the message or, without
// one, the reason phrase.
Value Abort(CallContext& context) {
  const Value* status_value = Arg(context, 0, u"status");
  int status = Core::Values::ToInt(status_value ? *status_value : Value(), u"status");
  const Value* message_value = Arg(context, 1, u"message");
  std::optional<std::u16string> message;
  if (message_value && !message_value->IsNull()) message = Core::Values::ToStr(*message_value);
  Core::Ref<HttpResponse> response;
  if (RequestContext* request = Context(context)) {
    response = request->ErrorResponse(status, message);
  } else {
    response = HttpResponse::Make(status, message.value_or(HttpPackage::ReasonPhrase(status)),
                                  u"text/plain; charset=utf-8");
  }
  throw HttpAbortSignal(response);
}

// The request's own table is preferred when it has routes; otherwise the application's current
// table is used. In that second case `keep` owns the table, so the caller must hold it for as long
// as it uses the returned pointer.
const RouteTable* TableFor(CallContext& context, std::shared_ptr<const RouteTable>& keep) {
  if (RequestContext* request = Context(context)) {
    if (!request->Routes.Routes().empty()) return &request->Routes;
    keep = request->App.Table();
    return keep.get();
  }
  throw WendrilException(u"@route() works while wendril serve handles a request.", u"Http");
}

Value RouteCommand(CallContext& context) {
  const Value* name = Arg(context, 0, u"name");
  std::shared_ptr<const RouteTable> keep;
  const RouteTable* table = TableFor(context, keep);
  // Named arguments and a map in second place both supply the route's parameters.
  return Value::Text(table->Url(name ? Core::Values::ToStr(*name) : u"", Values(context, {}, 1)));
}

// A target that starts with "/" is a path and gets the values as a query; anything else is looked
// up as a route name. `to` and `expires` steer the command, so they are kept out of the values
// when passed by name.
Value SignedUrl(CallContext& context) {
  const Value* to_value = Arg(context, 0, u"to");
  std::u16string to = to_value ? Core::Values::ToStr(*to_value) : u"";
  Value values = Values(context, {u"to", u"expires"}, 2);
  std::u16string link;
  if (!to.starts_with(u"/")) {
    std::shared_ptr<const RouteTable> keep;
    link = TableFor(context, keep)->Url(to, values);
  } else {
    link = to;
    std::u16string query;
    for (const auto& entry : values.As<MapObject>()->Snapshot()) {
      // Null values are left out of the query altogether, whereas an empty text still appears as
      // "key=".
      if (entry.Item.IsNull()) continue;
      query += (query.empty() ? u"" : u"&") + Escape(entry.Key.TextView()) + u"=" +
               Escape(Core::Values::ToStr(entry.Item));
    }
    // A path that already has a query is extended: "/file?v=2" with size=3 becomes
    // "/file?v=2&size=3".
    if (!query.empty()) link += (link.find(u'?') == std::u16string::npos ? u"?" : u"&") + query;
  }
  std::optional<std::int64_t> expiry;
  if (const Value* expires = Arg(context, 1, u"expires"); expires && !expires->IsNull()) {
    double seconds = Core::Duration::Seconds(*expires, u"expires");
    double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The expiry is a whole number of seconds since the Unix epoch, with the fraction cut off.
    double when = std::trunc(now + seconds);
    // The bounds lie just inside the 64-bit range, because casting a double outside it is
    // undefined. Written as a negation, the test refuses NaN as well.
    if (!(when > -9.2e18 && when < 9.2e18)) {
      throw WendrilException(u"@signed_url() expires beyond the dates it can write.", u"Argument");
    }
    expiry = static_cast<std::int64_t>(when);
  }
  // Signing comes last so that the query built above is part of the link being signed. Without an
  // expiry, `expiry` stays empty.
  return Value::Text(SignedUrls::Sign(link, expiry));
}

Value View(CallContext& context) {
  RequestContext* request = Context(context);
  if (!request) {
    throw WendrilException(u"@view() works while wendril serve handles a request.", u"Http");
  }
  std::vector<std::pair<std::u16string, Value>> values;
  // Replaces the value of a known key in place, so each key occurs once. Since the map is read
  // before the named arguments, a named argument wins over a map entry of the same key.
  auto put = [&](std::u16string_view key, const Value& value) {
    for (auto& [name, kept] : values) {
      if (name == key) {
        kept = value;
        return;
      }
    }
    values.emplace_back(std::u16string(key), value);
  };
  if (context.Positional.size() > 1 && context.Positional[1].IsMap()) {
    for (const auto& entry : context.Positional[1].As<MapObject>()->Snapshot()) {
      put(entry.Key.TextView(), entry.Item);
    }
  }
  if (context.Named) {
    for (const auto& [key, value] : *context.Named) {
      // These two are arguments of the command itself, so they don't reach the page as data. The
      // same keys inside the positional map are passed on.
      if (key != u"status" && key != u"name") put(key, value);
    }
  }
  const Value* name = Arg(context, 0, u"name");
  auto response = request->RenderView(name ? Core::Values::ToStr(*name) : u"", values, true);
  // The status is applied after rendering and is read only from the named arguments, because the
  // second position holds the page's data.
  if (context.Named) {
    for (const auto& [key, value] : *context.Named) {
      if (key == u"status") response->Status = Core::Values::ToInt(value, u"status");
    }
  }
  return Value::Object(response);
}

Value RequestVariable(Core::Interpreter& interpreter, Core::Module&) {
  if (RequestContext* context = RequestContext::Find(interpreter)) return context->Request;
  // Reads as null when no request is being handled, instead of raising an error.
  return Value();
}

// A route's request map entry, read as a field.
Value RequestEntry(const Value& receiver, CallContext& call) {
  Value result;
  // One reader serves all the request fields: the field's name comes from `call.Name`. A key that
  // is absent gives null.
  const Value& map = Core::Values::Unwrap(receiver);
  if (map.IsMap()) map.As<Core::MapObject>()->TryGet(call.Name, result);
  return result;
}

// What a route's request holds besides what a page's holds: the pipeline and
// the auth middleware add these, so the checker knows every field a route reads.
struct RouteRequestField {
  const char16_t* Name;
  const char16_t* Type;
  const char16_t* Description;
};

constexpr RouteRequestField kRouteRequestFields[] = {
    {u"json", u"", u"The body read as JSON when it is sent as JSON, else null."},
    {u"input", u"map", u"The query, form and JSON body fields in one map."},
    {u"ip", u"string", u"The address of the client."},
    {u"route", u"string", u"The name of the matched route, or null."},
    {u"user", u"", u"The signed-in user, set by the auth middleware."},
    {u"authenticated", u"", u"Set by the auth middleware once the caller is let in."},
    {u"has_valid_signature", u"bool", u"True when the URL carries this application's signature."},
};

// Shared by all the response methods registered below; the name used in the call selects the
// behaviour. A receiver that isn't a response, or a name the response doesn't handle, gives null.
Value ResponseMethod(const Value& receiver, CallContext& context) {
  Value result;
  HttpResponse* response = HttpResponse::Of(receiver);
  if (!response || !response->TryCallMethod(context, context.Name, result)) return Value();
  return result;
}

// The field's name is a template argument, so each field gets its own function without needing the
// name from the call.
template <const char16_t* Name>
Value ResponseField(const Value& receiver, CallContext&) {
  Value result;
  if (HttpResponse* response = HttpResponse::Of(receiver)) response->TryGetMember(Name, result);
  return result;
}

// Named arrays, because a string literal can't be used directly as a template argument.
constexpr char16_t kStatus[] = u"status";
constexpr char16_t kBody[] = u"body";
constexpr char16_t kType[] = u"type";
constexpr char16_t kHeaders[] = u"headers";
constexpr char16_t kIsOk[] = u"is_ok";

}  // namespace

// Neither the target nor the status is checked here. The answer has no body and no content type,
// just the Location header.
Core::Ref<HttpResponse> HttpPackage::Redirect(const std::u16string& to, int status) {
  auto response = HttpResponse::Make(status, u"", std::nullopt);
  response->SetHeader(u"Location", to);
  return response;
}

std::u16string HttpPackage::ReasonPhrase(int status) {
  // 419 is not a registered HTTP status, so its phrase is supplied here before the page server is
  // asked. Any other code without a phrase is named by its number, as in "Error 799".
  if (status == 419) return u"Page Expired";
  std::u16string phrase = Web::PageServer::ReasonPhrase(status);
  if (phrase.empty()) return u"Error " + Syntax::Utf8::Decode(std::to_string(status));
  return phrase;
}

// The order of parameters in a signature text must agree with the positions its function reads:
// `response` takes body, status, type and headers from 0 to 3. Move one and the other has to
// follow.
void HttpPackage::RegisterCommands(Core::PackageBuilder& builder) {
  using Options = Core::PackageBuilder::CommandOptions;
  builder.CommandWith(u"view", &View, u"name, data...",
                      Options{{}, u"Renders a page from the views folder.", u"http_response"});
  builder.CommandWith(
      u"response", &Response, u"body?, status?: number, type?, headers?: map",
      Options{{},
              u"A response with a status and headers; a map or list body is sent as JSON.",
              u"http_response"});
  builder.CommandWith(
      u"redirect", &RedirectCommand, u"to, status?: number",
      Options{
          {}, u"A redirect (302 Found by default; 301 for a permanent move).", u"http_response"});
  builder.CommandWith(
      u"redirect_back", &RedirectBack, u"default?, status?: number",
      Options{{},
              u"A redirect to the page the request came from, when it is on this site.",
              u"http_response"});
  builder.CommandWith(
      u"abort", &Abort, u"status: number, message?",
      Options{{}, u"Stops the request with an error status, such as @abort(404).", u"any"});
  builder.CommandWith(u"route", &RouteCommand, u"name: string(min: 1), params...",
                      Options{{}, u"The URL of a named route.", u"string"});
  builder.CommandWith(u"signed_url", &SignedUrl,
                      u"to: string(min: 1), expires?: duration, params...",
                      Options{{}, u"A link only this application could have made.", u"string"});
  builder.CommandWith(
      u"etag", &Etag, u"value, weak?: bool",
      Options{{},
              u"The entity tag of a value; ends the request with 304 when the client's copy "
              u"(If-None-Match) is current.",
              u"string"});
  RouteCatalog::Register(builder);
  builder.Variable(u"request", &RequestVariable);
  // The table only declares the fields; their values are read from the request map at the time of
  // use.
  for (const RouteRequestField& field : kRouteRequestFields) {
    builder.Field(u"request", field.Name, &RequestEntry, field.Type, field.Description);
  }
  // A name added here also has to be handled by the response's `TryCallMethod`, or calling it
  // gives null.
  for (const char16_t* name : {u"header", u"with_status", u"with_header", u"with_type",
                               u"with_cookie", u"without_cookie", u"with_etag", u"with_cache"}) {
    builder.Method(u"http_response", name, &ResponseMethod);
  }
  builder.Field(u"http_response", kStatus, &ResponseField<kStatus>);
  builder.Field(u"http_response", kBody, &ResponseField<kBody>);
  builder.Field(u"http_response", kType, &ResponseField<kType>);
  builder.Field(u"http_response", kHeaders, &ResponseField<kHeaders>);
  builder.Field(u"http_response", kIsOk, &ResponseField<kIsOk>);
}

}  // namespace Wendril::Http
