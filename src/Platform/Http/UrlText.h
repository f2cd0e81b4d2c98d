// Request targets and URL-encoded text: the checks the server makes before a
// request reaches a handler, and the decoding the request map is built with.
// Bytes in, bytes out (UTF-8 where the text is text).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Wendril::Platform::Http {

struct UrlText {
  // Whether a target is an origin-form path (with an optional query) that parses as a URI
  // reference and whose path and query, decoded, hold no NUL or other control character.
  static bool IsCleanTarget(std::string_view target);
  // %XX escapes decoded ("+" to a space when asked); a malformed escape stays as written.
  static std::string Decode(std::string_view text, bool plus_as_space);
  // The path part of a target (before "?"), and the query after it (empty when none).
  static std::string_view PathOf(std::string_view target);
  static std::string_view QueryOf(std::string_view target);
  // name=value pairs split on "&", each side decoded with "+" as a space; a pair without "="
  // has no value. Empty names are dropped.
  static std::vector<std::pair<std::string, std::optional<std::string>>> Pairs(
      std::string_view text);
  // A path reference as a browser resolves it on its own site: dot segments removed and the
  // characters a path may not hold percent-encoded; the path and the query (after "?" when
  // there is one), the fragment dropped. None for an address with a scheme or host, or text
  // that is no URI reference.
  static std::optional<std::string> ResolveOnSite(std::string_view reference);
  // RFC 3986 data escaping: unreserved bytes kept, every other byte as %XX (upper case).
  static std::string Escape(std::string_view text);
};

}  // namespace Wendril::Platform::Http
