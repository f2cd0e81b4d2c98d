// Component tags (template components from the components folder, with their
// slot, props and companion load) and model forms.
#include <cmath>
#include <filesystem>

#include <openssl/sha.h>

#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril.Web/Pages/ModelFormPath.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageRuntime.h"
#include "Wendril.Web/Pages/PageStrings.h"

namespace Wendril::Web {

namespace {

using Core::Value;

// Climbs to the scope without a parent. A template component's scope hangs from there, so it
// doesn't see the local variables around its tag.
Core::Scope& Outermost(Core::Scope& scope) {
  Core::Scope* at = &scope;
  while (at->Parent()) at = at->Parent();
  return *at;
}

}  // namespace

// Returns false, with nothing written, when no component file matches the name, so the caller can
// treat the element as something else. A .wendril or .wd.xml file is rendered as a class
// component, and any other file as a template with an optional companion script.
bool PageRenderer::TryComponent(const PageElement& element, Core::Scope& scope, std::u16string& out,
                                RenderState& state) {
  PageContext& context = *state.Context;
  const std::optional<std::u16string> file = context.ComponentFile(element.Name);
  if (!file) return false;
  std::u16string slot;
  // The slot is rendered first and in a child of the caller's scope, so it sees the caller's
  // variables. Components inside it are also counted at the caller's depth, before RenderDepth
  // goes up below.
  RenderNodes(element.Children, *ChildScope(scope), slot, state);
  Core::ScopeRef component_scope = ChildScope(Outermost(scope));
  auto props = Core::MapObject::Make();
  std::function<void(const Value&)> on_load;
  ComponentCall call;
  for (const PageAttribute& a : element.Attributes) {
    // live-id names the component for live updates and is not passed on as a prop.
    if (a.Name == u"live-id") {
      call.LiveId = Core::Values::ToStr(AttributeValue(a, scope, state));
    } else if (Syntax::TemplateContract::IsLoadCallback(a.Name)) {
      const Value callback = AttributeValue(a, scope, state);
      if (!callback.IsFunction()) {
        throw PageException(u"onLoad needs a function such as {fn(data) => @note_loaded($data)}.");
      }
      if (on_load) throw PageException(u"Supply one onLoad callback per component.");
      Core::Module* module = state.Module;
      // The callback is written in the calling page, so it runs with that page's scope and module
      // rather than the component's.
      Core::ScopeRef caller(&scope);
      on_load = [&context, callback, module, caller](const Value& data) {
        context.Runtime().Call(callback, data, *caller, *module);
      };
    } else {
      const Value value = AttributeValue(a, scope, state);
      const std::u16string key = PropKey(a.Name);
      // Each prop goes to two places: the map handed on as the component's props, and the scope in
      // which a template reads it as a variable.
      props->Set(key, value);
      component_scope->Declare(Core::Names::Intern(key), value);
    }
  }
  // These four values say where the tag stands; ComponentLiveId derives an id from them when no
  // live-id is given.
  call.File = state.TemplatePath;
  call.Line = element.Line;
  call.Offset = element.Offset;
  call.Tag = element.Name;
  if (Syntax::TextCase::EndsWithIgnoringCase(*file, u".wendril") ||
      Syntax::TextCase::EndsWithIgnoringCase(*file, u".wd.xml")) {
    if (on_load)
      throw PageException(u"onLoad is available on components with companion load functions.");
    // Going from 32 to 33 throws. The count is taken back by hand here because the guard below
    // doesn't exist yet.
    if (++context.RenderDepth > 32) {
      --context.RenderDepth;
      throw PageException(u"Components are nested more than 32 deep (at " + *file +
                          u"). Does one include itself?");
    }
    // Lowers the depth on every way out, including an exception from the component's code.
    struct Down {
      PageContext& Context;
      ~Down() { --Context.RenderDepth; }
    } down{context};
    PageRuntime::ClassComponent rendered =
        context.Runtime().RenderComponent(*file, element.Name, Value::Object(props));
    RenderState inner = NewState(context, *file, slot, false, Value(), std::nullopt, nullptr);
    // Module is where the html block was written, while ComponentModule below is the component's
    // own script; the two can differ.
    inner.Module = rendered.Module;
    inner.Component = rendered.Instance;
    inner.ComponentFields =
        std::make_shared<const std::vector<std::u16string>>(std::move(rendered.Fields));
    inner.ComponentScope = rendered.Scope;
    inner.ComponentModule = rendered.Script;
    Core::ScopeRef render_scope = ChildScope(*rendered.Scope);
    Value request;
    // A request variable the component already has, when not null, is kept rather than hidden by
    // the page's request.
    if (!render_scope->TryGet(Core::Names::Intern(u"request"), request) || request.IsNull()) {
      render_scope->Declare(Core::Names::Intern(u"request"), context.Request);
    }
    std::u16string html = RenderSource(rendered.Html, rendered.Line, inner, *render_scope, &call);
    if (!rendered.Style.empty()) html = u"<style>" + rendered.Style + u"</style>" + html;
    AppendIndented(out, html, state);
    return true;
  }
  std::optional<std::u16string> companion;
  if (std::optional<std::u16string> path = Syntax::TemplateContract::CompanionPath(*file)) {
    const std::u16string full = context.ResolveSitePath(*path, u"component script");
    std::error_code error;
    // A missing companion is normal. The error_code overload reports failure as false instead of
    // throwing, and the template is then rendered without a script.
    if (std::filesystem::is_regular_file(std::filesystem::path(Syntax::Utf8::Encode(full)),
                                         error)) {
      companion = full;
    }
  }
  const std::u16string html = RenderFileInScope(context, *file, *component_scope, slot,
                                                Value::Object(props), companion, on_load, &call);
  AppendIndented(out, html, state);
  return true;
}

// An explicit live-id wins. Otherwise the id is a hash of the tag's place and a running count, so
// a tag in a loop gets a different id on each pass, with counts 1, 2, 3. Rendering again with a
// fresh context gives the same ids as long as the tags keep their place and order.
std::u16string PageRenderer::ComponentLiveId(const ComponentCall& call, PageContext& context) {
  if (call.LiveId) return *call.LiveId;
  std::int32_t& count = context.ComponentCounts[{call.File, call.Tag, call.Line, call.Offset}];
  ++count;
  const std::u16string nul(1, u'\0');
  const std::u16string identity = nul + call.File + nul + PageStrings::Number(call.Line) + nul +
                                  PageStrings::Number(call.Offset) + nul + call.Tag + nul +
                                  PageStrings::Number(count);
  const std::string bytes = Syntax::Utf8::Encode(identity);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string id = u"component-";
  // The first 12 digest bytes give 24 hex digits; a byte of 0xA7 becomes "a7".
  for (int i = 0; i < 12; ++i) {
    id.push_back(kHex[digest[i] >> 4]);
    id.push_back(kHex[digest[i] & 15]);
  }
  return id;
}

// Builds an ordinary form element with the address, the hidden fields and the rendered children,
// then hands it to RenderHtmlElement. The element must carry a model-update attribute, since the
// binding is read from it.
void PageRenderer::RenderModelForm(const PageElement& element, Core::Scope& scope,
                                   std::u16string& out, RenderState& state) {
  PageContext& context = *state.Context;
  // The form holds a CSRF token, so the page must not be kept in a cache; PageContext::Finish
  // turns this flag into the header.
  context.NoStore = true;
  const PageAttribute* binding = nullptr;
  for (const PageAttribute& a : element.Attributes) {
    if (!binding && a.Name == u"model-update") binding = &a;
  }
  const std::u16string address =
      ModelFormPath::For(Core::Values::ToStr(AttributeValue(*binding, scope, state)));
  if (!element.HasAttr(u"key")) throw PageException(u"<form model-update> needs the record's key.");
  // Both attributes are added below, so written ones would appear twice.
  if (element.HasAttr(u"action") || element.HasAttr(u"method")) {
    throw PageException(u"<form model-update> chooses its POST action from its binding.");
  }
  PageElement form;
  form.Name = form.WrittenName = u"form";
  form.Line = element.Line;
  form.Offset = element.Offset;
  auto add = [&form](std::u16string name, std::optional<std::u16string> value) {
    PageAttribute a;
    a.Name = name;
    a.WrittenName = std::move(name);
    a.Value = std::move(value);
    a.Quote = u'"';
    form.Attributes.push_back(std::move(a));
  };
  add(u"method", u"post");
  add(u"action", address);
  add(u"data-wd-model-form", std::nullopt);
  std::optional<double> autosave;
  for (const PageAttribute& a : element.Attributes) {
    if (a.Name != u"autosave") continue;
    Value value = AttributeValue(a, scope, state);
    // Null and false leave autosave off, and a plain true means 500 ms. Other values are read as a
    // duration, so 0.75 seconds becomes 750.
    if (value.IsNull() || (value.IsBool() && !value.AsBool())) break;
    if (value.IsBool()) {
      autosave = 500;
      break;
    }
    const double ms = Core::Duration::Seconds(value, u"autosave") * 1000;
    // NaN would pass both comparisons, so it needs the isfinite test. The upper bound is the
    // largest signed 32-bit number, the limit of browser timers.
    if (!std::isfinite(ms) || ms < 0 || ms > 2147483647.0) {
      throw PageException(u"autosave needs a nonnegative delay within the browser timer range.");
    }
    autosave = std::nearbyint(ms);
    break;
  }
  if (autosave) add(u"data-wd-autosave", PageStrings::Number(static_cast<std::int64_t>(*autosave)));
  for (const PageAttribute& a : element.Attributes) {
    // The three attributes handled above stay out of the html. The rest are copied as written, to
    // be evaluated by RenderHtmlElement.
    if (a.Name != u"key" && a.Name != u"model-update" && a.Name != u"autosave")
      form.Attributes.push_back(a);
  }
  const Value& request = context.Request;
  std::u16string back = u"/";
  if (const auto* map = request.IsMap() ? request.As<Core::MapObject>() : nullptr) {
    Value url;
    // A url that is missing or null falls back to path, and then to "/".
    if ((map->TryGet(u"url", url) && !url.IsNull()) ||
        (map->TryGet(u"path", url) && !url.IsNull())) {
      back = Core::Values::ToStr(url);
    }
  }
  auto hidden = [](std::u16string_view name, std::u16string_view value) {
    return u"<input type=\"hidden\" name=\"" + std::u16string(name) + u"\" value=\"" +
           Core::Values::HtmlEscape(value) + u"\">";
  };
  auto fields = std::make_unique<PageText>();
  fields->Raw = true;
  fields->Line = element.Line;
  // The key is interpolated without escaping because hidden() escapes it. Doing both would turn
  // "&" into "&amp;amp;" and change the key that is posted back.
  fields->Text = hidden(u"_key", Interpolate(element.AttrText(u"key").value_or(u""), scope, state,
                                             Escaping::None)) +
                 hidden(u"_token", context.Runtime().CsrfToken()) + hidden(u"_return", back);
  form.Children.push_back(std::move(fields));
  // The written children are rendered where they stand, after the hidden fields.
  std::u16string inner;
  RenderNodes(element.Children, *ChildScope(scope), inner, state);
  auto rendered = std::make_unique<PageText>();
  rendered->Raw = true;
  rendered->Text = std::move(inner) + u"<span data-wd-save-status role=\"status\"></span>";
  form.Children.push_back(std::move(rendered));
  RenderHtmlElement(form, scope, out, state);
}

}  // namespace Wendril::Web
