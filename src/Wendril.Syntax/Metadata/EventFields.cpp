/*
 * Answers which fields $event has in a handler and what sentence describes it. ForPage reads two
 * constant tables and puts the kExtra rows for the handler's kind ahead of the kCommon ones, while
 * ForWindow and Describe have their answers written out in code. A new page kind with fields of
 * its own therefore needs rows in kExtra, and a branch in Describe if the general sentence does
 * not suit it.
 */
#include "Wendril.Syntax/Metadata/EventFields.h"

#include <array>

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

struct Row {
  std::u16string_view Name;
  std::u16string_view Type;
  std::u16string_view Description;
};

// A row tagged with its handler kind. A kind with several fields has several rows, as on-sort has
// four.
struct KindRow {
  std::u16string_view Kind;
  Row Field;
};

// The order here is the order ForPage returns. The array size must equal the number of rows: a
// larger size leaves rows with empty names at the end, and ForPage would return those as fields
// too.
constexpr std::array<Row, 21> kCommon = {{
    {u"type", u"string", u"The event's name: click, input, submit, component, action, sort..."},
    {u"value", u"string",
     u"The value of the element the event came from (an input, select or textarea), or null."},
    {u"checked", u"bool", u"For a checkbox: whether it is ticked. Null for other elements."},
    {u"target_id", u"string", u"The id of the element the event came from, or null."},
    {u"key", u"string",
     u"For a key event: the key pressed, such as Enter, Escape or a. Null otherwise."},
    {u"code", u"string",
     u"For a key event: the physical key, such as KeyA or Digit1. Null otherwise."},
    {u"alt", u"bool", u"True if Alt (Option) was held."},
    {u"ctrl", u"bool", u"True if Ctrl was held."},
    {u"meta", u"bool", u"True if Cmd (Windows key) was held."},
    {u"shift", u"bool", u"True if Shift was held."},
    {u"repeat", u"bool", u"True if a key event is a repeat from a key held down."},
    {u"client_x", u"number", u"The pointer's x in the window, in pixels, or null."},
    {u"client_y", u"number", u"The pointer's y in the window, in pixels, or null."},
    {u"page_x", u"number", u"The pointer's x in the page, counting scroll, or null."},
    {u"page_y", u"number", u"The pointer's y in the page, counting scroll, or null."},
    {u"x", u"number",
     u"The pointer's x inside the handler's element, counting its scroll, or null."},
    {u"y", u"number",
     u"The pointer's y inside the handler's element, counting its scroll, or null."},
    {u"button", u"number",
     u"For a pointer event: the button (0 main, 1 middle, 2 secondary), or null."},
    {u"pointer_id", u"number", u"For a pointer event: the pointer's id, or null."},
    {u"pointer_type", u"string", u"For a pointer event: mouse, pen or touch, or null."},
    {u"files", u"map", u"Files uploaded with the event, by the name of their live-upload input."},
}};

// Rows of one kind come out in the order written here. The kinds are spelled with a hyphen, as in
// on-event, and window handlers with an underscore, as in on_enter, so a window handler's name
// finds nothing here.
constexpr std::array<KindRow, 14> kExtra = {{
    {u"on-event", {u"name", u"string", u"The event's name, as given to @emit_event."}},
    {u"on-event",
     {u"data", u"any", u"What @emit_event sent with the event (its data: argument), or null."}},
    {u"on-event", {u"source", u"string", u"The id of the live block that emitted the event."}},
    {u"on-action", {u"name", u"string", u"The action's name."}},
    {u"on-action", {u"data", u"any", u"What the caller sent with the action, or null."}},
    {u"on-sort", {u"item", u"string", u"The sort-item value of the item that moved."}},
    {u"on-sort", {u"from", u"number", u"Where the item was, counting from 0."}},
    {u"on-sort", {u"index", u"number", u"Where the item is now, counting from 0."}},
    {u"on-sort", {u"order", u"string[]", u"Every item's sort-item value, in the new order."}},
    {u"on-drop",
     {u"drag_value", u"string", u"The value of the @drag element dropped here, or null."}},
    {u"on-dragend",
     {u"vx", u"number", u"How fast the pointer moved across at the end, in pixels per frame."}},
    {u"on-dragend",
     {u"vy", u"number", u"How fast the pointer moved down at the end, in pixels per frame."}},
    {u"on-dragend",
     {u"moved", u"bool", u"True if the element was dragged, false for a press without moving."}},
    {u"on-dragend",
     {u"z", u"number", u"With @drag(front): the z-index the element was given, or null."}},
}};

// Copies the views into strings, so the caller may keep or change the result without regard to the
// tables.
EventFields::Field Make(const Row& row) {
  return {std::u16string(row.Name), std::u16string(row.Type), std::u16string(row.Description)};
}

}  // namespace

std::vector<EventFields::Field> EventFields::ForPage(std::optional<std::u16string_view> kind) {
  std::vector<Field> out;
  if (kind) {
    for (const KindRow& row : kExtra) {
      if (TextCase::EqualsIgnoringCase(*kind, row.Kind)) out.push_back(Make(row.Field));
    }
  }
  // Counted before the common rows go in, so that each common row is compared with the extra ones
  // alone. A shared name would keep the extra field's type and description. No names are shared
  // now, so on-sort gives 4 + 21 = 25 fields.
  const size_t extra = out.size();
  for (const Row& row : kCommon) {
    bool shadowed = false;
    for (size_t i = 0; i < extra && !shadowed; ++i) shadowed = out[i].Name == row.Name;
    if (!shadowed) out.push_back(Make(row));
  }
  return out;
}

std::vector<EventFields::Field> EventFields::ForWindow(std::optional<std::u16string_view> handler) {
  // An empty optional equals neither name and falls through to the empty list.
  if (handler == u"on_enter") {
    return {{u"value", u"any", u"The text in the box when Enter was pressed."}};
  }
  if (handler == u"on_change") return {{u"value", u"any", u"The control's new value."}};
  return {};
}

std::u16string EventFields::Describe(std::optional<std::u16string_view> kind) {
  // The dereferences below rely on this return.
  if (!kind) return u"The browser event this `<on>` block runs for.";
  if (*kind == u"on-event") {
    return u"The event another live block sent with `@emit_event`. Read what it sent from "
           u"`$event.data`.";
  }
  if (*kind == u"on-action") {
    return u"The named action this handler runs for. Read what the caller sent from "
           u"`$event.data`.";
  }
  if (*kind == u"on-sort") {
    return u"The reorder this handler runs for: which item moved, from where to where.";
  }
  // The underscore tells window handlers from page ones: on_change gets this sentence, on-drop the
  // one below. Other text, known or not, also ends in the last sentence with its name put in.
  if (kind->size() >= 3 && kind->starts_with(u"on_")) {
    return u"The window event this `" + std::u16string(*kind) + u"` handler runs for.";
  }
  return u"The browser event this `" + std::u16string(*kind) + u"` handler runs for.";
}

}  // namespace Wendril::Syntax
