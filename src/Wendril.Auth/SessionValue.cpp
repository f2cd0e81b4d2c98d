/*
 * Carries out what scripts do with `$session` by handing each call to the request's view. Invoke
 * finds the session object behind the receiver, refuses to go on without a view, and only then
 * looks at the method name and its arguments. Methods that work on one entry share the key check
 * in Key.
 */
#include "Wendril.Auth/SessionValue.h"

#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Auth {

using Core::Value;
using Core::WendrilException;

SessionValue* SessionValue::Of(const Value& value) {
  const Value& unwrapped = Core::Values::Unwrap(value);
  if (unwrapped.Kind() != Core::ValueKind::Object) return nullptr;
  return dynamic_cast<SessionValue*>(unwrapped.Object());
}

std::u16string SessionValue::ToText() const {
  return View && View->SessionId() ? u"a session" : u"no session";
}

bool SessionValue::TryGetMember(std::u16string_view name, Value& result) {
  if (name != u"token") return false;
  if (!View) {
    throw WendrilException(u"$session.token works while wendril serve handles a request.",
                           u"Context");
  }
  // The view makes or looks up the token, so the null test above has to come first.
  result = Value::Text(View->CsrfToken());
  return true;
}

std::u16string SessionValue::Key(Core::CallContext& call) {
  const Value* given = call.Argument(0, u"key");
  // A missing, unset or null argument becomes the empty text, so it is refused below with the same
  // error as an empty key.
  std::u16string key = given && !given->IsNull() && !given->IsUnset()
                           ? Core::Values::ToStr(Core::Values::Unwrap(*given))
                           : u"";
  if (key.empty() || key.front() == u'_') {
    throw WendrilException(u"'" + key +
                               u"' can't be a session key. Use a name such as 'cart' (names "
                               u"starting with _ are kept for Wendril.Auth).",
                           u"Argument");
  }
  return key;
}

Value SessionValue::Invoke(const Value& receiver, Core::CallContext& call,
                           std::u16string_view name) {
  SessionValue* session = Of(receiver);
  if (!session || !session->View) {
    throw WendrilException(
        u"$session->" + std::u16string(name) + u"() works while wendril serve handles a request.",
        u"Context");
  }
  AuthRequest& view = *session->View;
  // The second argument may be passed by name, and that name depends on the method: "value" for
  // set and flash, "default" for the others.
  const Value* second =
      call.Argument(1, name == u"set" || name == u"flash" ? u"value" : u"default");
  const Value given = second && !second->IsUnset() ? *second : Value();
  // These three take no key, so they must come before Key, which would throw on the missing
  // argument.
  if (name == u"all") return view.All();
  if (name == u"clear") return Value::Number(view.Clear());
  if (name == u"regenerate") {
    view.Regenerate();
    return Value();
  }
  const std::u16string key = Key(call);
  // Has decides, not the stored value, so the default is used just when the key is absent.
  if (name == u"get") return view.Has(key) ? view.Get(key) : given;
  if (name == u"has") return Value::Boolean(view.Has(key));
  if (name == u"set") {
    view.Put(key, given);
    return given;
  }
  if (name == u"flash") {
    view.Flash(key, given);
    return given;
  }
  if (name == u"remove") return Value::Boolean(view.Forget(key));
  if (name == u"pull") {
    if (!view.Has(key)) return given;
    // Read before Forget, which removes the entry.
    Value value = view.Get(key);
    view.Forget(key);
    return value;
  }
  throw WendrilException(u"$session has no method ->" + std::u16string(name) + u"().", u"Name");
}

}  // namespace Wendril::Auth
