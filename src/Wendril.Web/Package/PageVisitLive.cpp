// The live handlers and forms of a headless visit: the live request the browser runtime would
// send for a click, a change, a key or a submission, run in process against the file page or
// the route that served the page, with the redrawn block put back and its events delivered;
// and plain forms sent to their action as a browser sends them.
#include <algorithm>

#include "Platform/Http/UrlText.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/HandlerShorthands.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Package/PageScan.h"
#include "Wendril.Web/Package/PageVisit.h"
#include "Wendril.Web/Pages/PageLive.h"
#include "Wendril.Web/Pages/PageServer.h"
#include "Wendril.Web/Pages/PageSite.h"

namespace Wendril::Web {
namespace {

using Core::Value;
using Core::WendrilException;
using Syntax::TextCase::EqualsIgnoringCase;

// Events delivered from one action's handlers to the next run at most this deep.
constexpr int kEventHops = 15;
// The names serve twice in `Press`: to tell modifiers from the main key, and as the flags of the
// event map.
constexpr std::u16string_view kModifiers[] = {u"ctrl", u"alt", u"shift", u"meta"};

// ASCII letters, digits and "_"; a hyphen isn't a word character.
bool IsWord(char16_t c) {
  return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= u'0' && c <= u'9');
}
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The digits of `name="123"` standing as a whole word in the attribute text, or none.
std::optional<std::u16string> HandlerNumber(const PageTag& tag, std::u16string_view name) {
  std::u16string_view text = tag.Attributes;
  for (std::size_t at = text.find(name); at != std::u16string_view::npos;
       at = text.find(name, at + 1)) {
    if (at > 0 && IsWord(text[at - 1])) continue;
    std::size_t digits = at + name.size();
    // The name must be followed directly by `="`, so looking for `data-wd-on-event` passes over an
    // attribute that merely begins with it.
    if (text.substr(digits, 2) != u"=\"") continue;
    digits += 2;
    std::size_t end = digits;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') ++end;
    // An empty value, or one with anything but digits before the closing quote, doesn't count as a
    // handler, and the search goes on.
    if (end == digits || end >= text.size() || text[end] != u'"') continue;
    return std::u16string(text.substr(digits, end - digits));
  }
  return std::nullopt;
}

// A bare word in the attribute text: `checked`, `selected`, `disabled`.
bool Marks(const PageTag& tag, std::u16string_view word) {
  std::u16string_view text = tag.Attributes;
  for (std::size_t at = text.find(word); at != std::u16string_view::npos;
       at = text.find(word, at + 1)) {
    // White space must come before the word, so `data-checked` isn't taken for `checked`.
    if (at > 0 && !IsSpace(text[at - 1])) continue;
    std::size_t after = at + word.size();
    // Matches `checked`, `checked="checked"` and `checked/`, but not a longer word such as
    // `checkedness`.
    if (after == text.size() || IsSpace(text[after]) || text[after] == u'=' ||
        text[after] == u'/') {
      return true;
    }
  }
  return false;
}

std::u16string Lower(std::u16string_view text) { return Syntax::TextCase::ToLowerAscii(text); }

std::u16string ElementText(std::u16string_view html, const PageTag& tag) {
  return PageScan::Text(html.substr(tag.Start, PageScan::ElementEnd(html, tag) - tag.Start));
}

// The argument token beside a handler: its numbered one, else the element's own.
std::optional<std::u16string> ArgumentToken(const PageTag& tag, std::u16string_view handler) {
  // An element can carry several handlers, each with its own arguments: for handler 3,
  // `data-wd-args-3` comes before the shared `data-wd-args`. The token is returned still
  // HTML-encoded, and `Run` decodes it.
  if (auto own = PageScan::Attribute(tag, u"data-wd-args-" + std::u16string(handler))) {
    return std::u16string(*own);
  }
  if (auto any = PageScan::Attribute(tag, u"data-wd-args")) return std::u16string(*any);
  return std::nullopt;
}

// The event map for actions with no details of their own, such as a click.
Value TypeMap(std::u16string_view type) {
  auto map = Core::MapObject::Make();
  map->Set(u"type", Value::Text(type));
  return Value::Object(map);
}

bool IsSubmitControl(const PageTag& tag) {
  std::u16string name = Lower(tag.Name);
  std::u16string type = Lower(PageScan::Decoded(tag, u"type").value_or(u""));
  // In HTML a button without a type is a submit button.
  if (name == u"button") return type.empty() || type == u"submit";
  return name == u"input" && (type == u"submit" || type == u"image");
}

// A redrawn block in place of the old one. An answer whose root keeps the block's HTML (the
// handler skipped the redraw) brings its new root tag and the old content stays, as a browser
// keeps it.
std::u16string Redrawn(std::u16string_view old_block, std::u16string_view answer) {
  // Both blocks must begin with their root tag at index 0. With old `<div a>X</div>` and answer
  // `<div b data-wd-live-preserve></div>` the result is `<div b data-wd-live-preserve>X</div>`:
  // new root, old content, new closing tag.
  auto root = PageScan::TagAt(answer, 0);
  if (!root || !Marks(*root, u"data-wd-live-preserve")) return std::u16string(answer);
  auto old_root = PageScan::TagAt(old_block, 0);
  std::size_t old_close = old_block.rfind(u"</");
  std::size_t new_close = answer.rfind(u"</");
  // Each last closing tag must come after its own root tag; otherwise the lengths taken below
  // would wrap below zero. Blocks that don't fit are replaced by the whole answer.
  if (!old_root || old_close == std::u16string_view::npos || old_close < old_root->End() ||
      new_close == std::u16string_view::npos || new_close < root->End()) {
    return std::u16string(answer);
  }
  return std::u16string(answer.substr(0, root->End())) +
         std::u16string(old_block.substr(old_root->End(), old_close - old_root->End())) +
         std::u16string(answer.substr(new_close));
}

// Goes through UTF-8 because percent-encoding works on bytes.
std::u16string Escape(std::u16string_view text) {
  return Syntax::Utf8::Decode(Platform::Http::UrlText::Escape(Syntax::Utf8::Encode(text)));
}

}  // namespace

// Maps the method names to actions on the page; false leaves the name unknown to the caller. An
// action that fails raises, so reaching the result means it ran.
bool PageVisit::TryCallLive(Core::CallContext& call, std::u16string_view name, Value& result) {
  if (name == u"click" || name == u"change") {
    // The null event map makes `Fire` build one holding just the event's type.
    Fire(call, name, Label(call), Value());
  } else if (name == u"press") {
    Press(call);
  } else if (name == u"submit") {
    Submit(call);
  } else if (name == u"fill") {
    Fill(call);
  } else {
    return false;
  }
  // The result is this same visit, so actions can be chained, such as a `fill` followed by a
  // `submit`.
  result = Value::Borrowed(this);
  return true;
}

void PageVisit::Press(Core::CallContext& call) {
  std::vector<std::u16string> keys;
  if (!call.Positional.empty()) {
    const Value& given = Core::Values::Unwrap(call.Positional[0]);
    if (given.IsList()) {
      for (const Value& key : given.As<Core::ListObject>()->Snapshot()) {
        keys.push_back(Lower(Core::Values::ToStr(key)));
      }
    } else {
      keys.push_back(Lower(Core::Values::ToStr(given)));
    }
  }
  auto modifier = [](const std::u16string& key) {
    return std::find(std::begin(kModifiers), std::end(kModifiers), key) != std::end(kModifiers);
  };
  // Searches from the end, so the last key that isn't a modifier is the main one: ['ctrl', 's']
  // gives "s" with `ctrl` true. Modifiers alone, or no key at all, raise.
  auto main = std::find_if(keys.rbegin(), keys.rend(), [&](const auto& k) { return !modifier(k); });
  if (main == keys.rend()) {
    throw WendrilException(
        u"->press() needs a key, such as press('enter') or press(['ctrl', 's']).", u"Argument");
  }
  auto map = Core::MapObject::Make();
  map->Set(u"type", Value::Text(u"keydown"));
  // A key that `KeyName` has no name for is sent as given, in lower case.
  map->Set(u"key", Value::Text(Syntax::HandlerShorthands::KeyName(*main).value_or(*main)));
  for (std::u16string_view name : kModifiers) {
    // All four flags are set, true or false, so a handler can read each one without checking that
    // it exists.
    map->Set(name, Value::Boolean(std::find(keys.begin(), keys.end(), name) != keys.end()));
  }
  std::optional<std::u16string> label;
  if (const Value* in = call.Argument(1, u"in"); in && in->IsText()) {
    std::u16string_view text = in->TextView();
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    // A blank `in` counts as none, and the first element with a keydown handler is used.
    if (!text.empty()) label = std::u16string(text);
  }
  Fire(call, u"keydown", label, Value::Object(map));
}

// A live submit handler comes before a plain form. With neither, control reaches `Fire`, which
// finds no handler and raises the message for the missing form.
void PageVisit::Submit(Core::CallContext& call) {
  std::optional<std::u16string> label;
  if (call.Argument(0, u"text")) label = Label(call);
  if (!HasHandler(u"submit", label)) {
    if (auto form = PlainForm(label)) return SubmitForm(call, *form, label);
  }
  Fire(call, u"submit", label, Value());
}

// Stores the value and sends nothing: `Run` takes bound values with the next live request, and
// `SubmitForm` takes form values. The field may be written with or without "$" at its ends.
void PageVisit::Fill(Core::CallContext& call) {
  std::u16string field = call.Positional.empty() ? u"" : Core::Values::ToStr(call.Positional[0]);
  while (!field.empty() && field.front() == u'$') field.erase(0, 1);
  while (!field.empty() && field.back() == u'$') field.pop_back();
  // The name is compared with the raw page text, where it stands HTML-escaped.
  const std::u16string escaped = Core::Values::HtmlEscape(field);
  const Value* given = call.Argument(1, u"value");
  Value value = given ? *given : Value();
  if (Html.find(u"data-wd-bind=\"" + escaped + u"\"") != std::u16string::npos) {
    // Removing the earlier entry makes the last fill of a field win. A field found as a live
    // binding is stored there and isn't looked up by name.
    std::erase_if(BoundValues, [&](const auto& bound) { return bound.first == field; });
    BoundValues.emplace_back(field, value);
  } else if (Html.find(u"name=\"" + escaped + u"\"") != std::u16string::npos) {
    std::erase_if(FormValues, [&](const auto& typed) { return typed.first == field; });
    // Kept as text because a form sends text; bound values keep their type for the JSON request.
    FormValues.emplace_back(field, Core::Values::ToStr(value));
  } else {
    throw WendrilException(u"->fill('" + field + u"', ...): the page has no input bound to " +
                               field + u" or named " + field + u".",
                           u"NotFound");
  }
}

bool PageVisit::HasHandler(std::u16string_view event,
                           const std::optional<std::u16string>& label) const {
  const std::u16string attribute = u"data-wd-on-" + std::u16string(event);
  for (const PageTag& tag : PageScan::Tags(Html)) {
    if (!HandlerNumber(tag, attribute)) continue;
    // Containing the label is enough, as in `Fire` for a submission: the text of a form holds its
    // button's words among others.
    if (!label || ElementText(Html, tag).find(*label) != std::u16string::npos) return true;
  }
  return false;
}

// Finds the element to act on, then the live block around it, and hands both to `Run`. The tags
// are views into `Html`, so they are used up to the call to `Run`, which may replace that text.
void PageVisit::Fire(Core::CallContext& call, std::u16string_view event,
                     const std::optional<std::u16string>& label, Value event_map) {
  const std::u16string attribute = u"data-wd-on-" + std::u16string(event);
  std::vector<PageTag> tags = PageScan::Tags(Html);
  const PageTag* chosen = nullptr;
  std::u16string handler;
  for (const PageTag& tag : tags) {
    auto number = HandlerNumber(tag, attribute);
    if (!number) continue;
    // Without a label, the first element with a handler for the event is taken.
    bool candidate = !label;
    if (label) {
      std::u16string text = ElementText(Html, tag);
      // An input has no text of its own, so the words of the label around it are used, as in
      // `<label>Done <input type="checkbox"></label>`.
      if (text.empty()) text = PageScan::EnclosingLabel(Html, tag.Start).value_or(u"");
      // Clicks, changes and keys need the exact text, so 'Add' doesn't pick 'Add all'. A form
      // matches when its text contains the label.
      candidate =
          text == *label || (event == u"submit" && text.find(*label) != std::u16string::npos);
      for (std::u16string_view name : {u"aria-label", u"title", u"placeholder"}) {
        // An absent attribute compares unequal to any label, so it can't match by accident.
        if (!candidate) candidate = PageScan::Attribute(tag, name) == *label;
      }
    }
    if (candidate) {
      chosen = &tag;
      handler = *number;
      break;
    }
  }
  const std::u16string display = Display(call);
  if (!chosen) {
    if (event == u"submit" && !label) {
      throw WendrilException(display + u": the page has no form with on-submit.", u"NotFound");
    }
    throw WendrilException(
        display +
            (label ? u": nothing on the page with the text '" + *label + u"' has on-"
                   : u": nothing on the page has on-") +
            std::u16string(event) + u".",
        u"NotFound");
  }
  const PageTag* block = nullptr;
  for (const PageTag& tag : tags) {
    if (tag.Start >= chosen->Start) break;
    // Blocks come in document order, so the last one that still reaches past the element is the
    // innermost.
    if (PageScan::IsBlock(tag) && PageScan::ElementEnd(Html, tag) > chosen->Start) block = &tag;
  }
  if (!block) {
    throw WendrilException(
        display +
            (label ? u": '" + *label + u"'" : u": its on-" + std::u16string(event) + u" element") +
            u" isn't inside a live block, so it has nothing to run.",
        u"Context");
  }
  if (event_map.IsNull()) event_map = TypeMap(event);
  // The block is passed as an offset, which `Run` resolves again. The hop count starts at 0 for an
  // action made by the test.
  Run(call, event, label, block->Start, handler, ArgumentToken(*chosen, handler), event_map, 0);
}

// Collects what the block's handler needs into one JSON request, sends it to the page's route or
// to the file page, puts the answer in place and delivers the events it brought. `block_start`
// must be the index of an opening tag in the current `Html`, since the tag is read without a
// check.
void PageVisit::Run(Core::CallContext& call, std::u16string_view event,
                    const std::optional<std::u16string>& label, std::size_t block_start,
                    std::u16string_view handler, const std::optional<std::u16string>& token,
                    const Value& event_map, int hop) {
  const PageTag block = *PageScan::TagAt(Html, block_start);
  const std::size_t block_end = PageScan::ElementEnd(Html, block);
  const std::u16string_view block_html =
      std::u16string_view(Html).substr(block.Start, block_end - block.Start);
  std::vector<std::u16string> sent;
  auto binds = Core::MapObject::Make();
  for (const auto& [name, value] : BoundValues) {
    // Sends the values whose input lies in this block. Values filled in for other blocks stay
    // stored until one of those runs.
    if (block_html.find(u"data-wd-bind=\"" + Core::Values::HtmlEscape(name) + u"\"") ==
        std::u16string_view::npos) {
      continue;
    }
    binds->Set(name, value);
    sent.push_back(name);
  }
  auto parents = Core::ListObject::Make();
  for (const PageTag& tag : PageScan::Tags(Html)) {
    if (tag.Start >= block.Start) break;
    // Skips blocks that ended before this one. Those left enclose it, so the list runs from the
    // outermost to the innermost.
    if (!PageScan::IsBlock(tag) || PageScan::ElementEnd(Html, tag) <= block.Start) continue;
    auto parent = Core::MapObject::Make();
    parent->Set(u"id", Value::Text(PageScan::Decoded(tag, u"data-wd-live").value_or(u"")));
    parent->Set(u"state", Value::Text(PageScan::Decoded(tag, u"data-wd-state").value_or(u"")));
    parents->Append(Value::Object(parent));
  }
  const std::optional<std::u16string> route = PageScan::Decoded(block, u"data-wd-route");
  auto request = Core::MapObject::Make();
  request->Set(u"page", Value::Text(Path));
  request->Set(u"block", Value::Text(PageScan::Decoded(block, u"data-wd-live").value_or(u"")));
  double number = 0;
  // Builds the number digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. The handler text must
  // therefore be all digits.
  for (char16_t digit : handler) number = number * 10 + (digit - u'0');
  request->Set(u"handler", Value::Number(number));
  request->Set(u"state", Value::Text(PageScan::Decoded(block, u"data-wd-state").value_or(u"")));
  // A handler without arguments sends null, not empty text.
  request->Set(u"args", token ? Value::Text(PageScan::Decode(*token)) : Value());
  request->Set(u"binds", Value::Object(binds));
  request->Set(u"event", event_map);
  // The enclosing blocks are sent when there are any and the block names a route; a file page's
  // request goes without them.
  if (parents->Count() > 0 && route) request->Set(u"parents", Value::Object(parents));
  const std::u16string json = Core::Values::ToJson(Value::Object(request), false);
  // Read now as a copy, because the answer may change the root tag before its events are
  // delivered.
  const std::optional<std::u16string> source = PageScan::Decoded(block, u"id");
  const std::u16string what = label.value_or(std::u16string(event));
  // Called after the request succeeds. A failure raises first, so the filled values are still
  // there for another try.
  auto forget_sent = [&] {
    std::erase_if(BoundValues, [&](const auto& bound) {
      return std::find(sent.begin(), sent.end(), bound.first) != sent.end();
    });
  };
  if (route) {
    bool deliver = FireRouted(call, what, json, *route, block.Start, block_end);
    forget_sent();
    // False means the visit has moved to a whole page, so `block_start` no longer points at this
    // block and there are no events of it to deliver.
    if (!deliver) return;
  } else {
    PageResult answer = PageServer::HandleLive(*Site, json, Value::Object(Core::MapObject::Make()));
    Status = answer.Status;
    if (answer.Status != 200) {
      throw WendrilException(Display(call) + u" on '" + what + u"' failed (" +
                                 Syntax::Utf8::Decode(std::to_string(answer.Status)) + u"): " +
                                 answer.Body,
                             u"Http");
    }
    forget_sent();
    // `Redrawn` builds its own string from the old block before the replacement starts;
    // `block_html` and the views in `block` mustn't be read after this line.
    Html.replace(block.Start, block_end - block.Start, Redrawn(block_html, answer.Body));
  }
  // The new block starts where the old one did, so the same offset finds its root.
  DeliverEvents(call, block_start, source, hop);
}

// Sends the live request to the route that served the page. True means the block was replaced in
// place and its events are due; false means the visit settled on a page through `FollowRedirects`.
bool PageVisit::FireRouted(Core::CallContext& call, std::u16string_view what,
                           const std::u16string& json, const std::u16string& route,
                           std::size_t start, std::size_t end) {
  auto answer = Routed(u"POST", Path, json,
                       {{u"content-type", u"application/json"}, {u"x-wendril-live", route}});
  if (!answer) {
    throw WendrilException(Display(call) + u": " + Path + u" has no route any more, so '" +
                               std::u16string(what) + u"' has nothing to run.",
                           u"NotFound");
  }
  // Recorded before the outcome is judged, so after a failure the visit shows the failing status
  // while `Html` keeps the old page.
  Status = answer->Status;
  if (answer->Status >= 200 && answer->Status <= 299) {
    if (answer->Header(u"X-Wendril-Fragment") == u"1") {
      // The new text is complete before the replacement begins, so reading the old block from the
      // string being changed does no harm.
      Html.replace(start, end - start,
                   Redrawn(std::u16string_view(Html).substr(start, end - start), answer->Body));
      return true;
    }
    // A whole page instead of the block: the visit moves on to the page as it is now.
    if (auto again = Routed(u"GET", Path, std::nullopt, {})) answer = std::move(again);
    // When the GET finds no route, the visit settles on the answer to the POST instead.
    FollowRedirects(std::move(*answer));
    return false;
  }
  if (answer->Status >= 300 && answer->Status <= 399) {
    FollowRedirects(std::move(*answer));
    return false;
  }
  throw WendrilException(Display(call) + u" on '" + std::u16string(what) + u"' failed (" +
                             Syntax::Utf8::Decode(std::to_string(answer->Status)) + u"): " +
                             answer->Body,
                         u"Http");
}

// Reads the events from the redrawn root and runs the listeners of matching blocks. `Run` calls
// this method and this method calls `Run`, with the hop count one higher each time, so events
// raised by listeners are delivered in turn, depth first.
void PageVisit::DeliverEvents(Core::CallContext& call, std::size_t block_start,
                              const std::optional<std::u16string>& source, int hop) {
  auto root = PageScan::TagAt(Html, block_start);
  if (!root) return;
  auto raw = PageScan::Attribute(*root, u"data-wd-events");
  if (!raw) return;
  // A copy is needed here because the erase below changes the text that `raw` points into.
  const std::u16string events_text = PageScan::Decode(*raw);
  // Cut out, so a later scan doesn't deliver the same events again.
  const std::size_t value_at = static_cast<std::size_t>(raw->data() - Html.data());
  // Removes the attribute with the space before it. In `<div data-wd-events="[]">` the value is at
  // 21 and the name at 5, the space moves the cut to 4, and 21 + 2 + 1 - 4 = 20 characters go,
  // leaving `<div>`.
  std::size_t cut = value_at - std::u16string_view(u"data-wd-events=\"").size();
  if (cut > 0 && IsSpace(Html[cut - 1])) --cut;
  Html.erase(cut, value_at + raw->size() + 1 - cut);
  // Checked after the cut, so events past the limit are dropped and not left on the page. Hops 0
  // to 15 deliver; the events of a handler run at hop 16 end here.
  if (hop > kEventHops) return;
  Value events = PageLive::ParseJson(events_text);
  // Anything but a list is ignored, and so are entries in it that aren't maps.
  if (!events.IsList()) return;
  for (const Value& item : events.As<Core::ListObject>()->Snapshot()) {
    if (!item.IsMap()) continue;
    auto* event = item.As<Core::MapObject>();
    Value name_value, target_value, data;
    event->TryGet(u"name", name_value);
    event->TryGet(u"target", target_value);
    event->TryGet(u"data", data);
    const std::u16string name = name_value.IsNull() ? u"" : Core::Values::ToStr(name_value);
    std::optional<std::u16string> target;
    if (!target_value.IsNull()) target = Core::Values::ToStr(target_value);
    // The identities are copied before any listener runs. Each run may change `Html`, which would
    // leave tags or offsets kept from this scan pointing at the wrong text.
    std::vector<std::u16string> identities;
    for (const PageTag& tag : PageScan::Tags(Html)) {
      if (PageScan::IsBlock(tag)) identities.push_back(*PageScan::Decoded(tag, u"data-wd-live"));
    }
    for (const std::u16string& identity : identities) {
      std::optional<PageTag> block;
      for (const PageTag& tag : PageScan::Tags(Html)) {
        if (PageScan::IsBlock(tag) && PageScan::Decoded(tag, u"data-wd-live") == identity) {
          block = tag;
          break;
        }
      }
      // An earlier listener may have removed this block, or moved the visit to another page.
      if (!block) continue;
      // With a target, the block whose `id` equals it gets the event; without one, every block is
      // asked, the sender included.
      if (target && PageScan::Decoded(*block, u"id") != *target) continue;
      std::optional<PageTag> listener;
      std::u16string handler;
      // Leaves out the tags of nested blocks: those have their own identity in the list and would
      // otherwise hear the event through the wrong block.
      for (const PageTag& tag : PageScan::OwnedBy(Html, *block)) {
        auto number = PageScan::Attribute(tag, u"data-wd-on-event");
        if (!number) continue;
        auto wanted = PageScan::Decoded(tag, u"event-name");
        // A listener without `event-name` takes every event. The first that fits is used, so a
        // block runs at most one listener per event.
        if (wanted && *wanted != name) continue;
        listener = tag;
        handler = std::u16string(*number);
        break;
      }
      if (!listener) continue;
      auto delivered = Core::MapObject::Make();
      delivered->Set(u"type", Value::Text(u"component"));
      delivered->Set(u"name", Value::Text(name));
      delivered->Set(u"data", data);
      delivered->Set(u"source", source ? Value::Text(*source) : Value());
      delivered->Set(u"hop", Value::Number(hop + 1));
      // The event's name serves as the label, so a failure message says which event was being
      // delivered.
      Run(call, u"event", name, block->Start, handler, ArgumentToken(*listener, handler),
          Value::Object(delivered), hop + 1);
    }
  }
}

// Picks by the strongest hint first: a form with the named button, then one with a field the test
// filled in, then the only form of the page. With several forms and no hint it gives none, and
// `Submit` goes on to `Fire`.
std::optional<std::size_t> PageVisit::PlainForm(const std::optional<std::u16string>& label) const {
  std::vector<std::size_t> forms;
  for (const PageTag& tag : PageScan::Tags(Html)) {
    if (EqualsIgnoringCase(tag.Name, u"form")) forms.push_back(tag.Start);
  }
  if (label) {
    for (std::size_t form : forms) {
      if (SubmitButton(form, label)) return form;
    }
    return std::nullopt;
  }
  for (std::size_t form : forms) {
    for (const PageTag& tag : PageScan::Inside(Html, *PageScan::TagAt(Html, form))) {
      auto name = PageScan::Decoded(tag, u"name");
      // One filled field is enough, and the first form in document order that has one wins.
      if (name && std::any_of(FormValues.begin(), FormValues.end(),
                              [&](const auto& typed) { return typed.first == *name; })) {
        return form;
      }
    }
  }
  if (forms.size() == 1) return forms.front();
  return std::nullopt;
}

// Also tells whether a form has the named button at all, which is how `PlainForm` uses it. `form`
// must be the index of an opening tag in `Html`.
std::optional<std::size_t> PageVisit::SubmitButton(
    std::size_t form, const std::optional<std::u16string>& label) const {
  for (const PageTag& tag : PageScan::Inside(Html, *PageScan::TagAt(Html, form))) {
    if (!IsSubmitControl(tag)) continue;
    // Without a label, the first submit control counts as the one pressed.
    if (!label) return tag.Start;
    // A button shows its content, while an input shows its `value`. The shown text, `aria-label`
    // or `title` must equal the label exactly.
    std::u16string text = EqualsIgnoringCase(tag.Name, u"button")
                              ? ElementText(Html, tag)
                              : PageScan::Decoded(tag, u"value").value_or(u"");
    if (text == *label || PageScan::Decoded(tag, u"aria-label") == *label ||
        PageScan::Decoded(tag, u"title") == *label) {
      return tag.Start;
    }
  }
  return std::nullopt;
}

// Gathers the fields in document order, overlays the values from `fill`, sends the request and
// settles on the answer. The form's HTML supplies what the test left alone.
void PageVisit::SubmitForm(Core::CallContext& call, std::size_t form_start,
                           const std::optional<std::u16string>& label) {
  const std::optional<std::size_t> chosen = SubmitButton(form_start, label);
  const PageTag form = *PageScan::TagAt(Html, form_start);
  // The pointer refers into `FormValues` and is good until the clear after the request; null means
  // the field wasn't filled.
  auto typed = [&](const std::u16string& name) -> const std::u16string* {
    for (const auto& [key, value] : FormValues) {
      if (key == name) return &value;
    }
    return nullptr;
  };
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  const std::vector<PageTag> inside = PageScan::Inside(Html, form);
  for (const PageTag& tag : inside) {
    std::u16string name = PageScan::Decoded(tag, u"name").value_or(u"");
    // A field without a name or with `disabled` isn't sent.
    if (name.empty() || Marks(tag, u"disabled")) continue;
    const std::u16string element = Lower(tag.Name);
    const std::u16string type = Lower(PageScan::Decoded(tag, u"type").value_or(u""));
    std::optional<std::u16string> value;
    if (element == u"input") {
      if (type == u"submit" || type == u"image" || type == u"button" || type == u"reset" ||
          type == u"file") {
        // Of the buttons, just the one pressed is sent, which lets the application tell several
        // submit buttons apart. With no button found, `chosen` equals no start.
        if (chosen == tag.Start) value = PageScan::Decoded(tag, u"value").value_or(u"");
      } else if ((type == u"checkbox" || type == u"radio") && !typed(name) &&
                 !Marks(tag, u"checked")) {
        // Left unchecked: a browser sends nothing for it.
      } else if (type == u"checkbox" || type == u"radio") {
        // Reached when the box is checked in the HTML or was filled by the test. HTML gives a
        // checked box without a value the text "on".
        value = PageScan::Decoded(tag, u"value").value_or(u"on");
      } else {
        value = PageScan::Decoded(tag, u"value").value_or(u"");
      }
    } else if (element == u"textarea") {
      std::size_t close = Syntax::TextCase::FindIgnoringCase(Html, u"</textarea", tag.End());
      // An unclosed textarea holds the rest of the page, as a browser reads it.
      if (close == std::u16string::npos) close = Html.size();
      value = PageScan::Decode(std::u16string_view(Html).substr(tag.End(), close - tag.End()));
    } else if (element == u"select") {
      std::optional<PageTag> option;
      for (const PageTag& inner : PageScan::Inside(Html, tag)) {
        if (!EqualsIgnoringCase(inner.Name, u"option")) continue;
        // The first option stands unless a later one is marked `selected`, and the first marked
        // one ends the search. A list without options sends nothing.
        if (!option) option = inner;
        if (Marks(inner, u"selected")) {
          option = inner;
          break;
        }
      }
      if (option) {
        value = PageScan::Decoded(*option, u"value");
        // An option without a `value` attribute sends its visible text, whereas one with an empty
        // `value` sends empty text.
        if (!value) value = ElementText(Html, *option);
      }
    } else if (element == u"button") {
      if (chosen == tag.Start) value = PageScan::Decoded(tag, u"value").value_or(u"");
    }
    if (!value) continue;
    const std::u16string* typed_value = typed(name);
    bool listed = std::any_of(pairs.begin(), pairs.end(),
                              [&](const auto& pair) { return pair.first == name; });
    // A filled field is sent once although several inputs share its name: for two radios named
    // `size` filled with "M", the first adds size=M and the second is skipped. Unfilled fields may
    // repeat, as checked boxes of one name do.
    if (listed && typed_value) continue;
    pairs.emplace_back(name, typed_value ? *typed_value : *value);
  }
  // The method is compared in upper case; a missing or different one is sent as GET.
  const bool post =
      Syntax::TextCase::ToUpperAscii(PageScan::Decoded(form, u"method").value_or(u"")) == u"POST";
  std::u16string action = PageScan::Decoded(form, u"action").value_or(u"");
  // A form without an action sends to the page it is on.
  if (action.empty()) action = Path;
  // Raised before anything is sent, so the filled values are kept.
  if (!action.starts_with(u'/') || action.starts_with(u"//")) {
    throw WendrilException(
        Display(call) + u": the form sends to " + action + u", which isn't a page of this site.",
        u"Argument");
  }
  std::u16string body;
  for (const auto& [name, value] : pairs) {
    body += (body.empty() ? u"" : u"&") + Escape(name) + u"=" + Escape(value);
  }
  std::u16string target = action;
  std::optional<Core::LocalResponse> answer;
  if (post) {
    answer =
        Routed(u"POST", target, body, {{u"content-type", u"application/x-www-form-urlencoded"}});
  } else {
    // A GET form replaces the action's own query: "/find?x=1" with q=a becomes "/find?q=a", and
    // with no fields it becomes "/find".
    target = action.substr(0, action.find(u'?')) + (body.empty() ? u"" : u"?" + body);
    answer = Routed(u"GET", target, std::nullopt, {});
  }
  // The visit moves to the target and forgets the filled values once the request has been tried,
  // even when no route answered.
  Path = target;
  FormValues.clear();
  if (!answer) {
    throw WendrilException(
        Display(call) + u": the form sends to " + target + u", which has no route.", u"NotFound");
  }
  // A POST answered with a redirect thus ends on the page it leads to, with `Path` moved there.
  FollowRedirects(std::move(*answer));
}

}  // namespace Wendril::Web
