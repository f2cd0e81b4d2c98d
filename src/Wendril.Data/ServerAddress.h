// The parts of one server connection (host, port, database, user, password and driver
// options), read from the rest of a connection URL or from a connection map of the
// configuration. `DatabaseSettings` builds the client connection string from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Data {

struct ServerAddress {
  // The loopback host written when a connection names none.
  static constexpr std::u16string_view kLoopback = u"127.0.0.1";

  std::u16string Host{kLoopback};
  std::int32_t Port = 0;
  std::optional<std::u16string> Database;
  std::optional<std::u16string> User;
  std::optional<std::u16string> Password;
  // Driver options in order; a later option replaces an earlier one whose name matches
  // ignoring case.
  std::vector<std::pair<std::u16string, std::u16string>> Options;

  void SetOption(std::u16string name, std::u16string value);

  // `rest` is the URL after its scheme and "//".
  static ServerAddress Parse(std::u16string_view name, std::u16string_view rest,
                             std::int32_t default_port);
  static ServerAddress From(std::u16string_view name, const Core::Value& options,
                            std::int32_t default_port);
};

}  // namespace Wendril::Data
