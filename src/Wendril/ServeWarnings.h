// The warnings serve prints before it starts: a site reachable from other
// computers outside production, a production server without a stable secret,
// and a container whose storage would be lost when it is recreated.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Wendril {

using ReadVariable = std::function<std::optional<std::u16string>(const std::u16string& name)>;

struct ServeWarnings {
  static std::vector<std::u16string> For(const std::optional<std::u16string>& host,
                                         const std::optional<std::u16string>& environment,
                                         bool in_docker, const ReadVariable& read);
  // Inside a container: the storage folders that are not set, or nullopt.
  static std::optional<std::u16string> DockerStorage(const ReadVariable& read);

  static bool IsProduction(const std::optional<std::u16string>& environment);
  // An IPv4 or IPv6 address, in any form the address parser takes.
  static bool IsIpAddress(const std::u16string& text);
  static bool IsLoopbackAddress(const std::u16string& text);
};

}  // namespace Wendril
