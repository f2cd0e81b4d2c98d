// The `Wendril.Web` package: the page elements (described for the checker, the editor and the
// docs; the page renderer runs them), the request map's fields, the `visit` test command with
// its `page_visit` value, and the `request` variable. The registry makes it on a script's first
// `import Wendril.Web`.
#pragma once

#include <memory>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

namespace Wendril::Web {

class WebPackage final : public Core::WendrilPackage {
 public:
  WebPackage();
  static std::unique_ptr<Core::WendrilPackage> Make() { return std::make_unique<WebPackage>(); }

 protected:
  void Register(Core::PackageBuilder& builder) override;

 private:
  static void RegisterElements(Core::PackageBuilder& builder);
  static void RegisterVisits(Core::PackageBuilder& builder);
  static void RegisterLiveActions(Core::PackageBuilder& builder);
};

}  // namespace Wendril::Web
