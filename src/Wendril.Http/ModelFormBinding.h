// A model form binding of a route file (`ModelUpdate`): one POST route that saves the fields a
// named HTML model form may change on a record the signed-in user owns, answered as a form post
// (a redirect) or, for the browser runtime's enhanced saves, with a bare status.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Http/HttpResponse.h"

namespace Wendril::Core {
class CallContext;
class ElementRun;
}  // namespace Wendril::Core

namespace Wendril::Data {
class ModelStore;
}

namespace Wendril::Http {

class RequestContext;

struct ModelFormBinding {
  std::u16string Model;
  std::u16string Owner;
  std::set<std::u16string> Fields;

  bool operator==(const ModelFormBinding&) const = default;

  // What the sign-in package tells a binding: the request's session user (a record or map with
  // an "id", or null), and the store of the application's sign-in users (null when none). Empty
  // until the sign-in package installs them, so nobody is signed in.
  struct SignIn {
    std::function<Core::Value(RequestContext&, const Core::Value& request)> SessionUser;
    std::function<std::shared_ptr<Data::ModelStore>(RequestContext&)> UserStore;
  };
  static void Install(SignIn sign_in);

  // The `ModelUpdate` element: adds the binding's route to the table being built.
  static Core::ElementResult Declare(Core::ElementRun& run);
  // Saves a submitted form; the call's first argument is the request map.
  static Core::Ref<HttpResponse> Submit(const ModelFormBinding& binding, RequestContext& context,
                                        Core::CallContext& call);
};

}  // namespace Wendril::Http
