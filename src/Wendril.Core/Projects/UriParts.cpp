/*
 * Splits an absolute address into its parts and answers questions about its host and port. Parse
 * works from left to right through scheme, authority, path, query and fragment, and returns none
 * at the first part it refuses, so a caller never gets a half-filled result. It also records the
 * kind of host, which IsLoopbackHost relies on. Percent escapes are kept as written.
 */
#include "Wendril.Core/Projects/UriParts.h"

#include "Wendril.Core/Projects/ProjectText.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

using Syntax::CharClass::IsAsciiDigit;
using Syntax::CharClass::IsAsciiLetter;
using Syntax::CharClass::IsHexDigit;

namespace {

// Anything from 0x80 up passes, so international names may be written unencoded. A colon does not,
// which makes "a:b:80" fail once its last colon is taken for the port.
bool IsRegNameChar(char16_t c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~' ||
         c == u'%' || c == u'!' || c == u'$' || c == u'&' || c == u'\'' || c == u'(' || c == u')' ||
         c == u'*' || c == u'+' || c == u',' || c == u';' || c == u'=' || c >= 0x80;
}

bool IsIPv4(std::u16string_view host) {
  int parts = 0;
  size_t at = 0;
  while (true) {
    size_t start = at;
    int value = 0;
    // Stopping at four digits shows that a part is too long while keeping the value far from
    // overflow.
    while (at < host.size() && IsAsciiDigit(host[at]) && at - start < 4) {
      value = value * 10 + (host[at] - u'0');
      ++at;
    }
    if (at == start || at - start > 3 || value > 255) return false;
    ++parts;
    if (at == host.size()) break;
    if (host[at] != u'.' || parts == 4) return false;
    ++at;
  }
  return parts == 4;
}

// Tests the characters only, and needs at least one colon. A zone suffix such as "%eth0" is
// refused for its percent sign.
bool IsIPv6(std::u16string_view host) {
  if (host.empty()) return false;
  for (char16_t c : host) {
    if (!IsHexDigit(c) && c != u':' && c != u'.') return false;
  }
  return host.find(u':') != std::u16string_view::npos;
}

}  // namespace

std::optional<UriParts> UriParts::Parse(std::u16string_view text) {
  for (char16_t c : text) {
    if (c <= 0x20 || c == 0x7F || c == u'\\' || c == u'"' || c == u'<' || c == u'>')
      return std::nullopt;
  }
  size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos || colon == 0 || !IsAsciiLetter(text[0]))
    return std::nullopt;
  for (size_t i = 1; i < colon; ++i) {
    char16_t c = text[i];
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
      return std::nullopt;
  }
  UriParts parts;
  parts.Scheme = Syntax::TextCase::ToLowerInvariant(text.substr(0, colon));
  std::u16string_view rest = text.substr(colon + 1);
  bool web = parts.Scheme == u"http" || parts.Scheme == u"https";
  if (!rest.starts_with(u"//")) {
    // Other schemes keep everything after the colon as the path, so a "?" or "#" in "mailto:" text
    // isn't split off.
    if (web || rest.empty()) return std::nullopt;
    parts.Path = std::u16string(rest);
    return parts;
  }
  rest.remove_prefix(2);
  // The authority is cut off before looking for "@", so one in the path, as in "/a@b", isn't taken
  // for user information.
  size_t end = rest.find_first_of(u"/?#");
  std::u16string_view authority = rest.substr(0, end);
  rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end);
  // The last "@" divides, so "u@v@host" has the user information "u@v".
  size_t at_sign = authority.rfind(u'@');
  if (at_sign != std::u16string_view::npos) {
    parts.UserInfo = std::u16string(authority.substr(0, at_sign));
    authority.remove_prefix(at_sign + 1);
  }
  std::u16string_view host = authority;
  std::u16string_view port;
  // The brackets keep the address's own colons apart from the one before the port.
  if (authority.starts_with(u'[')) {
    size_t close = authority.find(u']');
    if (close == std::u16string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    if (!IsIPv6(host)) return std::nullopt;
    parts.Kind = HostKind::IPv6;
    std::u16string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != u':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    size_t port_colon = authority.rfind(u':');
    if (port_colon != std::u16string_view::npos) {
      host = authority.substr(0, port_colon);
      port = authority.substr(port_colon + 1);
    }
    for (char16_t c : host) {
      if (!IsRegNameChar(c)) return std::nullopt;
    }
    parts.Kind = IsIPv4(host) ? HostKind::IPv4 : HostKind::Dns;
  }
  if (host.empty() && web) return std::nullopt;
  if (authority.find(u':') != std::u16string_view::npos && !authority.starts_with(u'[') &&
      port.empty() && authority.back() == u':') {
    // "host:" with an empty port is the default port.
  } else if (!port.empty()) {
    // Five digits at most keep the value under 100000, so it can't overflow before the range
    // check.
    if (port.size() > 5) return std::nullopt;
    int value = 0;
    for (char16_t c : port) {
      if (!IsAsciiDigit(c)) return std::nullopt;
      value = value * 10 + (c - u'0');
    }
    if (value > 65535) return std::nullopt;
    parts.Port = value;
  }
  parts.Host = Syntax::TextCase::ToLowerInvariant(host);
  size_t query = rest.find(u'?');
  size_t fragment = rest.find(u'#');
  if (fragment != std::u16string_view::npos) {
    parts.Fragment = std::u16string(rest.substr(fragment + 1));
    rest = rest.substr(0, fragment);
    // A "?" after the "#" belongs to the fragment: "/a#b?c" has the fragment "b?c" and no query.
    if (query != std::u16string_view::npos && query > fragment) query = std::u16string_view::npos;
  }
  if (query != std::u16string_view::npos) {
    parts.Query = std::u16string(rest.substr(query + 1));
    rest = rest.substr(0, query);
  }
  parts.Path = rest.empty() ? u"/" : std::u16string(rest);
  return parts;
}

// The kind is decided by Parse, so a name such as "127.example.com" is Dns and doesn't match the
// "127." prefix. For IPv6 only the two spellings here count.
bool UriParts::IsLoopbackHost() const {
  switch (Kind) {
    case HostKind::Dns:
      return Host == u"localhost";
    case HostKind::IPv4:
      return Host.starts_with(u"127.");
    case HostKind::IPv6:
      return Host == u"::1" || Host == u"0:0:0:0:0:0:0:1";
  }
  return false;
}

// Returns -1 for a scheme without a known port; a port written in the address isn't considered.
int UriParts::DefaultPort() const {
  if (Scheme == u"https") return 443;
  if (Scheme == u"http") return 80;
  return -1;
}

}  // namespace Wendril::Core
