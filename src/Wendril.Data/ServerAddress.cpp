/*
 * Reads a server connection from a URL or from a configuration map into the same fields. `Parse`
 * cuts pieces off the text in a fixed order, and each cut relies on the earlier ones; `From` looks
 * up named entries and does no percent-decoding. Both check a given port with `ReadPort`, throw a
 * `Config` error that names the connection when it is bad, and add driver options through
 * `SetOption`.
 */
#include "Wendril.Data/ServerAddress.h"

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Standard URL unescaping of %XX (UTF-8 bytes); "+" stays "+".
std::u16string Decoded(std::u16string_view text) {
  // Bytes are collected first and decoded together at the end, because one character may span
  // several escapes: `%C3%A9` is a single é. An incomplete or non-hex escape such as `%4` or `%zz`
  // stays as written.
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0) {
      bytes += static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
      i += 2;
      continue;
    }
    Syntax::Utf8::AppendEncoded(text.substr(i, 1), bytes);
  }
  return Syntax::Utf8::Decode(bytes);
}

// A port text of decimal digits only, from 1 to 65535.
bool ReadPort(std::u16string_view text, std::int32_t& port) {
  // Five digits at most keep the sum under 100000, so it can't overflow. `port` is written only on
  // success, which lets callers put the default in it beforehand.
  if (text.empty() || text.size() > 5) return false;
  std::int32_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

}  // namespace

// The new option goes to the end, not to the old one's place: with a=1, b=2, setting A to 3 leaves
// b=2, A=3.
void ServerAddress::SetOption(std::u16string name, std::u16string value) {
  const std::u16string lower = Syntax::TextCase::ToLowerAscii(name);
  for (auto it = Options.begin(); it != Options.end();) {
    if (Syntax::TextCase::ToLowerAscii(it->first) == lower) {
      it = Options.erase(it);
    } else {
      ++it;
    }
  }
  Options.emplace_back(std::move(name), std::move(value));
}

// `ann:x%40y@db:3307/shop?tls=1` gives the option tls=1, database shop, user ann, password x@y,
// port 3307 and host db. Pieces are decoded only after they are cut out, so an escaped separator
// never splits the text. A raw `?` or `/` in a password does split it and must be escaped.
ServerAddress ServerAddress::Parse(std::u16string_view name, std::u16string_view rest,
                                   std::int32_t default_port) {
  ServerAddress address;
  std::u16string text = DataText::Trim(rest);
  std::u16string query;
  if (const std::size_t q = text.find(u'?'); q != std::u16string::npos) {
    query = text.substr(q + 1);
    text.erase(q);
  }
  std::u16string database;
  bool has_database = false;
  if (const std::size_t slash = text.find(u'/'); slash != std::u16string::npos) {
    database = Decoded(text.substr(slash + 1));
    has_database = true;
    text.erase(slash);
  }
  // The last `@` ends the user part, while the first colon inside it ends the user name, so a
  // password may contain both characters unescaped.
  if (const std::size_t at = text.rfind(u'@'); at != std::u16string::npos) {
    const std::u16string info = text.substr(0, at);
    text.erase(0, at + 1);
    const std::size_t colon = info.find(u':');
    const std::u16string user = Decoded(info.substr(0, colon));
    if (!user.empty()) address.User = user;
    if (colon != std::u16string::npos) address.Password = Decoded(info.substr(colon + 1));
  }
  // In `[::1]:5432` the bracket closes at index 4 and the port's colon is at 5. Without brackets
  // the last colon is taken, so an IPv6 address has to be written in them.
  std::size_t separator = std::u16string::npos;
  if (!text.empty() && text[0] == u'[') {
    if (const std::size_t close = text.find(u"]:"); close != std::u16string::npos)
      separator = close + 1;
  } else {
    separator = text.rfind(u':');
  }
  address.Port = default_port;
  if (separator != std::u16string::npos && separator > 0) {
    const std::u16string port = text.substr(separator + 1);
    if (!ReadPort(port, address.Port)) {
      throw Core::WendrilException(
          u"The url of the '" + std::u16string(name) + u"' database connection has '" + port +
              u"' as its port: use a number such as " + DataText::Number(default_port) + u".",
          u"Config");
    }
    text.erase(separator);
  }
  while (!text.empty() && (text.front() == u'[' || text.front() == u']')) text.erase(0, 1);
  while (!text.empty() && (text.back() == u'[' || text.back() == u']')) text.pop_back();
  std::u16string host = Decoded(text);
  address.Host = host.empty() ? std::u16string(kLoopback) : host;
  if (has_database && !database.empty()) address.Database = database;
  std::size_t start = 0;
  // Splits at `&` and skips empty pieces, so `a=1&&b` gives a=1 and b=true. Only the first `=`
  // divides a piece, which leaves later ones in the value.
  while (start <= query.size() && !query.empty()) {
    std::size_t end = query.find(u'&', start);
    if (end == std::u16string::npos) end = query.size();
    const std::u16string piece = query.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t eq = piece.find(u'=');
      if (eq == std::u16string::npos) {
        address.SetOption(Decoded(piece), u"true");
      } else {
        address.SetOption(Decoded(piece.substr(0, eq)), Decoded(piece.substr(eq + 1)));
      }
    }
    if (end == query.size()) break;
    start = end + 1;
  }
  return address;
}

// Entries that are absent leave the defaults: the loopback host, the given port, and unset
// optionals.
ServerAddress ServerAddress::From(std::u16string_view name, const Core::Value& options,
                                  std::int32_t default_port) {
  ServerAddress address;
  address.Port = default_port;
  if (auto port = DataText::Field(options, u"port")) {
    if (!ReadPort(*port, address.Port)) {
      throw Core::WendrilException(
          u"The '" + std::u16string(name) + u"' database connection has '" + *port +
              u"' as its port: use a number such as " + DataText::Number(default_port) + u".",
          u"Config");
    }
  }
  if (auto host = DataText::Field(options, u"host")) address.Host = *host;
  address.Database = DataText::Field(options, u"database");
  address.User = DataText::Field(options, u"username");
  // `username` wins; `user` is read only when the first gives nothing.
  if (!address.User) address.User = DataText::Field(options, u"user");
  const Core::Value password = DataText::Entry(options, u"password");
  if (!password.IsNull()) address.Password = Core::Values::ToStr(password);
  const Core::Value extra = DataText::Entry(options, u"options");
  // An `options` entry that isn't a map is ignored. Keys that differ only in case end up as one
  // option, the last in the snapshot.
  if (extra.IsMap()) {
    for (const auto& entry : extra.As<Core::MapObject>()->Snapshot()) {
      address.SetOption(Core::Values::ToStr(entry.Key), Core::Values::ToStr(entry.Item));
    }
  }
  return address;
}

}  // namespace Wendril::Data
