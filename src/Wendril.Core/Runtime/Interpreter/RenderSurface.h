// The abstract place components render into while it draws on the calling
// thread: a desktop window being built, a document being assembled. The
// packages that own such places implement it and register it with
// ComponentElements::AddSurface; with none active, components draw to the
// terminal.
#pragma once

#include <functional>
#include <string>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class ElementRun;

class RenderSurface {
 public:
  // Makes an instance; takes the instance kept from a previous draw, or null.
  using Make = std::function<Value(const Value& previous)>;

  virtual ~RenderSurface() = default;
  // One of the surfaces of components: "window", "document".
  virtual std::u16string Name() const = 0;
  // Whether the surface is drawing on the calling thread now.
  virtual bool Active() const = 0;
  // The instance to render for the element and id: one kept between draws,
  // or a fresh one from `make`.
  virtual Value Instance(ElementRun& run, const Value& id, const Make& make) = 0;
  // What the render method returned.
  virtual void Returned(ElementRun& run, const Value& returned) {}
};

}  // namespace Wendril::Core
