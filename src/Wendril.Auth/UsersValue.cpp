/*
 * Gives scripts the methods of the users object. Register describes each method to the package
 * builder, with a handler stamped from one template that passes its fixed name on to Invoke.
 * Invoke checks the receiver, builds a UserStore over the object's application and picks the store
 * call by name, so this layer only turns arguments and results from one form into the other. What
 * find and find_email look up goes through Show, which keeps the hidden fields away from scripts.
 */
#include "Wendril.Auth/UsersValue.h"

#include "Wendril.Auth/Arguments.h"
#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Auth/UserStore.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Auth {
namespace {

using Core::MapObject;
using Core::Value;

// The label goes into the Argument error of IdOf: for the method "find" it reads "->find()".
std::u16string Id(const Core::CallContext& call, std::u16string_view method) {
  return UserStore::IdOf(Given(call, 0, u"id"), u"->" + std::u16string(method) + u"()");
}

// The fields of an update: a map given second, then the named arguments that are no parameter.
Value Fields(const Core::CallContext& call) {
  // A fresh map, so that adding the named arguments never changes the map the script handed over.
  // Null values are kept, because Update takes null as removing a field.
  auto fields = MapObject::Make();
  if (call.Positional.size() > 1 && Core::Values::Unwrap(call.Positional[1]).IsMap()) {
    fields->SetAll(*Core::Values::Unwrap(call.Positional[1]).As<MapObject>());
  }
  // Named arguments are set after the positional map and so win: a map with name "A" followed by a
  // named argument name "B" yields "B".
  if (call.Named) {
    for (const auto& [name, value] : *call.Named) {
      if (name != u"id" && name != u"fields") fields->Set(name, value);
    }
  }
  return Value::Object(fields);
}

// A handler receives only the receiver and the call, so the method's name is fixed at compile
// time, with one instantiation for each name.
template <const char16_t* Name>
Value Method(const Value& receiver, Core::CallContext& call) {
  return UsersValue::Invoke(receiver, call, Name);
}

// Named arrays rather than literals, since a string literal can't be a template argument. Invoke
// compares its name with the same arrays, by content.
constexpr char16_t kFind[] = u"find", kFindEmail[] = u"find_email", kAll[] = u"all",
                   kCount[] = u"count", kVerify[] = u"verify", kUpdate[] = u"update",
                   kSetPassword[] = u"set_password", kDelete[] = u"delete";

}  // namespace

// Null for anything but a users object. The pointer doesn't own the object, so it holds only as
// long as the value keeps it alive.
UsersValue* UsersValue::Of(const Value& value) {
  const Value& unwrapped = Core::Values::Unwrap(value);
  if (unwrapped.Kind() != Core::ValueKind::Object) return nullptr;
  return dynamic_cast<UsersValue*>(unwrapped.Object());
}

std::u16string UsersValue::ToText() const { return u"the users of " + App->AppName; }

// There are no plain members; the result is left untouched.
bool UsersValue::TryGetMember(std::u16string_view, Value&) { return false; }

Value UsersValue::Invoke(const Value& receiver, Core::CallContext& call, std::u16string_view name) {
  UsersValue* users = Of(receiver);
  if (!users) {
    throw Core::WendrilException(u"->" + std::u16string(name) + u"() works on @users().", u"Type");
  }
  UserStore store(users->App);
  if (name == kFind) return store.Show(store.Record(Id(call, name)));
  if (name == kFindEmail) {
    // A null address is passed on as no address rather than turned into text, so it finds nobody.
    Value email = Given(call, 0, u"email");
    return store.Show(store.RecordByEmail(
        email.IsNull()
            ? std::nullopt
            : std::optional<std::u16string>(Core::Values::ToStr(Core::Values::Unwrap(email)))));
  }
  if (name == kAll) return Value::Object(Core::ListObject::Make(store.All()));
  if (name == kCount) return Value::Number(static_cast<double>(store.Count()));
  if (name == kVerify) {
    // Stays empty when the call comes from no module; otherwise it is what the calling module's
    // project sets.
    std::optional<std::u16string> algorithm;
    if (call.CallModule) {
      algorithm =
          Core::PasswordValue::ProjectAlgorithm(call.Owner.Types().ModuleFor(*call.CallModule));
    }
    return store.Verify(Given(call, 0, u"email"), Given(call, 1, u"password"), algorithm);
  }
  if (name == kUpdate) return store.Update(Id(call, name), Fields(call));
  if (name == kSetPassword) return store.SetPassword(Id(call, name), Given(call, 1, u"password"));
  // Delete is the branch left over, so a new method needs its own test above this line.
  return Value::Boolean(store.Delete(Id(call, kDelete)));
}

void UsersValue::Register(Core::PackageBuilder& builder) {
  struct Row {
    const char16_t* Name;
    Core::MethodHandler Handler;
    const char16_t* Parameters;
    const char16_t* Result;
    const char16_t* Help;
  };
  const Row rows[] = {
      {kFind, &Method<kFind>, u"id", u"map", u"The user with this id, or null."},
      {kFindEmail, &Method<kFindEmail>, u"email", u"map",
       u"The user with this email (case doesn't matter), or null."},
      {kAll, &Method<kAll>, u"", u"list", u"Every user, oldest first."},
      {kCount, &Method<kCount>, u"", u"number", u"How many users there are."},
      {kVerify, &Method<kVerify>, u"email, password", u"map",
       u"The user with this email and password, or null. Unlike @attempt(), it doesn't sign "
       u"them in or count failures."},
      {kUpdate, &Method<kUpdate>, u"id, fields...: User", u"map",
       u"Changes a user's fields (null removes one) and returns the user. A new email is "
       u"checked like @register()'s."},
      {kSetPassword, &Method<kSetPassword>, u"id, password", u"map",
       u"Gives a user a new password, checked by the password type, and returns the user."},
      {kDelete, &Method<kDelete>, u"id", u"bool",
       u"Deletes a user, with their sessions and tokens. True if there was one."},
  };
  for (const Row& row : rows) {
    // The builder takes the help before the result, the other way round from the fields of Row.
    builder.Method(u"users", row.Name, row.Handler, row.Parameters, row.Help, row.Result);
  }
}

}  // namespace Wendril::Auth
