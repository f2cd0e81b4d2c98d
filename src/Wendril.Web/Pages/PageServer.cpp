/*
 * Runs an HTTP server for one site and carries each request from its target text to a checked
 * answer and a log line. Inside Run, a request goes to the reload handler, then the application
 * handler, then the site folder; the PageResult that comes out passes ResponseProblem before
 * WriteAnswer copies it into the platform's answer. A live stream that has started skips both, as
 * its headers are already out. Requests run on the server's threads, so request handling writes to
 * the shared output only under log_lock. Run itself just waits for its token and then stops the
 * server.
 */
#include "Wendril.Web/Pages/PageServer.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Platform/Http/HttpServer.h"
#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/BrowserReload.h"
#include "Wendril.Web/Pages/LiveActionStream.h"

namespace Wendril::Web {
namespace {

using Platform::Http::HttpAnswer;
using Platform::Http::HttpRequest;

std::u16string Digits(long long value) { return Syntax::Utf8::Decode(std::to_string(value)); }

// Covers 0 to 31, 127 and 128 to 159, so a tab counts as a control character too.
bool IsControl(char16_t c) { return c < 32 || (c >= 127 && c <= 159); }

bool HasControl(std::u16string_view text) {
  for (char16_t c : text) {
    if (IsControl(c)) return true;
  }
  return false;
}

std::u16string TimeOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // Requests log from several threads, and plain localtime would share one static buffer among
  // them.
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return Syntax::Utf8::Decode(text);
}

std::u16string_view StatusStyle(int status) {
  // Tested from the highest class down, so 404 fails the first test and stops at the second;
  // statuses below 300 share the last style.
  if (status >= 500) return u"1;31";
  if (status >= 400) return u"1;33";
  if (status >= 300) return u"36";
  return u"32";
}

// The cancellation of one request: fired by a client that goes away, and by the server's own
// stop, so that stopping never waits on a running script.
struct AbortLink {
  explicit AbortLink(const Core::CancellationToken& server) : Source(server) {}
  Core::CancellationSource Source;
};

// The result as the platform's answer, with the site's headers and the reload script.
void WriteAnswer(const PageSite& site, PageRequest& request, PageResult& result,
                 const std::u16string& revision, HttpAnswer& answer) {
  // Must come before anything is copied, since it works on the result. The revision is empty when
  // nothing is watched or when the reload handler answered the request itself.
  if (!revision.empty()) BrowserReload::Inject(result, request.Method, revision);
  answer.Status = result.Status;
  // Added first so that front() below is this header. That relies on the answer having no headers
  // on entry, and lets a site's own "Server" replace it instead of being sent twice.
  answer.Headers.emplace_back("Server", "wendril");
  for (const auto& [name, value] : site.HeadersFor(result)) {
    if (Syntax::TextCase::EqualsIgnoringCase(name, u"Server")) {
      answer.Headers.front().second = Syntax::Utf8::Encode(value);
      continue;
    }
    answer.Headers.emplace_back(Syntax::Utf8::Encode(name), Syntax::Utf8::Encode(value));
  }
  for (const auto& cookie : result.Cookies) {
    // One header per cookie, because Set-Cookie values can't be joined into a comma-separated
    // list.
    answer.Headers.emplace_back("Set-Cookie", Syntax::Utf8::Encode(cookie));
  }
  bool redirect_without_body = result.Status >= 300 && result.Status <= 399 &&
                               result.Body.empty() && !result.BodyBytes && !result.File;
  bool head = request.Method == u"HEAD";
  // A 302 with nothing to send gets length 0, while a 304 is left without a length. A redirect
  // that does have a body takes the normal way below.
  if (result.Status == 304 || redirect_without_body) {
    answer.NoBody = true;
    // Without a length a kept-alive client reads the body until the connection closes.
    if (redirect_without_body) answer.Length = 0;
  } else {
    answer.Headers.emplace_back("Content-Type", Syntax::Utf8::Encode(result.ContentType));
    if (result.File) {
      answer.File = Syntax::Utf8::Encode(*result.File);
    } else if (result.BodyBytes) {
      answer.Body = *result.BodyBytes;
    } else {
      answer.Body = Syntax::Utf8::Encode(result.Body);
    }
    if (head) {
      answer.NoBody = true;
      // HEAD reports the length a GET would have, so the body is encoded first, measured in bytes
      // and then dropped: "é" counts as 2.
      answer.Length = answer.Body.size();
      std::error_code error;
      if (answer.File) answer.Length = std::filesystem::file_size(*answer.File, error);
      // On failure file_size returns the largest possible number, which must not go out as a
      // length.
      if (error) answer.Length.reset();
      answer.Body.clear();
    }
  }
}

}  // namespace

// Percent-encodes the UTF-8 bytes outside 33 to 126 and the backslash: "/a é" becomes
// "/a%20%C3%A9". A "%" stays as it is, so text that is already encoded isn't encoded twice.
std::u16string PageServer::EncodeNonAscii(std::u16string_view text) {
  bool plain = true;
  for (char16_t c : text) {
    if (c < 33 || c > 126 || c == u'\\') plain = false;
  }
  if (plain) return std::u16string(text);
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  for (unsigned char byte : Syntax::Utf8::Encode(text)) {
    if (byte < 33 || byte > 126 || byte == 92) {
      out += u'%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += static_cast<char16_t>(byte);
    }
  }
  return out;
}

// Keeps a logged request on one line and its control characters away from the terminal: an escape
// character, 27, becomes "%1B". Two hex digits are enough because the highest control character is
// 159, or 9F.
std::u16string PageServer::LogText(std::u16string_view text) {
  if (!HasControl(text)) return std::u16string(text);
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  for (char16_t c : text) {
    if (IsControl(c)) {
      out += u'%';
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::u16string> PageServer::ResponseProblem(PageResult& result) {
  if (result.Status < 100 || result.Status > 999) {
    return Digits(result.Status) +
           u" isn't an HTTP status. Use a status from 100 to 999, such as 200, 302 or 404.";
  }
  for (auto& [name, value] : result.Headers) {
    // Encoded before the checks below, so a redirect to "/café" passes as "/caf%C3%A9". A value
    // with a control character is left alone, so that the check reports it instead of a line break
    // being encoded into the address.
    if (Syntax::TextCase::EqualsIgnoringCase(name, u"Location") && !HasControl(value)) {
      value = EncodeNonAscii(value);
    }
  }
  auto check = [](std::u16string_view name,
                  std::u16string_view value) -> std::optional<std::u16string> {
    bool bad_name = name.empty();
    for (char16_t c : name) {
      if (c <= 32 || c > 126 || c == u':') bad_name = true;
    }
    if (bad_name) {
      return u"'" + std::u16string(name) +
             u"' can't be the name of a response header. Use letters, digits and hyphens.";
    }
    // Tested before the ASCII rule, so 127 to 159 get this message and only characters from 160 up
    // get the next one.
    if (HasControl(value)) {
      return u"The " + std::u16string(name) +
             u" response header has a line break or control character in its value, which HTTP "
             u"doesn't allow.";
    }
    for (char16_t c : value) {
      if (c > 126) {
        return u"The " + std::u16string(name) +
               u" response header has a character outside ASCII in its value, which HTTP doesn't "
               u"allow. Encode the value first, for example with ->url_encode().";
      }
    }
    return std::nullopt;
  };
  for (const auto& [name, value] : result.Headers) {
    if (auto problem = check(name, value)) return problem;
  }
  // The content type and the cookies are kept outside Headers but are sent as headers, so they
  // meet the same rules.
  if (auto problem = check(u"Content-Type", result.ContentType)) return problem;
  for (const auto& cookie : result.Cookies) {
    if (auto problem = check(u"Set-Cookie", cookie)) return problem;
  }
  return std::nullopt;
}

PageResult PageServer::ErrorPageText(std::u16string_view report, bool show_details) {
  PageResult result = PageResult::Bare(500);
  // The report is escaped because it may quote page source or values. Without details it is
  // ignored and the visitor gets a fixed text.
  if (show_details) {
    result.Body =
        u"<!doctype html><meta charset=\"utf-8\"><title>Wendril error</title><style>body{font:15px/"
        u"1.5 system-ui,sans-serif;margin:40px;color:#222}pre{background:#f6f4f1;padding:16px;"
        u"border-radius:8px;white-space:pre-wrap}</style><h1>Wendril error</h1><pre>" +
        Core::Values::HtmlEscape(report) + u"</pre>";
  } else {
    result.Body =
        u"<!doctype html><meta charset=\"utf-8\"><title>500 Internal Server Error</title><h1>500 "
        u"Internal Server Error</h1><p>Something went wrong on our side. Please try again "
        u"later.</p>";
  }
  return result;
}

PageResult PageServer::TimedOut(double seconds, bool show_details) {
  PageResult result =
      ErrorPageText(u"The request took longer than " + Core::Values::FormatNumber(seconds) +
                        u" seconds (http.timeout), so it was stopped.",
                    show_details);
  // ErrorPageText gives a 500; only the status changes, so with details hidden the page still
  // shows the general 500 text.
  result.Status = 503;
  result.Set(u"Retry-After", u"5");
  return result;
}

PageResult PageServer::ErrorPage(const std::exception_ptr& failure, bool show_details) {
  return ErrorPageText(Core::ErrorReport::Format(failure), show_details);
}

int PageServer::Run(PageSite& site, int port, const std::u16string& host,
                    Output::TextWriter* output, Handler handler,
                    const Core::CancellationToken& token,
                    const std::function<void(const std::u16string&)>& listening,
                    const std::optional<std::u16string>& reload_folder) {
  std::optional<Output::CliOutput> terminal;
  std::unique_ptr<BrowserReload> reload;
  if (reload_folder) reload = std::make_unique<BrowserReload>(*reload_folder);
  // Without an output there is no terminal, and both the log lines and the error reports are
  // skipped.
  if (output) terminal.emplace(output);
  std::mutex log_lock;
  const bool show_details = !site.HideErrorDetails;

  // Captures Run's locals by reference. They are declared before the server, so they are destroyed
  // after it.
  auto answer_request = [&](HttpRequest& http, HttpAnswer& answer) {
    auto start = std::chrono::steady_clock::now();
    std::u16string raw_path = Syntax::Utf8::Decode(Platform::Http::UrlText::PathOf(http.Target));
    std::u16string query = Syntax::Utf8::Decode(Platform::Http::UrlText::QueryOf(http.Target));
    // Shared with the abort callback, which may be kept longer than this call's own variables.
    auto link = std::make_shared<AbortLink>(token);
    http.Abort->OnAbort([link] { link->Source.Cancel(); });
    // For the target "/a%20b?x=1", Path is "/a b", Query is "x=1" and Url is the target as sent. A
    // bare "?" at the end stays in Url although Query is empty.
    PageRequest request{
        http,
        Syntax::Utf8::Decode(http.Method),
        Syntax::Utf8::Decode(
            Platform::Http::UrlText::Decode(Platform::Http::UrlText::PathOf(http.Target), false)),
        query,
        raw_path + (http.Target.find('?') != std::string::npos ? u"?" + query : u""),
        link->Source.Token(),
        nullptr};
    if (request.Path.empty()) request.Path = u"/";
    std::u16string headline = request.Method + u" " + raw_path + u" failed.";
    PageResult result;
    std::u16string revision;
    try {
      auto reloading =
          reload ? reload->TryHandle(request, token, result) : BrowserReload::Handled::No;
      // The reload handler has already sent its own stream, so nothing is written or logged for it
      // here.
      if (reloading == BrowserReload::Handled::Streamed) return;
      if (reloading == BrowserReload::Handled::No) {
        request.LiveStream = LiveActionStream::Negotiate(request);
        // Taken as the request starts: a change during the render makes the page reload as soon
        // as its script connects.
        if (reload) revision = reload->Snapshot().Text;
        std::optional<PageResult> handled;
        if (handler) handled = handler(request);
        // An empty optional from the handler means it left the request, which the site folder then
        // answers.
        result = handled ? std::move(*handled) : HandleRequest(site, request);
      }
    } catch (...) {
      // With the client gone there is nobody to answer, and the exception may just be the
      // cancelled script, so it isn't reported.
      if (http.Abort->Fired()) return;
      result = ErrorPage(std::current_exception(), show_details);
      if (output) {
        std::lock_guard guard(log_lock);
        Core::ErrorReport::Write(*output, headline, std::current_exception());
      }
    }
    // An action that streamed has sent its headers; the answer ends as the stream's last frame.
    const bool streamed = request.LiveStream && request.LiveStream->Started();
    if (streamed) {
      // A handler that threw after its stream started ends here too, with the error page as its
      // result.
      if (!http.Abort->Fired()) request.LiveStream->Finish(result);
    } else if (auto problem = ResponseProblem(result)) {
      // The replacement has the default content type and no headers or cookies, so it needs no
      // second check.
      result = ErrorPageText(*problem, show_details);
      if (output) {
        std::lock_guard guard(log_lock);
        Core::ErrorReport::Write(
            *output, headline, std::make_exception_ptr(Core::WendrilException(*problem, u"Page")));
      }
    }
    if (!streamed) WriteAnswer(site, request, result, revision, answer);
    if (http.Abort->Fired()) return;
    if (terminal) {
      auto elapsed =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      std::u16string shown = raw_path;
      if (!query.empty()) {
        std::u16string marked = query;
        // Stepping by 3 passes over the inserted "%23": in "a#b" the mark at 1 is replaced and the
        // search goes on at 4. Only the logged copy changes.
        for (std::size_t at = 0; (at = marked.find(u'#', at)) != std::u16string::npos; at += 3) {
          marked.replace(at, 1, u"%23");
        }
        shown += u"?" + marked;
      }
      const auto& style = terminal->Style();
      std::u16string left =
          style.Apply(TimeOfDay(), u"90") + u" " + request.Method + u" " + LogText(shown);
      std::u16string right = style.Apply(u"~ " + Digits(std::llround(elapsed)) + u"ms", u"90") +
                             u" " + style.Apply(Digits(result.Status), StatusStyle(result.Status));
      // Held until the flush, so lines of requests that finish together don't mix.
      std::lock_guard guard(log_lock);
      terminal->TwoColumn(left, right);
      output->Flush();
    }
  };

  Platform::Http::ServerLimits limits;
  // The larger of the two limits, so that neither kind of body is cut off by the other's; the
  // BodyCeiling callback below gives the ceiling for a request by its content type.
  limits.BodyBytes = std::max(site.BodyLimit, site.UploadLimit + 1114112);
  // Requests run on the server's threads.
  Core::HeapObject::ThreadStarting();
  Platform::Http::HttpServer server(
      limits, answer_request,
      [&site](const HttpRequest& headers) {
        return BodyCeiling(site, headers.Header("content-type").value_or(""));
      },
      [](int status, HttpAnswer& answer) {
        // Fills the answer directly, without WriteAnswer, so it carries only these two headers and
        // none of the site's.
        PageResult page = BodyError(status);
        answer.Headers = {{"Server", "wendril"},
                          {"Content-Type", Syntax::Utf8::Encode(page.ContentType)}};
        answer.Body = Syntax::Utf8::Encode(page.Body);
      });
  std::vector<std::string> addresses;
  if (host == u"localhost") {
    // Both loopback addresses, since a client may resolve localhost to IPv4 or to IPv6.
    addresses = {"127.0.0.1", "::1"};
  } else if (host == u"*") {
    addresses = {"0.0.0.0"};
  } else {
    addresses = {Syntax::Utf8::Encode(host)};
  }
  server.Listen(addresses, port);
  server.Start();
  // Uses the port the server reports after listening, not the one asked for.
  std::u16string address = u"http://" + host + u":" + Digits(server.Port());
  if (listening) {
    // The callback takes the place of the printed banner.
    listening(address);
  } else if (terminal) {
    std::lock_guard guard(log_lock);
    terminal->NewLine();
    terminal->Info(u"Serving [" + site.Root + u"] on [" + address + u"].");
    terminal->NewLine();
    terminal->Comment(u"  Press Ctrl+C to stop the server");
    terminal->NewLine();
    output->Flush();
  }
  while (!token.IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Reached about one 50 ms sleep after the token is cancelled. Running requests are tied to the
  // same token through AbortLink.
  server.Stop();
  return 0;
}

}  // namespace Wendril::Web
