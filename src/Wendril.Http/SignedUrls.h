// Links only this application could have made: a signature of the application
// secret over the link (its path percent-decoded, its query as written), with
// an optional expiry, checked by the `signed` middleware and the request map's
// `has_valid_signature`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Wendril::Http {

struct SignedUrls {
  // `expires` in whole seconds since 1970-01-01T00:00:00Z.
  static std::u16string Sign(std::u16string_view url, std::optional<std::int64_t> expires);
  static std::u16string Canonical(std::u16string_view url);
  // `now` in seconds since 1970 (fractions count: an expiry equal to now has run out).
  static bool IsValid(std::u16string_view url, double now);
};

}  // namespace Wendril::Http
