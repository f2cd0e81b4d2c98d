/*
 * Serves HTTP over TCP on a few event loops, while handlers run on a separate, fixed set of worker
 * threads. The calls go Listen, then Start, then Stop. An accepted connection becomes a Session on
 * one loop, which reads the header, checks the limits, reads the body and posts a job to the
 * WorkerPool. That job runs the handler and posts the answer back to the same loop, which writes
 * it and reads the next request or closes. A handler can instead stream through ChunkWriter, whose
 * parts the loop writes while the worker waits. Sessions live as long as a pending callback holds
 * them, and they share one State.
 */
#include "Platform/Http/HttpServer.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <sys/socket.h>
#include <sys/stat.h>

#include "Platform/Http/RequestReader.h"

namespace Wendril::Platform::Http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

// The worker threads: a fixed number, fed from one queue, each with the stack the limits ask
// for (std::thread can't choose one).
class WorkerPool {
 public:
  // Threads may enter Work while this loop is still starting others, so Work must not touch
  // threads_, which only the constructor and Stop use.
  WorkerPool(int count, std::size_t stack) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack);
    for (int i = 0; i < count; ++i) {
      pthread_t thread;
      auto entry = [](void* pool) -> void* {
        static_cast<WorkerPool*>(pool)->Work();
        return nullptr;
      };
      if (pthread_create(&thread, &attr, entry, this) == 0) threads_.push_back(thread);
    }
    pthread_attr_destroy(&attr);
    // A pool with fewer threads than asked for still runs. Only an empty one is an error, because
    // posted jobs would then wait for ever; a count of 0 ends here too.
    if (threads_.empty()) throw std::runtime_error("The server's worker threads could not start.");
  }
  ~WorkerPool() { Stop(); }
  // Queues a job for the next free worker and returns at once. The queue has no upper bound, and a
  // job posted after the last worker has left stays in it without running.
  void Post(std::function<void()> job) {
    {
      std::lock_guard guard(lock_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
  }
  // Lets the workers finish the queue, then joins them. A second call, such as the destructor's
  // after an explicit Stop, finds threads_ empty and joins nothing. It must not run on a worker,
  // which would be joining itself.
  void Stop() {
    {
      std::lock_guard guard(lock_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (pthread_t thread : threads_) pthread_join(thread, nullptr);
    threads_.clear();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        // The wait ends with an empty queue only when stopping, so jobs queued before Stop still
        // run before the threads leave.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs without the lock, so other workers can take jobs meanwhile. Exceptions aren't caught
      // here; the job made in Session::OnBody turns a handler's exception into a 500 itself.
      job();
    }
  }
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<pthread_t> threads_;
};

}  // namespace

// The action runs on the thread that calls Fire, or on the caller's own thread when the signal has
// already fired.
void AbortSignal::OnAbort(std::function<void()> action) {
  std::unique_lock guard(lock_);
  if (fired_) {
    // The mutex isn't recursive: an action that calls back into this signal, even just Fired,
    // would deadlock if the lock were still held.
    guard.unlock();
    action();
    return;
  }
  actions_.push_back(std::move(action));
}

void AbortSignal::Fire() {
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard guard(lock_);
    if (fired_) return;
    fired_ = true;
    // Taking the list out under the lock makes each action run once, and lets the actions run
    // below without the lock. One registered after this point sees fired_ and runs at once in
    // OnAbort.
    actions.swap(actions_);
  }
  for (auto& action : actions) action();
}

bool AbortSignal::Fired() const {
  std::lock_guard guard(lock_);
  return fired_;
}

// Two headers of the same name with values "a" and "b" give "a,b", in the order received. A header
// that is present but empty gives an empty string, not none.
std::optional<std::string> HttpRequest::Header(std::string_view name) const {
  std::optional<std::string> joined;
  for (const auto& [key, value] : Headers) {
    if (!beast::iequals(key, name)) continue;
    if (joined) {
      *joined += ",";
      *joined += value;
    } else {
      joined = value;
    }
  }
  return joined;
}

// Held by shared pointer from the server, the accept callbacks, the I/O threads and the sessions,
// so a callback that is still pending can use it.
struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  State(ServerLimits limits, Handler handler, Ceiling ceiling, Refusal refusal)
      : Limits(limits),
        Run(std::move(handler)),
        BodyCeiling(std::move(ceiling)),
        Refuse(std::move(refusal)) {}
  ServerLimits Limits;
  Handler Run;
  Ceiling BodyCeiling;
  Refusal Refuse;
  // One context per I/O thread: a shared one serialises every completion on its one queue.
  std::vector<std::unique_ptr<asio::io_context>> Contexts;
  std::atomic<std::size_t> NextContext{0};
  // Held by pointer so that an acceptor keeps its address when the vector grows: Accept's callback
  // keeps a reference to it.
  std::vector<std::unique_ptr<tcp::acceptor>> Acceptors;
  std::vector<std::thread> IoThreads;
  std::unique_ptr<WorkerPool> Workers;
  // Keep each context's run() from returning while it has nothing to do; Stop clears them.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> Guards;
  std::atomic<bool> Stopping{false};
  int BoundPort = 0;

  void Accept(tcp::acceptor& acceptor);
  // The context the next connection lives on, taken in turn.
  asio::io_context& Next() { return *Contexts[NextContext++ % Contexts.size()]; }
};

namespace {

// The whole file when it holds at most 256 KiB, else none (or when it can't be read).
std::optional<std::string> ReadSmallFile(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> text;
  // Only regular files have a size that can be relied on for reading; 262144 bytes is the 256 KiB
  // limit, itself included.
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= 262144) {
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
      // A read error or a file that shrank after fstat leaves done short of the size, so the
      // result is none and Session::Write goes on to open the file for streaming.
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (done == bytes.size()) text = std::move(bytes);
  }
  ::close(descriptor);
  return text;
}

// A streamed answer written from a worker: each part goes to the connection's event loop, and the
// worker waits until it is written, so a write is also a flush. The body is chunked and the
// connection closes after it: a stream has no length to keep the connection alive by.
class ChunkWriter : public AnswerStream {
 public:
  // Hands bytes to the event loop; the callback tells whether they were written.
  using Send =
      std::function<void(std::shared_ptr<std::string> bytes, std::function<void(bool)> done)>;
  explicit ChunkWriter(Send send) : send_(std::move(send)) {}

  bool Begin(int status, const HeaderList& headers) override {
    // The exchange lets only the first call through. begun_ stays set even when the head is then
    // rejected or can't be sent, so OnBody ends the connection instead of writing the handler's
    // ordinary answer.
    if (begun_.exchange(true)) return false;
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " +
                       std::string(bhttp::obsolete_reason(static_cast<bhttp::status>(status))) +
                       "\r\n";
    for (const auto& [name, value] : headers) {
      // A line break in a header would start a header or a body of its own.
      if (name.find_first_of("\r\n:") != std::string::npos ||
          value.find_first_of("\r\n") != std::string::npos) {
        failed_ = true;
        return false;
      }
      head += name + ": " + value + "\r\n";
    }
    head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    return Put(std::move(head));
  }

  bool Write(std::string_view bytes) override {
    if (!begun_ || failed_) return false;
    // An empty chunk would end the body.
    if (bytes.empty()) return true;
    // A chunk starts with its length in hexadecimal: 26 bytes give "1a". The longest 64-bit length
    // takes 16 digits, 2 line-break characters and the final null, 19 in all, which fits in 24.
    char size[24];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    std::string chunk = size;
    chunk.append(bytes);
    chunk += "\r\n";
    return Put(std::move(chunk));
  }

  bool Begun() const override { return begun_; }
  bool Failed() const { return failed_; }

 private:
  // Blocks the calling worker until the loop reports the write. It must not be called on the
  // connection's own event loop, for example from an action run by AbortSignal::Fire: the loop
  // would wait for a write that only it can carry out.
  bool Put(std::string bytes) {
    if (failed_) return false;
    auto done = std::make_shared<std::promise<bool>>();
    auto written = done->get_future();
    send_(std::make_shared<std::string>(std::move(bytes)),
          [done](bool ok) { done->set_value(ok); });
    // The first failure is remembered, so later writes return false without going to the loop.
    if (!written.get()) failed_ = true;
    return !failed_;
  }

  Send send_;
  std::atomic<bool> begun_{false};
  std::atomic<bool> failed_{false};
};

// One connection: reads requests one after another on its event loop (one thread each), hands each
// to the workers and writes the answer back before reading the next.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<HttpServer::State> server)
      : stream_(std::move(socket)), server_(std::move(server)) {}

  void Start() { ReadHeader(std::chrono::seconds(server_->Limits.HeaderTime)); }

 private:
  // The wait covers the whole header: HeaderTime for the first request, IdleTime for those that
  // follow on the same connection.
  void ReadHeader(std::chrono::seconds wait) {
    // A parser handles one message, so each request gets a new one. buffer_ is kept, because it
    // may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_->Limits.HeaderBytes));
    parser_->body_limit(server_->Limits.BodyBytes);
    stream_.expires_after(wait);
    bhttp::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    // The client left or stayed silent too long, so there is nobody to answer and the connection
    // just closes.
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::eof) {
      return Close();
    }
    if (ec == bhttp::error::header_limit) return Refuse(431, "Request Header Fields Too Large");
    if (ec) return Refuse(400, "Bad Request");
    auto& header = parser_->get();
    // Also replaces the AbortSignal, so actions registered for the previous request can't fire for
    // this one.
    request_ = HttpRequest{};
    request_.Method = std::string(header.method_string());
    request_.Target = std::string(header.target());
    for (const auto& field : header) {
      request_.Headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    // A transfer coding other than chunked has no end we could find: the rest of the
    // connection would be read as requests of its own.
    if (RequestReader::CheckHead(request_, parser_->chunked(),
                                 header.count(bhttp::field::transfer_encoding) > 0)) {
      return Refuse(400, "Bad Request");
    }
    // The callback can only lower the server's limit, and 0 means no limit of its own. With a
    // server limit of 100, a result of 40 gives 40, while 0 or 200 leaves 100.
    std::uint64_t ceiling = server_->Limits.BodyBytes;
    if (server_->BodyCeiling) {
      std::uint64_t own = server_->BodyCeiling(request_);
      if (own > 0 && own < ceiling) ceiling = own;
    }
    // Checked before the 100 Continue goes out, so a client that waits for it never sends a body
    // that would be refused.
    if (auto length = parser_->content_length(); length && *length > ceiling) {
      return Refuse(413, "Payload Too Large");
    }
    // A chunked body declares no length up front. The parser counts it against this limit while
    // reading, and OnBody answers 413 when it is passed.
    parser_->body_limit(ceiling);
    if (beast::iequals(header[bhttp::field::expect], "100-continue")) {
      // The text is shared with the callback because the buffer only refers to it and must outlive
      // the write.
      auto go_on = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
      stream_.expires_after(server_->Limits.WriteTime);
      asio::async_write(stream_, asio::buffer(*go_on),
                        [self = shared_from_this(), go_on](beast::error_code e, std::size_t) {
                          if (e) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    stream_.expires_after(server_->Limits.BodyTime);
    bhttp::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec == bhttp::error::body_limit) return Refuse(413, "Payload Too Large");
    if (ec == beast::error::timeout || ec == asio::error::operation_aborted) return Close();
    if (ec) return Refuse(400, "Bad Request");
    auto message = parser_->release();
    request_.Body = std::move(message.body());
    // Taken from the request's version and Connection header; Fill and Write use it to decide
    // whether the connection stays open.
    keep_alive_ = message.keep_alive();
    version_ = message.version();
    beast::error_code remote_error;
    auto remote = stream_.socket().remote_endpoint(remote_error);
    if (!remote_error) {
      auto address = remote.address();
      // An IPv4 peer on an IPv6 socket shows up as a mapped IPv6 address. Unwrapping it gives
      // handlers the same text for the same peer either way.
      if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
      }
      request_.RemoteAddress = address.to_string();
    }
    // The handler may take as long as it needs; the body's deadline must not close the connection
    // under it.
    stream_.expires_never();
    WatchForAbort();
    auto self = shared_from_this();
    auto stream = std::make_shared<ChunkWriter>(
        [self](std::shared_ptr<std::string> bytes, std::function<void(bool)> done) {
          // The worker must not touch stream_ itself: the write is posted to the connection's
          // loop, and done wakes the worker waiting in Put.
          asio::post(self->stream_.get_executor(), [self, bytes, done] {
            self->stream_.expires_after(self->server_->Limits.WriteTime);
            asio::async_write(self->stream_, asio::buffer(*bytes),
                              [self, bytes, done](beast::error_code e, std::size_t) {
                                self->stream_.expires_never();
                                done(!e);
                              });
          });
        });
    request_.Stream = stream;
    // From here until the job posts back, request_ belongs to the worker; the loop uses only its
    // Abort signal.
    server_->Workers->Post([self, stream] {
      auto answer = std::make_shared<HttpAnswer>();
      try {
        self->server_->Run(self->request_, *answer);
      } catch (...) {
        *answer = HttpAnswer{};
        answer->Status = 500;
        answer->Headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        answer->Body = "Internal Server Error";
        answer->Close = true;
      }
      // The writer's callback holds this session and the session's request holds the writer.
      // Dropping the pointer breaks that cycle, which would otherwise keep both alive.
      self->request_.Stream.reset();
      if (stream->Begun()) {
        asio::post(self->stream_.get_executor(),
                   [self, failed = stream->Failed()] { self->EndStream(failed); });
        return;
      }
      // The answer is shared because the worker's job ends before the loop gets to write it.
      asio::post(self->stream_.get_executor(), [self, answer] { self->Write(*answer); });
    });
  }

  // The last chunk of a streamed answer, then the end of the connection.
  void EndStream(bool failed) {
    StopWatching();
    if (failed) return Close();
    static const std::string kLast = "0\r\n\r\n";
    stream_.expires_after(server_->Limits.WriteTime);
    asio::async_write(
        stream_, asio::buffer(kLast),
        [self = shared_from_this()](beast::error_code, std::size_t) { self->Close(); });
  }

  // While the handler runs, a closed connection cancels the request. Bytes of a next request
  // already read end the watch: that client is still there.
  void WatchForAbort() {
    // The wait reports any readable data, and a closed connection also counts as readable. The
    // peek below tells the two apart.
    if (buffer_.size() > 0) return;
    watching_ = true;
    stream_.socket().async_wait(
        tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
          // The wait may have completed just before it was cancelled and then arrives without an
          // error, so the flag is checked as well.
          if (ec || !self->watching_) return;
          char byte;
          // Peeking leaves the byte in the socket for the next ReadHeader. A result of 0 means the
          // client has closed its side. The actions run here on the event loop, so a slow one
          // holds up the loop's other connections.
          ssize_t got =
              ::recv(self->stream_.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
          if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            self->request_.Abort->Fire();
          }
        });
  }

  // Must come before the final write starts, because cancel ends every pending operation on the
  // socket, not only the watch.
  void StopWatching() {
    if (!watching_) return;
    watching_ = false;
    beast::error_code ignored;
    stream_.socket().cancel(ignored);
  }

  // Answers without running the handler and then closes, since the rest of the request may be
  // unread and would be taken for a new one.
  void Refuse(int status, const char* reason) {
    HttpAnswer answer;
    answer.Status = status;
    answer.Headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    answer.Body = std::string(reason);
    if (server_->Refuse) server_->Refuse(status, answer);
    // The callback may shape the headers and the body, but the status is put back and the
    // connection closes whatever it set.
    answer.Status = status;
    answer.Close = true;
    version_ = 11;
    keep_alive_ = false;
    Write(answer);
  }

  template <class Body>
  void Fill(bhttp::response<Body>& response, const HttpAnswer& answer) {
    response.version(version_);
    response.result(static_cast<unsigned>(answer.Status));
    // insert keeps repeated names, so two "Set-Cookie" headers both go out; set would keep only
    // the last.
    for (const auto& [name, value] : answer.Headers) response.insert(name, value);
    response.keep_alive(keep_alive_ && !answer.Close);
  }

  void Write(const HttpAnswer& answer) {
    StopWatching();
    stream_.expires_after(server_->Limits.WriteTime);
    // Once the server is stopping, the client is told that the connection ends with this answer.
    bool close = answer.Close || !keep_alive_ || server_->Stopping;
    if (answer.File && !answer.NoBody) {
      // A small file goes out with its head in one write; a big one streams from the disk.
      if (auto small = ReadSmallFile(*answer.File)) {
        HttpAnswer whole = answer;
        // Without File the second call takes the plain body path below, so the recursion ends
        // there.
        whole.File.reset();
        whole.Body = std::move(*small);
        return Write(whole);
      }
      bhttp::file_body::value_type file;
      beast::error_code ec;
      file.open(answer.File->c_str(), beast::file_mode::scan, ec);
      if (!ec) {
        auto response = std::make_shared<bhttp::response<bhttp::file_body>>();
        Fill(*response, answer);
        if (close) response->keep_alive(false);
        response->body() = std::move(file);
        // Sets Content-Length from the body's size, which lets the client find the end of the
        // answer on a connection that stays open.
        response->prepare_payload();
        bhttp::async_write(stream_, *response,
                           [self = shared_from_this(), response, close](
                               beast::error_code e, std::size_t) { self->AfterWrite(e, close); });
        return;
      }
      // Built from nothing, so the handler's headers, which described the file, don't go out with
      // the 404.
      HttpAnswer missing;
      missing.Status = 404;
      missing.Headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
      missing.Body = "Not Found";
      return Write(missing);
    }
    if (answer.NoBody) {
      auto response = std::make_shared<bhttp::response<bhttp::empty_body>>();
      Fill(*response, answer);
      if (close) response->keep_alive(false);
      // A 304 and the 1xx answers go out without a length; for HEAD it tells the size that a GET
      // would have sent.
      if (answer.Length && answer.Status != 304 && answer.Status >= 200) {
        response->content_length(*answer.Length);
      }
      // The serializer refers to the response, so the callback holds both until the head is
      // written.
      auto serializer = std::make_shared<bhttp::response_serializer<bhttp::empty_body>>(*response);
      bhttp::async_write_header(
          stream_, *serializer,
          [self = shared_from_this(), response, serializer, close](
              beast::error_code e, std::size_t) { self->AfterWrite(e, close); });
      return;
    }
    auto response = std::make_shared<bhttp::response<bhttp::string_body>>();
    Fill(*response, answer);
    if (close) response->keep_alive(false);
    response->body() = answer.Body;
    response->prepare_payload();
    bhttp::async_write(stream_, *response,
                       [self = shared_from_this(), response, close](
                           beast::error_code e, std::size_t) { self->AfterWrite(e, close); });
  }

  void AfterWrite(beast::error_code ec, bool close) {
    if (ec || close) return Close();
    ReadHeader(server_->Limits.IdleTime);
  }

  void Close() {
    // Keeps a watch callback that is already queued from firing the abort signal.
    watching_ = false;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  // Outlives the single request: bytes read past the end of one belong to the next.
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::shared_ptr<HttpServer::State> server_;
  HttpRequest request_;
  bool keep_alive_ = false;
  // In Beast's notation, 11 is HTTP/1.1 and 10 is HTTP/1.0.
  unsigned version_ = 11;
  bool watching_ = false;
};

}  // namespace

// Each callback starts the next accept, so an acceptor has one accept pending at a time. Returning
// early when Stopping ends the chain. A failed accept makes no session, but the chain goes on.
void HttpServer::State::Accept(tcp::acceptor& acceptor) {
  acceptor.async_accept(
      Next(), [self = shared_from_this(), &acceptor](beast::error_code ec, tcp::socket socket) {
        if (self->Stopping) return;
        if (!ec) {
          // Head and file body go out in separate writes: without this the second waits for the
          // client's delayed acknowledgement of the first.
          beast::error_code ignored;
          socket.set_option(tcp::no_delay(true), ignored);
          std::make_shared<Session>(std::move(socket), self)->Start();
        }
        self->Accept(acceptor);
      });
}

HttpServer::HttpServer(ServerLimits limits, Handler handler, Ceiling ceiling, Refusal refusal)
    : state_(std::make_shared<State>(limits, std::move(handler), std::move(ceiling),
                                     std::move(refusal))) {
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1 and
  // holds a 64-core machine to 16.
  int count = state_->Limits.IoThreads > 0 ? state_->Limits.IoThreads
                                           : static_cast<int>(std::thread::hardware_concurrency());
  count = std::clamp(count, 1, 16);
  for (int i = 0; i < count; ++i) {
    // The hint of 1 tells Asio that a single thread runs this context, as Start does. The contexts
    // exist from here on because Listen needs the first one.
    state_->Contexts.push_back(std::make_unique<asio::io_context>(1));
  }
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Listen(const std::vector<std::string>& addresses, int port) {
  int bound = port;
  for (const std::string& text : addresses) {
    beast::error_code ec;
    auto address = asio::ip::make_address(text, ec);
    if (ec) throw std::runtime_error("'" + text + "' isn't an IP address: " + ec.message());
    tcp::endpoint endpoint(address, static_cast<unsigned short>(bound));
    auto acceptor = std::make_unique<tcp::acceptor>(*state_->Contexts.front());
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    // Keeps an IPv6 socket from taking IPv4 traffic too, so that both families can bind the same
    // port separately.
    if (!ec && address.is_v6()) acceptor->set_option(asio::ip::v6_only(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      // A machine without IPv6 still serves on its IPv4 loopback.
      if (address.is_v6() && addresses.size() > 1) continue;
      throw std::runtime_error("Could not listen on " + text + ":" + std::to_string(bound) + ": " +
                               ec.message());
    }
    // With port 0 the system picks a free port for the first address; later addresses then bind
    // that same number, so Port() holds for each of them.
    bound = acceptor->local_endpoint().port();
    state_->Acceptors.push_back(std::move(acceptor));
  }
  state_->BoundPort = bound;
}

int HttpServer::Port() const { return state_->BoundPort; }

// Accepts on the acceptors that Listen has opened by now. The workers come first, because a
// session posts to them as soon as it has read a request.
void HttpServer::Start() {
  state_->Workers =
      std::make_unique<WorkerPool>(state_->Limits.Workers, state_->Limits.WorkerStack);
  for (auto& context : state_->Contexts) state_->Guards.emplace_back(context->get_executor());
  for (auto& acceptor : state_->Acceptors) state_->Accept(*acceptor);
  for (auto& context : state_->Contexts) {
    state_->IoThreads.emplace_back([state = state_, io = context.get()] { io->run(); });
  }
}

void HttpServer::Stop() {
  // Only the first call does the work, so the destructor may follow an explicit Stop. It must not
  // be called from a handler or an event loop, because it joins those threads.
  if (!state_ || state_->Stopping.exchange(true)) return;
  for (auto& acceptor : state_->Acceptors) {
    beast::error_code ignored;
    acceptor->close(ignored);
  }
  // The workers end while the loops still run: a handler that is streaming waits in Put for its
  // loop to write, and with the loops stopped first this join could wait for ever.
  if (state_->Workers) state_->Workers->Stop();
  state_->Guards.clear();
  for (auto& context : state_->Contexts) context->stop();
  for (auto& thread : state_->IoThreads) {
    if (thread.joinable()) thread.join();
  }
  state_->IoThreads.clear();
}

}  // namespace Wendril::Platform::Http
