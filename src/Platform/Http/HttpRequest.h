// One HTTP request as the server read it, and the answer a handler fills in.
// Made by `HttpServer` for each request; read by the page server. Texts are
// bytes as they came over the wire (UTF-8 where they are text at all).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Wendril::Platform::Http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Fired once when the client goes away before its answer is written.
class AbortSignal {
 public:
  // Runs `action` when the client goes away (at once when it already has).
  void OnAbort(std::function<void()> action);
  void Fire();
  bool Fired() const;

 private:
  mutable std::mutex lock_;
  bool fired_ = false;
  std::vector<std::function<void()>> actions_;
};

// The body of an answer written in parts while the handler still runs (event streams, streamed
// live answers). The server gives one with every request; once a handler calls `Begin`, the
// request is answered through it and the rest of the handler's answer is ignored. Each call
// returns once the bytes are on their way, so a handler writes and flushes in one step.
class AnswerStream {
 public:
  virtual ~AnswerStream() = default;
  // Sends the status line and the headers; the body follows in chunks and the connection closes
  // after it. False when the client is gone (or a stream began already).
  virtual bool Begin(int status, const HeaderList& headers) = 0;
  // Sends one part at once; false when the client is gone.
  virtual bool Write(std::string_view bytes) = 0;
  virtual bool Begun() const = 0;
};

struct HttpRequest {
  std::string Method;
  // The request target as sent: the path and the query with its "?".
  std::string Target;
  HeaderList Headers;
  std::string Body;
  // The peer's address as text (no port); empty when unknown.
  std::string RemoteAddress;
  std::shared_ptr<AbortSignal> Abort = std::make_shared<AbortSignal>();
  // Null outside a server (requests made in process).
  std::shared_ptr<AnswerStream> Stream;

  // All values of a header (name compared ignoring ASCII case) joined with ",", or none.
  std::optional<std::string> Header(std::string_view name) const;
};

struct HttpAnswer {
  int Status = 200;
  // Sent in order; "Content-Length" is the server's own.
  HeaderList Headers;
  std::string Body;
  // A file to send instead of `Body`.
  std::optional<std::string> File;
  // Headers only (HEAD, 304): the length a body would have had, when known.
  bool NoBody = false;
  std::optional<std::uint64_t> Length;
  // Ends the connection after this answer.
  bool Close = false;
};

}  // namespace Wendril::Platform::Http
