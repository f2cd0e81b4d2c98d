// The checks every request passes before a handler sees it, and a reader of
// one request from bytes in memory with the same parser, limits and checks as
// the server (for the fuzz target and tests; the server reads from sockets).
#pragma once

#include <string_view>

#include "Platform/Http/HttpRequest.h"
#include "Platform/Http/HttpServer.h"

namespace Wendril::Platform::Http {

struct RequestReader {
  // 0 when the head may be handled, else the status that refuses it: a transfer coding that
  // is not chunked (no end could be found), or a target that is not a clean origin-form path.
  static int CheckHead(const HttpRequest& head, bool chunked, bool has_transfer_encoding);
  // Reads one request; 0 with `out` filled, else the refusing status (400, 413, 431).
  static int Read(std::string_view bytes, const ServerLimits& limits, HttpRequest& out);
};

}  // namespace Wendril::Platform::Http
