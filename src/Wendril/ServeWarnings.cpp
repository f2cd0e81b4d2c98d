/*
 * Builds the warning texts for serve and returns them, leaving the printing to the caller.
 * Environment variables come in through the callback, so the same rules work with any source of
 * values. Address checks encode the text to UTF-8 and hand it to the system's parsers, IPv4 first
 * and then IPv6.
 */
#include "Wendril/ServeWarnings.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril {
namespace {

// An unset variable and one holding only blanks count the same.
bool IsBlank(const std::optional<std::u16string>& text) {
  if (!text) return true;
  for (char16_t c : *text) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

}  // namespace

bool ServeWarnings::IsProduction(const std::optional<std::u16string>& environment) {
  return environment && Syntax::TextCase::EqualsAscii(*environment, u"production");
}

bool ServeWarnings::IsIpAddress(const std::u16string& text) {
  std::string bytes = Syntax::Utf8::Encode(text);
  in_addr v4{};
  in6_addr v6{};
  // inet_aton also takes short forms, so "127.1" is an address here. inet_pton handles the IPv6
  // forms.
  return inet_aton(bytes.c_str(), &v4) != 0 || inet_pton(AF_INET6, bytes.c_str(), &v6) == 1;
}

bool ServeWarnings::IsLoopbackAddress(const std::u16string& text) {
  std::string bytes = Syntax::Utf8::Encode(text);
  in_addr v4{};
  if (inet_aton(bytes.c_str(), &v4) != 0) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, bytes.c_str(), &v6) == 1) {
    // For IPv6 only ::1 matches, compared over the full address.
    return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  return false;
}

std::vector<std::u16string> ServeWarnings::For(const std::optional<std::u16string>& host,
                                               const std::optional<std::u16string>& environment,
                                               bool in_docker, const ReadVariable& read) {
  std::vector<std::u16string> warnings;
  bool production = IsProduction(environment);
  // An empty host brings no warning, since serve then listens on localhost. "*" parses as no
  // loopback address, so it does warn.
  if (host && *host != u"localhost" && !IsLoopbackAddress(*host) && !production && !in_docker) {
    warnings.push_back(u"Warning: serving on " + *host +
                       u", which other computers can reach, outside production: visitors see "
                       u"each error's message, file and line. Use --env production on a public "
                       u"server.");
  }
  if (production) {
    auto secret = read(u"WENDRIL_SECRET");
    if (!secret || secret->empty()) {
      warnings.emplace_back(
          u"Warning: WENDRIL_SECRET isn't set, so a new key is made each time the server "
          u"starts: sessions, signed links and live pages stop working after a restart, and two "
          u"servers can't share them. Set it to a long random value.");
    }
  }
  return warnings;
}

std::optional<std::u16string> ServeWarnings::DockerStorage(const ReadVariable& read) {
  std::vector<std::u16string> missing;
  for (const char16_t* name : {u"WENDRIL_STORAGE_ROOT", u"WENDRIL_PROJECT_DATA_ROOT"}) {
    if (IsBlank(read(name))) missing.emplace_back(name);
  }
  if (missing.empty()) return std::nullopt;
  // The loop above keeps its order, so the storage root comes first whenever it is missing. With
  // both missing the text names both and describes the loss of storage; the other wording appears
  // only when the data root alone is missing.
  bool storage = missing[0] == u"WENDRIL_STORAGE_ROOT";
  std::u16string text = u"Warning: " + missing[0];
  if (missing.size() == 2) text.append(u" and ").append(missing[1]);
  text.append(missing.size() == 1 ? u" isn't" : u" aren't");
  text.append(u" set in this container, so ");
  text.append(storage ? u"signed-up users, sessions and @storage() files are kept inside the "
                        u"container and are lost when it is recreated. "
                      : u"relative auth and SQLite paths are kept inside the container and are "
                        u"lost when it is recreated. ");
  text.append(
      u"Set WENDRIL_STORAGE_ROOT=/var/lib/wendril/storage and "
      u"WENDRIL_PROJECT_DATA_ROOT=/var/lib/wendril/project and mount a volume at /var/lib/wendril. "
      u"See \"Docker files from before 0.27\" in docs/projects.md.");
  return text;
}

}  // namespace Wendril
