// Ends a request with a ready answer: raised by @abort and typed-parameter
// checks, caught by the middleware pipeline and request handling. A control
// signal, so scripts' try does not catch it.
#pragma once

#include "Wendril.Core/Runtime/Values/ControlSignal.h"
#include "Wendril.Http/HttpResponse.h"

namespace Wendril::Http {

class HttpAbortSignal final : public Core::ControlSignal {
 public:
  explicit HttpAbortSignal(Core::Ref<HttpResponse> response) : Response(std::move(response)) {}
  const char* what() const noexcept override { return "abort"; }
  std::u16string Message() const override { return u"abort"; }
  Core::Ref<HttpResponse> Response;
};

}  // namespace Wendril::Http
