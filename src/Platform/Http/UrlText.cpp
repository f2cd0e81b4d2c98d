/*
 * Decodes, escapes and checks URL text byte by byte. `IsCleanTarget` splits a target with `PathOf`
 * and `QueryOf` and tests the decoded halves, so control characters written as escapes are found
 * too; `Pairs` splits first and decodes after, so an escaped separator stays data. `ResolveOnSite`
 * turns a reference into a path from the site root without decoding it. The views that `PathOf`
 * and `QueryOf` return point into the caller's text.
 */
#include "Platform/Http/UrlText.h"

#include <vector>

#include <boost/url/parse.hpp>

namespace Wendril::Platform::Http {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool HasControl(std::string_view bytes) {
  // Read as unsigned so that UTF-8 bytes from 128 up do not turn negative and count as controls.
  for (unsigned char c : bytes) {
    if (c < 32 || c == 127) return true;
  }
  return false;
}

}  // namespace

std::string UrlText::Decode(std::string_view text, bool plus_as_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Needs two characters after the "%", so a cut `%4` at the end stays as text.
    if (c == '%' && i + 2 < text.size()) {
      int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        // Decoded output is not looked at again: `%2541` gives `%41`, and `%2B` gives a "+" that
        // is not made a space.
        i += 2;
        continue;
      }
    }
    out.push_back(plus_as_space && c == '+' ? ' ' : c);
  }
  return out;
}

std::string_view UrlText::PathOf(std::string_view target) {
  return target.substr(0, target.find('?'));
}

std::string_view UrlText::QueryOf(std::string_view target) {
  std::size_t mark = target.find('?');
  return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

bool UrlText::IsCleanTarget(std::string_view target) {
  // Rules out `*` and full addresses that begin with a scheme.
  if (target.empty() || target[0] != '/') return false;
  if (!boost::urls::parse_origin_form(target)) return false;
  return !HasControl(Decode(PathOf(target), false)) && !HasControl(Decode(QueryOf(target), true));
}

std::vector<std::pair<std::string, std::optional<std::string>>> UrlText::Pairs(
    std::string_view text) {
  std::vector<std::pair<std::string, std::optional<std::string>>> pairs;
  // `a=1&&b&c=` gives a with "1", b with no value and c with an empty one; the empty piece is
  // dropped.
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      std::size_t equals = piece.find('=');
      std::string name = Decode(piece.substr(0, equals), true);
      if (!name.empty()) {
        if (equals == std::string_view::npos) {
          pairs.emplace_back(std::move(name), std::nullopt);
        } else {
          pairs.emplace_back(std::move(name), Decode(piece.substr(equals + 1), true));
        }
      }
    }
    start = end + 1;
  }
  return pairs;
}

std::string UrlText::Escape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      // The high four bits come first: a blank, byte 32, becomes `%20`, and "/" becomes `%2F`.
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::optional<std::string> UrlText::ResolveOnSite(std::string_view reference) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : reference) {
    // What browsers escape in a typed path: blanks, controls, non-ASCII bytes and a few marks.
    bool plain = c > 32 && c < 127 && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' &&
                 c != '`' && c != '{' && c != '|' && c != '}';
    // "%" counts as plain, so escapes already in the reference are not escaped twice.
    if (plain) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    }
  }
  auto parsed = boost::urls::parse_uri_reference(escaped);
  // Another site's address, or a scheme-relative one.
  if (!parsed || parsed->has_scheme() || parsed->has_authority()) return std::nullopt;
  std::string_view text = escaped;
  std::string_view path = text.substr(0, text.find_first_of("?#"));
  // Dot segments go as RFC 3986 removes them, also above the root; escaped slashes stay.
  std::vector<std::string_view> kept;
  bool trailing = false;
  // A relative reference is taken from the root, so `a/b` and `/a/b` give the same path.
  std::size_t at = path.starts_with('/') ? 1 : 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view segment = path.substr(at, slash - at);
    bool last = slash == path.size();
    if (segment == ".") {
      // A path that ends in a dot segment names a folder and keeps its slash: `/a/b/..` becomes
      // `/a/`, not `/a`.
      trailing = last;
    } else if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
      trailing = last;
    } else {
      kept.push_back(segment);
      trailing = false;
    }
    at = slash + 1;
  }
  std::string out;
  for (std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  if (trailing || out.empty()) out += '/';
  std::size_t question = text.find('?');
  // A "?" after the "#" belongs to the fragment and is dropped with it; without a "#", `find`
  // gives the largest value and the test passes.
  if (question != std::string_view::npos && question < text.find('#')) {
    out += text.substr(question, text.find('#', question) - question);
  }
  return out;
}

}  // namespace Wendril::Platform::Http
