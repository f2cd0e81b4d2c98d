// The renderer's core: page files, Markdown pages, template sources, inputs,
// the node walk, interpolation and the re-indenting of inserted HTML.
#include "Wendril.Web/Pages/PageRenderer.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageException.h"
#include "Wendril.Web/Pages/PageLive.h"
#include "Wendril.Web/Pages/PageMarkdown.h"
#include "Wendril.Web/Pages/PageParses.h"
#include "Wendril.Web/Pages/PageRuntime.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

namespace {

using Core::Value;
using PageStrings::IsBlank;

Core::NameId Name(std::u16string_view text) { return Core::Names::Intern(text); }

std::u16string LocationOf(const PageRenderer::RenderState& state, std::int32_t line) {
  return state.TemplatePath + u":" + PageStrings::Number(line);
}

// Counts a nested file render for as long as it lasts.
struct DepthGuard {
  PageContext& Context;
  explicit DepthGuard(PageContext& context, const std::u16string& path, std::u16string_view what)
      : Context(context) {
    // A destructor does not run for an object whose constructor throws, so the count is taken back
    // here before the throw. Depth 32 still passes and 33 fails.
    if (++Context.RenderDepth > 32) {
      --Context.RenderDepth;
      throw PageException(std::u16string(what) + u" nested more than 32 deep (at " + path +
                          u"). Does one include itself?");
    }
  }
  ~DepthGuard() { --Context.RenderDepth; }
};

// Gives a path one spelling for messages and later lookups: "\\pages\\a.md" becomes "pages/a.md".
std::u16string NormalPath(std::u16string path) {
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  size_t start = 0;
  while (start < path.size() && path[start] == u'/') ++start;
  return path.substr(start);
}

}  // namespace

// Copies field by field on purpose to the result: Props, CompanionScript, OnLoad and TrimNextLine
// are not carried over. A field added to RenderState reaches the copies only if it is added here
// too.
PageRenderer::RenderState PageRenderer::RenderState::With(std::optional<bool> markdown) const {
  RenderState copy;
  copy.Context = Context;
  copy.TemplatePath = TemplatePath;
  copy.SlotHtml = SlotHtml;
  copy.BlockScope = BlockScope;
  copy.BlockKey = BlockKey;
  copy.Handlers = Handlers;
  copy.Binds = Binds;
  copy.ActionTokens = ActionTokens;
  copy.Uploads = Uploads;
  copy.StreamTargets = StreamTargets;
  copy.Locked = Locked;
  copy.InPlaceholder = InPlaceholder;
  copy.Component = Component;
  copy.ComponentFields = ComponentFields;
  copy.ComponentScope = ComponentScope;
  copy.ComponentModule = ComponentModule;
  copy.FileComponent = FileComponent;
  copy.SelectedValues = SelectedValues;
  copy.Module = Module;
  copy.Imports = Imports;
  // No value keeps the current mode; true or false overrides it for the copy.
  copy.Markdown = markdown.value_or(Markdown);
  return copy;
}

Core::ScopeRef PageRenderer::ChildScope(Core::Scope& parent) { return Core::Scope::Child(&parent); }

std::u16string PageRenderer::PropKey(std::u16string_view name) {
  return Syntax::TemplateContract::PropKey(name);
}

// Needs state.Module to be set, which RenderSource does before it renders any node.
Value PageRenderer::Evaluate(std::u16string_view text, Core::Scope& scope, RenderState& state) {
  return state.Context->Runtime().Evaluate(text, scope, *state.Module);
}

// Entry point for a whole page. The page is rendered to one string, the live script is added if
// the markup asks for it, and the result goes through Finish.
PageResult PageRenderer::RenderFile(PageContext& context, const std::u16string& path,
                                    const std::map<std::u16string, std::u16string>* params,
                                    const std::vector<std::pair<std::u16string, Value>>* extra) {
  context.PageFile = path;
  Core::ScopeRef scope = NewScope(context, params);
  if (extra) {
    for (const auto& [name, value] : *extra) scope->Declare(Name(name), value);
  }
  try {
    const std::u16string html = RenderFileInScope(context, path, *scope);
    if (context.Live && !context.Live->Html) {
      // The live request named a block this page no longer renders.
      if (context.RouteProof) throw LiveExpiredException();
      throw PageException(u"There is no <live id=\"" + context.Live->Block +
                          u"\"> block on this page any more. Reload the page.");
    }
    PageResult result;
    // This runs on the finished page, layouts included, because the closing body tag may come from
    // a layout and not from the page file.
    result.Body = AddLiveRuntime(std::u16string(PageStrings::Trim(html)));
    return context.Finish(result);
  } catch (PageResponseSignal& signal) {
    // A response signal thrown while rendering replaces the page: the HTML made so far is dropped,
    // but its result still passes through Finish.
    return context.Finish(signal.Result);
  }
}

namespace {

// Where an ASCII needle (given in lower case) first stands in the text, ignoring ASCII case,
// from `from`; npos when nowhere. The whole page is searched, so the first letter is sought
// alone before anything is compared.
size_t FindAsciiNoCase(std::u16string_view text, std::u16string_view needle, size_t from = 0) {
  // Also protects the read of needle[0] below.
  if (needle.empty() || text.size() < needle.size()) return std::u16string_view::npos;
  const char16_t first = needle[0];
  // A first character that is not a letter, such as "<", is its own upper case, so both
  // comparisons below then test the same character.
  const char16_t upper = first >= u'a' && first <= u'z' ? first - 32 : first;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (text[i] != first && text[i] != upper) continue;
    size_t k = 1;
    while (k < needle.size() && Syntax::TextCase::LowerAscii(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::u16string_view::npos;
}

}  // namespace

// Leaves a page without live marks untouched; otherwise puts the script tag in front of the last
// closing body tag.
std::u16string PageRenderer::AddLiveRuntime(std::u16string html) {
  // One pass over the page for the four marks.
  bool needs = false;
  const std::u16string_view view = html;
  for (size_t i = 0; i < view.size() && !needs; ++i) {
    const char16_t c = view[i];
    if (c == u'd') {
      const std::u16string_view rest = view.substr(i);
      // The prefix is 8 characters long, so substr(8) starts at the word that tells which feature
      // is used.
      needs = rest.starts_with(u"data-wd-") && (rest.substr(8).starts_with(u"live=\"") ||
                                                rest.substr(8).starts_with(u"passkey=\"") ||
                                                rest.substr(8).starts_with(u"autosave=\""));
    } else if (c == u' ' && i + 1 < view.size() && (view[i + 1] | 0x20) == u'l') {
      // The window is exactly as long as the 14-character needle, so the search can only answer 0
      // or npos and never runs on through the page.
      needs = FindAsciiNoCase(view.substr(i, 14), u" live-navigate") == 0;
    }
  }
  if (!needs) return html;
  static constexpr std::u16string_view kTag = u"<script src=\"/_wd/live.js\" defer></script>\n";
  // The last match counts, because an earlier "</body>" may stand inside a script string or a
  // comment.
  size_t last = std::u16string::npos;
  for (size_t at = FindAsciiNoCase(html, u"</body>"); at != std::u16string::npos;
       at = FindAsciiNoCase(html, u"</body>", at + 1)) {
    last = at;
  }
  if (last == std::u16string::npos) {
    // A fragment without a closing body tag gets the script at its end, without the tag's own line
    // break.
    return html + u"\n" + std::u16string(kTag.substr(0, kTag.size() - 1));
  }
  html.insert(last, kTag);
  return html;
}

// `request` is declared in the root and the page gets a child of it, so names declared for the
// page land in a scope of their own.
Core::ScopeRef PageRenderer::NewScope(PageContext& context,
                                      const std::map<std::u16string, std::u16string>* params) {
  Core::ScopeRef root = Core::Scope::Root(context.Runtime().Interpreter().ThreadedFlag());
  if (params) {
    auto map = Core::MapObject::Make();
    for (const auto& [name, value] : *params) map->Set(name, Value::Text(value));
    // Route parameters are written into the context's request value, which must be a map here.
    context.Request.As<Core::MapObject>()->Set(u"params", Value::Object(map));
  }
  root->Declare(Name(u"request"), context.Request);
  return Core::Scope::Child(root.Get());
}

// Pages, layouts and other nested files come through here. The guard lives until the function
// returns, so it also counts the files rendered inside this one.
std::u16string PageRenderer::RenderFileInScope(PageContext& context, const std::u16string& path,
                                               Core::Scope& scope,
                                               std::optional<std::u16string> slot, Value props,
                                               std::optional<std::u16string> companion,
                                               std::function<void(const Value&)> on_load,
                                               const ComponentCall* call) {
  DepthGuard depth(context, path, u"Layouts, components or includes are");
  const std::u16string text = context.ReadSiteFile(path, u"page");
  const std::u16string normal = NormalPath(path);
  if (Syntax::TextCase::EndsWithIgnoringCase(normal, u".md")) {
    return RenderMarkdownSource(text, normal, context, scope, std::move(slot), std::move(props),
                                std::move(companion), std::move(on_load), call);
  }
  RenderState state = NewState(context, normal, std::move(slot), false, std::move(props),
                               std::move(companion), std::move(on_load));
  return RenderSource(text, 1, state, scope, call);
}

// Runs the template first and Markdown second: tags and values are filled in, then the resulting
// text is converted to HTML. That is why interpolated values are escaped for Markdown in this
// mode.
std::u16string PageRenderer::RenderMarkdownSource(const std::u16string& text,
                                                  const std::u16string& path, PageContext& context,
                                                  Core::Scope& scope,
                                                  std::optional<std::u16string> slot, Value props,
                                                  std::optional<std::u16string> companion,
                                                  std::function<void(const Value&)> on_load,
                                                  const ComponentCall* call) {
  PageMarkdown::Split split;
  try {
    split = PageMarkdown::SplitFrontMatter(text);
  } catch (PageException& e) {
    // A location that is already set is kept, since it was set closer to the error.
    if (!e.Location) e.Location = path;
    throw;
  }
  Core::ScopeRef child = ChildScope(scope);
  const auto* matter = split.FrontMatter.As<Core::MapObject>();
  // Each front matter key becomes a variable of its own, and the whole map is available as `page`.
  for (const Value& key : matter->Keys()) {
    child->Declare(Name(Core::Values::ToStr(key)), matter->Get(Core::Values::ToStr(key)));
  }
  child->Declare(Name(u"page"), split.FrontMatter);
  RenderState state = NewState(context, path, std::move(slot), true, std::move(props),
                               std::move(companion), std::move(on_load));
  // BodyLine keeps the line numbers in errors relative to the file, not to the body after the
  // front matter.
  const std::u16string html =
      PageMarkdown::ToHtml(RenderSource(split.Body, split.BodyLine, state, *child, call));
  const Value layout = matter->Get(u"layout");
  if (layout.IsNull()) return html;
  auto layout_props = Core::MapObject::Make();
  // The front matter is passed on as the layout's props, with keys in the PropKey form that
  // CheckInputs looks up.
  for (const Value& key : matter->Keys()) {
    const std::u16string name = Core::Values::ToStr(key);
    layout_props->Set(PropKey(name), matter->Get(name));
  }
  // The finished HTML becomes the layout's slot. The layout renders under `child`, so it also sees
  // the front matter variables. A Markdown layout can name a layout in turn, and the depth guard
  // stops a loop.
  return RenderFileInScope(context, Core::Values::ToStr(layout), *child, html,
                           Value::Object(layout_props));
}

// Leaves Module and Imports for RenderSource to fill. The state keeps a plain pointer to the
// context, which must outlive it.
PageRenderer::RenderState PageRenderer::NewState(PageContext& context, const std::u16string& path,
                                                 std::optional<std::u16string> slot, bool markdown,
                                                 Value props,
                                                 std::optional<std::u16string> companion,
                                                 std::function<void(const Value&)> on_load) {
  RenderState state;
  state.Context = &context;
  state.TemplatePath = path;
  state.SlotHtml = std::move(slot);
  state.Markdown = markdown;
  state.Props = std::move(props);
  state.CompanionScript = std::move(companion);
  state.OnLoad = std::move(on_load);
  return state;
}

// The steps depend on their order: parse, find the module, check the props, run the companion
// script and its load function, import scripts, then render. Output begins only after all the
// earlier steps have succeeded.
std::u16string PageRenderer::RenderSource(const std::u16string& text, std::int32_t first_line,
                                          RenderState& state, Core::Scope& scope,
                                          const ComponentCall* call) {
  PageContext& context = *state.Context;
  const std::u16string full = context.ResolveSitePath(state.TemplatePath, std::nullopt);
  // Held until the end of the render, because the node references and the pointers in
  // state.Imports lead into this tree, and the cache may drop its own copy at any time.
  std::shared_ptr<const PageNodeList> tree;
  try {
    tree = PageParses::Tree(full, text, first_line, state.Markdown);
  } catch (PageException& e) {
    if (!e.Location) e.Location = state.TemplatePath;
    throw;
  }
  const PageNodeList& nodes = *tree;
  // A module already in the state is used as it is. Otherwise the top-level package imports are
  // gathered first, as ModuleFor needs them; an import without `as` passes an empty alias.
  if (!state.Module) {
    std::vector<std::pair<std::u16string, std::u16string>> packages;
    for (const auto& node : nodes) {
      const PageElement* e = AsElement(node.get());
      if (!e || e->Name != u"import") continue;
      if (auto package = e->AttrText(u"package")) {
        packages.emplace_back(PageStrings::Trim(*package),
                              PageStrings::Trim(e->AttrText(u"as").value_or(u"")));
      }
    }
    try {
      state.Module = &context.Runtime().ModuleFor(state.TemplatePath, full, packages);
    } catch (PageException& e) {
      if (!e.Location) e.Location = state.TemplatePath;
      throw;
    }
  }
  try {
    // Comes before the companion script, so a missing required prop fails before any load function
    // runs.
    CheckInputs(nodes, scope, state);
  } catch (PageException& e) {
    if (!e.Location) e.Location = state.TemplatePath;
    throw;
  }
  Core::Scope* render_scope = &scope;
  Core::ScopeRef companion_scope, data_scope;
  if (state.CompanionScript || state.OnLoad) {
    // A new map is filled from the given props, so keys that load sets or replaces do not change
    // the caller's map. Props that are not a map count as empty.
    auto props = Core::MapObject::Make();
    if (const auto* given = state.Props.IsMap() ? state.Props.As<Core::MapObject>() : nullptr) {
      props->SetAll(*given);
    }
    companion_scope = ChildScope(scope);
    if (state.CompanionScript)
      context.Runtime().ImportCompanion(*state.CompanionScript, *companion_scope);
    Value load;
    Value data;
    // HasOwn limits this to a load defined by the companion itself; one declared in an outer scope
    // is not called.
    if (companion_scope->HasOwn(Name(u"load")) && companion_scope->TryGet(Name(u"load"), load) &&
        load.IsFunction()) {
      data = context.Runtime().Call(load, Value::Object(props), *companion_scope, *state.Module);
    }
    // A further scope below the companion's holds `props` and `data`, so the template sees them
    // together with the companion's names.
    data_scope = ChildScope(*companion_scope);
    data_scope->Declare(Name(u"props"), Value::Object(props));
    data_scope->Declare(Name(u"data"), data);
    render_scope = data_scope.Get();
    // Called even when there is no load function; the data is then null.
    if (state.OnLoad) state.OnLoad(data);
  }
  // The set holds pointers to elements of one tree, so those copied from another state must go
  // before this tree's are added.
  state.Imports.clear();
  for (const auto& node : nodes) {
    const PageElement* e = AsElement(node.get());
    if (!e || e->Name != u"import") continue;
    state.Imports.insert(e);
    try {
      // Package imports are the ones gathered for ModuleFor above; only path imports are left to
      // run here.
      if (e->HasAttr(u"package")) continue;
      if (!e->HasAttr(u"path")) {
        throw PageException(
            e->HasAttr(u"src")
                ? u"<import src> was renamed: write <import path=\"lib/text.wd.xml\" />."
                : u"<import> needs a package or path, e.g. <import "
                  u"package=\"Wendril.Math\" as=\"math\" /> or <import "
                  u"path=\"lib/text.wd.xml\" />.");
      }
      // Imported names go into the scope the template renders in, after load has run, so load does
      // not see them.
      context.Runtime().ImportScript(*e, *render_scope, state.TemplatePath);
    } catch (PageException& error) {
      if (!error.Location) error.Location = LocationOf(state, e->Line);
      throw;
    }
  }
  std::u16string out;
  if (call && state.ComponentFields && !state.ComponentFields->empty()) {
    // A class component with state whose template is one live element: that element is its root.
    const PageElement* only = nullptr;
    // Stays true for one top-level live element with only blank text around it. A second live
    // element, another element or a comment makes it false.
    bool single = true;
    for (const auto& node : nodes) {
      if (const PageText* text = AsText(node.get())) {
        single = single && PageStrings::IsBlank(text->Text);
      } else if (const PageElement* e = AsElement(node.get()); e && e->Name == u"live" && !only) {
        only = e;
      } else {
        single = false;
      }
    }
    if (single && only) {
      // The ID given by the call comes first. Without one, an `id` attribute on the element is
      // left for RenderLive to use, and only when both are missing is an ID worked out from the
      // call.
      std::optional<std::u16string> id = call->LiveId;
      if (!id && !only->HasAttr(u"id")) id = ComponentLiveId(*call, context);
      // Must run before the component fields are cleared below, so that RenderLive still finds
      // them in the state.
      RenderLive(*only, *render_scope, out, state, id);
      return out;
    }
  }
  // Blocks further in are no live roots of the component.
  state.Component = Value();
  state.ComponentFields = nullptr;
  state.ComponentScope = Core::ScopeRef();
  state.ComponentModule = nullptr;
  if (call && (call->LiveId || UsesLiveFeatures(nodes, context))) {
    // The wrapper is looked up by tree, so later renders of the same parsed tree get the same
    // wrapper element while it is kept.
    const std::shared_ptr<const PageElement> live = LiveWrapper(tree);
    RenderLive(*live, *render_scope, out, state, ComponentLiveId(*call, context));
    return out;
  }
  RenderNodes(nodes, *render_scope, out, state);
  return out;
}

// Looks at top-level prop elements only and declares each one in the scope, so the template can
// use its name whether or not a value was passed.
void PageRenderer::CheckInputs(const PageNodeList& nodes, Core::Scope& scope, RenderState& state) {
  std::set<std::u16string> seen;
  const auto* props = state.Props.IsMap() ? state.Props.As<Core::MapObject>() : nullptr;
  for (const auto& node : nodes) {
    const PageElement* e = AsElement(node.get());
    if (!e || e->Name != u"prop") continue;
    try {
      const std::u16string name = e->AttrText(u"name").value_or(u"");
      if (!Syntax::TemplateContract::IsPropName(name)) {
        throw PageException(u"Write a prop name such as title or page-title.");
      }
      const std::u16string key = PropKey(name);
      // Compared by key, so two spellings that PropKey maps to the same key count as one prop.
      if (!seen.insert(key).second) {
        throw PageException(u"The prop '" + name + u"' is declared more than once.");
      }
      Value value;
      const bool found = props && props->TryGet(key, value);
      const auto* required = e->Attr(u"required");
      // A required prop that was passed as null is treated like one not passed. An optional prop
      // without a value is declared as null.
      if (!Syntax::TemplateContract::IsRequired(required != nullptr,
                                                required ? *required : std::nullopt) ||
          (found && !value.IsNull())) {
        scope.Declare(Name(key), found ? value : Value());
      } else {
        throw PageException(u"Pass the required '" + name + u"' prop to " + state.TemplatePath +
                            u".");
      }
    } catch (PageException& error) {
      error.Location = LocationOf(state, e->Line);
      throw;
    }
  }
}

void PageRenderer::RenderNodes(const PageNodeList& nodes, Core::Scope& scope, std::u16string& out,
                               RenderState& state) {
  // `chain` tells whether an elif or else may stand here, and `taken` whether an earlier part of
  // the chain has rendered. With a false <if>, a true <elif> and an <else>, `taken` goes from
  // false to true and the else is skipped.
  bool chain = false;
  bool taken = false;
  for (const auto& node : nodes) {
    try {
      if (const PageText* text = AsText(node.get())) {
        std::u16string_view body = text->Text;
        // Set by AppendIndented when an insert on a line of its own gave nothing. The blank rest
        // of that line is dropped here, and the flag serves one text node only.
        if (state.TrimNextLine) {
          state.TrimNextLine = false;
          const size_t nl = body.find(u'\n');
          if (nl != std::u16string_view::npos && IsBlank(body.substr(0, nl)))
            body.remove_prefix(nl + 1);
        }
        // Raw text skips interpolation and also the reset below, so a comment between an if and
        // its else does not break the chain.
        if (text->Raw) {
          out += body;
          continue;
        }
        out +=
            Interpolate(body, scope, state, state.Markdown ? Escaping::Markdown : Escaping::Html);
        // Blank text, such as the line break between </if> and <else>, leaves the chain open;
        // other text ends it.
        if (!IsBlank(body)) chain = taken = false;
        continue;
      }
      const PageElement& element = *AsElement(node.get());
      const std::u16string& name = element.Name;
      if (name == u"if") {
        taken = Test(element, scope, state);
        // The branch gets a child scope, so names declared inside it do not land in the
        // surrounding scope.
        if (taken) RenderNodes(element.Children, *ChildScope(scope), out, state);
        chain = true;
      } else if (name == u"elif") {
        if (!chain) throw PageException(u"<elif> must come right after an <if> or <elif>.");
        // The condition is not evaluated once an earlier branch was taken, so any error or effect
        // in it does not occur.
        if (!taken && Test(element, scope, state)) {
          RenderNodes(element.Children, *ChildScope(scope), out, state);
          taken = true;
        }
      } else if (name == u"else") {
        if (!chain) throw PageException(u"<else> must come right after an <if>, <elif> or <for>.");
        if (!taken) RenderNodes(element.Children, *ChildScope(scope), out, state);
        chain = taken = false;
      } else if (name == u"for") {
        // The result of the loop takes the place of a condition: a following <else> renders when
        // RenderFor returns false.
        taken = RenderFor(element, scope, out, state);
        chain = true;
      } else {
        RenderElement(element, scope, out, state);
        chain = taken = false;
      }
    } catch (PageException& error) {
      // Nested calls pass errors outward, and the innermost one has set the line already, so outer
      // levels leave it alone.
      if (!error.Location) error.Location = LocationOf(state, node->Line);
      throw;
    } catch (const Core::WendrilException& error) {
      // Runtime errors carry no template location, so they are wrapped into a PageException; outer
      // levels then treat them like any other page error.
      PageException wrapped(error.Message(), error);
      wrapped.Location = LocationOf(state, node->Line);
      throw wrapped;
    }
  }
}

bool PageRenderer::Test(const PageElement& element, Core::Scope& scope, RenderState& state) {
  if (auto test = element.AttrText(u"test")) {
    return Core::Values::Truthy(Evaluate(*test, scope, state));
  }
  throw PageException(u"<" + element.Name + u"> needs a condition, e.g. <" + element.Name +
                      u" $count gt 0>.");
}

std::u16string PageRenderer::Interpolate(std::u16string_view text, Core::Scope& scope,
                                         RenderState& state, Escaping mode) {
  // Text without braces is returned as it stands. A lone closing brace still goes to the runtime.
  if (text.find(u'{') == std::u16string_view::npos &&
      text.find(u'}') == std::u16string_view::npos) {
    return std::u16string(text);
  }
  // Stays empty for a mode other than Html and Markdown, so no escaping function is passed on
  // then.
  PageRuntime::Escaper escape;
  if (mode == Escaping::Html) {
    escape = [](const Value&, std::u16string shown) { return Core::Values::HtmlEscape(shown); };
  } else if (mode == Escaping::Markdown) {
    escape = [](const Value&, std::u16string shown) { return PageMarkdown::Escape(shown); };
  }
  return state.Context->Runtime().Interpolate(text, scope, *state.Module, escape);
}

// Finds the brace that closes an expression; `start` is the position after the opening one. In "{a
// {b} c}" with start 1, the inner pair raises and lowers the depth and the result is 8.
std::int32_t PageRenderer::FindClose(std::u16string_view text, std::int32_t start) {
  std::int32_t depth = 0;
  char16_t quote = 0;
  for (auto i = static_cast<size_t>(start); i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quote) {
      // A backslash escapes a quote or another backslash only inside double quotes; in single
      // quotes it is an ordinary character. Braces inside either kind of quotes are not counted.
      if (c == u'\\' && quote == u'"' && i + 1 < text.size() &&
          (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      if (depth == 0) return static_cast<std::int32_t>(i);
      --depth;
    }
  }
  // Reached when the brace is missing and also when a quote is left open, since the rest then
  // counts as quoted.
  return -1;
}

// Inserts HTML at the end of `out`, keeping the indentation of the line it stands on. After "\n
// ", the lines "<p>", "  a" and "</p>" come out with 4, 6 and 4 spaces.
void PageRenderer::AppendIndented(std::u16string& out, const std::u16string& html,
                                  RenderState& state) {
  const size_t line_start = out.rfind(u'\n') == std::u16string::npos ? 0 : out.rfind(u'\n') + 1;
  const std::u16string indent = out.substr(line_start);
  if (IsBlank(indent)) {
    if (IsBlank(html)) {
      // Nothing to insert on a line of its own: the indentation already written is removed, and
      // the flag makes RenderNodes drop the rest of the line, so no blank line is left.
      out.erase(line_start);
      state.TrimNextLine = true;
      return;
    }
    // White space is content inside these two elements, so HTML that holds one is not re-indented
    // and takes the plain path at the end.
    if (Syntax::TextCase::FindIgnoringCase(html, u"<pre") == std::u16string::npos &&
        Syntax::TextCase::FindIgnoringCase(html, u"<textarea") == std::u16string::npos) {
      const std::u16string dedented = PageMarkdown::Dedent(html);
      size_t at = 0;
      bool first = true;
      while (true) {
        const size_t nl = dedented.find(u'\n', at);
        std::u16string_view line = std::u16string_view(dedented).substr(
            at, nl == std::u16string::npos ? std::u16string::npos : nl - at);
        while (!line.empty() && PageStrings::IsSpace(line.back())) line.remove_suffix(1);
        // The first line follows the indentation that `out` already ends with; only later lines
        // need it added.
        if (!first) out += u"\n" + indent;
        out += line;
        first = false;
        if (nl == std::u16string::npos) break;
        at = nl + 1;
      }
      return;
    }
  }
  // Reached for an insert in the middle of a line or for preserved white space: only the outer
  // line breaks are removed.
  std::u16string_view body = html;
  while (body.starts_with(u'\n')) body.remove_prefix(1);
  while (body.ends_with(u'\n')) body.remove_suffix(1);
  out += body;
}

// Visits elements depth first in document order, each parent before its children. The starting
// element itself is not visited.
void PageRenderer::Descendants(const PageElement& element,
                               const std::function<void(const PageElement&)>& visit) {
  for (const auto& child : element.Children) {
    if (const PageElement* e = AsElement(child.get())) {
      visit(*e);
      Descendants(*e, visit);
    }
  }
}

}  // namespace Wendril::Web
