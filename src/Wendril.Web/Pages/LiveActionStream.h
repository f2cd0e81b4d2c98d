// A live answer streamed while the action runs: frames of JSON, one per line, written as the
// action emits them, then a final frame carrying the page result. One per streamed live
// request, made when the request arrives and tied to its request map, through which the web
// package's `stream` command finds it. Written by the request's interpreter thread, then by the
// page server after the render; the two never overlap.
#pragma once

#include <memory>
#include <string>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Web/Pages/PageResult.h"

namespace Wendril::Platform::Http {
class AnswerStream;
}

namespace Wendril::Web {

struct PageRequest;

class LiveActionStream {
 public:
  explicit LiveActionStream(std::shared_ptr<Platform::Http::AnswerStream> answer);
  ~LiveActionStream();
  LiveActionStream(const LiveActionStream&) = delete;
  LiveActionStream& operator=(const LiveActionStream&) = delete;

  // A stream for a live request that asks for one (X-Wendril-Stream: 1), else none.
  static std::shared_ptr<LiveActionStream> Negotiate(PageRequest& request);
  // Lets the actions answering this request map find the stream.
  void Bind(const Core::Value& request_map);
  // Writes one stream frame; nothing when the request map has no stream or the client left.
  static void Emit(const Core::Value& request_map, const std::u16string& target,
                   const std::u16string& text, const std::u16string& mode, bool html);
  // Whether the headers and a first frame went out, so the answer must end as a frame.
  bool Started() const { return started_; }
  // The final frame of a started stream.
  void Finish(const PageResult& result);

 private:
  bool WriteFrame(const Core::Value& frame);

  std::shared_ptr<Platform::Http::AnswerStream> answer_;
  Core::Value bound_;
  bool started_ = false;
};

}  // namespace Wendril::Web
