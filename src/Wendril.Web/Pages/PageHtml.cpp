// Plain HTML elements: their attributes filled in and escaped by where each
// value goes, the switched classes, the passkey buttons, and the refusal of
// the live attributes outside a live block.
#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Markup/LiveAttributes.h"
#include "Wendril.Syntax/Metadata/BindDirective.h"
#include "Wendril.Syntax/Metadata/ClassDirective.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Web/Pages/AttributeSafety.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageRuntime.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

namespace {

using Core::Value;

// Replaces only double quotes, which would end the attribute. "&" stays, so entities already in
// the text, such as "&amp;", aren't escaped twice.
std::u16string Quoted(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'"') {
      out += u"&quot;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Space-separated words, empty ones dropped, each kept once.
std::u16string DistinctWords(std::u16string_view text) {
  std::vector<std::u16string> words;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(u' ', at);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string word(text.substr(at, end - at));
    // The first place of a word is kept: "a b  a" becomes "a b".
    if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) {
      words.push_back(std::move(word));
    }
    // Steps over the space. After the last word this is past the end of the text, which ends the
    // loop.
    at = end + 1;
  }
  std::u16string out;
  for (const auto& word : words) out += (out.empty() ? u"" : u" ") + word;
  return out;
}

// The message for a live attribute written outside a live block, or none for other names.
std::optional<std::u16string> OutsideLive(const PageElement& element, const PageAttribute& a) {
  const std::u16string& name = a.Name;
  // Every live attribute starts with one of these letters; plain ones mostly don't.
  if (name.empty() || std::u16string_view(u"obldsfap").find(name[0]) == std::u16string_view::npos) {
    return std::nullopt;
  }
  if (name.size() >= 3 && name.starts_with(u"on-")) {
    return name + u" only works inside a <live> block, e.g. <live id=\"counter\">…</live>.";
  }
  if (name == u"bind") return u"bind only works inside a <live> block.";
  // Without a value, or with a blank one, live-disable is let through outside a block as well.
  if (name == u"live-disable" && a.Value && !PageStrings::IsBlank(*a.Value)) {
    return u"live-disable only works inside a <live> block.";
  }
  if (name == u"live-upload")
    return u"Use live-upload on a named file input inside a <live> block.";
  if (name == u"sort-item") return u"sort-item only works inside a <live> block.";
  if (name == u"drag") return u"@drag only works in a live component or a <live> block.";
  // These names are stored without the "@" they are written with, so the message puts it back.
  if (name == u"drop-files" || name == u"drop-class" || name == u"focus" || name == u"autogrow" ||
      name == u"pending") {
    return u"@" + name + u" only works in a live component or a <live> block.";
  }
  if (name == u"live-stream" || name == u"live-portal" || name == u"live-action" ||
      name == u"live-client") {
    return name + u" only works inside a <live> block.";
  }
  // The length test leaves out a bare "live-use-" with no name after it.
  if (name.size() > 9 && name.starts_with(u"live-use-")) {
    return name + u" needs a live component or a <live> block.";
  }
  for (std::u16string_view marker : PageRenderer::kLiveMarkers) {
    if (name == marker) return name + u" only works inside a <live> block.";
  }
  (void)element;
  return std::nullopt;
}

// The current value of a bound textarea or select.
Value BoundValue(const PageElement& element, PageRenderer::RenderState& state) {
  // Needs a block scope, since it is dereferenced below; RenderHtmlElement checks for one before
  // it calls this.
  const auto text = element.AttrText(u"bind");
  const Syntax::BindDirective::Reading reading = Syntax::BindDirective::Read(text.value_or(u""));
  return PageRenderer::TryBinding(
             *state.BlockScope, PageRenderer::PathParts(PageRenderer::BoundPath(reading.FieldPath)))
      .Current;
}

}  // namespace

// Writes one tag, its attributes in written order, its children and its end tag. Each attribute
// goes through the special names first, then the live ones, and only what is left is written as a
// plain attribute, so the order of the tests decides who handles a name.
void PageRenderer::RenderHtmlElement(const PageElement& element, Core::Scope& scope,
                                     std::u16string& out, RenderState& state) {
  out += u"<";
  out += element.WrittenName.empty() ? element.Name : element.WrittenName;
  const bool passkey = element.HasAttr(u"passkey");
  if (passkey) {
    const auto type = element.AttrText(u"type");
    const bool typed = element.HasAttr(u"type");
    // A type attribute that is present must say button, ignoring case; one without a value is
    // refused too.
    if (element.Name != u"button" ||
        (typed && !(type && Syntax::TextCase::EqualsIgnoringCase(*type, u"button")))) {
      throw PageException(u"Use passkey on a <button type=\"button\"> or leave out its type.");
    }
    // In HTML a button without a type submits its form, so the type is written out.
    if (!typed) out += u" type=\"button\"";
  }
  // Worked out before the loop, because class and class-if can come in either order and whichever
  // writes the class needs the result.
  std::u16string switched;
  if (const auto class_if = element.AttrText(u"class-if"))
    switched = SwitchedClasses(*class_if, scope, state);

  for (const PageAttribute& a : element.Attributes) {
    const std::u16string& name = a.Name;
    const std::u16string& written = a.WrittenName.empty() ? a.Name : a.WrittenName;
    if (name == u"class-if") {
      // class-if writes the attribute only when the element has no class of its own; otherwise the
      // class branch merges both and a second class attribute is avoided.
      if (!element.HasAttr(u"class") && !switched.empty()) {
        out += u" class=\"" + Core::Values::HtmlEscape(switched) + u"\"";
      }
      continue;
    }
    if (name == u"class" && !switched.empty()) {
      // Filled in without escaping and escaped once after the merge. "btn" with the switched
      // classes "on btn" gives "btn on".
      const std::u16string written_value =
          a.Value ? Interpolate(*a.Value, scope, state, Escaping::None) : std::u16string();
      out += u" " + written + u"=\"" +
             Core::Values::HtmlEscape(DistinctWords(written_value + u" " + switched)) + u"\"";
      continue;
    }
    if (name == u"passkey") {
      const std::u16string value = Core::Values::ToStr(AttributeValue(a, scope, state));
      // Limited to these three words, which is why the value can be written below without
      // escaping.
      if (value != u"login" && value != u"register" && value != u"signup") {
        throw PageException(u"passkey must be login, register or signup.");
      }
      out += u" data-wd-passkey=\"" + value + u"\"";
      continue;
    }
    // On an element without passkey the name isn't special and goes on as an ordinary attribute.
    if (name == u"passkey-redirect" && passkey) {
      out += u" data-wd-passkey-redirect=\"" +
             Core::Values::HtmlEscape(Core::Values::ToStr(AttributeValue(a, scope, state))) + u"\"";
      continue;
    }
    if (name == u"show") {
      // Both show="$open" and show="{$open}" work, as the braces are taken off. Without a value
      // the expression is false and the element is hidden.
      std::u16string expression = a.Value ? *a.Value : u"false";
      if (std::optional<WholeExpression> whole = TryWholeExpression(expression)) {
        expression = whole->Expression;
      }
      const Value shown = Evaluate(expression, scope, state);
      // The element is still rendered and only gets hidden; one that already has the attribute
      // doesn't get it twice.
      if (!Core::Values::Truthy(shown) && !element.HasAttr(u"hidden")) out += u" hidden";
      continue;
    }
    // False means the name isn't a live attribute to handle here, and the attribute goes on to the
    // checks below.
    if (state.BlockScope && WriteLiveAttribute(element, a, scope, out, state)) continue;
    if (!state.BlockScope) {
      if (std::optional<std::u16string> message = OutsideLive(element, a))
        throw PageException(*message);
    }
    if (auto advice = Syntax::LiveAttributes::RetiredAdvice(name)) {
      throw PageException(std::u16string(*advice));
    }
    // Plain attributes.
    if (!a.Value) {
      out += u" " + written;
      continue;
    }
    const std::u16string& text = *a.Value;
    // Browsers decode entities in such attributes before running them as code, so HTML escaping
    // can't keep a filled-in value from becoming code. Braces are refused here altogether.
    if (text.find(u'{') != std::u16string::npos && AttributeSafety::IsCodeAttribute(written)) {
      throw AttributeSafety::CodeAttributeError(written);
    }
    // Decided on the template text, before values are filled in: the scheme matters only where a
    // value can stand at the start of the address.
    const bool address =
        AttributeSafety::IsUrlAttribute(written) && AttributeSafety::ValueStartsUrl(text);
    const bool style = name == u"style";
    // A value that is one whole expression keeps its type, so null and false leave the attribute
    // out and true writes its bare name: disabled="{$busy}" comes and goes with $busy. Text mixed
    // with expressions is written as a string further down.
    if (std::optional<WholeExpression> whole = TryWholeExpression(text)) {
      const Value value = Evaluate(whole->Expression, scope, state);
      if (value.IsNull() || (value.IsBool() && !value.AsBool())) continue;
      if (value.IsBool()) {
        out += u" " + written;
        continue;
      }
      std::u16string shown = Core::Values::ToStr(value);
      // An address that would run code is replaced by a blank page. The "{!" form skips this
      // check, the style check and the HTML escaping; only its quotes are replaced.
      if (address && !whole->Trusted && AttributeSafety::RunsCode(shown))
        shown = u"about:blank#blocked";
      if (style && !whole->Trusted && AttributeSafety::LoadsSomething(shown)) continue;
      out += u" " + written + u"=\"" +
             (whole->Trusted ? Quoted(shown) : Core::Values::HtmlEscape(shown)) + u"\"";
      continue;
    }
    std::u16string filled;
    if (style) {
      if (text.find(u'{') == std::u16string::npos && text.find(u'}') == std::u16string::npos) {
        filled = text;
      } else {
        // In a style each value is judged by itself: one that fails becomes empty text while the
        // CSS around it stays.
        filled = state.Context->Runtime().Interpolate(
            text, scope, *state.Module, [](const Value&, std::u16string shown) {
              return AttributeSafety::IsSafeCssValue(shown) ? Core::Values::HtmlEscape(shown)
                                                            : std::u16string();
            });
      }
    } else {
      filled = Interpolate(text, scope, state, Escaping::Html);
    }
    // Checked on the finished text, because a scheme can be put together from several pieces that
    // are harmless alone.
    if (address && AttributeSafety::RunsCode(filled)) filled = u"about:blank#blocked";
    // The values were escaped while being filled in, so only quotes in the template's own text are
    // left to replace; a full escape would turn "&amp;" into "&amp;amp;".
    out += u" " + written + u"=\"" + Quoted(filled) + u"\"";
  }
  if (state.BlockScope) {
    // Feedback markers start hidden; the browser runtime shows them.
    const bool marker = element.HasAttr(u"live-loading") || element.HasAttr(u"live-offline") ||
                        element.HasAttr(u"live-dirty") || element.HasAttr(u"live-cloak") ||
                        element.HasAttr(u"live-error");
    if (marker && !element.HasAttr(u"hidden")) out += u" hidden";
  }
  if (element.Name == u"option" && state.SelectedValues &&
      state.SelectedValues->contains(OptionValue(element, scope, state))) {
    out += u" selected";
  }
  // Void elements such as br have neither content nor an end tag.
  if (element.Void) {
    out += u">";
    return;
  }
  out += u">";
  if (state.BlockScope && element.HasAttr(u"bind") &&
      (element.Name == u"textarea" || element.Name == u"select")) {
    // A bound textarea shows the bound value, and its written children are not rendered; null
    // gives an empty one.
    const Value bound = BoundValue(element, state);
    if (element.Name == u"textarea") {
      out += Core::Values::HtmlEscape(bound.IsNull() ? u"" : Core::Values::ToStr(bound)) +
             u"</textarea>";
      return;
    }
    // The selection is put in a copy of the state, so it reaches options at any depth below, such
    // as in an optgroup, but not the elements after the select.
    RenderState copy = state.With();
    copy.SelectedValues.emplace();
    // A list selects one option per item, anything else one option, and null none. Values are
    // compared as text, so the number 2 selects value="2".
    if (bound.IsList()) {
      for (std::size_t i = 0; i < Core::Values::ListCount(bound); ++i)
        copy.SelectedValues->insert(Core::Values::ToStr(Core::Values::ListAt(bound, i)));
    } else if (!bound.IsNull()) {
      copy.SelectedValues->insert(Core::Values::ToStr(bound));
    }
    RenderNodes(element.Children, *ChildScope(scope), out, copy);
    out += u"</select>";
    return;
  }
  RenderNodes(element.Children, *ChildScope(scope), out, state);
  out += u"</" + (element.WrittenName.empty() ? element.Name : element.WrittenName) + u">";
  // The status element comes after the end tag, as a sibling of the button and not part of its
  // label.
  if (passkey) out += u"<span role=\"status\" data-wd-passkey-status></span>";
}

// Gives an attribute as a value instead of markup: true without a value, the typed result for one
// whole expression, and otherwise unescaped text. So count="{3}" is a number and count="3" is
// text.
Value PageRenderer::AttributeValue(const PageAttribute& attribute, Core::Scope& scope,
                                   RenderState& state) {
  if (!attribute.Value) return Value::Boolean(true);
  if (std::optional<WholeExpression> whole = TryWholeExpression(*attribute.Value)) {
    return Evaluate(whole->Expression, scope, state);
  }
  return Value::Text(Interpolate(*attribute.Value, scope, state, Escaping::None));
}

std::optional<PageRenderer::WholeExpression> PageRenderer::TryWholeExpression(
    std::u16string_view text) {
  text = PageStrings::Trim(text);
  // "{{" is not taken as the start of an expression, and "{}" is too short to hold one.
  if (text.size() <= 2 || !text.starts_with(u'{') || text.starts_with(u"{{")) return std::nullopt;
  // The brace that closes the first one must be the last character. In "{$a}{$b}" it closes at
  // index 3 of 8 characters, so the text is a mix and not a whole expression.
  if (FindClose(text, 1) != static_cast<std::int32_t>(text.size()) - 1) return std::nullopt;
  WholeExpression whole;
  std::u16string_view inside = text.substr(1, text.size() - 2);
  // A leading "!" marks the value to be written without HTML escaping and isn't part of the
  // expression; "!=" is left alone.
  if (inside.starts_with(u'!') && !inside.starts_with(u"!=")) {
    whole.Trusted = true;
    inside.remove_prefix(1);
  }
  if (PageStrings::IsBlank(inside)) return std::nullopt;
  whole.Expression = std::u16string(inside);
  return whole;
}

// Evaluates a class-if text into a list of class names without repeats. The directive is read
// first and its first problem is raised; then each entry whose condition holds adds its classes in
// written order.
std::u16string PageRenderer::SwitchedClasses(std::u16string_view text, Core::Scope& scope,
                                             RenderState& state) {
  const Syntax::ClassDirective::Reading reading = Syntax::ClassDirective::Read(text);
  if (!reading.Problems.empty())
    throw PageException(u"@class: " + reading.Problems.front().Message);
  // The spans are offsets into text, so they must be cut from the same string that was read.
  auto slice = [&](Syntax::TextSpan span) {
    return std::u16string(
        text.substr(static_cast<size_t>(span.Start), static_cast<size_t>(span.Length)));
  };
  auto items = [](const Value& value) {
    std::vector<Value> list;
    const Value& plain = Core::Values::Unwrap(value);
    if (plain.IsList()) {
      for (std::size_t i = 0; i < Core::Values::ListCount(plain); ++i)
        list.push_back(Core::Values::ListAt(plain, i));
    } else {
      list.push_back(value);
    }
    return list;
  };
  std::u16string classes;
  for (const Syntax::ClassDirective::Entry& entry : reading.Entries) {
    const std::u16string condition = slice(entry.Condition);
    // All items of a list must be true. Later items are still type-checked after a false one, so a
    // wrong type is reported either way. An empty list leaves this true.
    bool all = true;
    for (const Value& v : items(Evaluate(condition, scope, state))) {
      if (!v.IsBool()) {
        throw PageException(u"@class: " + condition +
                            u" must be true or false (or a list of them), and it is " +
                            Core::Values::Describe(v) + u".");
      }
      all = all && v.AsBool();
    }
    if (!all) continue;
    if (entry.ClassName) {
      classes += u" " + *entry.ClassName;
      continue;
    }
    // Without a fixed class name the classes are an expression, giving one name or a list, and
    // each must be text in the form of a class name.
    for (const Value& v : items(Evaluate(slice(entry.Classes), scope, state))) {
      const std::u16string name = v.IsText() ? std::u16string(v.TextView()) : std::u16string();
      if (!v.IsText() || !Syntax::ClassDirective::IsClassName(name)) {
        throw PageException(u"@class: " + Core::Values::ToStr(v) + u" isn't a class name.");
      }
      classes += u" " + name;
    }
  }
  return DistinctWords(classes);
}

// The value a browser would send for the option: its value attribute, or else its text. Only
// direct text children count. The result is compared with SelectedValues and not written, so
// nothing is escaped.
std::u16string PageRenderer::OptionValue(const PageElement& option, Core::Scope& scope,
                                         RenderState& state) {
  if (const auto value = option.AttrText(u"value"))
    return Interpolate(*value, scope, state, Escaping::None);
  std::u16string text;
  for (const auto& node : option.Children) {
    if (const PageText* t = AsText(node.get()))
      text += Interpolate(t->Text, scope, state, Escaping::None);
  }
  std::u16string out;
  bool space = false;
  for (char16_t c : text) {
    if (PageStrings::IsSpace(c)) {
      // A run of white space becomes one space, written only when another character follows, so
      // none is left at either end: "  Red \n wine " gives "Red wine".
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(u' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace Wendril::Web
