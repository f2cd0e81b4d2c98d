// Sign-in settings of a served application (`http.auth`), with the OpenID
// Connect provider and sign-in-with records. Made with their defaults and
// filled by the project file reader; the authentication subsystem reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Projects/CaseMap.h"

namespace Wendril::Core {

struct ProviderSettings {
  std::optional<std::u16string> Issuer;
  std::u16string KeysEnv = u"OIDC_KEYS";
  std::u16string Clients = u"clients.json";
  std::u16string Interaction = u"/interaction";
  std::u16string LogoutPage = u"_logout.html";
  std::u16string LoggedOutPage = u"_logged-out.html";
  std::u16string ErrorPage = u"_error.html";
  std::u16string Subject = u"id";
  // Scope name to the user fields it gives, in file order.
  std::vector<std::pair<std::u16string, std::vector<std::u16string>>> Scopes{
      {u"profile", {u"name"}}};
  std::vector<std::u16string> UiLocales;
  double CodeLifetime = 60;
  double AccessTokenLifetime = 600;
  double IdTokenLifetime = 3600;
  double InteractionLifetime = 600;
  double GrantLifetime = 31536000;
  int32_t AuthLimit = 60;
};

struct SignInWithSettings {
  std::optional<std::u16string> Issuer;
  std::optional<std::u16string> ClientId;
  std::u16string SecretEnv = u"OIDC_CLIENT_SECRET";
  std::optional<std::u16string> RedirectUri;
  std::optional<std::u16string> LogoutRedirectUri;
  std::vector<std::u16string> Scopes{u"profile"};
  double Lifetime = 600;
};

struct AuthSettings {
  std::u16string Login = u"/login";
  std::u16string Home = u"/";
  std::u16string Sessions = u"file";
  bool AutoCreate = true;
  std::optional<std::u16string> Folder;
  std::optional<std::u16string> Users;
  double Lifetime = 7200;
  double Remember = 2592000;
  std::u16string Cookie = u"wd_session";
  std::optional<bool> Secure;
  std::u16string SameSite = u"Lax";
  bool Csrf = true;
  int32_t Attempts = 5;
  double Lockout = 60;
  double ResetLifetime = 3600;
  std::optional<std::u16string> PasskeyOrigin;
  std::optional<std::u16string> PasskeyRpId;
  bool PasskeySignup = false;
  bool PasskeyRemember = false;
  std::u16string Passkeys = u"file";
  std::optional<double> ConfirmWithin;
  // Null means off.
  std::shared_ptr<ProviderSettings> Provider;
  std::shared_ptr<SignInWithSettings> SignInWith;
  double GuestLifetime = 31536000;
  std::u16string GuestCookie = u"wd_guest";
  bool AdoptGuest = false;

  // "Lax", "Strict", "None".
  static const std::vector<std::u16string>& SameSites();
};

}  // namespace Wendril::Core
