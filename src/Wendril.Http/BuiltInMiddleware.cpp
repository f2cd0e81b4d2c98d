/*
 * Runs the middleware that routes name by word and works out which client a request counts
 * against. `BuiltInMiddleware::Run` picks a handler by name; the handler passes the request on
 * through `next`, perhaps adding headers to what comes back, or answers by itself so that the rest
 * of the pipeline doesn't run. The sign-in checks share `UserOf` and `Bearer`, and auth leaves its
 * result in the request map under `user` and `authenticated`. Throttle builds its key from that
 * user lookup or from the `ip` entry, which `HttpApp::Handle` fills through `ClientAddress::Of`.
 */
#include "Wendril.Http/BuiltInMiddleware.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <boost/asio/ip/address.hpp>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Auth/Tokens.h"
#include "Wendril.Core/Output/Console.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/HttpCaching.h"
#include "Wendril.Http/HttpPackage.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Http {
namespace {

using Core::MapObject;
using Core::Value;
using Core::WendrilException;
using Syntax::TextCase::FindIgnoringCase;

// `IsBuiltIn` and `Names` read this list, while `Run` tests the names one by one: a name added
// here needs a branch there too, or it ends in the final throw.
constexpr std::u16string_view kNames[] = {u"log",  u"cors",          u"auth",          u"guest",
                                          u"csrf", u"signed",        u"verified",      u"throttle",
                                          u"etag", u"cache_control", u"cache_response"};

// Strips spaces and tabs, not line breaks. The result is a copy, so it may outlive the text it was
// cut from.
std::u16string Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return std::u16string(text);
}

// Names and values are UTF-16 here and UTF-8 in the environment. Callers test for an empty value
// themselves, since none stands for an unset variable.
std::optional<std::u16string> Env(std::u16string_view name) {
  auto value = Output::Console::GetEnv(Syntax::Utf8::Encode(name).c_str());
  if (!value) return std::nullopt;
  return Syntax::Utf8::Decode(*value);
}

// The SHA-256 of the UTF-8 text as 32 raw bytes, not hex. It may hold zero bytes, so it has to be
// compared by length and not as a C string.
std::string Digest(std::u16string_view text) {
  std::string bytes = Syntax::Utf8::Encode(text);
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

// Compared in fixed time: digests first, so the lengths tell nothing either.
bool SameSecret(std::u16string_view a, std::u16string_view b) {
  // Both digests are 32 bytes long, so the size of one serves for both.
  std::string x = Digest(a), y = Digest(b);
  return CRYPTO_memcmp(x.data(), y.data(), x.size()) == 0;
}

// None for a missing header, another scheme, or a token that is blank after trimming.
std::optional<std::u16string> Bearer(const Value& request) {
  auto header = BuiltInMiddleware::Header(request, u"authorization");
  if (!header || !Syntax::TextCase::StartsWithIgnoringCase(*header, u"Bearer "))
    return std::nullopt;
  // 7 is the length of "Bearer " with its space; "Bearer   abc " gives "abc".
  std::u16string token = Trim(std::u16string_view(*header).substr(7));
  if (token.empty()) return std::nullopt;
  return token;
}

// HTTP asks a 401 to name the scheme it wants, hence the extra header.
Core::Ref<HttpResponse> Unauthorized(RequestContext& context, std::u16string message) {
  auto answer = context.ErrorResponse(401, message);
  answer->SetHeader(u"WWW-Authenticate", u"Bearer");
  return answer;
}

// The sign-in page for a browser, or none.
Core::Ref<HttpResponse> SignIn(RequestContext& context, const Value& request) {
  const std::u16string& login = context.App.Settings().Auth.Login;
  // Null makes `Auth` fall back to a 401. The login page itself is left out because redirecting it
  // to itself would loop.
  if (BuiltInMiddleware::WantsJson(context, request) || login.empty() ||
      context.Entry(u"path") == login) {
    return nullptr;
  }
  // The page turned away, to come back to after signing in.
  const std::u16string url = context.Entry(u"url");
  // A redirect comes back as a GET, so the url of a POST would not repeat what was sent; such a
  // url isn't remembered.
  if (context.Entry(u"method") == u"GET" && Auth::AuthRequest::Safe(url)) {
    context.Auth()->Put(u"_intended", Value::Text(url));
  }
  return HttpPackage::Redirect(login, 302);
}

// The signed-in user of the request: the session's, the bearer token's, or (no mode) either.
Value UserOf(RequestContext& context, std::u16string_view mode) {
  // With no mode the session's user wins over the token's. In token mode the session's user isn't
  // looked up at all.
  auto view = context.Auth();
  if (mode == u"token") return view->TokenUser();
  Value user = view->SessionUser();
  if (mode == u"session" || !user.IsNull()) return user;
  return view->TokenUser();
}

// The id as text, whatever type it has in the map. None when the user isn't a map or its id is
// missing or null; `Throttle` then counts by address.
std::optional<std::u16string> UserId(const Value& user) {
  const Value& map = Core::Values::Unwrap(user);
  if (!map.IsMap()) return std::nullopt;
  Value id;
  if (!map.As<MapObject>()->TryGet(u"id", id) || id.IsNull()) return std::nullopt;
  return Core::Values::ToStr(id);
}

std::u16string Number(double value) { return Core::Values::FormatNumber(value); }

Core::Ref<HttpResponse> Throttle(const MiddlewareRef& middleware, RequestContext& context,
                                 const Value& request, const BuiltInMiddleware::Next& next) {
  const Core::HttpSettings& settings = context.App.Settings();
  // The configured limit stands unless the argument holds a number. Parts may come in either
  // order, and the last number wins.
  int limit = settings.ThrottleLimit;
  std::u16string argument = middleware.Argument.value_or(u"");
  std::size_t start = 0;
  bool per_user = false;
  // For "30:user" the first round cuts "30" and sets `start` to 3, the second cuts "user" and sets
  // it to 8, past the size of 7, which ends the loop. An empty argument gives one empty part,
  // which is skipped.
  while (start <= argument.size()) {
    std::size_t end = argument.find(u':', start);
    if (end == std::u16string::npos) end = argument.size();
    std::u16string part = Trim(std::u16string_view(argument).substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;
    if (part == u"user") {
      per_user = true;
      continue;
    }
    std::string digits = Syntax::Utf8::Encode(part);
    char* stop = nullptr;
    long long value = std::strtoll(digits.c_str(), &stop, 10);
    // No digits at all, or text after them as in "30x", is refused. The upper bound is the largest
    // 32-bit int, so the cast below keeps the value; a number too big for `strtoll` comes back as
    // its maximum and fails the same test.
    if (stop == digits.c_str() || *stop != '\0' || value < 1 || value > 2147483647) {
      throw WendrilException(u"throttle:" + argument +
                                 u": give a whole number of requests (throttle:30), user to count "
                                 u"per signed-in user (throttle:user), or both (throttle:30:user).",
                             u"Http");
    }
    limit = static_cast<int>(value);
  }
  std::u16string who;
  if (per_user) {
    if (auto id = UserId(UserOf(context, u""))) who = u"user " + *id;
  }
  // Also the way for throttle:user when nobody is signed in.
  if (who.empty()) who = ClientAddress::Group(context.Entry(u"ip"));
  // The route's pattern rather than the path asked for, so addresses that differ just in a
  // parameter share one count.
  std::u16string where = context.Current ? context.Current->Pattern->Text : context.Entry(u"path");
  int remaining = 0;
  double retry_after = 0;
  // Counted before `next` runs, so a request that fails later has still used up its place.
  bool allowed = context.App.Throttle(who + u" " + where, limit, settings.ThrottleSeconds,
                                      remaining, retry_after);
  Core::Ref<HttpResponse> answer =
      allowed ? next(request)
              : context.ErrorResponse(429, u"Too many requests. Try again in a moment.");
  answer->SetHeader(u"X-RateLimit-Limit", Number(limit));
  answer->SetHeader(u"X-RateLimit-Remaining", Number(remaining));
  // Rounded up: with 12.3 seconds left the client is told 13, since 12 would send it back too
  // early.
  if (!allowed) answer->SetHeader(u"Retry-After", Number(std::ceil(retry_after)));
  return answer;
}

Core::Ref<HttpResponse> Cors(RequestContext& context, const Value& request,
                             const BuiltInMiddleware::Next& next) {
  const Core::HttpSettings& settings = context.App.Settings();
  auto origin = BuiltInMiddleware::Header(request, u"origin");
  bool any = false, listed = false;
  for (const auto& allowed : settings.CorsOrigins) {
    if (allowed == u"*") any = true;
    if (origin && Syntax::TextCase::EqualsIgnoringCase(allowed, *origin)) listed = true;
  }
  // Without an Origin header, or with one that isn't listed, the request still runs; its answer
  // just lacks the headers a browser needs to hand it to the other site's script.
  bool allowed = origin && (any || listed);
  auto join = [](const std::vector<std::u16string>& items) {
    std::u16string text;
    for (const auto& item : items) text += (text.empty() ? u"" : u", ") + item;
    return text;
  };
  Core::Ref<HttpResponse> answer;
  // A preflight is answered here and `next` isn't called, so an auth that runs after cors can't
  // turn it away: browsers send preflights without credentials. An OPTIONS request lacking the
  // second header goes on as usual.
  if (context.Entry(u"method") == u"OPTIONS" &&
      BuiltInMiddleware::Header(request, u"access-control-request-method")) {
    answer = HttpResponse::Make(204, u"", std::nullopt);
    if (allowed) {
      answer->SetHeader(u"Access-Control-Allow-Methods", join(settings.CorsMethods));
      answer->SetHeader(u"Access-Control-Allow-Headers", join(settings.CorsHeaders));
      answer->SetHeader(u"Access-Control-Max-Age", u"600");
    }
  } else {
    answer = next(request);
  }
  if (allowed) {
    // "*" in the settings wins over a listed origin. Otherwise the caller's own origin is echoed,
    // and Vary keeps a cache from giving one origin's answer to another. Credentials go with the
    // echoed origin alone, because browsers refuse them together with "*".
    answer->SetHeader(u"Access-Control-Allow-Origin", any ? u"*" : *origin);
    if (!any) {
      answer->SetHeader(u"Vary", u"Origin");
      if (settings.CorsCredentials) answer->SetHeader(u"Access-Control-Allow-Credentials", u"true");
    }
  }
  return answer;
}

Core::Ref<HttpResponse> Auth(const MiddlewareRef& middleware, RequestContext& context,
                             const Value& request, const BuiltInMiddleware::Next& next) {
  // Empty, "session" and "token" choose where the user comes from; any other word is taken as the
  // name of an environment variable that holds the token.
  std::u16string mode = Trim(middleware.Argument.value_or(u""));
  std::optional<std::u16string> token = Bearer(request);
  if (!mode.empty() && mode != u"session" && mode != u"token") {
    auto secret = Env(mode);
    // An empty variable is refused like an unset one. This is a mistake in the setup and not the
    // caller's, so it answers 500 rather than 401.
    if (!secret || secret->empty()) {
      return context.ErrorResponse(500, u"The auth:" + mode + u" middleware needs the " + mode +
                                            u" environment variable to hold the API token.");
    }
    if (token && SameSecret(*token, *secret)) {
      Value changed = request;
      changed.As<MapObject>()->Set(u"authenticated", Value::Boolean(true));
      return next(changed);
    }
    return Unauthorized(
        context, token ? u"The token isn't right." : u"This needs an Authorization: Bearer token.");
  }
  if (Value user = UserOf(context, mode); !user.IsNull()) {
    // The Value is const but the map it refers to can be changed, so what `next` receives carries
    // the user.
    request.As<MapObject>()->Set(u"user", user);
    request.As<MapObject>()->Set(u"authenticated", Value::Boolean(true));
    return next(request);
  }
  // A token that belongs to no user may still be the app's shared one. That sets `authenticated`
  // without `user`, so code behind auth can't take a user for granted.
  if (mode != u"session" && token) {
    auto shared = Env(context.App.Settings().TokenEnv);
    if (shared && !shared->empty() && SameSecret(*token, *shared)) {
      request.As<MapObject>()->Set(u"authenticated", Value::Boolean(true));
      return next(request);
    }
  }
  // A token route gets no redirect: its callers are programs, which need the 401. In the other
  // modes `SignIn` may still return null and lead there too.
  if (mode != u"token") {
    if (auto redirect = SignIn(context, request)) return redirect;
  }
  return Unauthorized(context, token ? u"The token isn't right."
                                     : u"Sign in first, or send an Authorization: Bearer token.");
}

Core::Ref<HttpResponse> Verified(RequestContext& context, const Value& request,
                                 const BuiltInMiddleware::Next& next) {
  Value user = UserOf(context, u"");
  // Nobody is signed in, so plain auth without an argument decides between the sign-in page and a
  // 401.
  if (user.IsNull())
    return Auth(MiddlewareRef{u"auth", std::nullopt, Value()}, context, request, next);
  if (Auth::Tokens::IsVerified(user)) return next(request);
  if (!BuiltInMiddleware::WantsJson(context, request)) {
    // The redirect needs a route of this name; without one a browser gets the 403 as well.
    if (context.Routes.Named(u"verification.notice")) {
      return HttpPackage::Redirect(context.Routes.Url(u"verification.notice", Value()), 302);
    }
  }
  return context.ErrorResponse(403, u"Your email address isn't verified yet.");
}

}  // namespace

std::vector<std::u16string> BuiltInMiddleware::Names() {
  return {std::begin(kNames), std::end(kNames)};
}

// The match is exact, upper and lower case included.
bool BuiltInMiddleware::IsBuiltIn(std::u16string_view name) {
  for (auto known : kNames) {
    if (known == name) return true;
  }
  return false;
}

// None when the request or its `headers` entry isn't a map, or the header is missing or null. A
// header sent with empty text still counts as present.
std::optional<std::u16string> BuiltInMiddleware::Header(const Value& request,
                                                        std::u16string_view name) {
  if (!request.IsMap()) return std::nullopt;
  Value headers, value;
  if (!request.As<MapObject>()->TryGet(u"headers", headers) || !headers.IsMap()) {
    return std::nullopt;
  }
  if (!headers.As<MapObject>()->TryGet(name, value) || value.IsNull()) return std::nullopt;
  return Core::Values::ToStr(value);
}

// An API route or an Authorization header settles it before Accept is looked at. An Accept that
// names both types, such as "text/html, application/json", counts as a browser.
bool BuiltInMiddleware::WantsJson(RequestContext& context, const Value& request) {
  if (context.Current && context.Current->Api) return true;
  if (Header(request, u"authorization")) return true;
  auto accept = Header(request, u"accept");
  return accept && FindIgnoringCase(*accept, u"application/json") != std::u16string::npos &&
         FindIgnoringCase(*accept, u"text/html") == std::u16string::npos;
}

Core::Ref<HttpResponse> BuiltInMiddleware::Run(const MiddlewareRef& middleware,
                                               RequestContext& context, const Value& request,
                                               const Next& next) {
  const std::u16string& name = middleware.Name;
  if (name == u"log") {
    // The steady clock isn't moved by changes to the system time. If `next` throws, no line is
    // written.
    auto start = std::chrono::steady_clock::now();
    Core::Ref<HttpResponse> answer = next(request);
    double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char tenths[32];
    std::snprintf(tenths, sizeof tenths, "%.1f", elapsed);
    const Route* route = context.Current;
    context.App.WriteLog(u"  " + context.Entry(u"method") + u" " +
                         Web::PageServer::LogText(context.Entry(u"url")) + u" -> " +
                         (route ? route->Target() : u"-") +
                         (route && route->Name ? u" (" + *route->Name + u")" : u"") + u": " +
                         Number(answer->Status) + u" in " + Syntax::Utf8::Decode(tenths) + u" ms");
    return answer;
  }
  if (name == u"cors") return Cors(context, request, next);
  if (name == u"auth") return Auth(middleware, context, request, next);
  if (name == u"verified") return Verified(context, request, next);
  if (name == u"guest") {
    // The reverse of auth: a signed-in user is sent away, to the home page or with a 403.
    if (UserOf(context, u"").IsNull()) return next(request);
    if (WantsJson(context, request))
      return context.ErrorResponse(403, u"You're already signed in.");
    return HttpPackage::Redirect(context.App.Settings().Auth.Home, 302);
  }
  if (name == u"csrf") {
    if (context.Auth()->CsrfValid()) return next(request);
    return context.ErrorResponse(419,
                                 u"This form has expired. Go back, reload the page and try again.");
  }
  if (name == u"signed") {
    // `HttpApp::Complete` sets this entry before routing. A missing entry, or one that isn't the
    // boolean true, is refused.
    Value valid;
    request.As<MapObject>()->TryGet(u"has_valid_signature", valid);
    if (valid.IsBool() && valid.AsBool()) return next(request);
    return context.ErrorResponse(403, u"This link isn't valid or has run out.");
  }
  if (name == u"throttle") return Throttle(middleware, context, request, next);
  if (name == u"etag") return HttpCaching::Etag(middleware.Argument, request, next);
  if (name == u"cache_control") {
    return HttpCaching::SetCacheControl(middleware.Argument, request, next);
  }
  if (name == u"cache_response") {
    return HttpCaching::CacheResponse(middleware.Argument, context, request, next);
  }
  throw WendrilException(u"There is no built-in middleware '" + name + u"'.", u"Http");
}

std::u16string ClientAddress::Of(
    const std::optional<std::u16string>& connection,
    const std::function<std::optional<std::u16string>(std::u16string_view)>& header,
    const std::u16string& proxy_header, const std::optional<std::u16string>& secret) {
  // A client can write X-Forwarded-For itself, so it is read just when the proxy has proved itself
  // with the secret. An empty secret would match an empty header, hence the test.
  if (secret && !secret->empty() && !proxy_header.empty()) {
    auto given = header(proxy_header);
    if (given && SameSecret(*given, *secret)) {
      auto forwarded = header(u"X-Forwarded-For");
      if (forwarded) {
        std::u16string last;
        std::size_t start = 0;
        while (start <= forwarded->size()) {
          std::size_t end = forwarded->find(u',', start);
          if (end == std::u16string::npos) end = forwarded->size();
          std::u16string entry = Trim(std::u16string_view(*forwarded).substr(start, end - start));
          if (!entry.empty()) last = entry;
          start = end + 1;
        }
        boost::system::error_code error;
        boost::asio::ip::make_address(Syntax::Utf8::Encode(last), error);
        if (!last.empty() && !error) return last;
      }
    }
  }
  return connection && !connection->empty() ? *connection : u"127.0.0.1";
}

// One IPv6 client commonly has a whole /64 to pick addresses from, so counting single addresses
// would let it start afresh with each one.
std::u16string ClientAddress::Group(const std::u16string& address) {
  if (address.empty()) return address;
  // Cuts off the zone, so "fe80::1%eth0" is parsed as "fe80::1". Without a "%" the whole text is
  // kept.
  std::u16string bare = address.substr(0, address.find(u'%'));
  boost::system::error_code error;
  auto parsed = boost::asio::ip::make_address(Syntax::Utf8::Encode(bare), error);
  // Text that isn't an address still serves as a key, unchanged.
  if (error) return address;
  if (parsed.is_v6() && parsed.to_v6().is_v4_mapped()) {
    parsed = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, parsed.to_v6());
  }
  if (parsed.is_v4()) return Syntax::Utf8::Decode(parsed.to_string());
  auto bytes = parsed.to_v6().to_bytes();
  char text[64];
  // Joins the first eight bytes in pairs, high byte first: 2001:db8:1:2:3:4:5:6 becomes
  // "2001:db8:1:2::/64".
  std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", bytes[0] << 8 | bytes[1],
                bytes[2] << 8 | bytes[3], bytes[4] << 8 | bytes[5], bytes[6] << 8 | bytes[7]);
  return Syntax::Utf8::Decode(text);
}

}  // namespace Wendril::Http
