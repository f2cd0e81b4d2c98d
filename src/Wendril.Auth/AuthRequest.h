// The sign-in view of one HTTP request: the session found from the session cookie (or started
// on demand), its values and one-request flash values, the CSRF token and its check, the
// signed-in user from the session or from a bearer API token, the page to return to after
// signing in, and the Set-Cookie values the answer must carry. Reads the request only through
// its request map, lazily; writes the session record when the request finishes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Auth {

class AuthApp;

class AuthRequest {
 public:
  AuthRequest(Core::Value request, std::shared_ptr<AuthApp> app);
  ~AuthRequest();
  AuthRequest(const AuthRequest&) = delete;
  AuthRequest& operator=(const AuthRequest&) = delete;

  static std::shared_ptr<AuthRequest> For(const Core::Value& request, std::shared_ptr<AuthApp> app);

  // The view a host keeps under "Wendril.Auth.Request" (a page rendered outside a route).
  struct Item final : Core::HostItem {
    explicit Item(std::shared_ptr<AuthRequest> view) : View(std::move(view)) {}
    std::shared_ptr<AuthRequest> View;
  };
  static constexpr std::u16string_view kItem = u"Wendril.Auth.Request";

  // The user a test acts as (null for a guest), kept under "Wendril.Auth.ActingAs" in the
  // host's items and in the map of the request being answered.
  struct ActingItem final : Core::HostItem {
    explicit ActingItem(Core::Value user) : User(std::move(user)) {}
    Core::Value User;
  };
  static constexpr std::u16string_view kActingAs = u"Wendril.Auth.ActingAs";
  // Whether the host acts as someone, and who.
  static bool ActingOn(const Core::WendrilHost& host, Core::Value& user);
  // Acts as the user in the host (until the test ends) and in its current request.
  static Core::Value ActAs(Core::WendrilHost& host, const Core::Value& user);
  // The current user: the host's acting user, else the request's session user, else its
  // token user; null outside a request.
  static Core::Value CurrentUser(Core::WendrilHost& host);
  // The view of the request the host is serving, or null; the web layer installs the finder.
  static std::shared_ptr<AuthRequest> Current(Core::WendrilHost& host);
  static void SetFinder(std::function<std::shared_ptr<AuthRequest>(Core::WendrilHost&)> finder);

  AuthApp& App() const { return *app_; }
  const Core::Value& Request() const { return request_; }

  std::optional<std::u16string> Header(std::u16string_view name) const;
  std::optional<std::u16string> Cookie(std::u16string_view name) const;
  // The "Authorization: Bearer" token, trimmed, or none.
  std::optional<std::u16string> BearerToken() const;
  bool Https() const;

  // The session record (a map), starting one when asked; null without one.
  Core::Value Session(bool create);
  // The id of the request's session, without starting one.
  std::optional<std::u16string> SessionId();
  Core::Value Get(std::u16string_view key);
  bool Has(std::u16string_view key);
  void Put(std::u16string_view key, const Core::Value& value);
  void Flash(std::u16string_view key, const Core::Value& value);
  bool Forget(std::u16string_view key);
  int Clear();
  Core::Value All();
  // A new id for the session, keeping its values and its user.
  void Regenerate();

  std::u16string CsrfToken();
  bool CsrfValid();

  // Writes the session when it changed (or slides its expiry); the Set-Cookie values to send.
  std::vector<std::u16string> Finish();
  std::u16string CookieHeader(std::u16string_view value, std::optional<double> max_age,
                              const std::optional<std::u16string>& name) const;

  Core::Value SessionUser();
  Core::Value TokenUser();
  // Signs the user in on a new session id and a random CSRF token; gives the user.
  Core::Value Login(const Core::Value& user, bool remember, bool passkey,
                    const std::vector<std::u16string>& methods);
  void Logout(bool everywhere);
  std::optional<double> SignedInAt();
  // Whether a test acts as someone (a user map, or null for a guest), and who.
  bool Acting(Core::Value& user) const;

  // The saved `_intended` path (removed), else the default, else http.auth.home: safe ones only.
  std::u16string Intended(const std::optional<std::u16string>& fallback);
  // A local path of this site: "/" first, not "//" or "/\", no control characters.
  static bool Safe(std::u16string_view path);
  // A JSON-shaped deep copy, or the Argument error for a value holding a password.
  static Core::Value Stored(const Core::Value& value);

 private:
  void Start(Core::Value values);
  Core::Value Data();
  Core::Value Field(std::u16string_view key) const;

  Core::Value request_;
  std::shared_ptr<AuthApp> app_;
  std::optional<std::u16string> current_id_;
  Core::Value record_;
  std::vector<std::u16string> old_flash_;
  Core::Value token_user_;
  Core::Value session_user_;
  bool loaded_ = false, dirty_ = false, send_cookie_ = false, clear_cookie_ = false;
  bool fresh_ = false, in_store_ = false, token_checked_ = false, user_loaded_ = false;
};

}  // namespace Wendril::Auth
