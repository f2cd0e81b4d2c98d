/*
 * Streams the answer to a live request as JSON lines while its action still runs. Negotiate makes
 * a stream only when the request asks for one, Bind enters it in a process-wide table under its
 * request map, and Emit finds it there by that map. The first Emit sends status and headers ahead
 * of its frame; Finish then writes the page result as the last frame. Finish sends no headers
 * itself, so Started has to be checked before calling it.
 */
#include "Wendril.Web/Pages/LiveActionStream.h"

#include <map>
#include <mutex>

#include "Platform/Http/HttpRequest.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageServer.h"

namespace Wendril::Web {
namespace {

using Core::MapObject;
using Core::Value;

// Request maps to their streams. An entry holds its map, so no other map can take its address
// while the stream lives; the stream removes it when the request ends.
struct Streams {
  // Held around each use of ByMap, because the streams of all requests share this one table.
  std::mutex Lock;
  std::map<const void*, LiveActionStream*> ByMap;
};

Streams& Table() {
  static Streams streams;
  return streams;
}

}  // namespace

LiveActionStream::LiveActionStream(std::shared_ptr<Platform::Http::AnswerStream> answer)
    : answer_(std::move(answer)) {}

LiveActionStream::~LiveActionStream() {
  // A stream that was never bound has no entry. bound_ still holds the map here, so the erased key
  // is still that map's address.
  if (!bound_.IsMap()) return;
  std::lock_guard guard(Table().Lock);
  Table().ByMap.erase(bound_.As<MapObject>());
}

std::shared_ptr<LiveActionStream> LiveActionStream::Negotiate(PageRequest& request) {
  if (!request.Http.Stream || !PageServer::IsLiveRequest(request)) return nullptr;
  // A missing header compares unequal to "1", so it gives no stream either.
  if (request.Http.Header("x-wendril-stream") != "1") return nullptr;
  return std::make_shared<LiveActionStream>(request.Http.Stream);
}

void LiveActionStream::Bind(const Value& request_map) {
  if (!request_map.IsMap()) return;
  std::lock_guard guard(Table().Lock);
  // Rebinding drops the old entry while bound_ still holds the old map. Otherwise that entry would
  // outlive the stream, as the destructor erases only the latest one.
  if (bound_.IsMap()) Table().ByMap.erase(bound_.As<MapObject>());
  bound_ = request_map;
  Table().ByMap[request_map.As<MapObject>()] = this;
}

void LiveActionStream::Emit(const Value& request_map, const std::u16string& target,
                            const std::u16string& text, const std::u16string& mode, bool html) {
  if (!request_map.IsMap()) return;
  LiveActionStream* stream = nullptr;
  {
    std::lock_guard guard(Table().Lock);
    auto found = Table().ByMap.find(request_map.As<MapObject>());
    if (found != Table().ByMap.end()) stream = found->second;
  }
  if (!stream) return;
  if (!stream->started_) {
    // The headers go out with the first frame; cookies can't change after this.
    if (!stream->answer_->Begin(200, {{"Server", "wendril"},
                                      {"Content-Type", "application/x-ndjson; charset=utf-8"},
                                      {"Cache-Control", "private, no-store"},
                                      {"X-Accel-Buffering", "no"},
                                      {"X-Content-Type-Options", "nosniff"}})) {
      // started_ stays false when Begin fails, so Started() still reports that nothing went out.
      return;
    }
    stream->started_ = true;
  }
  auto frame = MapObject::Make();
  frame->Set(u"type", Value::Text(u"stream"));
  frame->Set(u"target", Value::Text(target));
  frame->Set(u"text", Value::Text(text));
  frame->Set(u"mode", Value::Text(mode));
  frame->Set(u"html", Value::Boolean(html));
  stream->WriteFrame(Value::Object(frame));
}

bool LiveActionStream::WriteFrame(const Value& frame) {
  return answer_->Write(Syntax::Utf8::Encode(Core::Values::ToJson(frame, false)) + "\n");
}

void LiveActionStream::Finish(const PageResult& result) {
  auto frame = MapObject::Make();
  frame->Set(u"type", Value::Text(u"final"));
  // The headers left with the first frame, so a cookie can no longer be sent. The result is
  // replaced by a 500 frame rather than losing the cookie silently.
  if (!result.Cookies.empty() || result.Header(u"Set-Cookie")) {
    frame->Set(u"status", Value::Number(500));
    frame->Set(u"fragment", Value::Boolean(false));
    frame->Set(u"html", Value::Text(u"A streamed action cannot change a response cookie."));
  } else {
    const std::u16string* fragment = result.Header(u"X-Wendril-Fragment");
    const std::u16string* location = result.Header(u"Location");
    // The HTTP status was already sent as 200, so the real status and any redirect target travel
    // inside the frame.
    frame->Set(u"status", Value::Number(result.Status));
    frame->Set(u"html", Value::Text(result.Body));
    frame->Set(u"fragment", Value::Boolean(fragment && *fragment == u"1"));
    frame->Set(u"location", location ? Value::Text(*location) : Value());
  }
  WriteFrame(Value::Object(frame));
}

}  // namespace Wendril::Web
