// The live-block protocol: the signed state tokens a page carries between
// requests, the live request the browser posts and its parsed form
// (LiveEvent), the numbering of a block's handlers, and the browser runtime
// script assembled from the embedded scripts. Static; the renderer and the
// page server call it from any number of request threads.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Web {

struct PageAttribute;
struct PageElement;

// One live request after parsing.
struct LiveEvent {
  std::u16string Block;
  // Verified state values and handler arguments (maps); empty until verified.
  Core::Value State;
  Core::Value Args;
  std::optional<std::u16string> StateToken;
  std::optional<std::u16string> ArgsToken;
  // (block ID, state token) of the enclosing blocks, outermost first.
  std::vector<std::pair<std::u16string, std::u16string>> Parents;
  Core::Value Binds;
  Core::Value Event;
  // Uploaded files by input name, or null.
  Core::Value Files;
  std::optional<std::u16string> Html;
  std::int64_t Handler = -1;

  LiveEvent();
};

// The page's state can no longer be trusted or no longer fits the page: answered 409.
class LiveExpiredException : public std::runtime_error {
 public:
  LiveExpiredException() : std::runtime_error("live page expired") {}
  static constexpr std::u16string_view kMessage = u"This page has expired. Reload to continue.";
};

class PageLive {
 public:
  static std::u16string Sign(const Core::Value& value, std::optional<std::u16string_view> proof);
  // UTF-8 bytes: the payload alone, or proof, NUL, payload.
  static std::string SignedBytes(std::u16string_view payload,
                                 std::optional<std::u16string_view> proof);
  // The map a token carries; LiveExpiredException for anything else.
  static Core::Value Verify(const std::optional<std::u16string>& token,
                            std::optional<std::u16string_view> proof);
  // PageException "Invalid live request." for text that isn't JSON.
  static Core::Value ParseJson(std::u16string_view text);
  // (page address, event). With `defer_tokens` the tokens are left for the renderer.
  static std::pair<std::u16string, LiveEvent> ParseRequest(std::u16string_view body,
                                                           bool defer_tokens);
  // The block's handler attributes in number order.
  static std::vector<const PageAttribute*> Handlers(const PageElement& live);
  static std::u16string ReadScript(std::u16string_view name);
  // The browser runtime served at /_wd/live.js, built once.
  static const std::u16string& Script();
};

}  // namespace Wendril::Web
