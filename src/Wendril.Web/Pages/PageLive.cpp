/*
 * Turns a value into a text token made of a Base64 payload, a dot and a Base64 MAC, turns such a
 * token back into a map, and reads the body of a live request. Sign and Verify both pass payload
 * and proof through SignedBytes and Mac, so a token holds only under the key and proof it was
 * signed with. ParseRequest either verifies both tokens at once without a proof or leaves them to
 * a caller that can build the proof. Handlers numbers handlers by their place in the element tree,
 * so both ends of a request must walk the same tree. The key and the joined script are built on
 * first use and then shared.
 */
#include "Wendril.Web/Pages/PageLive.h"

#include <mutex>

#include <openssl/crypto.h>
#include <openssl/hmac.h>

#include "Wendril.Core/Runtime/Natives/Base64Type.h"
#include "Wendril.Core/Runtime/Services/AppSecret.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageNode.h"

namespace Wendril::Web {

// The embedded browser scripts, by file name (generated from browser/*.js).
std::optional<std::string_view> EmbeddedLiveScript(std::string_view name);

namespace {

using Core::Value;

// Standard Base64 with = padding.
std::u16string Base64(std::string_view bytes) {
  const Value text =
      Core::Base64Type::EncodeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return Core::Values::ToStr(text);
}

// Standard Base64 with its padding; none for anything else.
std::optional<std::string> FromBase64(std::u16string_view text) {
  // Padded Base64 comes in groups of four characters. Empty text passes this test and decodes to
  // an empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  unsigned n = 0;
  int bits = 0;
  size_t pad = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    int v = -1;
    if (c >= u'A' && c <= u'Z') v = c - u'A';
    if (c >= u'a' && c <= u'z') v = c - u'a' + 26;
    if (c >= u'0' && c <= u'9') v = c - u'0' + 52;
    if (c == u'+') v = 62;
    if (c == u'/') v = 63;
    if (c == u'=') {
      // Padding may stand only in the last two places, so "A===" stops here at index 1, as 1 + 2 <
      // 4.
      if (i + 2 < text.size()) return std::nullopt;
      ++pad;
      continue;
    }
    // Once padding has begun, only more padding may follow: "AB=C" is refused at the C.
    if (v < 0 || pad > 0) return std::nullopt;
    // For "QQ==", 16 and 16 give n = 1040 and 12 bits; one byte, 1040 >> 4 = 65 ('A'), goes out
    // and 4 zero bits remain. "QR==" leaves 1 in those bits and fails the check at the end.
    n = (n << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((n >> bits) & 0xFF);
    }
  }
  // Canonical only: bits left over past the last byte must be zero, so that no two texts
  // decode to the same bytes (a changed last character would otherwise still verify).
  if (pad > 2 || (n & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

// The static is initialized once even when several threads arrive together, so the key is derived
// a single time.
const Core::AppSecret::Key& LiveKey() {
  static const Core::AppSecret::Key key = Core::AppSecret::For(u"wendril.live-state");
  return key;
}

// Gives the raw 32 bytes of HMAC-SHA256, not text; Sign encodes them and Verify compares them as
// they are.
std::string Mac(const std::string& bytes) {
  const auto& key = LiveKey();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest, &length);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

Value EmptyMap() { return Value::Object(Core::MapObject::Make()); }

// A missing key and an explicit null both give nullopt; other kinds of value are turned into text,
// not refused.
std::optional<std::u16string> TextOf(const Core::MapObject& map, std::u16string_view key) {
  Value item;
  if (!map.TryGet(key, item) || item.IsNull()) return std::nullopt;
  return Core::Values::ToStr(item);
}

[[noreturn]] void Refuse(std::u16string message) { throw PageException(std::move(message)); }

}  // namespace

// These four start as maps because later code takes their keys without testing the kind. Files
// stays null, which means no upload.
LiveEvent::LiveEvent()
    : State(EmptyMap()), Args(EmptyMap()), Binds(EmptyMap()), Event(EmptyMap()) {}

// The NUL marks where the proof ends. A Base64 payload holds no NUL, so bytes signed without a
// proof can't equal bytes signed with one.
std::string PageLive::SignedBytes(std::u16string_view payload,
                                  std::optional<std::u16string_view> proof) {
  if (!proof) return Syntax::Utf8::Encode(payload);
  std::string bytes = Syntax::Utf8::Encode(*proof);
  bytes.push_back('\0');
  bytes += Syntax::Utf8::Encode(payload);
  return bytes;
}

// The MAC covers the Base64 text, not the JSON, so Verify can check it before decoding anything.
std::u16string PageLive::Sign(const Value& value, std::optional<std::u16string_view> proof) {
  const std::u16string payload = Base64(Syntax::Utf8::Encode(Core::Values::ToJson(value, false)));
  return payload + u"." + Base64(Mac(SignedBytes(payload, proof)));
}

Value PageLive::Verify(const std::optional<std::u16string>& token,
                       std::optional<std::u16string_view> proof) {
  // A missing token counts as empty state only when no proof is asked for; a caller that passes a
  // proof needs a token.
  if (!token || token->empty()) {
    if (!proof) return EmptyMap();
    throw LiveExpiredException();
  }
  const size_t dot = token->rfind(u'.');
  if (dot == std::u16string::npos || dot == 0) throw LiveExpiredException();
  const std::u16string_view payload = std::u16string_view(*token).substr(0, dot);
  const std::string expected = Mac(SignedBytes(payload, proof));
  const std::optional<std::string> given = FromBase64(std::u16string_view(*token).substr(dot + 1));
  if (!given) throw LiveExpiredException();
  // Fixed time over the expected length; a length difference is simply unequal.
  const bool same = given->size() == expected.size() &&
                    CRYPTO_memcmp(given->data(), expected.data(), expected.size()) == 0;
  if (!same) throw LiveExpiredException();
  // The payload is decoded and parsed only after its MAC has matched.
  const std::optional<std::string> json = FromBase64(payload);
  if (!json) throw LiveExpiredException();
  Value value;
  try {
    value = Core::Values::ParseJsonUtf8(*json);
  } catch (const Core::WendrilException&) {
    throw LiveExpiredException();
  }
  // A signed value that isn't a map comes back as an empty map.
  return value.IsMap() ? value : EmptyMap();
}

Value PageLive::ParseJson(std::u16string_view text) {
  try {
    return Core::Values::ParseJson(text);
  } catch (const Core::WendrilException&) {
    Refuse(u"Invalid live request.");
  }
}

std::pair<std::u16string, LiveEvent> PageLive::ParseRequest(std::u16string_view body,
                                                            bool defer_tokens) {
  const Value parsed = ParseJson(body);
  const auto* map = parsed.IsMap() ? parsed.As<Core::MapObject>() : nullptr;
  if (!map) Refuse(u"Invalid live request.");
  LiveEvent event;
  std::optional<std::u16string> block = TextOf(*map, u"block");
  if (!block) Refuse(u"Live request has no block id.");
  event.Block = *block;
  Value item;
  if (map->TryGet(u"handler", item) && item.IsNumber()) {
    const double n = item.AsNumber();
    // n == n rules out NaN, and the limits keep the cast to an integer defined. Anything else
    // becomes -1, which is no handler.
    event.Handler = n == n && n > -1e15 && n < 1e15 ? static_cast<std::int64_t>(n) : -1;
  }
  event.StateToken = TextOf(*map, u"state");
  event.ArgsToken = TextOf(*map, u"args");
  if (map->TryGet(u"binds", item) && item.IsMap()) event.Binds = item;
  if (map->TryGet(u"event", item) && item.IsMap()) event.Event = item;
  if (map->TryGet(u"parents", item) && !item.IsNull()) {
    const bool listed = item.IsList() && Core::Values::ListCount(item) <= 32;
    // A parent list is accepted only when the tokens are deferred, as its state tokens are merely
    // copied here and still have to be verified. RenderLive allows the same 32 parents.
    if (!defer_tokens || !listed) Refuse(u"Invalid live component ancestry.");
    for (std::size_t i = 0; i < Core::Values::ListCount(item); ++i) {
      const Value entry = Core::Values::ListAt(item, i);
      const auto* pair = entry.IsMap() ? entry.As<Core::MapObject>() : nullptr;
      Value id;
      Value state;
      if (!pair || !pair->TryGet(u"id", id) || !pair->TryGet(u"state", state) || !id.IsText() ||
          !state.IsText()) {
        Refuse(u"Invalid live component ancestry.");
      }
      event.Parents.emplace_back(std::u16string(id.TextView()), std::u16string(state.TextView()));
    }
  }
  if (!defer_tokens) {
    event.State = Verify(event.StateToken, std::nullopt);
    event.Args = Verify(event.ArgsToken, std::nullopt);
  }
  std::u16string page = TextOf(*map, u"page").value_or(u"/");
  return {std::move(page), std::move(event)};
}

namespace {

// Walks depth first, parents before children, and an attribute's index in the result is its
// handler number. A nested live block's own attributes count here, but its content belongs to its
// own numbering.
void CollectHandlers(const PageElement& element, std::vector<const PageAttribute*>& out) {
  for (const auto& node : element.Children) {
    const PageElement* child = AsElement(node.get());
    if (!child || child->Name == u"placeholder") continue;
    for (const PageAttribute& a : child->Attributes) {
      if (a.Name.size() >= 3 && a.Name.starts_with(u"on-")) out.push_back(&a);
    }
    if (child->Name != u"live") CollectHandlers(*child, out);
  }
}

}  // namespace

std::vector<const PageAttribute*> PageLive::Handlers(const PageElement& live) {
  std::vector<const PageAttribute*> out;
  CollectHandlers(live, out);
  return out;
}

std::u16string PageLive::ReadScript(std::u16string_view name) {
  std::optional<std::string_view> text = EmbeddedLiveScript(Syntax::Utf8::Encode(name));
  if (!text) throw std::runtime_error("no embedded live script of that name");
  std::string_view bytes = *text;
  // The byte order mark goes because the text may land in the middle of the joined script.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return Syntax::Utf8::Decode(bytes);
}

const std::u16string& PageLive::Script() {
  static const std::u16string script = [] {
    std::u16string out = u"(function () {\n";
    // The opening line starts a function that these files share as their scope. live.js must stay
    // last, since its name triggers the closing line; passkeys.js follows outside the function.
    static constexpr std::u16string_view kInside[] = {
        u"live-portals.js",    u"live-hooks.js",  u"model-forms.js",
        u"live-dom.js",        u"live-sort.js",   u"live-drag.js",
        u"live-navigation.js", u"live-stream.js", u"live.js"};
    for (std::u16string_view name : kInside) {
      out += ReadScript(name);
      out += name == u"live.js" ? u"\n}());\n" : u"\n";
    }
    out += ReadScript(u"passkeys.js");
    return out;
  }();
  return script;
}

}  // namespace Wendril::Web
