// Components that use live features become live blocks of their own: their
// template is rendered inside a `live` element made around it, whose ID the
// component call decides, so its state and actions survive a live request.
#include <map>
#include <mutex>

#include "Wendril.Syntax/Markup/TemplateContract.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageElementNames.h"
#include "Wendril.Web/Pages/PageRenderer.h"

namespace Wendril::Web {

namespace {

std::unique_ptr<PageNode> Clone(const PageNode& node) {
  if (const PageText* text = AsText(&node)) {
    auto copy = std::make_unique<PageText>();
    copy->Line = text->Line;
    copy->Text = text->Text;
    copy->Raw = text->Raw;
    return copy;
  }
  const auto& element = static_cast<const PageElement&>(node);
  auto copy = std::make_unique<PageElement>();
  copy->Line = element.Line;
  copy->Offset = element.Offset;
  copy->Name = element.Name;
  copy->WrittenName = element.WrittenName;
  copy->Attributes = element.Attributes;
  copy->SelfClosing = element.SelfClosing;
  copy->Void = element.Void;
  for (const auto& child : element.Children) copy->Children.push_back(Clone(*child));
  return copy;
}

// The wrappers made so far, one per parsed tree, dropped with their tree.
struct Wrappers {
  std::mutex Lock;
  std::map<const PageNodeList*,
           std::pair<std::weak_ptr<const PageNodeList>, std::shared_ptr<const PageElement>>>
      ByTree;
};

Wrappers& Shared() {
  static Wrappers wrappers;
  return wrappers;
}

}  // namespace

std::shared_ptr<const PageElement> PageRenderer::LiveWrapper(
    const std::shared_ptr<const PageNodeList>& tree) {
  Wrappers& wrappers = Shared();
  std::lock_guard<std::mutex> hold(wrappers.Lock);
  auto found = wrappers.ByTree.find(tree.get());
  if (found != wrappers.ByTree.end() && found->second.first.lock() == tree) {
    return found->second.second;
  }
  if (wrappers.ByTree.size() >= 4000) {
    std::erase_if(wrappers.ByTree, [](const auto& entry) { return entry.second.first.expired(); });
  }
  auto live = std::make_shared<PageElement>();
  live->Name = u"live";
  live->WrittenName = u"live";
  live->Line = tree->empty() ? 1 : tree->front()->Line;
  for (const auto& node : *tree) live->Children.push_back(Clone(*node));
  wrappers.ByTree[tree.get()] = {tree, live};
  return live;
}

bool PageRenderer::UsesLiveFeatures(const PageNodeList& nodes, PageContext& context) {
  for (const auto& node : nodes) {
    const PageElement* element = AsElement(node.get());
    if (!element || element->Name == u"live") continue;
    if (element->Name == u"state") return true;
    if (!PageElementNames::IsControl(element->Name)) {
      bool owned = false;
      for (const PageAttribute& a : element->Attributes) {
        owned = owned || Syntax::TemplateContract::NeedsLiveOwner(a.Name);
      }
      // A component tag's attributes belong to that inner component.
      const bool component =
          PageElementNames::CanBeComponent(element->Name) && context.ComponentFile(element->Name);
      if (owned && !component) return true;
    }
    if (UsesLiveFeatures(element->Children, context)) return true;
  }
  return false;
}

}  // namespace Wendril::Web
