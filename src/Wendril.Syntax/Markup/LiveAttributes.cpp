/*
 * Looks live attribute names up in one constant table and answers from the row found. Find is the
 * base: IsDirective and ArgumentFor go through it, so they ignore case, accept names that begin
 * with live-use- and still know the retired names. The form of an argument is not stored in a row;
 * ArgumentFor derives it from the row's kind, with a few names decided first. Retired names stand
 * in a second table that Find does not consult, so a caller must ask RetiredAdvice separately.
 * DisableCondition uses neither table and parses the argument text it is given.
 */
#include "Wendril.Syntax/Markup/LiveAttributes.h"

#include <array>

#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

using K = AttributeKind;
using Row = LiveAttributes::Row;

// In catalogue order: page event handlers, further handlers, then the other
// live attributes.
constexpr std::array<Row, 60> kTable = {{
    {u"on-click",
     K::Statements,
     u"Runs when the element is clicked: `@on-click(toggle: $open)`.",
     {}},
    {u"on-dblclick",
     K::Statements,
     u"Runs when the element is double-clicked: `@on-dblclick(call: $edit)`.",
     {}},
    {u"on-input",
     K::Statements,
     u"Runs on every change of a field's text as it is typed: `@on-input(call: $search)`.",
     {}},
    {u"on-change",
     K::Statements,
     u"Runs when a field's value is changed and committed: `@on-change(call: $save)`.",
     {}},
    {u"on-submit", K::Statements, u"Runs when the form is sent: `@on-submit(call: $send)`.", {}},
    {u"on-keydown",
     K::Statements,
     u"Runs when a key is pressed. Pick the key with `key:`, as in `@on-keydown(save: $note, "
     u"key: [ctrl, s])`.",
     {}},
    {u"on-keyup",
     K::Statements,
     u"Runs when a key is let go. Pick the key with `key:`, as in `@on-keyup(call: $done, key: "
     u"enter)`.",
     {}},
    {u"on-enter",
     K::Statements,
     u"Runs when Enter is pressed in the element: `@on-enter(call: $add)`.",
     {}},
    {u"on-escape",
     K::Statements,
     u"Runs when Escape is pressed in the element: `@on-escape(set: $editing, to: false)`.",
     {}},
    {u"on-focusin",
     K::Statements,
     u"Runs when the element or something inside it gets focus: `@on-focusin(set: $active, to: "
     u"true)`.",
     {}},
    {u"on-focusout",
     K::Statements,
     u"Runs when focus leaves the element and everything inside it: `@on-focusout(call: $save)`.",
     {}},
    {u"on-cancel",
     K::Statements,
     u"Runs when a dialog is cancelled, as with Escape: `@on-cancel(set: $open, to: false)`.",
     {}},
    {u"on-close",
     K::Statements,
     u"Runs when a dialog closes: `@on-close(set: $open, to: false)`.",
     {}},
    {u"on-pointerdown",
     K::Statements,
     u"Runs when a pointer (mouse, pen or touch) is pressed on the element: "
     u"`@on-pointerdown(call: $grab)`.",
     {}},
    {u"on-pointerup",
     K::Statements,
     u"Runs when a pointer is let go over the element: `@on-pointerup(call: $release)`.",
     {}},
    {u"on-pointercancel",
     K::Statements,
     u"Runs when the browser takes a pointer away, as when a touch turns into a scroll: "
     u"`@on-pointercancel(call: $release)`.",
     {}},
    {u"on-drop",
     K::Statements,
     u"Runs when a @drag(copy) ghost or files are dropped on the element: `@on-drop(call: "
     u"$place)`. The dragged value is in `$event.drag_value`.",
     {}},
    {u"on-dragend",
     K::Statements,
     u"Runs where a @drag element is let go: `@on-dragend(call: $moved)`. `$event.x` and "
     u"`$event.y` say where.",
     {}},
    {u"on-init",
     K::Statements,
     u"Runs once when the live block is first drawn: `@on-init(call: $load)`.",
     {}},
    {u"on-visible",
     K::Statements,
     u"Runs when the element scrolls into view: `@on-visible(call: $more)`.",
     {}},
    {u"on-tick",
     K::Statements,
     u"Runs again and again at the pace given with `every`: `@on-tick(increment: $seconds)`.",
     {}},
    {u"on-event",
     K::Statements,
     u"Runs when another live block sends the event named by `event-name` with `@emit_event`. "
     u"What it sent is in `$event.data`.",
     {}},
    {u"on-sort",
     K::Statements,
     u"Runs when the items marked with `sort-item` are reordered by dragging. `$event.order` "
     u"holds the new order.",
     {}},
    {u"on-action",
     K::Statements,
     u"Runs when client code calls the action named by `@live-action` with "
     u"`WendrilLive.call()`. What it sent is in `$event.data`.",
     {}},
    {u"live-action",
     K::String,
     u"Names the action that client code calls with `WendrilLive.call()`: "
     u"@live-action('save').",
     {}},
    {u"bind",
     K::Variable,
     u"Keeps a field and this control's value the same, both ways: @bind($title).",
     {}},
    {u"bind-on", K::Enum, u"When a bound value is sent: input, change, blur or action.",
     u"input|change|blur|action"},
    {u"live-id",
     K::TemplateText,
     u"The id that keeps this live block's state across redraws: @live-id('note-{$note.id}').",
     {}},
    {u"live-upload",
     K::Bool,
     u"Sends the files chosen in this input with the next action: @live-upload().",
     {}},
    {u"live-loading",
     K::Bool,
     u"Shown only while an action of this live block is pending: @live-loading().",
     {}},
    {u"live-disable",
     K::Bool,
     u"Disable this control while an action is pending, or while a condition holds: "
     u"@live-disable(while: $saving).",
     {}},
    {u"if", K::Expression, u"Draws this tag only when the condition holds: @if($note).", {}},
    {u"each",
     K::Expression,
     u"Draws this tag once for each item of a list: @each($tasks, as: task).",
     {}},
    {u"show",
     K::Expression,
     u"Hides this tag, without removing it, while the condition is false: @show($open).",
     {}},
    {u"live-offline",
     K::Bool,
     u"Shown only while the page has lost its connection: @live-offline().",
     {}},
    {u"live-error",
     K::Bool,
     u"Shown only after an action of this live block failed: @live-error().",
     {}},
    {u"live-cloak",
     K::Bool,
     u"Hidden until the live block is ready, so nothing flashes unstyled: @live-cloak().",
     {}},
    {u"live-dirty",
     K::Variable,
     u"Shown while a bound field has changes that were not sent yet: @live-dirty('title').",
     {}},
    {u"live-ignore",
     K::Bool,
     u"Leaves this element alone when the live block redraws: @live-ignore().",
     {}},
    {u"live-replace",
     K::Bool,
     u"Replaces this element whole on redraw instead of updating it: @live-replace().",
     {}},
    {u"live-key",
     K::TemplateText,
     u"Tells repeated items apart across redraws: @live-key('{$task.id}').",
     {}},
    {u"live-confirm",
     K::TemplateText,
     u"Asks first, and runs the element's action only if the person says yes.",
     {}},
    {u"live-stream",
     K::TemplateText,
     u"Appends what the named stream sends to this element: @live-stream('log').",
     {}},
    {u"live-portal",
     K::Selector,
     u"Draws this element inside another place of the page, given as a CSS selector: "
     u"@live-portal('#dialogs').",
     {}},
    {u"live-client",
     K::String,
     u"Runs this client code when the element appears: @live-client('initChart').",
     {}},
    {u"live-use-",
     K::String,
     u"Attaches a client directive registered with `WendrilLive`, by its name: "
     u"`@live-use-autosize()`.",
     {}},
    {u"live-navigate",
     K::Bool,
     u"Follows this link inside the live page instead of loading a new one: @live-navigate().",
     {}},
    {u"live-navigate-once",
     K::Bool,
     u"Like live-navigate, and keeps the page it reached for the next visit: "
     u"@live-navigate-once().",
     {}},
    {u"sort-item",
     K::TemplateText,
     u"Marks an item that can be dragged to reorder its list; its value is what on-sort "
     u"reports: @sort-item('{$task.id}').",
     {}},
    {u"sort-axis", K::Enum, u"Which way sorted items move: vertical or horizontal.",
     u"vertical|horizontal"},
    {u"drag",
     K::Expression,
     u"Move this element with the pointer, and run its on-dragend handler where it lands: "
     u"@drag(front). With copy, drag a ghost onto an on-drop target.",
     {}},
    {u"drop-files",
     K::String,
     u"Takes files dropped on this element into the named live-upload input: "
     u"@drop-files('photos').",
     {}},
    {u"drop-class",
     K::String,
     u"The classes this element gets while something is dragged over it: "
     u"@drop-class('drop-here').",
     {}},
    {u"every", K::TemplateText, u"How often on-tick runs: @every('1s').", {}},
    {u"event-name",
     K::String,
     u"The event that this element's on-event handler listens for: "
     u"@event-name('notes-changed').",
     {}},
    {u"class-if", K::Expression, u"Switches classes on conditions: @class(done: $todo.done).", {}},
    {u"focus",
     K::Expression,
     u"Give this element focus when it appears, or when its condition turns true: @focus() or "
     u"@focus($editing).",
     {}},
    {u"autogrow", K::Bool, u"Lets a textarea grow with its text: @autogrow().", {}},
    {u"pending",
     K::Expression,
     u"Adds classes while an action runs: @pending('saving') or @pending('crumple', for: "
     u"'delete').",
     {}},
    {u"prevent-default",
     K::String,
     u"Stops the browser's own action for the element's events.",
     {}},
}};

// Each name here also keeps its row in kTable, so Find and ArgumentFor answer for it as for a
// current name. Only this table tells the two apart: taking an entry out makes the name look
// current again, and taking its row out of kTable makes it unknown.
constexpr std::array<LiveAttributes::Retired, 3> kRetired = {{
    {u"live-confirm",
     u"live-confirm is now the handler's confirm: modifier, such as @on-click(delete: $note, "
     u"confirm: 'Delete this note?')."},
    {u"prevent-default",
     u"prevent-default is now the handler's prevent: modifier, such as @on-keydown(save: $note, "
     u"key: [ctrl, s], prevent)."},
    {u"bind-on", u"bind-on is now @bind's on: option, such as @bind($draft, on: blur)."},
}};

// Must equal the Name of its row in kTable to the letter, since Find and ArgumentFor compare the
// two with ==. If only one of them changed, live-use-autosize would match no row and Find would
// return null.
constexpr std::u16string_view kUse = u"live-use-";

}  // namespace

// The span views a constexpr array with static storage, so it and pointers to its rows stay valid
// for the whole run, and nobody has to free them.
std::span<const LiveAttributes::Row> LiveAttributes::Rows() { return kTable; }

std::span<const LiveAttributes::Retired> LiveAttributes::RetiredNames() { return kRetired; }

// The whole name has to match, not just its beginning: Bind-On gets the advice for bind-on, while
// bind-on-x gets none. The returned view points at a string literal, so it may be kept.
std::optional<std::u16string_view> LiveAttributes::RetiredAdvice(std::u16string_view name) {
  for (const Retired& r : kRetired) {
    if (TextCase::EqualsIgnoringCase(name, r.Name)) return r.Advice;
  }
  return std::nullopt;
}

// Goes through the rows one by one, after a separate test for the one entry that stands for a
// family of names. The row carries the catalogue's spelling, not the caller's: for
// live-use-autosize the result's Name is live-use-, and the caller must take autosize from its own
// text.
const LiveAttributes::Row* LiveAttributes::Find(std::u16string_view name) {
  // This prefix test is needed because the loop below compares whole names and would match only a
  // bare live-use- with nothing after it.
  if (TextCase::StartsWithAscii(name, kUse)) {
    for (const Row& row : kTable) {
      if (row.Name == kUse) return &row;
    }
  }
  // Full equality makes the order of the rows irrelevant here: live-navigate stands before
  // live-navigate-once, yet cannot catch the longer name.
  for (const Row& row : kTable) {
    if (TextCase::EqualsIgnoringCase(name, row.Name)) return &row;
  }
  return nullptr;
}

// Derives the argument form by the first test that fits, so the order matters: names that depart
// from their kind come first, then the kinds, then quoted text for what remains.
std::optional<LiveDirectiveArgument> LiveAttributes::ArgumentFor(std::u16string_view name) {
  const Row* row = Find(name);
  // No value means that the name is unknown. That differs from NoArgument, which is the answer for
  // a known directive such as live-cloak. The test also has to precede the reads through row
  // below.
  if (!row) return std::nullopt;
  // Comparing row->Name instead of name lets a plain == work whatever case the caller wrote:
  // Live-Dirty has already been resolved to the row live-dirty. By their kinds, String and
  // Variable, these three would otherwise end at QuotedText at the bottom.
  if (row->Name == kUse || row->Name == u"live-dirty" || row->Name == u"prevent-default") {
    return LiveDirectiveArgument::OptionalText;
  }
  // Both rows have the kind Expression, so this test must stay above the next one, which would
  // answer Code for them.
  if (row->Name == u"focus" || row->Name == u"drag") return LiveDirectiveArgument::CodeOrWords;
  if (row->Kind == K::Expression || row->Kind == K::Statements) return LiveDirectiveArgument::Code;
  if (row->Kind == K::Bool) return LiveDirectiveArgument::NoArgument;
  // Reached by the kinds not tested above, for example live-key (TemplateText), drop-class
  // (String) and live-portal (Selector). A new AttributeKind used in the table would also land
  // here unless it gets a test of its own.
  return LiveDirectiveArgument::QuotedText;
}

// At most one member of the result is set. Both are empty for the plain form, Message alone is set
// for a wrong argument, and Condition alone for a while: condition.
LiveAttributes::DisableReading LiveAttributes::DisableCondition(std::u16string_view text) {
  const std::u16string_view trimmed = Trimming::Trim(text);
  // The word true counts as no argument, in exactly this spelling; True goes on to the parser.
  if (trimmed.empty() || trimmed == u"true") return {};
  // The parser gets text, not trimmed, so leading white space is not cut away before positions are
  // measured. trimmed serves only the test above.
  const ParseResult parse = ExpressionParser::ParseNamedArguments(text);
  // Points into parse, which owns the nodes, so it must not be used after this method returns.
  const ArgumentNode* only = nullptr;
  // Exactly one argument is accepted. The size test also makes the front() call below valid,
  // because fits is false for an empty list.
  bool fits = parse.Errors.empty() && parse.Nodes.size() == 1;
  if (fits) {
    only = parse.Nodes.front()->As<ArgumentNode>();
    // The order of these tests matters: only may be null when the node is of another type, and
    // Name is dereferenced only once it is known to be there. The name is compared with case, so
    // While: is refused although directive names ignore case. Value is tested last because the
    // final return reads through it.
    fits = only && only->Name && !only->IsFlag && *only->Name == u"while" && only->Value;
  }
  // Parse errors, a second argument, another name and a missing value all end in this one message;
  // the parser's own errors are not passed on.
  if (!fits) {
    return {
        u"@live-disable() takes nothing, or while: and a condition: "
        u"@live-disable(while: $saving).",
        std::nullopt};
  }
  // Copies the span out before parse and its nodes are destroyed. It covers the condition alone:
  // for while: $saving that is $saving, without the name and colon.
  return {std::nullopt, only->Value->Span};
}

}  // namespace Wendril::Syntax
