// Wendril.Auth: the script package through which routes, pages and middleware reach sign-in:
// `$session`, signing in and out with passwords, registering users, the current user and the
// CSRF token. Keeps no state: every handler finds the request's view or the application.
#pragma once

#include <memory>
#include <string>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"

namespace Wendril::Auth {

class AuthApp;
class AuthRequest;

class AuthPackage final : public Core::WendrilPackage {
 public:
  AuthPackage();
  static std::unique_ptr<Core::WendrilPackage> Make() { return std::make_unique<AuthPackage>(); }

  // The view of the running request, or the Context error naming the call.
  static AuthRequest& Need(Core::CallContext& call);
  // The request's application, else the one of the calling script's folder.
  static std::shared_ptr<AuthApp> App(Core::CallContext& call);

 protected:
  void Register(Core::PackageBuilder& builder) override;
};

}  // namespace Wendril::Auth
