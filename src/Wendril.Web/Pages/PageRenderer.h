// Turns page files of the site folder (HTML templates and Markdown pages)
// into the HTML of a PageResult: the node walk with its if/elif/else/for
// chains, { } interpolation escaped by where the value goes, the control
// elements, HTML elements with their attribute safety, and components.
// Stateless; every render runs inside one PageContext. Used by the page
// server for file pages.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Web/Pages/PageNode.h"
#include "Wendril.Web/Pages/PageResult.h"

namespace Wendril::Core {
class Module;
}  // namespace Wendril::Core

namespace Wendril::Web {

class PageContext;

class PageRenderer {
 public:
  enum class Escaping { Html = 0, Markdown = 1, None = 2 };

  // One component tag occurrence.
  struct ComponentCall {
    std::u16string File;
    std::int32_t Line = 0;
    std::int32_t Offset = 0;
    std::u16string Tag;
    std::optional<std::u16string> LiveId;
    bool operator==(const ComponentCall&) const = default;
  };

  // The render state of one template file.
  struct RenderState {
    PageContext* Context = nullptr;
    std::u16string TemplatePath;
    std::optional<std::u16string> SlotHtml;
    // A map of prop keys to values, or null.
    Core::Value Props;
    std::function<void(const Core::Value&)> OnLoad;
    std::optional<std::u16string> CompanionScript;
    // The enclosing live block's scope; none outside live blocks.
    Core::Scope* BlockScope = nullptr;
    // The block key its tokens are bound to; none without a proof.
    std::optional<std::u16string> BlockKey;
    // The block's handler attributes in number order.
    std::shared_ptr<const std::vector<const PageAttribute*>> Handlers;
    // Binding keys rendered in the block (a map to true), or null.
    Core::Value Binds;
    // Filled by the dry run only: argument tokens, upload inputs and stream targets rendered.
    std::shared_ptr<std::set<std::u16string>> ActionTokens;
    std::shared_ptr<std::set<std::u16string>> Uploads;
    std::shared_ptr<std::set<std::u16string>> StreamTargets;
    std::shared_ptr<const std::set<std::u16string>> Locked;
    bool InPlaceholder = false;
    // A class component's record and its stored fields, which its live root keeps as state.
    Core::Value Component;
    std::shared_ptr<const std::vector<std::u16string>> ComponentFields;
    // The scope its render()'s html block reads from, and the module render() runs in again.
    Core::ScopeRef ComponentScope;
    Core::Module* ComponentModule = nullptr;
    // Inside the live root of a class component on a page without a route: its tokens are
    // wrapped once more.
    bool FileComponent = false;
    std::optional<std::set<std::u16string>> SelectedValues;
    Core::Module* Module = nullptr;
    std::set<const PageElement*> Imports;
    bool Markdown = false;
    bool TrimNextLine = false;

    // A copy for nested work: the file-level inputs stay behind.
    RenderState With(std::optional<bool> markdown = std::nullopt) const;
  };

  static PageResult RenderFile(
      PageContext& context, const std::u16string& path,
      const std::map<std::u16string, std::u16string>* params = nullptr,
      const std::vector<std::pair<std::u16string, Core::Value>>* extra = nullptr);
  static std::u16string AddLiveRuntime(std::u16string html);
  static Core::ScopeRef NewScope(PageContext& context,
                                 const std::map<std::u16string, std::u16string>* params);
  static std::u16string RenderFileInScope(PageContext& context, const std::u16string& path,
                                          Core::Scope& scope,
                                          std::optional<std::u16string> slot = std::nullopt,
                                          Core::Value props = {},
                                          std::optional<std::u16string> companion = std::nullopt,
                                          std::function<void(const Core::Value&)> on_load = {},
                                          const ComponentCall* call = nullptr);
  static std::u16string RenderMarkdownSource(const std::u16string& text, const std::u16string& path,
                                             PageContext& context, Core::Scope& scope,
                                             std::optional<std::u16string> slot, Core::Value props,
                                             std::optional<std::u16string> companion,
                                             std::function<void(const Core::Value&)> on_load,
                                             const ComponentCall* call);
  static RenderState NewState(PageContext& context, const std::u16string& path,
                              std::optional<std::u16string> slot, bool markdown, Core::Value props,
                              std::optional<std::u16string> companion,
                              std::function<void(const Core::Value&)> on_load);
  static std::u16string RenderSource(const std::u16string& text, std::int32_t first_line,
                                     RenderState& state, Core::Scope& scope,
                                     const ComponentCall* call = nullptr);
  static void CheckInputs(const PageNodeList& nodes, Core::Scope& scope, RenderState& state);
  static void RenderNodes(const PageNodeList& nodes, Core::Scope& scope, std::u16string& out,
                          RenderState& state);
  static bool Test(const PageElement& element, Core::Scope& scope, RenderState& state);
  static std::u16string Interpolate(std::u16string_view text, Core::Scope& scope,
                                    RenderState& state, Escaping mode);
  static std::int32_t FindClose(std::u16string_view text, std::int32_t start);
  static void AppendIndented(std::u16string& out, const std::u16string& html, RenderState& state);
  static void Descendants(const PageElement& element,
                          const std::function<void(const PageElement&)>& visit);

  // Control elements.
  static void RenderElement(const PageElement& element, Core::Scope& scope, std::u16string& out,
                            RenderState& state);
  static bool RenderFor(const PageElement& element, Core::Scope& scope, std::u16string& out,
                        RenderState& state);
  static void RenderMatch(const PageElement& element, Core::Scope& scope, std::u16string& out,
                          RenderState& state);
  static void Assign(const PageElement& element, Core::Scope& scope, RenderState& state,
                     bool declare);
  static std::u16string InnerText(const PageElement& element);
  static Core::Value BindTemplateInputs(const PageElement& element, Core::Scope& scope,
                                        Core::Scope& target, RenderState& state);

  // HTML elements.
  static void RenderHtmlElement(const PageElement& element, Core::Scope& scope, std::u16string& out,
                                RenderState& state);
  static Core::Value AttributeValue(const PageAttribute& attribute, Core::Scope& scope,
                                    RenderState& state);
  struct WholeExpression {
    std::u16string Expression;
    bool Trusted = false;
  };
  static std::optional<WholeExpression> TryWholeExpression(std::u16string_view text);
  static std::u16string SwitchedClasses(std::u16string_view text, Core::Scope& scope,
                                        RenderState& state);
  static std::u16string OptionValue(const PageElement& option, Core::Scope& scope,
                                    RenderState& state);

  // Live blocks.
  // The marker attributes that become data-wd- attributes inside a block.
  static constexpr std::u16string_view kLiveMarkers[] = {
      u"live-key",   u"live-loading", u"live-replace", u"live-offline", u"live-disable",
      u"live-dirty", u"live-cloak",   u"live-error",   u"live-ignore"};
  // `override_id`: the live ID of a component whose template is the block.
  static void RenderLive(const PageElement& element, Core::Scope& scope, std::u16string& out,
                         RenderState& state,
                         const std::optional<std::u16string>& override_id = std::nullopt);
  // Whether a component template needs a live block of its own.
  static bool UsesLiveFeatures(const PageNodeList& nodes, PageContext& context);
  // The `live` element made around a whole template, once per parsed tree.
  static std::shared_ptr<const PageElement> LiveWrapper(
      const std::shared_ptr<const PageNodeList>& tree);
  // Writes an attribute that only a live block has; false for any other attribute.
  static bool WriteLiveAttribute(const PageElement& element, const PageAttribute& attribute,
                                 Core::Scope& scope, std::u16string& out, RenderState& state);
  // The action proof of handler `number` of a block.
  static std::u16string HandlerScope(const std::u16string& block_key, std::int32_t number,
                                     const PageAttribute& handler);
  // A class component's render() run again after its fields changed: the html block's new
  // variables replace those of the state's component scope.
  static void RenderAgain(const Core::Value& component, RenderState& state);
  // Deep equality of state values: maps by entries, lists by items in order; containers met
  // again while being compared count as equal, so cycles end.
  static bool SameClassValue(const Core::Value& a, const Core::Value& b);
  // A file component's token, wrapped in a token of its own; and the inner token read back
  // from one (LiveExpiredException when it holds none).
  static std::u16string FileLiveToken(const std::u16string& token);
  static std::u16string InnerLiveToken(const std::optional<std::u16string>& token);
  // The variables between a scope and the block scope, inner ones first, functions left out.
  static Core::Value LocalVariables(Core::Scope& scope, const Core::Scope* stop);
  struct Binding {
    bool Found = false;
    Core::Value Current;
    // The map holding the last part; null for a one-part path.
    Core::Value Holder;
  };
  static Binding TryBinding(Core::Scope& block_scope, const std::vector<std::u16string>& parts);
  // A binding's path without its "$", and the path's parts between full stops.
  static std::u16string BoundPath(std::u16string_view field_path);
  static std::vector<std::u16string> PathParts(std::u16string_view path);

  // Components and model forms.
  static bool TryComponent(const PageElement& element, Core::Scope& scope, std::u16string& out,
                           RenderState& state);
  static std::u16string ComponentLiveId(const ComponentCall& call, PageContext& context);
  static void RenderModelForm(const PageElement& element, Core::Scope& scope, std::u16string& out,
                              RenderState& state);

  // Evaluates an expression text in the state's module.
  static Core::Value Evaluate(std::u16string_view text, Core::Scope& scope, RenderState& state);
  // A prop key: "-" replaced by "_", lower-cased.
  static std::u16string PropKey(std::u16string_view name);
  static Core::ScopeRef ChildScope(Core::Scope& parent);
};

}  // namespace Wendril::Web
