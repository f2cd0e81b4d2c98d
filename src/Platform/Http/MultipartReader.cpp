/*
 * Splits a multipart/form-data body into parts that point into the caller's buffer. `Boundary`
 * takes the boundary from the content type; `Read` walks the body from delimiter to delimiter,
 * parsing each part's headers and taking the bytes up to the next delimiter as its content.
 * `Parameter` serves both, for the boundary and for a part's name and file name. Content is not
 * copied, so the body has to outlive the parts.
 */
#include "Platform/Http/MultipartReader.h"

#include <algorithm>

#include <boost/algorithm/searching/boyer_moore_horspool.hpp>

namespace Wendril::Platform::Http {
namespace {

// ASCII letters only and no locale, so the bytes of UTF-8 text pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of `name` among the ";"-separated parameters of a header value; quotes removed.
std::optional<std::string> Parameter(std::string_view value, std::string_view name) {
  // Starting at the first ";" skips the media type or disposition word itself; of repeated
  // parameters the first match wins.
  std::size_t at = value.find(';');
  while (at != std::string_view::npos) {
    std::size_t start = at + 1;
    bool quoted = false;
    std::size_t end = start;
    // A ";" inside quotes does not end a parameter: in `form-data; name="a;b"` the piece is
    // `name="a;b"`.
    while (end < value.size() && (quoted || value[end] != ';')) {
      if (value[end] == '"') quoted = !quoted;
      // Steps over the escaped character, so `\"` does not close the quotes. A quoted value cut
      // off after a backslash leaves `end` one past the size, hence the `min` below and the size
      // test before the next round.
      if (quoted && value[end] == '\\') ++end;
      ++end;
    }
    std::string_view piece = Trim(value.substr(start, std::min(end, value.size()) - start));
    std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos && SameIgnoringCase(Trim(piece.substr(0, equals)), name)) {
      std::string_view raw = Trim(piece.substr(equals + 1));
      std::string out;
      if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        raw = raw.substr(1, raw.size() - 2);
        for (std::size_t i = 0; i < raw.size(); ++i) {
          // `a\"b` between the quotes becomes `a"b`; a lone backslash at the end is kept.
          if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
          out.push_back(raw[i]);
        }
      } else {
        out = std::string(raw);
      }
      return out;
    }
    at = end < value.size() ? end : std::string_view::npos;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MultipartReader::Boundary(std::string_view content_type) {
  std::string_view media = Trim(content_type.substr(0, content_type.find(';')));
  if (!SameIgnoringCase(media, "multipart/form-data")) return std::nullopt;
  auto boundary = Parameter(content_type, "boundary");
  // RFC 2046: 1 to 70 characters.
  if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
  return boundary;
}

std::vector<MultipartPart> MultipartReader::Read(std::string_view body, std::string_view boundary,
                                                 const MultipartLimits& limits) {
  // The line break before a boundary belongs to the delimiter, so it is cut from the content that
  // precedes it.
  const std::string delimiter = "\r\n--" + std::string(boundary);
  boost::algorithm::boyer_moore_horspool<std::string::const_iterator> search(delimiter.begin(),
                                                                             delimiter.end());
  // The first delimiter may open the body without its line break.
  std::string first = "--" + std::string(boundary);
  std::size_t at;
  if (body.substr(0, first.size()) == first) {
    at = first.size();
  } else {
    auto found = search(body.begin(), body.end());
    if (found.first == body.end()) throw MultipartError("The multipart body has no boundary.");
    at = static_cast<std::size_t>(found.second - body.begin());
  }
  std::vector<MultipartPart> parts;
  for (;;) {
    // After a delimiter: "--" closes the body, else a line break opens a part.
    if (body.substr(at, 2) == "--") return parts;
    std::size_t line_end = body.find("\r\n", at);
    if (line_end == std::string_view::npos) throw MultipartError("The multipart body ends early.");
    at = line_end + 2;
    // Tested before the part is parsed: with the default limit of 1000, the 1001st part is
    // refused.
    if (parts.size() >= limits.Parts) throw MultipartError("The form passes its part limit.");
    std::size_t headers_end = body.find("\r\n\r\n", at);
    // A blank line right after the delimiter means no headers; the search for a double line break
    // would run on into later data. Such a part is then refused for its missing
    // Content-Disposition.
    bool no_headers = body.substr(at, 2) == "\r\n";
    if (no_headers) headers_end = at;
    if (headers_end == std::string_view::npos || headers_end - at > limits.PartHeaderBytes) {
      throw MultipartError(headers_end == std::string_view::npos
                               ? "The multipart body ends early."
                               : "A part's headers pass the header limit.");
    }
    MultipartPart part;
    bool disposition = false;
    std::string_view headers = body.substr(at, headers_end - at);
    while (!headers.empty()) {
      std::size_t end = headers.find("\r\n");
      std::string_view line = headers.substr(0, end);
      headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) throw MultipartError("A part header has no colon.");
      std::string_view name = Trim(line.substr(0, colon));
      std::string_view value = Trim(line.substr(colon + 1));
      if (SameIgnoringCase(name, "content-disposition")) {
        disposition = true;
        part.Name = Parameter(value, "name").value_or("");
        // Without a `filename` parameter this stays unset, which makes the part a text field for
        // the length limit below.
        part.FileName = Parameter(value, "filename");
      } else if (SameIgnoringCase(name, "content-type")) {
        part.ContentType = std::string(value);
      }
    }
    if (!disposition) throw MultipartError("A part has no Content-Disposition header.");
    std::size_t content_start = headers_end + (no_headers ? 2 : 4);
    auto found = search(body.begin() + static_cast<std::ptrdiff_t>(content_start), body.end());
    if (found.first == body.end()) throw MultipartError("The multipart body ends early.");
    std::size_t content_end = static_cast<std::size_t>(found.first - body.begin());
    part.Content = body.substr(content_start, content_end - content_start);
    if (!part.FileName && part.Content.size() > limits.ValueBytes) {
      throw MultipartError("A form value passes the value length limit.");
    }
    parts.push_back(std::move(part));
    // Continues right behind the delimiter just found, which ends this part and leads to the next
    // one or to the close.
    at = static_cast<std::size_t>(found.second - body.begin());
  }
}

}  // namespace Wendril::Platform::Http
