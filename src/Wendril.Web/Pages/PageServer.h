// The page server: runs the embedded HTTP server for one site, turns each
// request into the request map, asks the application handler first and serves
// what it leaves from the site folder, checks each answer before writing it and
// logs one line per request. Static: it keeps no state between servers. The
// HTTP application uses its request reading, error pages and checks too.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "Wendril.Core/Cancellation.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Web/Pages/PageResult.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Platform::Http {
struct HttpRequest;
}
namespace Wendril::Output {
class TextWriter;
}

namespace Wendril::Web {

class LiveActionStream;

// One request as handlers see it: the platform's request, its decoded path and its raw query,
// and the token a client that goes away cancels.
struct PageRequest {
  Platform::Http::HttpRequest& Http;
  std::u16string Method;
  // Decoded; "/" when the request has none.
  std::u16string Path;
  // As sent, without "?"; empty when none.
  std::u16string Query;
  // The path as sent followed by "?" and the query when there is one.
  std::u16string Url;
  Core::CancellationToken Aborted;
  // The streamed answer of a live request that asked for one, else none.
  std::shared_ptr<LiveActionStream> LiveStream;

  std::optional<std::u16string> Header(std::u16string_view name) const;
};

// A body that could not be read: the status it answers and the reason.
class BodyFailure : public std::runtime_error {
 public:
  BodyFailure(int status, const char* message) : std::runtime_error(message), Status(status) {}
  const int Status;
};

class PageServer {
 public:
  using Handler = std::function<std::optional<PageResult>(PageRequest& request)>;

  // Serves until the token fires; 0 once stopped. Throws when the server cannot start. With a
  // folder to watch, open pages reload when a file below it changes.
  static int Run(PageSite& site, int port, const std::u16string& host, Output::TextWriter* output,
                 Handler handler, const Core::CancellationToken& token,
                 const std::function<void(const std::u16string& address)>& listening = nullptr,
                 const std::optional<std::u16string>& reload_folder = std::nullopt);

  // What the site folder answers for a request the application left.
  static PageResult HandleRequest(const PageSite& site, PageRequest& request);
  // A page file of the site rendered as a template for the request.
  static PageResult RenderPage(const PageSite& site, PageRequest& request, const PageRoute& route);
  // The browser runtime of live blocks (/_wd/live.js).
  static PageResult LiveRuntime();
  // POST /_wd/live: a live request of a page the site renders.
  static PageResult LiveEndpoint(const PageSite& site, PageRequest& request);
  static PageResult HandleLive(const PageSite& site, std::u16string_view body,
                               const Core::Value& map);
  // A POST carrying X-Wendril-Live.
  static bool IsLiveRequest(PageRequest& request);
  static PageResult StaticFile(PageRequest& request, const std::u16string& path,
                               const std::u16string& content_type);
  static std::u16string ContentTypeFor(std::u16string_view file_name);

  static PageResult ErrorPage(const std::exception_ptr& failure, bool show_details);
  static PageResult ErrorPageText(std::u16string_view report, bool show_details);
  // The 503 answer of a request that outlived its time limit.
  static PageResult TimedOut(double seconds, bool show_details);
  // A message when the result can't be written as an HTTP answer; may rewrite "Location".
  static std::optional<std::u16string> ResponseProblem(PageResult& result);
  static std::u16string EncodeNonAscii(std::u16string_view text);
  static std::u16string LogText(std::u16string_view text);
  static std::u16string ReasonPhrase(int status);

  // The request map; throws `BodyFailure`.
  static Core::Value BuildRequest(PageRequest& request, std::uint64_t upload_limit,
                                  std::uint64_t body_limit);
  // The request map of a body already read: form and files stay empty.
  static Core::Value BuildRequest(PageRequest& request, std::u16string body);
  // The request map or the answer to a body that could not be read.
  static std::pair<Core::Value, std::optional<PageResult>> ReadPageRequest(
      PageRequest& request, std::uint64_t upload_limit, std::uint64_t body_limit);
  // The same for a request that may be a live request: a live one must be JSON of at most
  // 1 MiB, or a live upload (the JSON in the field "state", the files under
  // "__wendrilLiveFiles"); its refusals are bare answers.
  static std::pair<Core::Value, std::optional<PageResult>> ReadPageRequest(
      PageRequest& request, bool live, std::uint64_t upload_limit, std::uint64_t body_limit);
  static PageResult BodyError(int status);
  static std::u16string BodyErrorMessage(int status);
  static Core::Value UrlEncodedForm(std::string_view body);
  static bool IsUrlEncodedForm(std::u16string_view content_type);
  // The largest body a request may send, read from its headers.
  static std::uint64_t BodyCeiling(const PageSite& site, const std::string& content_type);
};

}  // namespace Wendril::Web
