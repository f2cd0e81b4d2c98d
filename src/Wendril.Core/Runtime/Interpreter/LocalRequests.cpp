/*
 * Passes an app's requests to itself to one process-wide handler. Send and TrySendToRoutes both
 * look it up through Find, then go through Nested, which counts the nesting per thread and calls
 * the handler. With no handler Send throws, and with no answer it gives a 404, while
 * TrySendToRoutes returns nullopt for both.
 */
#include "Wendril.Core/Runtime/Interpreter/LocalRequests.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {
namespace {

std::mutex install_lock;
std::atomic<const LocalRequests::Handler*> installed{nullptr};
// Per thread, so a new thread starts at 0 unless SetDepth carries a count over.
thread_local int depth = 0;

const LocalRequests::Handler* Find() {
  if (const auto* handler = installed.load(std::memory_order_acquire)) return handler;
  // Making the HTTP package installs its handler.
  try {
    // A WendrilException here isn't passed on: the second load decides, and null means no handler.
    PackageRegistry::Shared().Get(u"Wendril.Http");
  } catch (const WendrilException&) {
  }
  return installed.load(std::memory_order_acquire);
}

}  // namespace

std::optional<std::u16string> LocalResponse::Header(std::u16string_view name) const {
  for (const auto& [key, values] : Headers) {
    // A matching key with no values is skipped and the search goes on.
    if (Syntax::TextCase::EqualsIgnoringCase(key, name) && !values.empty()) return values.front();
  }
  return std::nullopt;
}

void LocalRequests::Install(Handler handler) {
  std::lock_guard guard(install_lock);
  // The first handler stays; the lock makes this check and the store one step.
  if (installed.load()) return;
  // Set once for the process and never freed: callers read it without a lock.
  installed.store(new Handler(std::move(handler)), std::memory_order_release);
}

bool LocalRequests::Installed() { return installed.load() != nullptr; }

LocalResponse LocalRequests::Send(WendrilHost* host, const std::optional<std::u16string>& folder,
                                  const Value& request) {
  if (!Find()) {
    throw WendrilException(
        u"A path such as '/api/notes' is a request to this app, which needs Wendril.Http, and it "
        u"isn't installed. Give a full http:// address instead.",
        u"Network");
  }
  std::optional<LocalResponse> answer = Nested(host, folder, request);
  if (!answer) return LocalResponse{404, u"Not Found", u"", std::nullopt, std::nullopt, {}};
  return std::move(*answer);
}

std::optional<LocalResponse> LocalRequests::TrySendToRoutes(
    WendrilHost* host, const std::optional<std::u16string>& folder, const Value& request) {
  if (!Find()) return std::nullopt;
  // Must be set before the handler runs; a request that isn't a map goes on unmarked.
  if (auto* map = request.As<MapObject>()) map->Set(kRoutesOnly, Value::Boolean(true));
  return Nested(host, folder, request);
}

std::optional<LocalResponse> LocalRequests::Nested(WendrilHost* host,
                                                   const std::optional<std::u16string>& folder,
                                                   const Value& request) {
  const Handler* handler = Find();
  if (!handler) return std::nullopt;
  // Checked before counting up: a call at kLimit - 1 still runs, one at kLimit throws and leaves
  // the count unchanged.
  if (depth >= kLimit) {
    throw WendrilException(
        u"Requests to this app are nested more than 8 deep. Does a route call "
        u"itself with @api()?",
        u"Network");
  }
  ++depth;
  // Lowers the count even when the handler throws; otherwise failed requests would use up this
  // thread's limit.
  struct Restore {
    ~Restore() { --depth; }
  } restore;
  return (*handler)(host, folder, request);
}

int LocalRequests::Depth() { return depth; }
void LocalRequests::SetDepth(int value) { depth = value; }

}  // namespace Wendril::Core
