/*
 * Manages the app's users on top of a record store: sign-up, password checks, changes, deletion
 * and lookup. Input is checked and converted first, conversion failures become Validation errors
 * that name the field, and passwords are stored only as hashes. Sign-up and updates hold one lock
 * from the check that an address is free until the write. Users leave through Show, which strips
 * the password fields and lets the store adjust the result, while Record and RecordByEmail give
 * the raw record with its hash.
 */
#include "Wendril.Auth/UserStore.h"

#include <algorithm>
#include <mutex>

#include <openssl/rand.h>

#include "Wendril.Auth/Arguments.h"
#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Auth/RecordStore.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Auth {
namespace {

using Core::MapObject;
using Core::Value;
using Core::WendrilException;

// Ids with this prefix are treated as absent by both lookups, by id and by e-mail address.
constexpr std::u16string_view kPasskeyPrefix = u"wd-passkey:";

// Registration holds it for its whole check-then-write, so one address can't sign up twice.
std::mutex& WriteLock() {
  // One lock serves all UserStore objects in the process, and Update and SetPassword take it as
  // well. It isn't recursive, so code that holds it must not call another method that locks.
  static std::mutex lock;
  return lock;
}

WendrilException Invalid(std::u16string_view field, std::u16string sentence) {
  WendrilException error(sentence, u"Validation");
  // The field is given twice: on the error itself and in a problems list of one entry, so a
  // handler can read either form.
  error.Fields().Set(u"field", Value::Text(field));
  auto problem = MapObject::Make();
  problem->Set(u"field", Value::Text(field));
  problem->Set(u"message", Value::Text(sentence));
  error.Fields().Set(u"problems", Value::Object(Core::ListObject::Make({Value::Object(problem)})));
  return error;
}

// The conversion's message as a sentence about the field.
std::u16string Sentence(std::u16string_view field, const WendrilException& error) {
  std::u16string raw = error.Message();
  const std::u16string lead = u"The " + std::u16string(field) + u" ";
  // Takes the lead off so the rest can be reworded: "The email needs an address: no @ found"
  // becomes "That isn't an email address: no @ found". A message that doesn't go on with "needs "
  // gets the lead back.
  if (raw.starts_with(lead)) raw = raw.substr(lead.size());
  if (!raw.starts_with(u"needs ")) return lead + raw;
  std::size_t colon = raw.find(u": ", 1);
  // With no colon there is no reason to quote, so the sentence only names the field.
  if (colon == std::u16string::npos) return u"That isn't a valid " + std::u16string(field) + u".";
  std::u16string noun =
      field == u"email" ? u"an email address" : u"a valid " + std::u16string(field);
  return u"That isn't " + noun + u": " + raw.substr(colon + 2);
}

// The error types that mean the value itself was unsuitable. Email and Password turn these into
// Validation errors and pass others on unchanged.
bool Convertible(const WendrilException& error) {
  const std::u16string& type = error.Type();
  return type == u"Argument" || type == u"Shape" || type == u"Type" || type == u"Value";
}

std::u16string Email(const Value& value) {
  try {
    return Core::Values::ToStr(Core::Values::ConvertTo(value, u"email", u"The email"));
  } catch (const WendrilException& error) {
    if (!Convertible(error)) throw;
    throw Invalid(u"email", Sentence(u"email", error));
  }
}

Value Password(const Value& given) {
  const Value& value = Core::Values::Unwrap(given);
  // A value that is already a password is used as it is, which keeps the algorithm it carries;
  // other input goes through the conversion.
  if (value.Kind() == Core::ValueKind::Object &&
      dynamic_cast<Core::PasswordValue*>(value.Object())) {
    return value;
  }
  try {
    return Core::Values::ConvertTo(value, u"password", u"The password");
  } catch (const WendrilException& error) {
    if (!Convertible(error)) throw;
    throw Invalid(u"password", Sentence(u"password", error));
  }
}

// The value must hold a PasswordValue, as the results of Password and a successful TryCreate do;
// for anything else the cast gives null and must not be dereferenced.
Core::PasswordValue& AsPassword(const Value& value) {
  return *dynamic_cast<Core::PasswordValue*>(Core::Values::Unwrap(value).Object());
}

bool IsKept(std::u16string_view key) {
  return key == u"id" || key == u"created_at" || key == u"updated_at" || key == u"password_hash" ||
         key == u"password";
}

void AddField(MapObject& user, std::u16string_view key, const Value& given) {
  // These fields are written only by this class. Refusing them keeps a caller from choosing an id
  // or planting a hash through the free fields.
  if (IsKept(key)) {
    throw WendrilException(u"'" + std::u16string(key) +
                               u"' is kept by Wendril.Auth, so it can't be set. Change a "
                               u"password with @users()->set_password(id, password).",
                           u"Argument");
  }
  const Value& value = Core::Values::Unwrap(given);
  // Stops a password value under another name, such as "pin", from ending up in the record.
  if (value.Kind() == Core::ValueKind::Object &&
      dynamic_cast<Core::PasswordValue*>(value.Object())) {
    throw WendrilException(u"'" + std::u16string(key) +
                               u"' is a password. Only the sign-in password is kept, and only "
                               u"as a hash.",
                           u"Argument");
  }
  if (value.Kind() == Core::ValueKind::Object || value.Kind() == Core::ValueKind::Uuid) {
    if (auto* object = value.Object(); object && object->AsWObject()) {
      // Objects that stand for a piece of text are stored as that text; other values are stored
      // unchanged.
      if (dynamic_cast<Core::ISemanticText*>(object->AsWObject())) {
        user.Set(key, Value::Text(Core::Values::ToStr(value)));
        return;
      }
    }
  }
  user.Set(key, value);
}

const std::u16string& DummyHash() {
  // Made once, on first use, from random text and then reused, so later calls don't pay for
  // another hash.
  static const std::u16string hash = [] {
    std::u16string text = AuthApp::RandomToken();
    Value password;
    std::u16string problem;
    Core::PasswordValue::TryCreate(text, password, problem);
    return AsPassword(password).Hash(std::nullopt);
  }();
  return hash;
}

}  // namespace

bool UserStore::IsId(std::u16string_view text) noexcept {
  if (text.size() > 128) return false;
  // Empty text passes, because all_of is true for no characters, so Record tests for it
  // separately.
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
  });
}

Value UserStore::Record(const std::optional<std::u16string>& id) const {
  // Passkey-only accounts live in the passkey store, which this build doesn't have.
  if (!id || id->empty() || id->starts_with(kPasskeyPrefix) || !IsId(*id)) return Value();
  // Fits also refuses a leading "-", which IsId lets through. Asking first gives null here, where
  // the store's key check would throw.
  if (!RecordStore::Fits(*id)) return Value();
  return app_->Users->Get(*id);
}

Value UserStore::RecordByEmail(const std::optional<std::u16string>& email) const {
  if (!email) return Value();
  std::u16string text = *email;
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.erase(0, 1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
  if (text.empty()) return Value();
  Value found = app_->Users->FindBy(u"email", Value::Text(text));
  if (found.IsMap() &&
      Core::Values::ToStr(found.As<MapObject>()->Get(u"id")).starts_with(kPasskeyPrefix)) {
    return Value();
  }
  return found;
}

Value UserStore::Need(const std::u16string& id) const {
  Value user = Record(id);
  if (user.IsNull()) {
    throw WendrilException(u"There is no user with the id '" + id + u"'.", u"NotFound");
  }
  return user;
}

Value UserStore::Public(const Value& user) {
  if (!user.IsMap()) return Value();
  // Builds a new map, since removing the hash from the given one would lose it for a caller that
  // still means to store that record.
  auto copy = MapObject::Make();
  for (const auto& entry : user.As<MapObject>()->Snapshot()) {
    std::u16string_view key = entry.Key.TextView();
    if (key == u"password_hash" || key == u"password") continue;
    copy->Set(key, entry.Item);
  }
  return Value::Object(copy);
}

Value UserStore::Show(const Value& user) const {
  if (!user.IsMap()) return Value();
  return app_->Users->Present(user, Public(user));
}

Value UserStore::Register(Core::CallContext&, const Value& email, const Value& password,
                          const Value& fields) const {
  std::u16string address = Email(email);
  Value checked = Password(password);
  // Password hashing is slow by design, so it is done before the lock is taken and doesn't hold up
  // other sign-ups.
  std::u16string hash = AsPassword(checked).Hash(AsPassword(checked).Algorithm());
  // Held until the function returns, so no other sign-up can slip in between the lookup and the
  // Add.
  std::lock_guard guard(WriteLock());
  if (!RecordByEmail(address).IsNull()) {
    throw Invalid(u"email", u"Someone has already signed up with " + address + u".");
  }
  auto user = MapObject::Make();
  user->Set(u"email", Value::Text(address));
  if (fields.IsMap()) {
    for (const auto& entry : fields.As<MapObject>()->Snapshot()) {
      AddField(*user, entry.Key.TextView(), entry.Item);
    }
  }
  std::u16string stamp = AuthApp::Stamp();
  // Both stamps come from one call, so a new user starts with equal times.
  user->Set(u"created_at", Value::Text(stamp));
  user->Set(u"updated_at", Value::Text(stamp));
  user->Set(u"password_hash", Value::Text(hash));
  // RecordStore::Add writes the new id into this same map, which is why the user shown below has
  // one.
  app_->Users->Add(Value::Object(user));
  return Show(Value::Object(user));
}

Value UserStore::Verify(const Value& email, const Value& password,
                        const std::optional<std::u16string>& algorithm) const {
  Value checked;
  const Value& given = Core::Values::Unwrap(password);
  if (given.Kind() == Core::ValueKind::Object &&
      dynamic_cast<Core::PasswordValue*>(given.Object())) {
    checked = given;
  } else {
    std::u16string problem;
    // A value with no text is tried as an empty password; whatever TryCreate refuses ends as null,
    // not as an error.
    if (!Core::PasswordValue::TryCreate(TextOf(given).value_or(u""), checked, problem)) {
      return Value();
    }
  }
  Core::PasswordValue& secret = AsPassword(checked);
  Value user = RecordByEmail(TextOf(email));
  std::optional<std::u16string> stored;
  // A user without a password hash is handled below just like an unknown address.
  if (user.IsMap()) stored = TextOf(user.As<MapObject>()->Get(u"password_hash"));
  if (!stored) {
    // A failed check costs one verification whether or not the address is known.
    secret.Verify(DummyHash());
    return Value();
  }
  if (!secret.Verify(stored)) return Value();
  // The algorithm the password itself carries comes first, then the caller's choice, then
  // argon2id.
  std::u16string wanted = secret.Algorithm().value_or(algorithm.value_or(u"argon2id"));
  if (Core::PasswordValue::NeedsRehash(stored, wanted)) {
    // The plain password is at hand only during a sign-in, so this is the moment to move an old
    // hash to the wanted algorithm. updated_at stays as it was.
    user.As<MapObject>()->Set(u"password_hash", Value::Text(secret.Hash(wanted)));
    app_->Users->Put(Core::Values::ToStr(user.As<MapObject>()->Get(u"id")), user);
  }
  return Show(user);
}

Value UserStore::Update(const std::u16string& id, const Value& fields) const {
  std::lock_guard guard(WriteLock());
  Value user = Need(id);
  auto* map = user.As<MapObject>();
  if (fields.IsMap()) {
    // The changes are made on the copy that Need read, and the Put comes after the loop, so one
    // refused field leaves the stored user untouched.
    for (const auto& entry : fields.As<MapObject>()->Snapshot()) {
      std::u16string_view key = entry.Key.TextView();
      if (key == u"email") {
        std::u16string address = Email(entry.Item);
        Value other = RecordByEmail(address);
        // Finding the user's own record is no conflict, so changing only the letter case of an
        // address works.
        if (other.IsMap() && Core::Values::ToStr(other.As<MapObject>()->Get(u"id")) != id) {
          throw Invalid(u"email", u"Someone has already signed up with " + address + u".");
        }
        map->Set(u"email", Value::Text(address));
      } else if (Core::Values::Unwrap(entry.Item).IsNull() && !IsKept(key)) {
        // Null removes a field. A null for a kept field goes to AddField instead, which throws, so
        // an id or hash can't be removed this way.
        map->Remove(key);
      } else {
        AddField(*map, key, entry.Item);
      }
    }
  }
  map->Set(u"updated_at", Value::Text(AuthApp::Stamp()));
  app_->Users->Put(id, user);
  return Show(user);
}

Value UserStore::SetPassword(const std::u16string& id, const Value& password) const {
  Value checked = Password(password);
  // Hashed before the lock for the same reason as in Register; the user is read under the lock, so
  // a change made during the hashing isn't overwritten.
  std::u16string hash = AsPassword(checked).Hash(AsPassword(checked).Algorithm());
  std::lock_guard guard(WriteLock());
  Value user = Need(id);
  user.As<MapObject>()->Set(u"password_hash", Value::Text(hash));
  user.As<MapObject>()->Set(u"updated_at", Value::Text(AuthApp::Stamp()));
  app_->Users->Put(id, user);
  return Show(user);
}

bool UserStore::Delete(const std::u16string& id) const {
  if (Record(id).IsNull()) return false;
  // The user goes first, then the sessions, API tokens and reset tokens that carry the id.
  app_->Users->Delete(id);
  for (RecordStore* store : {app_->Sessions.get(), app_->Tokens.get(), app_->Resets.get()}) {
    Forget(*store, id, std::nullopt);
  }
  return true;
}

std::size_t UserStore::Count() const { return app_->Users->Count(); }

std::vector<Value> UserStore::All() const {
  std::vector<Value> users;
  for (auto& [key, user] : app_->Users->All()) users.push_back(user);
  auto text = [](const Value& user, std::u16string_view field) {
    return Core::Values::ToStr(user.As<MapObject>()->Get(field));
  };
  // Oldest first, with ties settled by address without regard to case. Sorting comes before Show
  // because the comparison needs maps, and a store's Present may return something else.
  std::stable_sort(users.begin(), users.end(), [&](const Value& a, const Value& b) {
    std::u16string x = text(a, u"created_at"), y = text(b, u"created_at");
    if (x != y) return x < y;
    return Syntax::TextCase::ToLowerAscii(text(a, u"email")) <
           Syntax::TextCase::ToLowerAscii(text(b, u"email"));
  });
  for (Value& user : users) user = Show(user);
  return users;
}

// Takes a map with an id, non-empty text, a UUID or a number, so 7 gives "7". It doesn't look the
// user up; a caller that needs an existing one must check that itself.
std::u16string UserStore::IdOf(const Value& given, std::u16string_view label) {
  const Value& user = Core::Values::Unwrap(given);
  Value id;
  if (user.IsMap()) {
    user.As<MapObject>()->TryGet(u"id", id);
  } else if (user.IsText() && !user.TextView().empty()) {
    id = user;
  } else if (user.Kind() == Core::ValueKind::Uuid || user.IsNumber()) {
    id = Value::Text(Core::Values::ToStr(user));
  }
  if (!id.IsNull() && !id.IsUnset()) {
    std::u16string text = Core::Values::ToStr(id);
    // An id that turns out empty falls through to the error, so callers never get an empty id
    // back.
    if (!text.empty()) return text;
  }
  throw WendrilException(std::u16string(label) +
                             u" needs a user: a map with an id (such as what @register() or "
                             u"@users()->find() return), or the id itself, but got " +
                             Core::Values::Describe(user) + u".",
                         u"Argument");
}

int UserStore::Forget(RecordStore& store, const std::optional<std::u16string>& user_id,
                      const std::optional<std::u16string>& kept) {
  // Without an id nothing is removed.
  if (!user_id || user_id->empty()) return 0;
  int count = 0;
  for (auto& [key, row] : store.All()) {
    // Spares the one entry the caller wants to keep, such as a current session.
    if (kept && key == *kept) continue;
    Value owner = row.As<MapObject>()->Get(u"user_id");
    // Deleting inside the loop is fine because All returned a separate list. A row that someone
    // else removed first isn't counted.
    if (!owner.IsNull() && Core::Values::ToStr(owner) == *user_id && store.Delete(key)) ++count;
  }
  return count;
}

}  // namespace Wendril::Auth
