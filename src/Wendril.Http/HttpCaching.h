// HTTP caching of route answers: entity tags and 304 answers (`etag`, `@etag`), Cache-Control
// from a short directive language (`cache_control`, the route option `cache:`, `with_cache`),
// and whole answers kept in memory per application and replayed without running the
// controller (`cache_response`).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Http/BuiltInMiddleware.h"
#include "Wendril.Http/HttpResponse.h"

namespace Wendril::Http {

class RequestContext;

class HttpCaching {
 public:
  // Validates and normalises a directive list ("300" gives "public, max-age=300"); an `Http`
  // error names the piece that isn't a directive.
  static std::u16string CacheControl(const std::optional<std::u16string>& directives);

  static std::u16string Tag(std::string_view bytes, bool weak);
  static std::u16string Tag(const HttpResponse& response, bool weak);
  // A text is hashed as it is, any other value as its compact JSON.
  static std::u16string TagFor(const Core::Value& value, bool weak);
  // Weak comparison against an If-None-Match list; "*" matches any tag.
  static bool Matches(const std::optional<std::u16string>& if_none_match, std::u16string_view tag);
  static bool IsRead(const Core::Value& request);
  static Core::Ref<HttpResponse> NotModified(const HttpResponse& response);

  static Core::Ref<HttpResponse> Etag(const std::optional<std::u16string>& mode,
                                      const Core::Value& request,
                                      const BuiltInMiddleware::Next& next);
  static Core::Ref<HttpResponse> SetCacheControl(const std::optional<std::u16string>& directives,
                                                 const Core::Value& request,
                                                 const BuiltInMiddleware::Next& next);
  static Core::Ref<HttpResponse> CacheResponse(const std::optional<std::u16string>& lifetime,
                                               RequestContext& context, const Core::Value& request,
                                               const BuiltInMiddleware::Next& next);

  // The `@etag` command: the tag text, or (the client's copy is current) an abort signal
  // carrying the 304 answer. `context` is none outside a served request.
  static std::u16string EtagCommand(RequestContext* context, const Core::Value& value, bool weak);
};

}  // namespace Wendril::Http
