/*
 * Carries file changes to open browser tabs. Watcher events pass through OnFile and Schedule to a
 * debounce timer, whose Advance raises the counter and wakes the streams held open in TryHandle;
 * each then writes the new revision as an event. Inject is the other end, putting the script tag
 * with a revision into HTML answers. The watcher, the timer and the request threads meet at lock_,
 * which guards the counter and the disposed flag.
 */
#include "Wendril.Web/Pages/BrowserReload.h"

#include <algorithm>
#include <array>

#include <openssl/rand.h>

#include "Platform/Http/HttpRequest.h"
#include "Platform/Watch/FileWatcher.h"
#include "Platform/Watch/OneShotTimer.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageResult.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Web {
namespace {

using Syntax::TextCase::EqualsIgnoringCase;

// Files whose change shows in a browser: scripts, templates, styles, data, images and fonts.
constexpr std::u16string_view kReloadExtensions[] = {
    u".wendril", u".xml",  u".html", u".htm",  u".md",    u".css", u".js",   u".mjs",
    u".json",    u".yaml", u".yml",  u".svg",  u".png",   u".gif", u".jpeg", u".jpg",
    u".ico",     u".webp", u".avif", u".woff", u".woff2", u".ttf"};
// Build output and installed packages: their churn never reloads a page.
constexpr std::u16string_view kIgnoredFolders[] = {u"bin", u"obj", u"node_modules"};

// Waking every quarter of a second lets a stream notice the server stopping or its client
// leaving, which the tokens report only when asked.
constexpr auto kPoll = std::chrono::milliseconds(250);
// A repeated frame keeps proxies and the browser from dropping a quiet stream.
constexpr auto kKeepAlive = std::chrono::seconds(15);
// Long enough for an editor's write-then-rename to land as one change.
constexpr auto kDebounce = std::chrono::milliseconds(150);

// Judges a single path segment. The watcher's folder filter and Counts share it, so a folder left
// unwatched is also one whose files wouldn't count.
bool Ignored(std::u16string_view segment) {
  if (!segment.empty() && segment.front() == u'.') return true;
  return std::any_of(std::begin(kIgnoredFolders), std::end(kIgnoredFolders),
                     [&](std::u16string_view name) { return EqualsIgnoringCase(segment, name); });
}

// Sixteen random bytes become 32 hex digits. The counter starts at 0 in each object, so this
// prefix is what tells one server run's revisions from another's.
std::u16string Identity() {
  std::array<unsigned char, 16> bytes{};
  RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string text;
  for (unsigned char byte : bytes) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

std::u16string Decimal(std::uint32_t value) { return Syntax::Utf8::Decode(std::to_string(value)); }

// The blank line ends the event; without it the browser would go on collecting lines and deliver
// nothing.
std::string Frame(std::u16string_view revision) {
  return "data: " + Syntax::Utf8::Encode(revision) + "\n\n";
}

}  // namespace

BrowserReload::BrowserReload(const std::u16string& root) : root_(root), identity_(Identity()) {
  while (root_.size() > 1 && root_.back() == u'/') root_.pop_back();
  Core::HeapObject::ThreadStarting();
  // Made before the watcher, whose callbacks reach Schedule and need the timer.
  timer_ = std::make_unique<Platform::Watch::OneShotTimer>([this] { Advance(); });
  const std::string root_bytes = Syntax::Utf8::Encode(root_);
  // The folder filter captures its own copy of root_bytes, since it outlives this constructor. The
  // second callback brings no path and therefore schedules without asking Counts.
  watcher_ = std::make_unique<Platform::Watch::FileWatcher>(
      root_bytes, [this](const std::string& path) { OnFile(Syntax::Utf8::Decode(path)); },
      [this] { Schedule(); },
      [root_bytes](const std::string& folder) {
        // Folders whose events never count cost no watch.
        if (folder.size() <= root_bytes.size()) return false;
        // The root itself was let through above, so a project kept in a folder named bin or .site
        // is still watched.
        std::u16string name = Syntax::Utf8::Decode(folder.substr(folder.find_last_of('/') + 1));
        return Ignored(name);
      });
}

BrowserReload::~BrowserReload() { Dispose(); }

bool BrowserReload::Counts(std::u16string_view relative_path) {
  std::u16string path(relative_path);
  std::replace(path.begin(), path.end(), u'\\', u'/');
  std::u16string_view rest = path;
  std::u16string_view last;
  for (;;) {
    std::size_t slash = rest.find(u'/');
    std::u16string_view segment = rest.substr(0, slash);
    if (Ignored(segment)) return false;
    if (slash == std::u16string_view::npos) {
      last = segment;
      break;
    }
    rest.remove_prefix(slash + 1);
  }
  // Both would otherwise count through .md.
  if (EqualsIgnoringCase(last, u"AGENTS.md") || EqualsIgnoringCase(last, u"CLAUDE.md")) {
    return false;
  }
  // The last dot decides: app.min.js is .js, and page.html.tmp is .tmp, which isn't listed.
  std::size_t dot = last.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  std::u16string_view extension = last.substr(dot);
  return std::any_of(
      std::begin(kReloadExtensions), std::end(kReloadExtensions),
      [&](std::u16string_view known) { return EqualsIgnoringCase(extension, known); });
}

// With the root /srv/app, /srv/app/x.css is passed on as x.css. /srv/app2/x.css shares the prefix
// but fails the slash test, and the folder itself fails the length test, which also keeps the
// index within the string.
void BrowserReload::OnFile(const std::u16string& full_path) {
  // Paths compare as the file system does: exactly.
  if (full_path.size() <= root_.size() + 1 || full_path.compare(0, root_.size(), root_) != 0 ||
      full_path[root_.size()] != u'/') {
    return;
  }
  if (Counts(std::u16string_view(full_path).substr(root_.size() + 1))) Schedule();
}

void BrowserReload::Schedule() {
  std::lock_guard guard(lock_);
  // Checked under the lock, so an event that arrives after Dispose has set the flag can't arm the
  // timer again.
  if (disposed_ || !timer_) return;
  timer_->Arm(kDebounce);
}

void BrowserReload::Advance() {
  {
    std::lock_guard guard(lock_);
    if (disposed_) return;
    ++counter_;
  }
  // Notifying after the lock is released lets a woken stream take it at once.
  changed_.notify_all();
}

// Reads text and counter under one lock so that they belong together. A stream waits on the very
// counter it has just sent, so a change made between the write and the wait is noticed
// immediately.
BrowserReload::Revision BrowserReload::Snapshot() const {
  std::lock_guard guard(lock_);
  return {identity_ + u"-" + Decimal(counter_), counter_};
}

bool BrowserReload::WaitForChange(std::uint32_t seen, std::chrono::milliseconds limit,
                                  const Core::CancellationToken& token) const {
  // Fixed once, so waking early doesn't lengthen the total wait.
  auto until = std::chrono::steady_clock::now() + limit;
  std::unique_lock guard(lock_);
  for (;;) {
    // Tests for a difference, not for a larger number, so a counter that wraps to 0 still counts
    // as moved. Coming first, it also lets a change win over a timeout or cancellation.
    if (counter_ != seen) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= until || token.IsCancelled()) return false;
    changed_.wait_until(guard, std::min(until, now + kPoll));
  }
}

// Only Answered fills result. Streamed means the request was dealt with through its stream, and
// the call holds its thread until the stream ends.
BrowserReload::Handled BrowserReload::TryHandle(PageRequest& request,
                                                const Core::CancellationToken& stopping,
                                                PageResult& result) const {
  if (request.Method != u"GET") return Handled::No;
  if (EqualsIgnoringCase(request.Path, u"/_wendril/reload.js")) {
    result = PageResult{};
    result.ContentType = u"text/javascript; charset=utf-8";
    result.Body = std::u16string(Script());
    result.Set(u"Cache-Control", u"no-store");
    return Handled::Answered;
  }
  if (!EqualsIgnoringCase(request.Path, u"/_wendril/reload")) return Handled::No;
  auto stream = request.Http.Stream;
  // Only a socket can hold a stream open.
  if (!stream) return Handled::No;
  if (!stream->Begin(200, {{"Server", "wendril"},
                           {"Content-Type", "text/event-stream"},
                           {"Cache-Control", "no-store"},
                           {"X-Accel-Buffering", "no"}})) {
    // The request was already taken over for streaming, so a failed start isn't handed back as
    // unhandled.
    return Handled::Streamed;
  }
  while (!stopping.IsCancelled() && !request.Aborted.IsCancelled()) {
    Revision now = Snapshot();
    // The first pass sends the current revision at once. Later passes send a new one or, after 15
    // quiet seconds, the same one again, which is why the result of the wait isn't needed.
    if (!stream->Write(Frame(now.Text))) break;
    auto keep_alive = std::chrono::duration_cast<std::chrono::milliseconds>(kKeepAlive);
    // The request's token is linked to the server's, so either ends the wait.
    WaitForChange(now.Counter, keep_alive, request.Aborted);
  }
  return Handled::Streamed;
}

void BrowserReload::Inject(PageResult& result, std::u16string_view method,
                           std::u16string_view revision) {
  if (method != u"GET") return;
  // Only text held in Body can be edited here; bytes and files are left as they are.
  if (result.BodyBytes || result.File || result.Body.empty()) return;
  int status = result.Status;
  // Error pages get the tag too, so a tab showing a 500 reloads once the file is changed.
  // Redirects don't, and 204 and 205 carry no body.
  bool page_status = (status >= 200 && status <= 299) || status >= 400;
  if (!page_status || status == 204 || status == 205) return;
  std::u16string_view type = result.ContentType;
  // Drops parameters: text/html; charset=utf-8 becomes text/html.
  type = type.substr(0, type.find(u';'));
  while (!type.empty() && (type.front() == u' ' || type.front() == u'\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == u' ' || type.back() == u'\t')) type.remove_suffix(1);
  if (!EqualsIgnoringCase(type, u"text/html")) return;
  // Plain text inserted into an encoded body would corrupt it, and a disposition usually marks a
  // download.
  if (result.Header(u"Content-Encoding") || result.Header(u"Content-Disposition")) return;
  std::u16string tag = u"<script src=\"/_wendril/reload.js\" data-revision=\"" +
                       std::u16string(revision) + u"\" defer></script>";
  std::size_t at = std::u16string::npos;
  for (std::size_t from = 0; (from = Syntax::TextCase::FindIgnoringCase(
                                  result.Body, u"</body>", from)) != std::u16string::npos;
       ++from) {
    // Keeps the last match, since an earlier closing body tag may be text inside a script or
    // comment.
    at = from;
  }
  if (at == std::u16string::npos) {
    result.Body += tag;
  } else {
    result.Body.insert(at, tag);
  }
  // Both described the body before the tag was added: the length is now wrong and the ETag stands
  // for other content.
  std::erase_if(result.Headers, [](const auto& header) {
    return EqualsIgnoringCase(header.first, u"Content-Length") ||
           EqualsIgnoringCase(header.first, u"ETag");
  });
  result.Set(u"Cache-Control", u"no-store");
}

// Only the first call does the work, so the destructor may follow an explicit call.
void BrowserReload::Dispose() {
  {
    std::lock_guard guard(lock_);
    if (disposed_) return;
    disposed_ = true;
  }
  // Stopped outside the lock because a running callback may need it to finish. The watcher goes
  // first, as it is what feeds the timer.
  if (watcher_) watcher_->Stop();
  if (timer_) timer_->Stop();
}

}  // namespace Wendril::Web
