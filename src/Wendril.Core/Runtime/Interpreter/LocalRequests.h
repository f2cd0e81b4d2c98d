// Requests a script sends to its own application in the same process (a path instead of an
// address): the gate between the callers, which don't know the HTTP package, and the handler
// that package installs. Limits how deeply such requests may nest.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class WendrilHost;

struct LocalResponse {
  int Status = 200;
  std::u16string Reason;
  std::u16string Body;
  std::optional<std::string> BodyBytes;
  std::optional<std::u16string> File;
  // Names compare ignoring case; a header sent more than once holds several values.
  std::vector<std::pair<std::u16string, std::vector<std::u16string>>> Headers;

  // The first value of a header, or none.
  std::optional<std::u16string> Header(std::u16string_view name) const;
};

class LocalRequests {
 public:
  using Handler = std::function<std::optional<LocalResponse>(
      WendrilHost* host, const std::optional<std::u16string>& folder, const Value& request)>;
  static constexpr std::u16string_view kRoutesOnly = u"Wendril.LocalRequests.RoutesOnly";
  static constexpr int kLimit = 8;

  // Sets the handler unless one is set already.
  static void Install(Handler handler);
  static bool Installed();
  // A `Network` error without the HTTP package.
  static LocalResponse Send(WendrilHost* host, const std::optional<std::u16string>& folder,
                            const Value& request);
  // None without the HTTP package or when no route answered.
  static std::optional<LocalResponse> TrySendToRoutes(WendrilHost* host,
                                                      const std::optional<std::u16string>& folder,
                                                      const Value& request);
  static std::optional<LocalResponse> Nested(WendrilHost* host,
                                             const std::optional<std::u16string>& folder,
                                             const Value& request);
  // The nesting depth of this thread's flow, for a handler that answers on another thread.
  static int Depth();
  static void SetDepth(int depth);
};

}  // namespace Wendril::Core
