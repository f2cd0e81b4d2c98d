// The run-time side of components: the registry of render surfaces, the
// element descriptions of `Component` (any element that names a component
// type) and `slot`, the test of whether a capitalised element name may be a
// component, and the handlers that render one and draw its caller's content.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/RenderSurface.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Core {

class ElementRun;
class Module;

struct ComponentElements {
  // Replaces any registered surface of the same name.
  static void AddSurface(std::shared_ptr<RenderSurface> surface);
  // The first registered surface drawing on this thread, or null.
  static std::shared_ptr<RenderSurface> ActiveSurface();

  static const Syntax::ElementInfo& ComponentInfo();
  static const Syntax::ElementInfo& SlotInfo();
  // The definition the interpreter runs component elements with.
  static const ElementDefinition& Definition();

  // A capitalised name, in a module that declares a component type of that
  // name or imports scripts (which may declare it).
  static bool MayBeComponent(const Module& module, std::u16string_view name);

  static ElementResult Run(ElementRun& run);
  static ElementResult Slot(ElementRun& run);

  // The surface of an element by the package that offers it, for the type
  // declarations (Shapes::SetElementSurfaces).
  static std::optional<std::u16string> PackageSurface(std::u16string_view element);
};

}  // namespace Wendril::Core
