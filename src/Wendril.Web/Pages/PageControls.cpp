// The page control elements: the dispatch of every element the node walk
// does not handle itself, loops, match, assignments, layouts, includes,
// slots, markdown and respond.
#include <cmath>

#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageElementNames.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageMarkdown.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageRuntime.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

namespace {

using Core::Value;

Core::NameId Name(std::u16string_view text) { return Core::Names::Intern(text); }

// Trims before stripping, so " $p " and "$$p" both give "p". Names are declared and looked up
// without the dollar sign, so a name taken from an attribute must pass through here before Name
// interns it.
std::u16string WithoutDollar(std::u16string_view name) {
  name = PageStrings::Trim(name);
  while (name.starts_with(u'$')) name.remove_prefix(1);
  return std::u16string(name);
}

// The count goes up before it is compared, so 100,000 passes are rendered and the error comes when
// the test holds once more.
constexpr std::int32_t kMostWhilePasses = 100000;

}  // namespace

// Sends an element to the code that renders it. Names outside the control table are tried as a
// component first and then written as HTML. Control elements run by name below, and most of them
// append to out, while let, set and do only change the scope. Errors leave as PageException, and
// respond leaves as PageResponseSignal.
void PageRenderer::RenderElement(const PageElement& element, Core::Scope& scope,
                                 std::u16string& out, RenderState& state) {
  const std::u16string& name = element.Name;
  // form is an HTML name and not in the control table. It is let past this test only so that the
  // model-update branch below can see it; a form without that attribute drops to the last branch
  // and is written as plain HTML.
  if (name != u"form" && !PageElementNames::IsPageElement(name)) {
    if (!(PageElementNames::CanBeComponent(name) && TryComponent(element, scope, out, state))) {
      RenderHtmlElement(element, scope, out, state);
    }
    return;
  }
  PageRuntime& runtime = state.Context->Runtime();
  if (name == u"do") {
    // The last argument is the flag that Assign sets for let, so statements in a do body run the
    // way those of a set do.
    runtime.Execute(InnerText(element), scope, *state.Module, false);
  } else if (name == u"let" || name == u"set") {
    Assign(element, scope, state, name == u"let");
  } else if (name == u"form" && element.HasAttr(u"model-update")) {
    RenderModelForm(element, scope, out, state);
  } else if (name == u"live") {
    RenderLive(element, scope, out, state);
  } else if (name == u"prop") {
  } else if (name == u"slot") {
    // Content handed in by the caller replaces the slot. Without it the slot's own children are
    // the fallback, rendered in a child scope so that what they declare ends with the slot.
    if (state.SlotHtml) {
      AppendIndented(out, *state.SlotHtml, state);
    } else {
      RenderNodes(element.Children, *ChildScope(scope), out, state);
    }
  } else if (name == u"state") {
    // Inside a block the element passes without output; this branch only refuses it elsewhere.
    if (!state.BlockScope) throw PageException(u"<state> must be inside a <live> block.");
  } else if (name == u"while") {
    std::int32_t passes = 0;
    // The test is evaluated in the outer scope, while the body gets a new child scope on each
    // pass. A let in the body is therefore gone before the next test, and the loop ends only
    // through a change the outer scope can see, such as a set of an outer variable.
    while (Test(element, scope, state)) {
      if (++passes > kMostWhilePasses) {
        throw PageException(u"<while> ran more than 100,000 times. Is the test ever false?");
      }
      RenderNodes(element.Children, *ChildScope(scope), out, state);
    }
  } else if (name == u"match") {
    RenderMatch(element, scope, out, state);
  } else if (name == u"import") {
    // Imports holds the addresses of the accepted elements, so this very element must be in the
    // set; another import with the same text doesn't count. An accepted import writes nothing
    // here.
    if (!state.Imports.count(&element)) {
      throw PageException(
          u"<import> must be at the top level of the page, not inside another element.");
    }
  } else if (name == u"layout" || name == u"include") {
    const bool layout = name == u"layout";
    if (!element.HasAttr(u"path")) {
      if (layout) {
        throw PageException(
            element.HasAttr(u"src")
                ? u"<layout src> was renamed: write <layout path=\"_layout.html\">."
                : u"<layout> needs a path attribute, e.g. <layout path=\"_layout.html\">.");
      }
      throw PageException(element.HasAttr(u"src")
                              ? u"<include src> was renamed: write <include path=\"...\" />."
                              : u"<include> needs a path attribute.");
    }
    std::optional<std::u16string> content;
    // The layout's children are rendered to a string first, before the inputs are bound, and that
    // string goes to the layout file as its content. For include, content stays empty and the
    // children are not rendered.
    if (layout) {
      std::u16string page;
      RenderNodes(element.Children, *ChildScope(scope), page, state);
      content = std::move(page);
    }
    // Inputs are declared in their own child scope but evaluated in the outer one, so the page's
    // variables aren't overwritten by attributes of the same name.
    Core::ScopeRef inputs = ChildScope(scope);
    Value props = BindTemplateInputs(element, scope, *inputs, state);
    // The path is a file name and not markup, so nothing is escaped; an escaped "&" would name a
    // different file.
    const std::u16string path =
        Interpolate(element.AttrText(u"path").value_or(u""), scope, state, Escaping::None);
    const std::u16string html =
        RenderFileInScope(*state.Context, path, *inputs, std::move(content), props);
    AppendIndented(out, html, state);
  } else if (name == u"case" || name == u"default") {
    throw PageException(u"<" + name + u"> must be inside <match>.");
  } else if (name == u"respond") {
    // The answer is built in full and then thrown, which stops the render at this point: elements
    // after a respond don't run. The forms are tried in the order redirect, json, body, and the
    // first one present decides.
    PageResult result;
    if (auto status = element.AttrText(u"status")) {
      const double number =
          Core::Values::ToNumber(Evaluate(*status, scope, state), u"<respond status>");
      // Converting a double outside the range of int is undefined in C++, so infinities, NaN and
      // sizes from 1e9 up become 0 instead. Fractions are cut off: 404.9 gives 404.
      result.Status =
          std::isfinite(number) && std::fabs(number) < 1e9 ? static_cast<int>(number) : 0;
    }
    if (element.HasAttr(u"redirect")) {
      // A written status wins, so redirect with status="301" keeps 301 and only a bare redirect
      // gets 302.
      if (!element.HasAttr(u"status")) result.Status = 302;
      result.Set(u"Location", Interpolate(element.AttrText(u"redirect").value_or(u""), scope, state,
                                          Escaping::None));
    } else if (element.HasAttr(u"json")) {
      result.ContentType = u"application/json; charset=utf-8";
      result.Body = Core::Values::ToJson(
          Evaluate(element.AttrText(u"json").value_or(u"null"), scope, state), true);
    } else {
      std::u16string body;
      RenderNodes(element.Children, *ChildScope(scope), body, state);
      result.Body = std::u16string(PageStrings::Trim(body));
      // The type attribute is read only for a rendered body; the json form keeps its fixed content
      // type.
      if (auto type = element.AttrText(u"type")) {
        result.ContentType = Interpolate(*type, scope, state, Escaping::None);
      }
    }
    // Runs for all three forms. "header-x-total" sets "x-total"; the length test skips a bare
    // "header-", which would give an empty header name. An attribute without a value sets an empty
    // header.
    for (const PageAttribute& a : element.Attributes) {
      if (a.Name.size() > 7 && a.Name.starts_with(u"header-")) {
        result.Set(a.Name.substr(7),
                   a.Value ? Interpolate(*a.Value, scope, state, Escaping::None) : u"");
      }
    }
    throw PageResponseSignal(std::move(result));
  } else if (name == u"markdown") {
    // The children are rendered with a copy of the state, so the setting made for Markdown doesn't
    // reach the elements that follow.
    RenderState copy = state.With(true);
    std::u16string text;
    RenderNodes(element.Children, *ChildScope(scope), text, copy);
    // The common indentation has to go before the conversion, because Markdown reads lines
    // indented by four spaces as code.
    out += PageMarkdown::ToHtml(PageMarkdown::Dedent(text));
  } else if (name == u"placeholder") {
    // Inside a rendered live block a placeholder has nothing to show.
    if (state.BlockScope) return;
    throw PageException(u"<placeholder> belongs directly inside a lazy or deferred <live> block.");
  } else if (name == u"redirect" && element.HasAttr(u"to")) {
    throw PageException(u"<redirect> was removed. Use <respond redirect=\"" +
                        element.AttrText(u"to").value_or(u"") + u"\" />.");
  } else if (!(PageElementNames::CanBeComponent(name) &&
               TryComponent(element, scope, out, state))) {
    // Also reached by redirect without a to attribute: its flags leave the name free for a
    // component, so it is rendered as one if there is one, and otherwise as a plain tag.
    RenderHtmlElement(element, scope, out, state);
  }
}

// Renders the children once per item and returns whether there was at least one pass, so null, an
// empty list or the number 0 gives false. Each pass has its own scope with the item, the optional
// counter and $loop.
bool PageRenderer::RenderFor(const PageElement& element, Core::Scope& scope, std::u16string& out,
                             RenderState& state) {
  const auto each = element.AttrText(u"each");
  if (!each)
    throw PageException(
        u"<for> needs each and in attributes, e.g. <for each=\"p\" in=\"$people\">.");
  const auto in = element.AttrText(u"in");
  if (!in)
    throw PageException(u"<for> needs an in attribute, e.g. <for each=\"p\" in=\"$people\">.");
  std::vector<Core::NameId> names;
  size_t at = 0;
  // Splits each at its commas: "k, v" gives the names k and v, with the spaces removed by
  // WithoutDollar. The last piece has no comma after it and ends the loop.
  while (true) {
    const size_t comma = each->find(u',', at);
    names.push_back(Name(WithoutDollar(std::u16string_view(*each).substr(
        at, comma == std::u16string::npos ? std::u16string::npos : comma - at))));
    if (comma == std::u16string::npos) break;
    at = comma + 1;
  }
  const auto position = element.AttrText(u"at");
  const std::optional<Core::NameId> counter =
      position ? std::optional<Core::NameId>(Name(WithoutDollar(*position))) : std::nullopt;
  // Evaluated once, in the outer scope, before the first pass; setting the variable to another
  // value in the body doesn't change what is looped over.
  const Value items = Evaluate(*in, scope, state);
  std::int64_t pass = 0;
  auto run = [&](const Value& item, const Value* key) {
    Core::ScopeRef child = ChildScope(scope);
    // Only a map looped over with two or more names passes a key. The first name then gets the key
    // and the second the value; in the other cases the first name gets the item.
    if (names.size() >= 2 && key) {
      child->Declare(names[0], *key);
      child->Declare(names[1], item);
    } else {
      child->Declare(names[0], item);
    }
    if (counter) child->Declare(*counter, Value::Number(static_cast<double>(pass)));
    auto loop = Core::MapObject::Make();
    loop->Set(u"index", Value::Number(static_cast<double>(pass)));
    loop->Set(u"first", Value::Boolean(pass == 0));
    child->Declare(Name(u"loop"), Value::Object(loop));
    RenderNodes(element.Children, *child, out, state);
    // Raised after the body, so the counter, loop.index and loop.first count from 0, and the final
    // value is the number of passes.
    ++pass;
  };
  // The kind is tested on the unwrapped value, while the error at the end describes the value as
  // it was given. Null is accepted and makes no pass.
  const Value& plain = Core::Values::Unwrap(items);
  if (plain.IsNull()) {
  } else if (plain.IsList() || plain.IsRange()) {
    const std::size_t count = Core::Values::ListCount(plain);
    for (std::size_t i = 0; i < count; ++i) run(Core::Values::ListAt(plain, i), nullptr);
  } else if (plain.IsMap()) {
    const auto* map = plain.As<Core::MapObject>();
    for (const Value& key : map->Keys()) {
      Value value;
      map->TryGet(key, value);
      if (names.size() >= 2) {
        run(value, &key);
      } else {
        // With one name the item is a small map, so a loop with each="e" reads $e.key and
        // $e.value.
        auto entry = Core::MapObject::Make();
        entry->Set(u"key", key);
        entry->Set(u"value", value);
        run(Value::Object(entry), nullptr);
      }
    }
  } else if (plain.IsNumber()) {
    // Counts from 0 up to the whole part: 3.7 gives 0, 1, 2, and 0 or a negative number gives no
    // pass. The 1e15 bound ends an infinite count and stays in the range where a double still
    // holds every whole number, so ++i does advance.
    const double whole = std::floor(plain.AsNumber());
    for (double i = 0; i < whole && i < 1e15; ++i) run(Value::Number(i), nullptr);
  } else if (plain.IsText()) {
    // The text is copied because the body runs page code between the characters, and the loop must
    // not depend on a view into the value. Each pass gets one UTF-16 unit.
    const std::u16string text(plain.TextView());
    for (char16_t c : text) run(Value::Text(std::u16string(1, c)), nullptr);
  } else {
    throw PageException(u"<for> can't loop over " + Core::Values::Describe(items) + u".");
  }
  return pass > 0;
}

// Evaluates the value once and tries the children in order. The first that fits is rendered and
// ends the match, so a default placed before a case keeps that case from being tried. If none
// fits, nothing is written.
void PageRenderer::RenderMatch(const PageElement& element, Core::Scope& scope, std::u16string& out,
                               RenderState& state) {
  const auto value_text = element.AttrText(u"value");
  if (!value_text) throw PageException(u"<match> needs a value attribute.");
  const Value value = Evaluate(*value_text, scope, state);
  Core::ScopeRef it = ChildScope(scope);
  it->Declare(Name(u"it"), value);
  for (const auto& node : element.Children) {
    const PageElement* child = AsElement(node.get());
    // Text between the cases, such as line breaks and indentation, is skipped and not written.
    if (!child) continue;
    bool chosen = false;
    if (child->Name == u"default") {
      chosen = true;
    } else if (child->Name != u"case") {
      throw PageException(u"Only <case> and <default> can go inside <match>, not <" + child->Name +
                          u">.");
    } else {
      const auto is = child->AttrText(u"is");
      const auto when = child->AttrText(u"when");
      if (!is && !when) throw PageException(u"<case> needs an is or when attribute.");
      // Starts as true so that a case with only a when attribute is decided by when alone.
      bool matched = true;
      if (is) {
        const Value list = state.Context->Runtime().EvaluateList(*is, *it, *state.Module);
        matched = false;
        const std::size_t count = Core::Values::ListCount(list);
        // One equal item is enough: for the list 1, 2, 3 and the value 2, the loop stops after the
        // second item.
        for (std::size_t i = 0; i < count && !matched; ++i) {
          matched = Core::Values::LooseEquals(Core::Values::ListAt(list, i), value);
        }
      }
      // With both attributes, both must hold. The when test is evaluated only after is has
      // matched, so it may rely on that, and it can use $it.
      chosen = matched && (!when || Core::Values::Truthy(Evaluate(*when, *it, state)));
    }
    if (chosen) {
      RenderNodes(child->Children, *ChildScope(*it), out, state);
      return;
    }
  }
}

// Handles let and set in two forms: with a name attribute it computes one value and stores it, and
// without one it runs the inner text as statements. The declare flag is true for let.
void PageRenderer::Assign(const PageElement& element, Core::Scope& scope, RenderState& state,
                          bool declare) {
  PageRuntime& runtime = state.Context->Runtime();
  if (const auto name_text = element.AttrText(u"name")) {
    const std::u16string name = WithoutDollar(*name_text);
    // The value attribute comes first, then inner text that isn't blank; with neither, an empty
    // Value is stored.
    std::optional<std::u16string> expression = element.AttrText(u"value");
    if (!expression) {
      const std::u16string inner = InnerText(element);
      if (!PageStrings::IsBlank(inner)) expression = inner;
    }
    Value value = expression ? Evaluate(*expression, scope, state) : Value();
    const auto op = element.AttrText(u"op");
    // op="=" is the same as no op. Any other operator needs an existing variable, whose current
    // value is the left operand; with a missing one the error is raised before anything is stored.
    if (op && *op != u"=") {
      Value current;
      if (!scope.TryGet(Name(name), current)) {
        throw PageException(u"$" + name + u" is not defined, so op=\"" + *op +
                            u"\" can't update it.");
      }
      value = runtime.Combine(current, *op, value, *state.Module);
    }
    // let adds the name to the scope it stands in, so it ends with the enclosing element; set
    // assigns through the scope instead of declaring there.
    if (declare) {
      scope.Declare(Name(name), std::move(value));
    } else {
      runtime.Run(*state.Module, [&] { scope.Assign(Name(name), std::move(value)); });
    }
    return;
  }
  const std::u16string inner = InnerText(element);
  if (PageStrings::IsBlank(inner)) {
    const std::u16string& tag = element.Name;
    throw PageException(u"<" + tag + u"> needs a name and value, e.g. <" + tag +
                        u" name=\"count\" value=\"0\" />, or a statement like <" + tag +
                        u">count = 0</" + tag + u">.");
  }
  runtime.Execute(inner, scope, *state.Module, declare);
}

// Joins the raw text without filling in braces, because the callers run it as code. Nodes must be
// texts or elements; an element is refused by name.
std::u16string PageRenderer::InnerText(const PageElement& element) {
  std::u16string text;
  for (const auto& node : element.Children) {
    if (const PageText* t = AsText(node.get())) {
      text += t->Text;
      continue;
    }
    throw PageException(u"<" + element.Name + u"> can only contain text, not <" +
                        AsElement(node.get())->Name + u">.");
  }
  return text;
}

// Gives a template its inputs twice: as variables in target and together in the returned props
// map, under the same PropKey name. Values are evaluated in scope and not in target, so one input
// can't refer to another. An attribute without a value becomes true, and path is left out because
// it names the file.
Value PageRenderer::BindTemplateInputs(const PageElement& element, Core::Scope& scope,
                                       Core::Scope& target, RenderState& state) {
  auto props = Core::MapObject::Make();
  for (const PageAttribute& a : element.Attributes) {
    if (a.Name == u"path") continue;
    const Value value = AttributeValue(a, scope, state);
    const std::u16string key = PropKey(a.Name);
    props->Set(key, value);
    target.Declare(Name(key), value);
  }
  return Value::Object(props);
}

}  // namespace Wendril::Web
