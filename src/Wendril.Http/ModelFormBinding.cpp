/*
 * Turns a model form declaration into a POST route and answers the posts that reach it. Declare
 * runs while the route table is built: it checks the element's attributes, fills a binding and
 * gives it to the controller object placed on the route. When that controller is called it finds
 * the request context and passes its binding to Submit, which identifies the user, picks the model
 * store and asks it for an update limited to the owner. The two sign-in callbacks are process-wide
 * state behind a mutex, and Submit works on a copy of them.
 */
#include "Wendril.Http/ModelFormBinding.h"

#include <mutex>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Functions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/ModelStore.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/HttpPackage.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Web/Pages/ModelFormPath.h"
#include "Wendril.Web/Pages/PageException.h"

namespace Wendril::Http {

using Core::MapObject;
using Core::Value;
using Core::WendrilException;

namespace {

// A function-local static is built on first use, so Install may run from another file's static
// initialisation.
std::mutex& SignInLock() {
  static std::mutex lock;
  return lock;
}

// Hands out a reference to the shared callbacks, so callers must hold SignInLock for as long as
// they use it.
ModelFormBinding::SignIn& Installed() {
  static ModelFormBinding::SignIn sign_in;
  return sign_in;
}

// Copies the callbacks so that Submit calls them with the lock released. A callback may then take
// its time, or call Install itself, without a deadlock.
ModelFormBinding::SignIn CurrentSignIn() {
  std::lock_guard guard(SignInLock());
  return Installed();
}

// The route's controller: saves the form of its binding.
class ModelFormController final : public Core::FunctionValue {
 public:
  ModelFormController(std::u16string name, ModelFormBinding binding)
      : name_(std::move(name)), binding_(std::move(binding)) {}
  std::u16string Name() const override { return name_; }
  // The context is looked up for each call, from the call's owner, because one controller object
  // serves every post to its route.
  Value Call(Core::CallContext& call) override {
    RequestContext* context = RequestContext::Find(call.Owner);
    if (!context) {
      throw WendrilException(u"A model form saves only in a request of wendril serve.", u"Context");
    }
    return Value::Object(ModelFormBinding::Submit(binding_, *context, call));
  }
  std::u16string OwnText() const override { return u"@" + name_ + u"()"; }

 private:
  std::u16string name_;
  ModelFormBinding binding_;
};

// Strips spaces and tabs only. Blank text returns early, since there is no last character to
// measure to. For " \tPost " the start is 2 and the last kept index 5, so 4 characters remain.
std::u16string Trimmed(std::u16string_view text) {
  const std::size_t start = text.find_first_not_of(u" \t");
  if (start == std::u16string_view::npos) return u"";
  return std::u16string(text.substr(start, text.find_last_not_of(u" \t") - start + 1));
}

// A missing attribute and a blank one fail alike, so callers get a non-empty, trimmed name or an
// exception.
std::u16string NeedName(Core::ElementRun& run, std::u16string_view attribute) {
  std::optional<std::u16string> text = run.Text(attribute);
  std::u16string name = text ? Trimmed(*text) : u"";
  if (name.empty()) {
    throw run.Fail(u"<ModelUpdate> needs " + std::u16string(attribute) + u".", u"Config");
  }
  return name;
}

// Gives a default Value when the first argument isn't a map or lacks the key, which lets lookups
// be nested without checks between them.
Value Entry(const Value& map, std::u16string_view key) {
  Value item;
  if (map.IsMap()) map.As<MapObject>()->TryGet(key, item);
  return item;
}

// A path on this site: "/" first, but not "//" or "/\", and no control characters.
bool IsLocalPath(std::u16string_view path) {
  if (path.empty() || path[0] != u'/') return false;
  // Browsers read "//host" as an address on another site and treat a backslash there like a slash.
  // A lone "/" passes.
  if (path.size() > 1 && (path[1] == u'/' || path[1] == u'\\')) return false;
  for (char16_t c : path) {
    // Browsers drop tabs and line breaks from addresses, so "/", a tab and "/host" would otherwise
    // turn into "//host" after the check above.
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

// Replaces both callbacks together. A Submit already running keeps the pair it copied.
void ModelFormBinding::Install(SignIn sign_in) {
  std::lock_guard guard(SignInLock());
  Installed() = std::move(sign_in);
}

// The checks all come before AddDeclaredRoute, so an element that fails one adds no route.
Core::ElementResult ModelFormBinding::Declare(Core::ElementRun& run) {
  RequestContext& context = RequestContext::Of(run);
  if (context.Frames.empty()) throw run.Fail(u"Routes must be inside <Wendril.Routes>.", u"Http");
  const std::u16string name = NeedName(run, u"name");
  ModelFormBinding binding;
  binding.Model = NeedName(run, u"model");
  binding.Owner = NeedName(run, u"owner");
  const std::optional<std::u16string> fields = run.Text(u"fields");
  if (!fields) throw run.Fail(u"<ModelUpdate> needs fields.", u"Config");
  for (const std::u16string& field : HttpPackage::NameList(*fields)) binding.Fields.insert(field);
  // Submit takes these three names for itself and strips them from the posted values, so a model
  // field with such a name could not be saved.
  if (binding.Fields.empty() || binding.Fields.count(u"_token") || binding.Fields.count(u"_key") ||
      binding.Fields.count(u"_return")) {
    throw run.FailAt(run.Attribute(u"fields"),
                     u"List the model fields the form may edit. _token, _key and _return are "
                     u"reserved.",
                     u"Config");
  }
  auto route = std::make_shared<Route>();
  route->Methods = {u"POST"};
  // The address comes from the form's name, so a name the path builder refuses is reported against
  // the name attribute.
  try {
    route->Pattern =
        std::make_shared<const RoutePattern>(Web::ModelFormPath::For(name), std::nullopt);
  } catch (const Web::PageException& error) {
    throw run.FailAt(run.Attribute(u"name"), error.Message, u"Config");
  }
  route->Name = u"model-form." + name;
  // Order matters in this list: the surrounding middleware first, then session sign-in and the
  // CSRF check, then the element's own. The middle two are added even when the element names none.
  route->Middleware = context.Middleware(run);
  route->Middleware.push_back({u"auth", u"session", Value()});
  route->Middleware.push_back({u"csrf", std::nullopt, Value()});
  auto own =
      HttpPackage::ResolveMiddleware(run, run.Text(u"middleware").value_or(u""), u"middleware");
  route->Middleware.insert(route->Middleware.end(), own.begin(), own.end());
  // Has to read the model name before the next statement moves the binding into the controller.
  route->ControllerText = binding.Model + u" model form";
  route->Controller = Value::Object(Core::MakeRef<ModelFormController>(name, std::move(binding)));
  HttpPackage::AddDeclaredRoute(run, context, std::move(route));
  return {};
}

// Checks run in a fixed order: a missing key answers 422, no user 401, refused values 422, and no
// updated record 404. Success is 204 for an enhanced save, else a redirect.
Core::Ref<HttpResponse> ModelFormBinding::Submit(const ModelFormBinding& binding,
                                                 RequestContext& context, Core::CallContext& call) {
  const Value request = call.Positional.empty() ? context.Request : call.Positional[0];
  const Value mode = Entry(Entry(request, u"headers"), u"x-wendril-model-form");
  const bool save = mode.IsText() && Core::Values::ToStr(mode) == u"save";
  // An enhanced save gets the bare message as plain text for the browser runtime to use; an
  // ordinary post gets the application's error response.
  auto answer = [&](int status, const std::u16string& message) {
    if (save) return HttpResponse::Make(status, message, u"text/plain; charset=utf-8");
    return context.ErrorResponse(status, message);
  };
  const Value form = Entry(request, u"form");
  const Value key = Entry(form, u"_key");
  if (!key.IsText() || Core::Values::ToStr(key).empty()) {
    return answer(422, u"The form needs a record key.");
  }
  Data::ModelStore::Values values;
  if (form.IsMap()) {
    // Names outside the binding's list aren't dropped here. They travel with the rest, and
    // UpdateOwned receives the allowed list beside them.
    for (const auto& entry : form.As<MapObject>()->Snapshot()) {
      const std::u16string_view name = entry.Key.TextView();
      if (name == u"_token" || name == u"_key" || name == u"_return") continue;
      values.emplace_back(std::u16string(name), entry.Item);
    }
  }
  const SignIn sign_in = CurrentSignIn();
  const Value user = sign_in.SessionUser ? sign_in.SessionUser(context, request) : Value();
  Value user_id;
  // The user may be a record or a map. Either way a user without an id leaves user_id null and
  // counts as signed out.
  if (const Core::Record* record = Core::AsRecord(Core::Values::Unwrap(user))) {
    record->TryGet(u"id", user_id);
  } else {
    user_id = Entry(user, u"id");
  }
  if (user_id.IsNull()) return answer(401, u"Sign in to save this form.");
  std::shared_ptr<Data::ModelStore> store =
      sign_in.UserStore ? sign_in.UserStore(context) : nullptr;
  // A form on the sign-in users' own model uses the store the callback gave, and may not list the
  // sign-in fields. Any other model is loaded by name from the site root.
  if (store && store->Name() == binding.Model) {
    for (std::u16string_view field : {u"email", u"password", u"password_hash"}) {
      if (binding.Fields.count(std::u16string(field))) {
        throw WendrilException(u"Use Wendril.Auth to change sign-in details.", u"Config");
      }
    }
  } else {
    store = Data::ModelStore::Load(call.Owner.SharedHost(), context.App.SiteRoot, binding.Model,
                                   u"ModelUpdate model");
  }
  const std::vector<std::u16string> allowed(binding.Fields.begin(), binding.Fields.end());
  bool updated = false;
  try {
    updated = store->UpdateOwned(Core::Values::ToStr(key), binding.Owner,
                                 Core::Values::ToStr(user_id), allowed, values);
  } catch (const WendrilException& error) {
    const std::u16string& type = error.Type();
    // These four error types become a 422 with their message. Anything else, such as a Config
    // error, is passed on to the caller.
    if (type != u"Shape" && type != u"Type" && type != u"Validation" && type != u"Value") throw;
    return answer(422, error.Message());
  }
  // One message for every miss, so the answer doesn't tell whether the key or the owner failed to
  // match.
  if (!updated) return answer(404, u"No editable record matches this form.");
  if (save) return HttpResponse::Make(204, u"", std::nullopt);
  const Value back = Entry(form, u"_return");
  // A missing, non-text or non-local _return falls back to the site's root: "/posts/7" is kept,
  // "//host/x" becomes "/".
  const std::u16string to =
      back.IsText() && IsLocalPath(Core::Values::ToStr(back)) ? Core::Values::ToStr(back) : u"/";
  // A 303 makes the browser fetch the target with GET, so reloading that page doesn't post the
  // form again.
  return HttpPackage::Redirect(to, 303);
}

}  // namespace Wendril::Http
