// The live-action commands of the web package: they record what a live block's handler asks
// for (events for other blocks, a redirect, a download, a skipped redraw) in the page context,
// which the live-block renderer turns into the answer; streamed text goes out at once.
#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Web/Package/WebPackage.h"
#include "Wendril.Web/Pages/LiveActionStream.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageContextItem.h"

namespace Wendril::Web {
namespace {

using Core::CallContext;
using Core::Value;
using Core::WendrilException;

// Bounds on what one action may send to the browser: events, their payloads and downloads.
constexpr std::size_t kEventLimit = 16;
// Lengths here are compared with u16string::size(), so they count UTF-16 code units, and an emoji
// outside the basic plane uses two. The error messages spell out the event, payload and download
// sizes, so change those texts along with the constants.
constexpr std::size_t kEventNameLimit = 80;
constexpr std::size_t kPayloadLimit = 4096;
constexpr std::size_t kDownloadNameLimit = 255;
// 12 MiB of base64 text.
constexpr std::size_t kDownloadLimit = 12582912;

// Turns a missing argument into empty text instead of throwing. A command that must have the
// argument therefore has to refuse empty text itself, as EmitEvent does for the name.
std::u16string TextAt(const CallContext& call, std::size_t index) {
  if (index >= call.Positional.size()) return u"";
  return Core::Values::ToStr(call.Positional[index]);
}

// Tells only whether an argument was passed, not what it holds. A caller that treats null like an
// omitted argument has to test for that as well. The bounds check comes first, so a true result
// also makes Positional[index] valid to read.
bool Given(const CallContext& call, std::size_t index) {
  return index < call.Positional.size() && call.Argument(index, u"") != nullptr;
}

// Covers the C0 controls, DEL and the C1 range, so tab, newline and U+0085 match while a plain
// space doesn't.
bool IsControl(char16_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Each command calls this before it reads arguments or records anything, so a call outside a
// handler throws and leaves no trace. The result refers into the host's item, while the local
// shared pointer ends with this function: the reference is good only as long as the host keeps
// that item.
PageContext& LiveAction(CallContext& call) {
  auto item =
      std::dynamic_pointer_cast<PageContextItem>(call.Owner.Host().Item(PageContextItem::kKey));
  if (!item || !item->Context.InHandler) {
    throw WendrilException(
        u"@" + std::u16string(call.Name) + u"() needs to run in a live component action.",
        u"Context");
  }
  return item->Context;
}

// Every check runs before the push at the end, so a refused event leaves the ones already recorded
// as they were.
Value EmitEvent(CallContext& call) {
  PageContext& context = LiveAction(call);
  std::u16string name = TextAt(call, 0);
  if (name.empty() || name.size() > kEventNameLimit) {
    throw WendrilException(u"An event name needs 1–80 characters.", u"Argument");
  }
  // The test comes before the push, hence >=: with 15 events recorded the 16th still passes, and
  // with 16 the next one throws.
  if (context.Events.size() >= kEventLimit) {
    throw WendrilException(u"A live action can emit up to 16 events.", u"Limit");
  }
  Value data = Given(call, 1) ? call.Positional[1] : Value();
  // The limit applies to the JSON text, quotes and punctuation included. A string of 4,094 plain
  // letters becomes 4,096 units with its quotes and just fits.
  std::u16string json = Core::Values::ToJson(data, false);
  if (json.size() > kPayloadLimit) {
    throw WendrilException(u"A live event payload can contain up to 4,096 characters.", u"Limit");
  }
  auto event = Core::MapObject::Make();
  event->Set(u"name", Value::Text(name));
  // Parsing the measured text back gives the event its own copy of the data, so changes the
  // handler makes later to the original map or list don't reach it.
  event->Set(u"data", Core::Values::ParseJson(json));
  // An explicit null target counts as no target, but an empty string is kept as a text target.
  bool targeted = Given(call, 2) && !call.Positional[2].IsNull();
  event->Set(u"target", targeted ? Value::Text(TextAt(call, 2)) : Value());
  context.Events.push_back(Value::Object(event));
  return Value();
}

Value RedirectLive(CallContext& call) {
  PageContext& context = LiveAction(call);
  std::u16string path = TextAt(call, 0);
  // One leading slash is required, so empty or relative paths fail. Browsers read "//host" as
  // another site, treat a backslash like a slash, and drop tabs and newlines while parsing, which
  // would turn "/", tab, "/host" into "//host". "/tasks?done=1" passes.
  bool on_site = path.starts_with(u'/') && !path.starts_with(u"//") &&
                 path.find(u'\\') == std::u16string::npos &&
                 std::none_of(path.begin(), path.end(), IsControl);
  if (!on_site) {
    throw WendrilException(u"A live redirect needs a path on this site, such as /account.",
                           u"Argument");
  }
  // There is one slot, so a later redirect in the same action replaces the earlier one, unlike
  // events, which add up.
  context.Redirect = path;
  return Value();
}

Value DownloadLive(CallContext& call) {
  PageContext& context = LiveAction(call);
  std::u16string name = TextAt(call, 0);
  // all_of is true for an empty range, so a missing or empty name counts as blank too.
  bool blank = std::all_of(name.begin(), name.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
  });
  bool refused = blank || name == u"." || name == u".." || name.size() > kDownloadNameLimit ||
                 name.find_first_of(u"/\\") != std::u16string::npos ||
                 std::any_of(name.begin(), name.end(), IsControl);
  if (refused) {
    throw WendrilException(u"A live download needs a filename without directory separators.",
                           u"Argument");
  }
  // The text is stored as given and not decoded here; a missing argument gives an empty string.
  // Base64 carries three bytes in four characters, so the 12 MiB limit allows about 9 MiB of file
  // content.
  std::u16string bytes = TextAt(call, 1);
  if (bytes.size() > kDownloadLimit) {
    throw WendrilException(u"A live download can contain up to 12 MiB of base64 text.", u"Limit");
  }
  auto download = Core::MapObject::Make();
  download->Set(u"name", Value::Text(name));
  download->Set(u"bytes", Value::Text(bytes));
  // Holds a single download: a second call in the same action replaces the first.
  context.Download = Value::Object(download);
  return Value();
}

// Unlike the other commands, this one records nothing in the context. The update leaves through
// Emit during the call, so an error later in the handler can't take it back.
Value StreamLive(CallContext& call) {
  PageContext& context = LiveAction(call);
  std::u16string target = TextAt(call, 0);
  // The name must match an entry of StreamTargets exactly.
  if (!context.StreamTargets.count(target)) {
    throw WendrilException(u"The stream needs a visible live-stream target in this component.",
                           u"Argument");
  }
  std::u16string mode = Given(call, 2) ? TextAt(call, 2) : u"append";
  if (mode != u"append" && mode != u"replace") {
    throw WendrilException(u"A live stream mode must be append or replace.", u"Argument");
  }
  // An omitted html argument stays false, which is what keeps streamed text literal by default.
  const bool trusted = Given(call, 3) && Core::Values::Truthy(call.Positional[3]);
  // An answer that isn't streamed drops the update.
  LiveActionStream::Emit(context.Request, target, TextAt(call, 1), mode, trusted);
  return Value();
}

// The flag is only ever set here, so repeated calls change nothing and no command in this group
// turns redrawing back on.
Value SkipRender(CallContext& call) {
  LiveAction(call).SkipRender = true;
  return Value();
}

}  // namespace

// The handlers read arguments by index, so the order in each parameter string is binding. For
// stream that is target 0, text 1, mode 2 and html 3; moving one means changing StreamLive too.
void WebPackage::RegisterLiveActions(Core::PackageBuilder& builder) {
  using Options = Core::PackageBuilder::CommandOptions;
  builder.CommandWith(u"emit_event", &EmitEvent, u"name, data?, target?",
                      Options{{},
                              u"Sends an event from a live action to the page's live blocks. A "
                              u"target limits it to one block ID.",
                              u"null"});
  builder.CommandWith(
      u"live_redirect", &RedirectLive, u"path",
      Options{{}, u"Sends the browser to a path on this site after a live action.", u"null"});
  builder.CommandWith(u"live_download", &DownloadLive, u"name, bytes: base64",
                      Options{{},
                              u"Downloads bytes from a live action as a file. Use a filename "
                              u"without directory separators.",
                              u"null"});
  builder.CommandWith(u"stream", &StreamLive, u"target, text, mode?: append|replace, html?: bool",
                      Options{{},
                              u"Sends an update to a visible live-stream target before the action "
                              u"finishes. Text is literal by default. Use mode: replace to replace "
                              u"the target's contents, or html: true for trusted HTML.",
                              u"null"});
  builder.CommandWith(u"skip_render", &SkipRender, u"",
                      Options{{},
                              u"Keeps the current HTML after a live action while saving its state "
                              u"and sending any effects.",
                              u"null"});
  builder.Examples({
      {u"@emit_event", u"@emit_event('items-changed', data: $item.id, target: 'summary')"},
      {u"@live_redirect", u"@live_redirect('/account')"},
      {u"@live_download", u"@live_download('report.txt', bytes: 'Hello'->to_base64())"},
      {u"@stream", u"@stream('progress', 'Working…', mode: replace)"},
      {u"@skip_render", u"@skip_render()"},
  });
}

}  // namespace Wendril::Web
