// The attributes an element has only inside a live block: numbered handlers
// with their modifiers and signed arguments, bindings that write the state's
// value into the control, ticks, sorting, dragging, drop zones, uploads,
// stream targets and the feedback markers the browser runtime shows and hides.
#include <algorithm>
#include <cmath>
#include <functional>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"
#include "Wendril.Syntax/Expressions/ExpressionParser.h"
#include "Wendril.Syntax/Metadata/BindDirective.h"
#include "Wendril.Syntax/Metadata/ClassDirective.h"
#include "Wendril.Syntax/Metadata/DragDirective.h"
#include "Wendril.Syntax/Metadata/HandlerShorthands.h"
#include "Wendril.Syntax/Metadata/PendingDirective.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageLive.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

namespace {

using Core::MapObject;
using Core::Value;

std::u16string Escaped(std::u16string_view text) { return Core::Values::HtmlEscape(text); }

// The span must come from parsing this same text, since its offsets are used directly. A start
// beyond the end makes substr throw.
std::u16string Slice(std::u16string_view text, Syntax::TextSpan span) {
  return std::u16string(
      text.substr(static_cast<size_t>(span.Start), static_cast<size_t>(span.Length)));
}

// The expression inside a whole { }, else the text.
std::u16string ExpressionOf(const PageAttribute& a) {
  std::u16string text = a.Value.value_or(u"");
  if (auto whole = PageRenderer::TryWholeExpression(text)) return whole->Expression;
  return text;
}

// Seconds (a number, or a duration text such as "5ms") as whole milliseconds, halves to even.
std::int64_t Milliseconds(const Value& value, std::u16string_view label) {
  // A plain number counts as seconds, so 0.5 gives 500. Text is split into number and unit:
  // "500ms" becomes 0.5 seconds and then 500, and "2m" becomes 120 seconds and then 120000.
  double seconds = 0;
  if (value.IsNumber()) {
    seconds = value.AsNumber();
  } else {
    const std::string text = Syntax::Utf8::Encode(Core::Values::ToStr(value));
    char* end = nullptr;
    const double n = std::strtod(text.c_str(), &end);
    const std::string unit = end ? std::string(end) : "";
    // strtod leaves end at the start when it reads no number, which also covers empty text.
    if (end == text.c_str()) {
      throw PageException(std::u16string(label) + u" needs a duration such as 500ms or 2s.");
    }
    // The unit has to match exactly. "5 ms" leaves " ms" with its space and is refused.
    if (unit == "ms") {
      seconds = n / 1000;
    } else if (unit == "s" || unit.empty()) {
      seconds = n;
    } else if (unit == "m" || unit == "min") {
      seconds = n * 60;
    } else {
      throw PageException(std::u16string(label) + u" needs a duration such as 500ms or 2s.");
    }
  }
  // 0.0625 seconds is 62.5 ms and rounds to 62 in the default rounding mode. Negative durations
  // become 0 instead of failing.
  const double ms = std::nearbyint(seconds * 1000);
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

// Collects the handler's modifiers into one JSON attribute named after its event. Argument values
// are evaluated now, in the render scope, so the browser gets finished values and not expressions.
void AppendModifiers(std::u16string& out, const PageAttribute& handler, Core::Scope& scope,
                     PageRenderer::RenderState& state) {
  const std::u16string text = handler.Value.value_or(u"");
  // Modifiers are looked for only when the handler's text opens with a named argument. Any other
  // handler leaves here with nothing written.
  if (!Syntax::ExpressionParser::StartsWithNamedArgument(text)) return;
  const Syntax::HandlerShorthands::Reading reading = Syntax::HandlerShorthands::Read(text);
  if (reading.Modifiers.empty()) return;
  auto map = MapObject::Make();
  bool disable = false;
  for (const auto& [modifier, argument] : reading.Modifiers) {
    const Syntax::ExprNode* value = argument ? argument->Value : nullptr;
    // The argument's source text is cut out by its span, because Evaluate takes text and not a
    // parsed node. A modifier without a value reads as "true".
    const std::u16string written = value ? Slice(text, value->Span) : u"true";
    using Kind = Syntax::HandlerShorthands::ModifierValue;
    switch (modifier->Value) {
      case Kind::Keys: {
        if (!value) break;
        auto [key, with] = Syntax::HandlerShorthands::Keys(*value);
        map->Set(u"key", Value::Text(key));
        // The main key and the keys held with it are stored apart, under "key" and "with". The
        // list is written even when it is empty.
        std::vector<Value> keys;
        for (const auto& k : with) keys.push_back(Value::Text(k));
        map->Set(u"with", Value::Object(Core::ListObject::Make(std::move(keys))));
        break;
      }
      case Kind::Duration:
        map->Set(modifier->Name,
                 Value::Number(static_cast<double>(
                     Milliseconds(PageRenderer::Evaluate(written, scope, state), modifier->Name))));
        break;
      // Flags are compared as text and never evaluated: a named flag counts only if its value is
      // literally true. With false or any other expression it is left out of the map.
      case Kind::Flag:
        // A bare flag reads as true.
        if (!argument || argument->IsFlag || !argument->Name ||
            PageStrings::Trim(written) == u"true") {
          // This flag becomes an attribute of its own and stays out of the JSON, so a handler with
          // no other modifier writes no data-wd-mods attribute.
          if (modifier->Name == u"disable") {
            disable = true;
          } else {
            map->Set(modifier->Name, Value::Boolean(true));
          }
        }
        break;
      default:
        map->Set(modifier->Name,
                 Value::Text(Core::Values::ToStr(PageRenderer::Evaluate(written, scope, state))));
    }
  }
  if (disable) out += u" data-wd-live-disable";
  if (map->Count() > 0) {
    // substr(3) drops the "on-" prefix, so on-click gives data-wd-mods-click. The handler's name
    // must therefore start with "on-", as WriteLiveAttribute checks before calling WriteHandler.
    out += u" data-wd-mods-" + handler.Name.substr(3) + u"=\"" +
           Escaped(Core::Values::ToJson(Value::Object(map), false)) + u"\"";
  }
}

// Finds the handler by address, not by name or text, so two identical handlers keep different
// numbers. The caller must pass the very attribute object that state.Handlers points to; a copy
// gives -1, as does a missing list.
std::int32_t HandlerNumber(const PageAttribute& a, const PageRenderer::RenderState& state) {
  if (!state.Handlers) return -1;
  const auto& list = *state.Handlers;
  const auto at = std::find(list.begin(), list.end(), &a);
  return at == list.end() ? -1 : static_cast<std::int32_t>(at - list.begin());
}

// Writes the handler's number, its modifiers and its signed arguments. As handler 3, on-click
// yields data-wd-on-click="3" and data-wd-args-3, so several handlers on one element don't share
// an arguments attribute.
void WriteHandler(const PageAttribute& a, Core::Scope& scope, std::u16string& out,
                  PageRenderer::RenderState& state) {
  const std::int32_t number = HandlerNumber(a, state);
  if (number < 0) {
    throw PageException(a.Name +
                        u" only works inside a <live> block, e.g. <live id=\"counter\">…</live>.");
  }
  out += u" data-wd-" + a.Name + u"=\"" + PageStrings::Number(number) + u"\"";
  AppendModifiers(out, a, scope, state);
  // The token signs the local variables under a scope made from the block key, the number and the
  // attribute. BlockKey must be set by the time a handler has a number.
  std::u16string token = PageLive::Sign(PageRenderer::LocalVariables(scope, state.BlockScope),
                                        PageRenderer::HandlerScope(*state.BlockKey, number, a));
  // Wrapping comes before recording, so ActionTokens holds exactly the token that goes into the
  // page.
  if (state.FileComponent) token = PageRenderer::FileLiveToken(token);
  if (state.ActionTokens) state.ActionTokens->insert(token);
  out += u" data-wd-args-" + PageStrings::Number(number) + u"=\"" + Escaped(token) + u"\"";
}

// Nothing means the element isn't an input, while empty text means an input without a type. The
// callers rely on that difference.
std::optional<std::u16string> InputType(const PageElement& element) {
  if (element.Name != u"input") return std::nullopt;
  return Syntax::TextCase::ToLowerAscii(element.AttrText(u"type").value_or(u""));
}

// Ties a control to a state path: refuses bad or locked paths, looks up the current value, and
// writes it in the form this kind of control needs. The order matters, as nothing is added to the
// output until the path has been found.
void WriteBinding(const PageElement& element, const PageAttribute& a, Core::Scope& scope,
                  std::u16string& out, PageRenderer::RenderState& state) {
  const std::u16string text = a.Value.value_or(u"");
  const Syntax::BindDirective::Reading reading = Syntax::BindDirective::Read(text);
  if (!reading.Problems.empty()) throw PageException(reading.Problems.front().Message);
  const std::u16string path = PageRenderer::BoundPath(reading.FieldPath);
  const std::vector<std::u16string> parts = PageRenderer::PathParts(path);
  // Only the first part is looked up, so locking user also refuses a binding to user.name.
  if (state.Locked && state.Locked->contains(parts.front())) {
    throw PageException(u"State $" + path + u" is locked. A browser input cannot bind to it.");
  }
  if (state.Binds.IsMap()) state.Binds.As<MapObject>()->Set(path, Value::Boolean(true));
  const PageRenderer::Binding binding = PageRenderer::TryBinding(*state.BlockScope, parts);
  if (!binding.Found) {
    throw PageException(u"bind=\"" + path + u"\": $" + path + u" is not defined. Declare $" +
                        parts.front() + u" as live state and define its bound fields.");
  }
  out += u" data-wd-bind=\"" + Escaped(path) + u"\"";
  const std::optional<std::u16string> type = InputType(element);
  // A checkbox shows the state through checked alone. No value attribute is written for it here,
  // and one in the markup is left to stand.
  if (type == u"checkbox") {
    if (Core::Values::Truthy(binding.Current)) out += u" checked";
  } else if (type == u"radio") {
    // The radio's own value is interpolated without escaping because it is compared with the
    // state's text, not written out. Without a value attribute it counts as "on", the HTML
    // default.
    const std::u16string own = element.AttrText(u"value")
                                   ? PageRenderer::Interpolate(*element.AttrText(u"value"), scope,
                                                               state, PageRenderer::Escaping::None)
                                   : u"on";
    // A null state checks no radio, whatever the radio's own value is.
    if (!binding.Current.IsNull() && Core::Values::ToStr(binding.Current) == own)
      out += u" checked";
  } else if (element.Name != u"textarea" && element.Name != u"select") {
    out += u" value=\"" + Escaped(Core::Values::ToStr(binding.Current)) + u"\"";
  }
  // A name in the markup wins. Otherwise the path serves as the name.
  if (!element.HasAttr(u"name")) out += u" name=\"" + Escaped(path) + u"\"";
  if (auto on = reading.Word(u"on")) out += u" data-wd-bind-on=\"" + std::u16string(*on) + u"\"";
  if (const Syntax::ExprNode* debounce = reading.Get(u"debounce")) {
    const Value value = PageRenderer::Evaluate(Slice(text, debounce->Span), scope, state);
    out += u" data-wd-bind-debounce=\"" + PageStrings::Number(Milliseconds(value, u"debounce")) +
           u"\"";
  }
}

// Splits on spaces only and skips the empty words between repeated spaces. Empty text passes, so a
// caller that needs at least one class must check that itself.
void RequireClasses(std::u16string_view text, std::u16string_view prefix) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(u' ', at);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string word(text.substr(at, end - at));
    if (!word.empty() && !Syntax::ClassDirective::IsClassName(word)) {
      throw PageException(std::u16string(prefix) + word + u" isn't a class name.");
    }
    // After the last word, at becomes size + 1, which ends the loop.
    at = end + 1;
  }
}

std::u16string TextValue(const PageAttribute& a, Core::Scope& scope,
                         PageRenderer::RenderState& state) {
  return Core::Values::ToStr(PageRenderer::AttributeValue(a, scope, state));
}

// The drag options as JSON: flags true when written bare, others evaluated and typed.
std::u16string DragOptions(const PageAttribute& a, Core::Scope& scope,
                           PageRenderer::RenderState& state) {
  const std::u16string text = ExpressionOf(a);
  const Syntax::DragDirective::Reading reading = Syntax::DragDirective::Read(text);
  if (!reading.Problems.empty()) throw PageException(u"@drag: " + reading.Problems.front().Message);
  auto options = MapObject::Make();
  // Each option goes through the same steps: read or evaluate its value, check it against the
  // declared type, then apply the rules for ghost and value. Only options that were written end up
  // in the JSON.
  for (const auto& [option, argument] : reading.Options) {
    const Syntax::ExprNode* node = argument ? argument->Value : nullptr;
    const std::u16string written = node ? Slice(text, node->Span) : u"true";
    Value value;
    if (option->Type == u"bool" && (!argument || argument->IsFlag || !argument->Name)) {
      // Written bare.
      value = Value::Boolean(true);
    } else if (option->Type == u"bool" && !node) {
      // A literal true or false is recognised from the text. Any other expression for a bool
      // option is evaluated and must yield a real bool, since truthiness isn't enough for the
      // check below.
      value = Value::Boolean(true);
    } else if (option->Type == u"bool" && PageStrings::Trim(written) == u"true") {
      value = Value::Boolean(true);
    } else if (option->Type == u"bool" && PageStrings::Trim(written) == u"false") {
      value = Value::Boolean(false);
    } else {
      value = PageRenderer::Evaluate(written, scope, state);
    }
    // A type other than bool, number or string accepts whatever the expression gave.
    const bool fits = option->Type == u"bool"     ? value.IsBool()
                      : option->Type == u"number" ? value.IsNumber()
                      : option->Type == u"string" ? value.IsText()
                                                  : true;
    if (!fits) {
      throw PageException(u"@drag: " + option->Name + u": takes a " + option->Type + u", and " +
                          std::u16string(PageStrings::Trim(written)) + u" is " +
                          Core::Values::Describe(value) + u".");
    }
    if (option->Name == u"ghost") RequireClasses(Core::Values::ToStr(value), u"@drag: ghost: ");
    // Converted only after the type check, so where the declared type lets a number through, 7
    // goes out as the text "7".
    if (option->Name == u"value") value = Value::Text(Core::Values::ToStr(value));
    options->Set(option->Name, value);
  }
  return Core::Values::ToJson(Value::Object(options), false);
}

// The classes a running action adds, and the handlers that count for them.
void AppendPending(const PageAttribute& a, Core::Scope& scope, std::u16string& out,
                   PageRenderer::RenderState& state) {
  const std::u16string text = ExpressionOf(a);
  const Syntax::PendingDirective::Reading reading = Syntax::PendingDirective::Read(text);
  if (!reading.Problems.empty()) {
    throw PageException(u"@pending: " + reading.Problems.front().Message);
  }
  // Lets a single value stand for a list of one, so classes and method names may each be written
  // either way.
  auto each = [](const Value& value, const std::function<void(const Value&)>& visit) {
    if (!value.IsList()) return visit(value);
    for (std::size_t i = 0; i < Core::Values::ListCount(value); ++i)
      visit(Core::Values::ListAt(value, i));
  };
  std::vector<std::u16string> classes;
  // Without classes the marker falls back to the one class "pending".
  const Value value = reading.Classes
                          ? PageRenderer::Evaluate(Slice(text, *reading.Classes), scope, state)
                          : Value::Text(u"pending");
  each(value, [&](const Value& item) {
    if (!item.IsText() || !Syntax::ClassDirective::IsClassName(item.TextView())) {
      throw PageException(u"@pending: " + Core::Values::ToStr(item) + u" isn't a class name.");
    }
    const std::u16string name(item.TextView());
    // Repeats are dropped and the first order is kept: busy, dim, busy gives "busy dim".
    if (std::find(classes.begin(), classes.end(), name) == classes.end()) classes.push_back(name);
  });
  std::u16string joined;
  for (const auto& c : classes) joined += (joined.empty() ? u"" : u" ") + c;
  out += u" data-wd-pending=\"" + Escaped(joined) + u"\"";
  // Without for: the second attribute is left out altogether, not written empty.
  if (!reading.For) return;
  std::vector<std::int32_t> numbers;
  each(PageRenderer::Evaluate(Slice(text, *reading.For), scope, state), [&](const Value& item) {
    if (!item.IsText() || item.TextView().empty()) {
      throw PageException(u"@pending: for: takes a method name, such as for: 'delete', and " +
                          Core::Values::Describe(item) + u" isn't one.");
    }
    const std::u16string method(item.TextView());
    bool found = false;
    if (state.Handlers) {
      // The position in state.Handlers is the same number HandlerNumber gives, so this list
      // matches the data-wd-on- attributes. One method may match several handlers, and a handler
      // matched by two methods is listed once.
      for (std::size_t i = 0; i < state.Handlers->size(); ++i) {
        const PageAttribute& handler = *(*state.Handlers)[i];
        if (!Syntax::PendingDirective::HandlerCalls(handler.Value.value_or(u""), method)) continue;
        found = true;
        const auto n = static_cast<std::int32_t>(i);
        if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
      }
    }
    // A name that matches no handler stops the render. That includes the case where there is no
    // handler list at all.
    if (!found) {
      throw PageException(u"@pending: no handler in this component runs " + method +
                          u". Call it from a handler, such as @on-click($" + method + u").");
    }
  });
  std::u16string list;
  for (std::int32_t n : numbers) list += (list.empty() ? u"" : u" ") + PageStrings::Number(n);
  out += u" data-wd-pending-for=\"" + list + u"\"";
}

}  // namespace

// Returns true when the attribute has been dealt with, even if nothing was written for it, and
// false when the caller still has to handle it. Wrong use throws a PageException that ends up in
// front of the page's author.
bool PageRenderer::WriteLiveAttribute(const PageElement& element, const PageAttribute& a,
                                      Core::Scope& scope, std::u16string& out, RenderState& state) {
  const std::u16string& name = a.Name;
  if (name.size() >= 3 && name.starts_with(u"on-")) {
    WriteHandler(a, scope, out, state);
    return true;
  }
  // Without on-tick on the same element, every isn't treated as a timer and moves on to the checks
  // below.
  if (name == u"every" && element.HasAttr(u"on-tick")) {
    const Value value = AttributeValue(a, scope, state);
    // Intervals are raised to at least 16 ms, so 5ms and 0 both become 16.
    out += u" data-wd-every=\"" +
           PageStrings::Number(std::max<std::int64_t>(16, Milliseconds(value, u"every"))) + u"\"";
    return true;
  }
  if (name == u"bind") {
    WriteBinding(element, a, scope, out, state);
    return true;
  }
  // A blank live-disable isn't taken here and goes on to the later checks.
  if (name == u"live-disable" && a.Value && !PageStrings::IsBlank(*a.Value)) {
    std::u16string text(PageStrings::Trim(*a.Value));
    out += u" data-wd-live-disable";
    if (text != u"true") {
      if (!text.starts_with(u"while:")) {
        throw PageException(
            u"@live-disable() takes nothing, or while: and a condition: @live-disable(while: "
            u"$saving).");
      }
      // The 6 is the length of "while:". The condition is tested at render time, and disabled is
      // added only when the element lacks it, so the attribute isn't written twice.
      const Value on = Evaluate(text.substr(6), scope, state);
      if (Core::Values::Truthy(on) && !element.HasAttr(u"disabled")) out += u" disabled";
    }
    return true;
  }
  if (name == u"live-upload") {
    const auto type = InputType(element);
    const auto input_name = element.AttrText(u"name");
    if (type != u"file" || !input_name) {
      throw PageException(u"Use live-upload on a named file input inside a <live> block.");
    }
    // The name is recorded after interpolation and without escaping, so the set holds the field's
    // actual name and not its template text.
    if (state.Uploads)
      state.Uploads->insert(Interpolate(*input_name, scope, state, Escaping::None));
    out += u" data-wd-live-upload";
    return true;
  }
  if (name == u"sort-item") {
    const std::u16string key = TextValue(a, scope, state);
    if (key.empty()) throw PageException(u"sort-item needs a nonempty item key.");
    out += u" data-wd-sort-item=\"" + Escaped(key) + u"\"";
    // Defaults that let the item be dragged and take keyboard focus. Either one written in the
    // markup is kept.
    if (!element.HasAttr(u"draggable")) out += u" draggable=\"true\"";
    if (!element.HasAttr(u"tabindex")) out += u" tabindex=\"0\"";
    return true;
  }
  if (name == u"drag") {
    out += u" data-wd-drag=\"" + Escaped(DragOptions(a, scope, state)) + u"\"";
    return true;
  }
  if (name == u"drop-files" || name == u"drop-class") {
    const std::u16string value(PageStrings::Trim(TextValue(a, scope, state)));
    if (value.empty()) {
      throw PageException(name == u"drop-files"
                              ? u"@drop-files needs the name of a live-upload input inside the "
                                u"element, such as @drop-files('upload')."
                              : u"@drop-class needs a class, such as @drop-class('file-over').");
    }
    // Only drop-class holds class names. The drop-files value names an input and isn't checked as
    // a class.
    if (name == u"drop-class") RequireClasses(value, u"@drop-class: ");
    out += u" data-wd-" + name + u"=\"" + Escaped(value) + u"\"";
    return true;
  }
  if (name == u"live-stream" || name == u"live-portal" || name == u"live-action" ||
      name == u"live-client") {
    if (name == u"live-portal" && element.Name != u"template") {
      throw PageException(u"Use live-portal on a <template>.");
    }
    if (name == u"live-action" && !element.HasAttr(u"on-action")) {
      throw PageException(u"A live-action name needs an on-action handler.");
    }
    const std::u16string value = TextValue(a, scope, state);
    if (PageStrings::IsBlank(value)) throw PageException(name + u" needs a value.");
    // The set keeps the raw name, while the page gets the escaped one.
    if (name == u"live-stream" && state.StreamTargets) state.StreamTargets->insert(value);
    out += u" data-wd-" + name + u"=\"" + Escaped(value) + u"\"";
    return true;
  }
  if (name == u"focus") {
    // Bare focus means on. An expression must give a real bool, and false writes nothing but still
    // returns true, so the caller doesn't take the attribute as unhandled.
    bool on = true;
    const std::u16string text = ExpressionOf(a);
    if (!PageStrings::IsBlank(text)) {
      const Value value = Evaluate(text, scope, state);
      if (!value.IsBool()) {
        throw PageException(u"@focus: " + std::u16string(PageStrings::Trim(text)) +
                            u" must be true or false, and it is " + Core::Values::Describe(value) +
                            u".");
      }
      on = value.AsBool();
    }
    if (on) out += u" data-wd-focus";
    return true;
  }
  if (name == u"autogrow") {
    if (element.Name != u"textarea") throw PageException(u"Use @autogrow() on a textarea.");
    out += u" data-wd-autogrow";
    return true;
  }
  if (name == u"pending") {
    AppendPending(a, scope, out, state);
    return true;
  }
  for (std::u16string_view marker : kLiveMarkers) {
    if (name != marker) continue;
    out += u" data-wd-" + name;
    // Markers go out bare, except live-key, which always carries its evaluated value, and
    // live-dirty, which does so only when one was written.
    if (name == u"live-key" || (name == u"live-dirty" && a.Value)) {
      out += u"=\"" + Escaped(TextValue(a, scope, state)) + u"\"";
    }
    return true;
  }
  // Attributes the binding decides.
  const bool bound = element.HasAttr(u"bind");
  const auto type = InputType(element);
  const bool checkable = type == u"checkbox" || type == u"radio";
  // While SelectedValues is set, an option's own selected attribute is dropped.
  if (name == u"selected" && element.Name == u"option" && state.SelectedValues) return true;
  // A bound checkbox or radio loses its own checked but keeps value, which WriteBinding compares
  // for radios. Other bound inputs lose value, because WriteBinding already writes one from the
  // state. For elements that aren't inputs type is empty, so their value passes through.
  if (bound && ((name == u"checked" && checkable) || (name == u"value" && type && !checkable))) {
    return true;
  }
  return false;
}

}  // namespace Wendril::Web
