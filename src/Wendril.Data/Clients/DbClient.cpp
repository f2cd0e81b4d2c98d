/*
 * Holds the helpers that the database clients share: splitting a connection string, raising a
 * plain failure and rewriting parameter places. PlacedSql copies the text between recorded places
 * and never scans the SQL itself, so the offsets must count UTF-16 units of that same text.
 * ClientFailure fills in only the client and the message.
 */
#include "Wendril.Data/Clients/DbClient.h"

#include <string>

#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {

// Splits at '=' and then ';', keeping order and repeated names. Only spaces before a name are
// dropped, and a tail without '=' ends the parsing.
std::vector<std::pair<std::u16string, std::u16string>> ConnectionParts(std::u16string_view text) {
  std::vector<std::pair<std::u16string, std::u16string>> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t eq = text.find(u'=', i);
    if (eq == std::u16string_view::npos) break;
    std::u16string name(text.substr(i, eq - i));
    while (!name.empty() && name.front() == u' ') name.erase(0, 1);
    std::u16string value;
    std::size_t j = eq + 1;
    if (j < text.size() && text[j] == u'"') {
      // A quoted value: doubled quotes stand for one.
      ++j;
      while (j < text.size()) {
        if (text[j] == u'"') {
          if (j + 1 < text.size() && text[j + 1] == u'"') {
            value += u'"';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += text[j++];
      }
      while (j < text.size() && text[j] != u';') ++j;
    } else {
      const std::size_t end = text.find(u';', j);
      value = std::u16string(
          text.substr(j, end == std::u16string_view::npos ? text.size() - j : end - j));
      j = end == std::u16string_view::npos ? text.size() : end;
    }
    parts.emplace_back(std::move(name), std::move(value));
    i = j + 1;
  }
  return parts;
}

void ClientFailure(ClientKind client, std::u16string message) {
  std::string utf8 = Syntax::Utf8::Encode(message);
  throw DbError(client, std::move(message), std::move(utf8));
}

// Places must be in ascending order without overlap, because each piece starts where the last
// place ended. With '-', "a=@p1 OR b=@p1" becomes "a=? OR b=?" and `order` receives 1, 1.
std::string PlacedSql(const DbCommand& command, char style, std::vector<std::uint32_t>* order) {
  std::string out;
  out.reserve(command.Sql.size() + 8);
  std::size_t at = 0;
  for (const Placeholder& place : command.Places) {
    Syntax::Utf8::AppendEncoded(std::u16string_view(command.Sql).substr(at, place.Offset - at),
                                out);
    if (style == '-') {
      out += '?';
      if (order) order->push_back(place.Number);
    } else {
      out += style;
      out += std::to_string(place.Number);
    }
    at = place.Offset + place.Length;
  }
  Syntax::Utf8::AppendEncoded(std::u16string_view(command.Sql).substr(at), out);
  return out;
}

}  // namespace Wendril::Data
