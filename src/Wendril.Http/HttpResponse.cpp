/*
 * Builds the responses that controllers and middleware return and lets scripts read and change
 * them. From turns a returned value into a response, with Make and Json supplying the status, body
 * and content type. Headers are kept in Lines as names with one or more values; SetHeader and
 * AddCookie write there, and Header, HeaderLines and the script members read it. The with_ methods
 * change the response in place and return it, so calls can be chained. Cookie arguments are
 * checked and formatted before they reach the header list.
 */
#include "Wendril.Http/HttpResponse.h"

#include <cmath>

#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Http/CallArguments.h"
#include "Wendril.Http/HttpCaching.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Http {
namespace {

using Core::Value;
using Core::WendrilException;
using Syntax::TextCase::EqualsIgnoringCase;

// Covers the controls below the space, carriage return and line feed among them, as well as DEL
// and the range up to 159.
bool IsControl(char16_t c) { return c < 32 || (c >= 127 && c <= 159); }

// A missing argument and an explicit null both give the fallback, so same_site: null still means
// lax.
std::u16string Text(const Value* value, std::u16string fallback = u"") {
  return value && !value->IsNull() ? Core::Values::ToStr(*value) : fallback;
}

// Formats the Set-Cookie value for both with_cookie and without_cookie. Removing takes no value,
// so the positions differ: path and domain are arguments 1 and 2 there, but 3 and 4 when setting.
std::u16string CookieHeader(Core::CallContext& context, bool removing) {
  std::u16string name = Text(Arg(context, 0, u"name"));
  bool good = !name.empty();
  for (char16_t c : name) {
    // Unlike the value, the name is written unescaped, so characters that would end it or split
    // the header are refused, along with anything outside ASCII.
    if (c <= 0x20 || c >= 0x7F ||
        std::u16string_view(u"()<>@,;:\\\"/[]?={}").find(c) != std::u16string_view::npos) {
      good = false;
    }
  }
  if (!good) {
    throw WendrilException(u"'" + name + u"' can't be a cookie name. Use letters, digits, - and _.",
                           u"Argument");
  }
  std::u16string value;
  if (!removing) {
    const Value* given = Arg(context, 1, u"value");
    if (!given) throw WendrilException(u"->with_cookie() needs a value.", u"Argument");
    value = Text(given);
  }
  std::u16string path = Text(Arg(context, removing ? 1 : 3, u"path"), u"/");
  const Value* domain_value = Arg(context, removing ? 2 : 4, u"domain");
  std::optional<std::u16string> domain;
  if (domain_value && !domain_value->IsNull()) domain = Text(domain_value);
  // Path and domain go into the header as they are, and a semicolon would start a new cookie
  // attribute. Without a domain the path simply takes its place and is checked twice.
  for (const std::u16string* part : {&path, domain ? &*domain : &path}) {
    for (char16_t c : *part) {
      if (IsControl(c) || c == u';') {
        throw WendrilException(u"A cookie's path and domain can't hold ; or control characters.",
                               u"Argument");
      }
    }
  }
  // The value is encoded as UTF-8 and escaped, which is why it isn't checked for separators as
  // path and domain are.
  std::u16string text =
      name + u"=" +
      Syntax::Utf8::Decode(Platform::Http::UrlText::Escape(Syntax::Utf8::Encode(value)));
  text += u"; Path=" + path;
  if (domain) text += u"; Domain=" + *domain;
  // A browser drops a cookie when it receives one already expired with the same name, path and
  // domain, so a cookie set with a path or domain must be removed with the same ones.
  if (removing) return text + u"; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 GMT";
  if (const Value* expires = Arg(context, 2, u"expires"); expires && !expires->IsNull()) {
    double seconds = Core::Duration::Seconds(*expires, u"expires");
    // Max-Age takes whole seconds, so a fraction is cut off: 90.9 becomes 90. Without `expires`
    // nothing is written and the cookie lasts for the browser session.
    text += u"; Max-Age=" + Core::Values::FormatNumber(std::trunc(seconds));
  }
  const Value* http_only = Arg(context, 5, u"http_only");
  // On unless switched off: a missing argument adds HttpOnly, which keeps the cookie from page
  // scripts.
  if (!http_only || Core::Values::Truthy(*http_only)) text += u"; HttpOnly";
  std::u16string mode = Syntax::TextCase::ToLowerAscii(Text(Arg(context, 7, u"same_site"), u"lax"));
  while (!mode.empty() && mode.back() == u' ') mode.pop_back();
  while (!mode.empty() && mode.front() == u' ') mode.erase(0, 1);
  // Passing this test also means that mode isn't empty, which the use of mode[0] below depends on;
  // "lax" is written as "Lax".
  if (mode != u"lax" && mode != u"strict" && mode != u"none") {
    throw WendrilException(u"same_site must be lax, strict or none, not '" + mode + u"'.",
                           u"Argument");
  }
  text +=
      u"; SameSite=" + std::u16string(1, Syntax::TextCase::UpperAscii(mode[0])) + mode.substr(1);
  // The embedded server speaks plain HTTP only, so no request's scheme is https.
  bool secure = false;
  if (const Value* given = Arg(context, 6, u"secure"); given && !given->IsNull()) {
    secure = Core::Values::Truthy(*given);
  }
  // Browsers refuse SameSite=None without Secure, so this overrides even an explicit secure:
  // false.
  if (mode == u"none") secure = true;
  if (secure) text += u"; Secure";
  return text;
}

}  // namespace

Core::Ref<HttpResponse> HttpResponse::Make(int status, std::u16string body,
                                           std::optional<std::u16string> content_type) {
  return Core::MakeRef<HttpResponse>(status, std::move(body), std::move(content_type));
}

// Gives null for anything that isn't a response, so callers can use it as a type test. The pointer
// is borrowed from the value and doesn't keep the response alive.
HttpResponse* HttpResponse::Of(const Value& value) {
  Core::HeapObject* object = value.Object();
  if (!object || value.Kind() != Core::ValueKind::Object) return nullptr;
  return dynamic_cast<HttpResponse*>(object);
}

Core::Ref<HttpResponse> HttpResponse::Json(const Value& value, int status) {
  return Make(status, Core::Values::ToJson(value, false), u"application/json; charset=utf-8");
}

// The order of the cases decides the answer: null gives 204 without a content type, an existing
// response is passed on as the same object, text becomes HTML, and what remains, such as maps and
// lists, is sent as JSON. Functions are refused before the JSON case can be reached.
Core::Ref<HttpResponse> HttpResponse::From(const Value& given) {
  const Value& value = Core::Values::Unwrap(given);
  if (value.IsNull()) return Make(204, u"", std::nullopt);
  if (HttpResponse* response = Of(value)) return Core::Ref<HttpResponse>(response);
  if (value.IsText())
    return Make(200, std::u16string(value.TextView()), u"text/html; charset=utf-8");
  if (value.IsFunction()) {
    throw WendrilException(
        u"A controller returned a function. Return a value, a map (sent as JSON) or @view(...).",
        u"Http");
  }
  if (Core::HeapObject* object = value.Object(); object && object->AsWObject()) {
    return Make(200, object->AsWObject()->ToText(), u"text/html; charset=utf-8");
  }
  return Json(value, 200);
}

void HttpResponse::SetHeader(std::u16string_view name, std::u16string value) {
  // Cookies are added rather than replaced, because a response may set several and each needs its
  // own line.
  if (EqualsIgnoringCase(name, u"set-cookie")) return AddCookie(std::move(value));
  for (auto& [key, values] : Lines) {
    if (EqualsIgnoringCase(key, name)) {
      // Drops the earlier values but keeps the header's place and its first spelling: setting
      // "etag" after "ETag" leaves the name as "ETag".
      values = {std::move(value)};
      return;
    }
  }
  Lines.push_back({std::u16string(name), {std::move(value)}});
}

void HttpResponse::AddCookie(std::u16string cookie) {
  for (auto& [key, values] : Lines) {
    if (EqualsIgnoringCase(key, u"set-cookie")) {
      values.push_back(std::move(cookie));
      return;
    }
  }
  Lines.push_back({u"Set-Cookie", {std::move(cookie)}});
}

// Compares names without regard to case and returns the first value, so of several cookies only
// the first is seen; HeaderLines gives them all. ContentType is a separate field and isn't
// consulted.
std::optional<std::u16string> HttpResponse::Header(std::u16string_view name) const {
  for (const auto& [key, values] : Lines) {
    if (EqualsIgnoringCase(key, name) && !values.empty()) return values.front();
  }
  return std::nullopt;
}

std::vector<std::pair<std::u16string, std::u16string>> HttpResponse::HeaderLines() const {
  std::vector<std::pair<std::u16string, std::u16string>> lines;
  for (const auto& [key, values] : Lines) {
    for (const auto& value : values) lines.emplace_back(key, value);
  }
  return lines;
}

bool HttpResponse::TryGetMember(std::u16string_view name, Value& result) {
  if (name == u"status") {
    result = Value::Number(Status);
  } else if (name == u"body") {
    result = Value::Text(Body);
  } else if (name == u"type") {
    result = ContentType ? Value::Text(*ContentType) : Value();
  } else if (name == u"headers") {
    auto map = Core::MapObject::Make();
    for (const auto& [key, values] : Lines) {
      // A header with one value is given to scripts as text and a repeated one as a list, so two
      // cookies make Set-Cookie a list of two.
      if (values.size() == 1) {
        map->Set(key, Value::Text(values.front()));
      } else {
        std::vector<Value> items;
        for (const auto& value : values) items.push_back(Value::Text(value));
        map->Set(key, Value::Object(Core::ListObject::Make(std::move(items))));
      }
    }
    result = Value::Object(map);
  } else if (name == u"is_ok") {
    result = Value::Boolean(Status >= 200 && Status <= 299);
  } else {
    return false;
  }
  return true;
}

bool HttpResponse::TryCallMethod(Core::CallContext& context, std::u16string_view name,
                                 Value& result) {
  Value self = Value::Borrowed(this);
  if (name == u"header") {
    auto found = Header(Text(Arg(context, 0, u"name")));
    result = found ? Value::Text(*found) : Value();
    return true;
  }
  if (name == u"with_status") {
    const Value* code = Arg(context, 0, u"code");
    Status = Core::Values::ToInt(code ? *code : Value(), u"->with_status()");
  } else if (name == u"with_header") {
    SetHeader(Text(Arg(context, 0, u"name")), Text(Arg(context, 1, u"value")));
  } else if (name == u"with_type") {
    ContentType = Text(Arg(context, 0, u"type"));
  } else if (name == u"with_cookie") {
    // The header text is built first, so an invalid name, path or domain throws before the
    // response is changed.
    AddCookie(CookieHeader(context, false));
  } else if (name == u"without_cookie") {
    AddCookie(CookieHeader(context, true));
  } else if (name == u"with_etag") {
    const Value* value = Arg(context, 0, u"value");
    const Value* weak = Arg(context, 1, u"weak");
    bool is_weak = weak && Core::Values::Truthy(*weak);
    // A given value determines the tag; otherwise it is worked out from this response as it stands
    // at the time of the call.
    SetHeader(u"ETag", value && !value->IsNull() ? HttpCaching::TagFor(*value, is_weak)
                                                 : HttpCaching::Tag(*this, is_weak));
  } else if (name == u"with_cache") {
    const Value* directives = Arg(context, 0, u"directives");
    SetHeader(u"Cache-Control",
              HttpCaching::CacheControl(directives && !directives->IsNull()
                                            ? std::optional(Core::Values::ToStr(*directives))
                                            : std::nullopt));
  } else {
    return false;
  }
  // Reached by the methods that change the response, which return the response itself; `header`
  // has already returned its own result above.
  result = self;
  return true;
}

}  // namespace Wendril::Http
