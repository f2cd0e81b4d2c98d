// The map $env gives: the process environment (unless the host hides it),
// over the host's environment-file values and under its overrides. Its keys
// are found ignoring case, as `$env.home` finds HOME; a read that misses the
// exact key asks `Find`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/MapObject.h"

namespace Wendril::Core {

class WendrilHost;

class EnvironmentMap final : public MapObject {
 public:
  // The variables the host shows, in the order described above.
  static Ref<EnvironmentMap> Make(const WendrilHost& host);
  // The process's own environment variables, in the order the system gives.
  static std::vector<std::pair<std::u16string, std::u16string>> ProcessEnvironment();
  // The value of `name` by the rules of @env(): overrides, then the process,
  // then the environment files; none when unset.
  static std::optional<std::u16string> Lookup(const WendrilHost& host, std::u16string_view name);

  // The value under a key that equals `name` ignoring case.
  bool Find(std::u16string_view name, Value& value) const;

  std::u16string_view ClassName() const override { return u"map"; }
};

}  // namespace Wendril::Core
