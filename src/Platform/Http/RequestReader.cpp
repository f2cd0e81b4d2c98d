/*
 * Runs one request held in memory through Beast's parser, copies it into `out` and puts its head
 * through `CheckHead`; parser errors and failed checks become a status, and 0 means accepted.
 */
#include "Platform/Http/RequestReader.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "Platform/Http/UrlText.h"

namespace Wendril::Platform::Http {

namespace bhttp = boost::beast::http;

int RequestReader::CheckHead(const HttpRequest& head, bool chunked, bool has_transfer_encoding) {
  if (has_transfer_encoding && !chunked) return 400;
  if (!UrlText::IsCleanTarget(head.Target)) return 400;
  return 0;
}

int RequestReader::Read(std::string_view bytes, const ServerLimits& limits, HttpRequest& out) {
  bhttp::request_parser<bhttp::string_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(limits.HeaderBytes));
  parser.body_limit(limits.BodyBytes);
  // Lets one `put` go on from the headers into the body instead of stopping between them.
  parser.eager(true);
  boost::beast::error_code ec;
  std::size_t used = 0;
  while (!parser.is_done() && used < bytes.size()) {
    std::size_t n = parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
    if (ec == bhttp::error::need_more) break;
    if (ec == bhttp::error::header_limit) return 431;
    if (ec == bhttp::error::body_limit) return 413;
    if (ec) return 400;
    if (n == 0) break;
    used += n;
  }
  // The input ended inside the head: with the default limit of 32768, 40000 bytes give 431 and 200
  // bytes give 400.
  if (!parser.is_header_done()) return bytes.size() > limits.HeaderBytes ? 431 : 400;
  if (!parser.is_done()) {
    // Tells the parser that nothing follows, so a body shorter than its declared length becomes an
    // error.
    parser.put_eof(ec);
    if (ec) return 400;
  }
  const auto& message = parser.get();
  out.Method = std::string(message.method_string());
  out.Target = std::string(message.target());
  out.Headers.clear();
  for (const auto& field : message) {
    out.Headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  if (int refusal =
          CheckHead(out, parser.chunked(), message.count(bhttp::field::transfer_encoding) > 0)) {
    return refusal;
  }
  // Filled last, so a refusal by `CheckHead` leaves `out` with the new head only.
  out.Body = message.body();
  return 0;
}

}  // namespace Wendril::Platform::Http
