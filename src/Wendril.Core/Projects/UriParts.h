// The parts of an absolute http or https address, as the project file's
// address checks need them (scheme, user information, host kind, port, path,
// query, fragment). Other schemes are only recognised, not taken apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Wendril::Core {

struct UriParts {
  enum class HostKind { Dns, IPv4, IPv6 };

  std::u16string Scheme;  // lower case
  std::optional<std::u16string> UserInfo;
  std::u16string Host;  // lower case; IPv6 without brackets
  HostKind Kind = HostKind::Dns;
  std::optional<int> Port;
  std::u16string Path;  // "/" when none is written
  std::optional<std::u16string> Query;
  std::optional<std::u16string> Fragment;

  // An absolute address; http and https need a host. None otherwise.
  static std::optional<UriParts> Parse(std::u16string_view text);
  bool IsLoopbackHost() const;
  int DefaultPort() const;
};

}  // namespace Wendril::Core
