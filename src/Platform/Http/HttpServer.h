// The embedded HTTP/1.1 server: listens on the given addresses, reads each
// request within the limits below and runs one handler for it on a capped pool
// of worker threads (the rest wait in a queue). Requests the server can tell
// are bad never reach the handler. The page server makes one per `serve`.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Http/HttpRequest.h"

namespace Wendril::Platform::Http {

struct ServerLimits {
  // Request line and headers together; past it the answer is 431.
  std::size_t HeaderBytes = 32 * 1024;
  // The largest body any request may send (413 past it); the handler's own
  // ceiling per request (`BodyCeiling`) may only be lower.
  std::uint64_t BodyBytes = 16 * 1024 * 1024;
  // Time for the request line and headers, for the body, for writing the answer, and how long
  // a kept-alive connection may wait for its next request.
  std::chrono::seconds HeaderTime{15};
  std::chrono::seconds BodyTime{60};
  std::chrono::seconds WriteTime{60};
  std::chrono::seconds IdleTime{30};
  // Requests handled at once; the rest queue. Each worker's stack: routed requests run
  // scripts that may recurse deeply, on the worker itself.
  int Workers = 32;
  std::size_t WorkerStack = 64 * 1024 * 1024;
  // One event loop each; 0 means one per processor (at most 16).
  int IoThreads = 0;
};

class HttpServer {
 public:
  using Handler = std::function<void(HttpRequest& request, HttpAnswer& answer)>;
  // The body ceiling of one request, read from its headers; 0 means the server's own.
  using Ceiling = std::function<std::uint64_t(const HttpRequest& headers_only)>;

  // Fills the answer to a request the server refuses itself (400, 413, 431).
  using Refusal = std::function<void(int status, HttpAnswer& answer)>;

  HttpServer(ServerLimits limits, Handler handler, Ceiling ceiling = nullptr,
             Refusal refusal = nullptr);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on each address (IP literals) at the port; throws std::runtime_error with the
  // system's message when one cannot be bound. Port 0 picks a free port (see `Port`).
  void Listen(const std::vector<std::string>& addresses, int port);
  int Port() const;
  // Serves until `Stop`; returns at once.
  void Start();
  // Stops accepting, lets running handlers finish and joins every thread.
  void Stop();

  // Shared with the connections, which outlive no server.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace Wendril::Platform::Http
