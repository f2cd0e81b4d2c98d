// The script value of type `http_response`: the answer a controller, a
// middleware or a command builds, changed in place by its `with_` methods.
// Request handling turns the final one into a page result.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Http {

class HttpResponse final : public Core::HeapObject, public Core::IWObject {
 public:
  HttpResponse(int status, std::u16string body, std::optional<std::u16string> content_type)
      : HeapObject(Core::ValueKind::Object),
        Body(std::move(body)),
        ContentType(std::move(content_type)),
        Status(status) {}

  std::u16string Body;
  std::optional<std::string> BodyBytes;
  std::optional<std::u16string> ContentType;
  // Names compared ignoring case, kept as first written; Set-Cookie may hold several values.
  std::vector<std::pair<std::u16string, std::vector<std::u16string>>> Lines;
  int Status;

  static Core::Ref<HttpResponse> Make(int status, std::u16string body,
                                      std::optional<std::u16string> content_type);
  // What a controller's return value becomes.
  static Core::Ref<HttpResponse> From(const Core::Value& value);
  static Core::Ref<HttpResponse> Json(const Core::Value& value, int status);
  static HttpResponse* Of(const Core::Value& value);

  void SetHeader(std::u16string_view name, std::u16string value);
  void AddCookie(std::u16string cookie);
  // One header's text (the first of a list), or none.
  std::optional<std::u16string> Header(std::u16string_view name) const;
  // Every header as (name, text) with Set-Cookie lists spread out.
  std::vector<std::pair<std::u16string, std::u16string>> HeaderLines() const;

  std::u16string TypeName() const override { return u"http_response"; }
  bool TryGetMember(std::u16string_view name, Core::Value& result) override;
  bool TryCallMethod(Core::CallContext& context, std::u16string_view name,
                     Core::Value& result) override;
  std::u16string ToText() const override { return Body; }
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return Body; }
  std::u16string_view ClassName() const override { return u"http_response"; }
};

}  // namespace Wendril::Http
