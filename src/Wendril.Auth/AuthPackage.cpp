/*
 * Binds the sign-in commands and the session variable that scripts use to native handlers. A
 * handler unpacks the call's arguments and passes the work on: to the running request's
 * AuthRequest for sessions and the current user, or to a UserStore for accounts. Those that go
 * through Need fail outside a request, while those that need just App also run in a plain script,
 * where a folder decides the application. Session changes made here stay in the request's view
 * until its Finish writes them.
 */
#include "Wendril.Auth/AuthPackage.h"

#include "Wendril.Auth/Arguments.h"
#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Auth/RecordStore.h"
#include "Wendril.Auth/SessionValue.h"
#include "Wendril.Auth/Tokens.h"
#include "Wendril.Auth/UserStore.h"
#include "Wendril.Auth/UsersValue.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Values/Dates.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Auth {
namespace {

using Core::CallContext;
using Core::MapObject;
using Core::Value;
using Core::WendrilException;

std::u16string Display(const CallContext& call) { return u"@" + std::u16string(call.Name) + u"()"; }

// A flag counts when either its positional or its named value is truthy.
bool Flag(const CallContext& call, std::size_t index, std::u16string_view name) {
  // A falsy positional value doesn't settle the answer: the named arguments are still searched, so
  // either form can turn the flag on and neither can turn the other off.
  if (index < call.Positional.size() && Core::Values::Truthy(call.Positional[index])) return true;
  if (call.Named) {
    for (const auto& [key, value] : *call.Named) {
      if (key == name && Core::Values::Truthy(value)) return true;
    }
  }
  return false;
}

// Finds the password algorithm through the calling script's module, for UserStore::Verify. A call
// with no module gives nullopt and leaves the choice to the callee.
std::optional<std::u16string> ProjectAlgorithm(CallContext& call) {
  if (!call.CallModule) return std::nullopt;
  return Core::PasswordValue::ProjectAlgorithm(call.Owner.Types().ModuleFor(*call.CallModule));
}

// Asking for the token starts a session when there is none, because AuthRequest::CsrfToken loads
// with create set. A page that merely prints it therefore also sends a cookie.
Value CsrfToken(CallContext& call) { return Value::Text(AuthPackage::Need(call).CsrfToken()); }

Value CsrfField(CallContext& call) {
  return Value::Text(u"<input type=\"hidden\" name=\"_token\" value=\"" +
                     Core::Values::HtmlEscape(AuthPackage::Need(call).CsrfToken()) + u"\">");
}

// Goes through the host, not Need, so outside a request the answer is null instead of a Context
// error. IsSignedIn relies on this.
Value User(CallContext& call) { return AuthRequest::CurrentUser(call.Owner.Host()); }

// Doesn't need a running request: ActAs keeps the user on the host, where later requests find it,
// and also updates the current request if there is one.
Value ActingAs(CallContext& call) {
  return AuthRequest::ActAs(call.Owner.Host(), Given(call, 0, u"user"));
}

Value IsSignedIn(CallContext& call) { return Value::Boolean(!User(call).IsNull()); }

// Passes no sign-in methods, so the session's amr list stays empty, unlike Attempt, which records
// "pwd". With passkey false, AuthRequest::Login refuses ids that start with "wd-passkey:".
Value Login(CallContext& call) {
  return AuthPackage::Need(call).Login(Given(call, 0, u"user"), Flag(call, 1, u"remember"), false,
                                       {});
}

Value Logout(CallContext& call) {
  AuthPackage::Need(call).Logout(Flag(call, 0, u"everywhere"));
  return Value();
}

// Checks the throttle first, then the password, then reports the outcome under the same key.
// CheckAttempts has to come before Verify, or a locked-out client could go on testing passwords. A
// request is needed even with session: false, because the client's ip is part of the key.
Value Attempt(CallContext& call) {
  AuthRequest& view = AuthPackage::Need(call);
  // A missing or unset session argument means true. An explicit falsy value checks the password
  // and returns the user without signing in.
  const Value* session_given = call.Argument(3, u"session");
  const bool session =
      !session_given || session_given->IsUnset() || Core::Values::Truthy(*session_given);
  const Value email = Given(call, 0, u"email");
  // The trimmed, lower-cased text is for the throttle key; Verify below still gets the email as
  // the script passed it.
  std::u16string text = email.IsNull() ? u"" : Core::Values::ToStr(Core::Values::Unwrap(email));
  std::u16string_view trimmed = text;
  while (!trimmed.empty() && (trimmed.front() == u' ' || trimmed.front() == u'\t')) {
    trimmed.remove_prefix(1);
  }
  while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'\t')) {
    trimmed.remove_suffix(1);
  }
  // Without an ip in the request the key ends in "|", so such clients share one count per email.
  Value ip;
  if (view.Request().IsMap()) view.Request().As<MapObject>()->TryGet(u"ip", ip);
  // Folding spaces and case makes variants of one email share a count: " Ann " and "ann", both
  // from a client c1, give "ann|c1". The "|" keeps the two parts apart.
  const std::u16string key = Syntax::TextCase::ToLowerAscii(std::u16string(trimmed)) + u"|" +
                             (ip.IsNull() ? u"" : Core::Values::ToStr(ip));
  view.App().CheckAttempts(key);
  UserStore users(AuthPackage::App(call));
  Value user = users.Verify(email, Given(call, 1, u"password"), ProjectAlgorithm(call));
  // A null user is a failed match: it is counted, and the script gets null, not an error.
  if (user.IsNull()) {
    view.App().Failed(key);
    return Value();
  }
  view.App().Succeeded(key);
  // Leaves before Login, so the session, its id and its cookie are untouched. The attempt has
  // already been reported as a success.
  if (!session) return user;
  // The method name ends up in the session record's amr list, beside the time of sign-in.
  return view.Login(user, Flag(call, 2, u"remember"), false, {u"pwd"});
}

Value RegisterUser(CallContext& call) {
  // The extra fields: a map given third, then every named argument that is no parameter.
  auto fields = MapObject::Make();
  // The map is copied into a fresh one, so the named arguments added next don't change the
  // caller's map. They are set later and so win: a map with name "A" plus a named name "B"
  // registers "B".
  if (call.Positional.size() > 2 && Core::Values::Unwrap(call.Positional[2]).IsMap()) {
    fields->SetAll(*Core::Values::Unwrap(call.Positional[2]).As<MapObject>());
  }
  if (call.Named) {
    for (const auto& [name, value] : *call.Named) {
      // Email and password go to Register as arguments of their own and must not also appear among
      // the user's plain fields.
      if (name != u"email" && name != u"password" && name != u"fields") fields->Set(name, value);
    }
  }
  UserStore users(AuthPackage::App(call));
  return users.Register(call, Given(call, 0, u"email"), Given(call, 1, u"password"),
                        Value::Object(fields));
}

// The value holds the application, not the request, so it can also be used in scripts that run
// outside a request.
Value Users(CallContext& call) {
  return Value::Object(Core::MakeRef<UsersValue>(AuthPackage::App(call)));
}

// The users kept in files, read directly even when http.auth.users names a model: what a
// migration copies into the model with their ids.
Value FileUsers(CallContext& call) {
  // Works out the folders again from the application's settings, because app->Users may be backed
  // by a model and would then not read the files.
  auto app = AuthPackage::App(call);
  AuthApp::Folders folders =
      AuthApp::StorageFolders(app->ProjectFolder, app->AppName, app->Settings);
  FileRecordStore store(folders.Data + u"/users");
  std::vector<Value> users;
  for (auto& [key, record] : store.All()) {
    auto* map = record.As<MapObject>();
    // The id is the record's key in the store, so it is put into the map for the script to copy.
    map->Set(u"id", Value::Text(key));
    // Dates kept as text become date values when they can be read. A field that is missing or
    // unreadable is left as it was, so one odd value doesn't stop the listing.
    for (std::u16string_view field : {u"created_at", u"updated_at", u"email_verified_at"}) {
      Value text = map->Get(field), date;
      if (text.IsText() && Core::Dates::TryRead(text.TextView(), date)) map->Set(field, date);
    }
    users.push_back(record);
  }
  return Value::Object(Core::ListObject::Make(std::move(users)));
}

// A null default becomes nullopt, not empty text, so AuthRequest::Intended goes on to
// http.auth.home.
Value Intended(CallContext& call) {
  Value fallback = Given(call, 0, u"default");
  return Value::Text(AuthPackage::Need(call).Intended(
      fallback.IsNull() ? std::nullopt
                        : std::optional<std::u16string>(Core::Values::ToStr(fallback))));
}

// Current may return null outside a request. Nothing is thrown here, so merely naming the variable
// is no error at this point.
Value SessionVariable(Core::Interpreter& interpreter, Core::Module&) {
  return Value::Object(Core::MakeRef<SessionValue>(AuthRequest::Current(interpreter.Host())));
}

// The method name is a template argument, so each instance is a plain function that fits
// MethodHandler and still tells Invoke which method was called.
template <const char16_t* Name>
Value SessionMethod(const Value& receiver, CallContext& call) {
  return SessionValue::Invoke(receiver, call, Name);
}

// A receiver that is no session value leaves the result null.
Value SessionToken(const Value& receiver, CallContext&) {
  Value result;
  if (SessionValue* session = SessionValue::Of(receiver)) session->TryGetMember(u"token", result);
  return result;
}

// Named arrays are needed because a string literal can't be a template argument. The same arrays
// serve as the script names in Register, which keeps a method's name and its handler in step.
constexpr char16_t kGet[] = u"get", kHas[] = u"has", kSet[] = u"set", kFlash[] = u"flash",
                   kRemove[] = u"remove", kPull[] = u"pull", kClear[] = u"clear", kAll[] = u"all",
                   kRegenerate[] = u"regenerate";

}  // namespace

AuthPackage::AuthPackage()
    : WendrilPackage(u"Wendril.Auth",
                     u"Sign-in for wendril serve apps: users, sessions, the auth and guest "
                     u"middleware, CSRF, password resets and API tokens.") {}

// The reference outlives the local shared pointer because the request holds the view too. A finder
// given to AuthRequest::SetFinder must likewise return a view that something else keeps alive.
AuthRequest& AuthPackage::Need(CallContext& call) {
  auto view = AuthRequest::Current(call.Owner.Host());
  if (!view) {
    throw WendrilException(Display(call) +
                               u" works while wendril serve handles a request (in a route's "
                               u"controller, middleware or a page).",
                           u"Context");
  }
  return *view;
}

std::shared_ptr<AuthApp> AuthPackage::App(CallContext& call) {
  if (auto view = AuthRequest::Current(call.Owner.Host())) {
    // The view is kept by the request, which outlives the call.
    return AuthApp::For(view->App().ProjectFolder, view->App().Settings);
  }
  // Outside a request the calling script's own directory is used, and the host's working folder
  // when the call has no module or the module no directory. ForFolder then searches upward from
  // there.
  std::u16string folder = call.CallModule && !call.CallModule->Directory.empty()
                              ? call.CallModule->Directory
                              : call.Owner.Host().WorkingFolder();
  return AuthApp::ForFolder(folder);
}

void AuthPackage::Register(Core::PackageBuilder& builder) {
  using Options = Core::PackageBuilder::CommandOptions;
  struct Method {
    const char16_t* Name;
    Core::MethodHandler Handler;
    const char16_t* Parameters;
    const char16_t* Result;
    const char16_t* Help;
  };
  // One row per session method. To add one, declare its name array above and use that array both
  // as the name and as the template argument.
  const Method methods[] = {
      {kGet, &SessionMethod<kGet>, u"key, default?", u"any",
       u"The value kept under a key, or default (null)."},
      {kHas, &SessionMethod<kHas>, u"key", u"bool", u"True when a value is kept under the key."},
      {kSet, &SessionMethod<kSet>, u"key, value", u"any",
       u"Keeps a value in the session, for this request and the ones after it. It starts a "
       u"session (and sends its cookie) if there isn't one."},
      {kFlash, &SessionMethod<kFlash>, u"key, value", u"any",
       u"Keeps a value for this request and the next one only: a message to show after a "
       u"redirect, or the form's input to fill it in again."},
      {kRemove, &SessionMethod<kRemove>, u"key", u"bool",
       u"Removes a value. True when it was there."},
      {kPull, &SessionMethod<kPull>, u"key, default?", u"any",
       u"The value kept under a key, which is then removed: a one-time value such as a code. "
       u"default (null) when it isn't there."},
      {kClear, &SessionMethod<kClear>, u"", u"number",
       u"Removes every value, keeping the session (and who is signed in). Returns how many "
       u"there were."},
      {kAll, &SessionMethod<kAll>, u"", u"map", u"Every value in the session, as a map."},
      {kRegenerate, &SessionMethod<kRegenerate>, u"", u"null",
       u"Gives the session a new id, keeping its values. @login() does this for you."},
  };
  builder.Field(u"session", u"token", &SessionToken, u"string",
                u"The session's CSRF token, which forms send back as _token. Same as "
                u"@csrf_token().");
  for (const Method& method : methods) {
    builder.Method(u"session", method.Name, method.Handler, method.Parameters, method.Help,
                   method.Result);
  }
  UsersValue::Register(builder);
  Tokens::Register(builder);
  builder.Variable(u"session", &SessionVariable);
  // The parameter lists below are repeated by hand in the handlers: Flag(call, 1, u"remember") in
  // Login reads the second parameter of "user, remember?: bool". Moving or renaming a parameter
  // means changing both places.
  builder.CommandWith(u"user", &User, u"",
                      Options{{}, u"The signed-in user of this request (a map), or null.", u"map"});
  builder.CommandWith(u"acting_as", &ActingAs, u"user",
                      Options{{},
                              u"For tests: the requests that follow (and @user()) act as this "
                              u"user, or as a guest for null, until the test ends.",
                              u"any"});
  builder.CommandWith(u"is_signed_in", &IsSignedIn, u"",
                      Options{{}, u"True when someone is signed in on this request.", u"bool"});
  builder.CommandWith(u"login", &Login, u"user, remember?: bool",
                      Options{{},
                              u"Signs the user in on this browser with a new session id, and "
                              u"returns the user. remember keeps the sign-in for "
                              u"http.auth.remember (30 days) instead of the browser session.",
                              u"map"});
  builder.CommandWith(u"logout", &Logout, u"everywhere?: bool",
                      Options{{},
                              u"Signs this browser out; everywhere ends the user's sessions on "
                              u"every device.",
                              u"null"});
  builder.CommandWith(
      u"attempt", &Attempt, u"email, password, remember?: bool, session?: bool",
      Options{{},
              u"Checks an email and password and signs the user in; null when they don't match. "
              u"Failures count per address and client: after http.auth.attempts (5) within "
              u"http.auth.lockout (60 s) it answers 429 until the window ends.",
              u"map"});
  builder.CommandWith(u"register", &RegisterUser, u"email, password, fields...: User",
                      Options{{},
                              u"Adds a user with a hashed password and returns them (not signed "
                              u"in). A map of fields, or named arguments, become the user's "
                              u"fields.",
                              u"map"});
  builder.CommandWith(u"users", &Users, u"",
                      Options{{},
                              u"The accounts of this app: ->find(id), ->find_email(email), "
                              u"->all(), ->count(), ->verify(email, password), ->update(id, "
                              u"fields), ->set_password(id, password) and ->delete(id).",
                              u"users"});
  builder.CommandWith(u"file_users", &FileUsers, u"",
                      Options{{},
                              u"The users kept in files in the app's data folder, with their "
                              u"ids and dates, even when http.auth.users names a model: for a "
                              u"migration that copies them into the model.",
                              u"list"});
  builder.CommandWith(u"csrf_token", &CsrfToken, u"",
                      Options{{},
                              u"The session's CSRF token, which unsafe requests send back as "
                              u"_token or in an X-CSRF-Token header.",
                              u"string"});
  builder.CommandWith(u"csrf_field", &CsrfField, u"",
                      Options{{},
                              u"A hidden input named _token that holds the session's CSRF "
                              u"token, for a form.",
                              u"string"});
  builder.CommandWith(u"intended", &Intended, u"default?",
                      Options{{},
                              u"Where to go after signing in: the page the sign-in check turned "
                              u"away, else default, else http.auth.home.",
                              u"string"});
}

}  // namespace Wendril::Auth
