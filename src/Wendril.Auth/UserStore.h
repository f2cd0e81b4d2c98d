// The accounts of an application: find a user by id or e-mail address, register one with a
// hashed password, check an address and password, and forget a user's rows. Reads the
// application's users record store afresh on every call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class CallContext;
}

namespace Wendril::Auth {

class AuthApp;
class RecordStore;

class UserStore {
 public:
  explicit UserStore(std::shared_ptr<AuthApp> app) : app_(std::move(app)) {}

  // The stored map, or null (an id that no store could hold finds nobody).
  Core::Value Record(const std::optional<std::u16string>& id) const;
  Core::Value RecordByEmail(const std::optional<std::u16string>& email) const;
  // The stored map, or the NotFound error "There is no user with the id '{id}'.".
  Core::Value Need(const std::u16string& id) const;
  // What scripts get: the public copy, as the users store presents it; null for null.
  Core::Value Show(const Core::Value& user) const;
  Core::Value Register(Core::CallContext& call, const Core::Value& email,
                       const Core::Value& password, const Core::Value& fields) const;
  // The user with that address and password, or null; one password check either way.
  Core::Value Verify(const Core::Value& email, const Core::Value& password,
                     const std::optional<std::u16string>& algorithm) const;

  // Changes fields (null removes one; a new email is checked as at registration).
  Core::Value Update(const std::u16string& id, const Core::Value& fields) const;
  Core::Value SetPassword(const std::u16string& id, const Core::Value& password) const;
  // Deletes the user with their sessions, tokens and reset tokens; false for nobody.
  bool Delete(const std::u16string& id) const;
  std::size_t Count() const;
  // Every user, oldest first (ties by e-mail address ignoring case), as scripts see them.
  std::vector<Core::Value> All() const;
  const AuthApp& App() const { return *app_; }

  // A copy without the hidden fields (password_hash, password); null for null.
  static Core::Value Public(const Core::Value& user);
  // The user id of anything handed over as "a user", or the Argument error naming `label`.
  static std::u16string IdOf(const Core::Value& user, std::u16string_view label);
  static bool IsId(std::u16string_view text) noexcept;
  // Deletes every row of the store whose user_id is the id, except the kept key.
  static int Forget(RecordStore& store, const std::optional<std::u16string>& user_id,
                    const std::optional<std::u16string>& kept);

 private:
  std::shared_ptr<AuthApp> app_;
};

}  // namespace Wendril::Auth
