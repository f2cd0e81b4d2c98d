// Class components as live roots: telling whether a field changed, and asking the component
// for a fresh render when one did.
#include <set>
#include <utility>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Web/Pages/PageContext.h"
#include "Wendril.Web/Pages/PageLive.h"
#include "Wendril.Web/Pages/PageRenderer.h"
#include "Wendril.Web/Pages/PageRuntime.h"

namespace Wendril::Web {

using Core::Value;

// Maps match by key, so the order of their entries doesn't matter, while lists match by position.
// Anything else, a map against a list included, goes to StrictEquals.
bool PageRenderer::SameClassValue(const Value& a, const Value& b) {
  // A work list rather than recursion, so deep values compare on any stack.
  std::set<std::pair<const Core::HeapObject*, const Core::HeapObject*>> compared;
  // The pair set keeps cyclic values from looping forever. Skipping a repeated pair is sound
  // because its children are already queued or checked, and one difference anywhere ends the
  // comparison with false.
  std::vector<std::pair<Value, Value>> work{{a, b}};
  while (!work.empty()) {
    // This must be a copy: pop_back destroys the element, and x and y are used after it.
    const auto [left, right] = work.back();
    work.pop_back();
    const Value& x = Core::Values::Unwrap(left);
    const Value& y = Core::Values::Unwrap(right);
    if (x.IsHeap() && y.IsHeap() && x.Object() == y.Object()) continue;
    const auto* xm = x.IsMap() ? dynamic_cast<const Core::MapObject*>(x.Object()) : nullptr;
    const auto* ym = y.IsMap() ? dynamic_cast<const Core::MapObject*>(y.Object()) : nullptr;
    const auto* xl = x.IsList() ? dynamic_cast<const Core::ListObject*>(x.Object()) : nullptr;
    const auto* yl = y.IsList() ? dynamic_cast<const Core::ListObject*>(y.Object()) : nullptr;
    if ((xm && ym) || (xl && yl)) {
      if (!compared.emplace(x.Object(), y.Object()).second) continue;
    }
    if (xm && ym) {
      // With equal counts, finding each left key on the right also proves that the right has no
      // extra keys.
      if (xm->Count() != ym->Count()) return false;
      for (const Core::MapObject::Entry& entry : xm->Snapshot()) {
        Value other;
        if (!ym->TryGet(entry.Key, other)) return false;
        work.emplace_back(entry.Item, other);
      }
    } else if (xl && yl) {
      if (xl->Count() != yl->Count()) return false;
      for (std::size_t i = 0; i < xl->Count(); ++i) {
        Value first, second;
        if (!xl->TryAt(i, first) || !yl->TryAt(i, second)) return false;
        work.emplace_back(first, second);
      }
    } else if (!Core::Values::StrictEquals(x, y)) {
      return false;
    }
  }
  return true;
}

// Signs an already signed token a second time, inside a one-entry map. InnerLiveToken undoes this
// and must use the same key.
std::u16string PageRenderer::FileLiveToken(const std::u16string& token) {
  auto wrapper = Core::MapObject::Make();
  wrapper->Set(u"component-proof", Value::Text(token));
  return PageLive::Sign(Value::Object(wrapper), std::nullopt);
}

std::u16string PageRenderer::InnerLiveToken(const std::optional<std::u16string>& token) {
  Value inner;
  const Value wrapper = PageLive::Verify(token, std::nullopt);
  // A value that verifies but lacks the text entry is refused just like an expired token.
  if (!wrapper.IsMap() || !wrapper.As<Core::MapObject>()->TryGet(u"component-proof", inner) ||
      !inner.IsText()) {
    throw LiveExpiredException();
  }
  return std::u16string(inner.TextView());
}

// Copies the fresh render's own variables into the existing component scope, so holders of that
// scope see the new values. Variables the fresh render lacks keep their old value.
void PageRenderer::RenderAgain(const Value& component, RenderState& state) {
  if (!state.ComponentScope || !state.ComponentModule) return;
  const Core::ScopeRef fresh =
      state.Context->Runtime().RenderAgain(component, *state.ComponentModule);
  if (!fresh) return;
  for (const auto& [name, value] : fresh->OwnVariables()) {
    if (Value* slot = state.ComponentScope->OwnSlot(name)) {
      *slot = value;
    } else {
      state.ComponentScope->Declare(name, value);
    }
  }
}

}  // namespace Wendril::Web
