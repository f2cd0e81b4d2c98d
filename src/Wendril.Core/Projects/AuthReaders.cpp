// The reader of `http.auth` into AuthSettings, with the passkey origin check,
// the OpenID Connect provider and sign-in-with records.
#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/SettingsSections.h"
#include "Wendril.Core/Projects/UriParts.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

// The spellings that are stored. ReadAuth compares without regard to letter case and keeps the
// form listed here.
const std::vector<std::u16string>& AuthSettings::SameSites() {
  static const std::vector<std::u16string> names{u"Lax", u"Strict", u"None"};
  return names;
}

namespace {

void StripTrailingSlashes(std::u16string& text) {
  while (!text.empty() && text.back() == u'/') text.pop_back();
}

std::u16string PortText(int port) {
  std::string digits = std::to_string(port);
  // to_string gives ASCII digits only, so widening each char to char16_t is a correct conversion.
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Handles one member of `http.auth` per call: the key picks the field and the element holds its
// value. A value that can't be used doesn't stop the reading. Most keys then leave their field as
// it was, so the default or an earlier value stands.
void ProjectConfig::ReadAuth(std::u16string_view key_view, const JsonElement& element,
                             HttpSettings& http, ProjectConfig& config) {
  std::u16string key(key_view);
  // The full dotted name is passed to the value readers, so that they know which setting they are
  // reading.
  std::u16string name = u"http.auth." + key;
  AuthSettings& auth = http.Auth;
  // These helpers assign only when the reader gives a value, which is what keeps a default in
  // place after a bad one. They use the element and name of this call, so a branch only has to
  // name its field.
  auto text_into = [&](std::u16string& field) {
    if (auto text = String(element, name, config)) field = *text;
  };
  auto optional_text_keep = [&](std::optional<std::u16string>& field) {
    if (auto text = String(element, name, config)) field = *text;
  };
  auto flag_into = [&](bool& field) {
    if (auto flag = Bool(element, name, config)) field = *flag;
  };
  auto seconds_into = [&](double& field) {
    if (auto seconds = Duration(element, name, config)) field = *seconds;
  };
  if (key == u"login") {
    text_into(auth.Login);
  } else if (key == u"home") {
    text_into(auth.Home);
  } else if (key == u"cookie") {
    text_into(auth.Cookie);
  } else if (key == u"guest_cookie") {
    text_into(auth.GuestCookie);
  } else if (key == u"folder") {
    optional_text_keep(auth.Folder);
  } else if (key == u"users") {
    optional_text_keep(auth.Users);
  } else if (key == u"token_env") {
    // The one key here that is stored outside the auth settings, in the surrounding http settings.
    text_into(http.TokenEnv);
  } else if (key == u"passkey_origin") {
    // Assigned directly, unlike the texts above, so a value that isn't usable leaves the origin
    // unset. CheckPasskeySettings later checks this and the next setting together.
    auth.PasskeyOrigin = String(element, name, config);
  } else if (key == u"passkey_rp_id") {
    auth.PasskeyRpId = String(element, name, config);
  } else if (key == u"csrf") {
    flag_into(auth.Csrf);
  } else if (key == u"auto_create") {
    flag_into(auth.AutoCreate);
  } else if (key == u"passkey_remember") {
    flag_into(auth.PasskeyRemember);
  } else if (key == u"adopt_guest") {
    flag_into(auth.AdoptGuest);
  } else if (key == u"passkey_signup") {
    // A value that can't be read as a flag gives false here, instead of keeping what the field
    // held.
    auth.PasskeySignup = Bool(element, name, config).value_or(false);
  } else if (key == u"secure") {
    if (auto flag = Bool(element, name, config)) auth.Secure = *flag;
  } else if (key == u"lifetime") {
    seconds_into(auth.Lifetime);
  } else if (key == u"remember") {
    seconds_into(auth.Remember);
  } else if (key == u"lockout") {
    seconds_into(auth.Lockout);
  } else if (key == u"reset_lifetime") {
    seconds_into(auth.ResetLifetime);
  } else if (key == u"guest_lifetime") {
    seconds_into(auth.GuestLifetime);
  } else if (key == u"confirm_within") {
    if (auto seconds = Duration(element, name, config)) auth.ConfirmWithin = *seconds;
  } else if (key == u"sessions") {
    if (auto text = String(element, name, config)) {
      // The words are matched exactly, so "File" gets the warning and the earlier value stays.
      if (*text == u"file" || *text == u"memory" || *text == u"database") {
        auth.Sessions = *text;
      } else {
        config.Warnings.emplace_back(u"http.auth.sessions should be file, memory or database.");
      }
    }
  } else if (key == u"passkeys") {
    if (auto text = String(element, name, config)) {
      if (*text == u"file" || *text == u"database") {
        auth.Passkeys = *text;
      } else {
        config.Warnings.emplace_back(u"http.auth.passkeys should be file or database.");
      }
    }
  } else if (key == u"same_site") {
    if (auto text = String(element, name, config)) {
      bool found = false;
      for (const std::u16string& site : AuthSettings::SameSites()) {
        // Stores the listed spelling and not the user's: "strict" is kept as "Strict".
        if (!found && Syntax::TextCase::EqualsIgnoringCase(site, *text)) {
          auth.SameSite = site;
          found = true;
        }
      }
      if (!found)
        config.Warnings.emplace_back(u"http.auth.same_site should be Lax, Strict or None.");
    }
  } else if (key == u"attempts") {
    // The upper bound makes the cast to int32_t lossless, and the lower one refuses 0 as well as
    // negative numbers.
    if (auto n = WholeNumber(element.V, 1, INT32_MAX)) {
      auth.Attempts = static_cast<int32_t>(*n);
    } else {
      config.Warnings.emplace_back(u"http.auth.attempts should be a whole number above 0.");
    }
  } else if (key == u"provider") {
    // The result replaces the field even when it is null, so `false` here takes away a provider
    // that was set before.
    auth.Provider = ReadProvider(element, u"http.auth.provider", config);
  } else if (key == u"sign_in_with") {
    auth.SignInWith = ReadSignInWith(element, u"http.auth.sign_in_with", config);
  } else {
    config.Warnings.push_back(SettingsSections::Get(u"http.auth").Unknown(key));
  }
}

// Checks two settings that depend on each other, so it has to run after ReadAuth has seen both, in
// whatever order they were written. On success both are left in one normal form. On failure the
// origin is cleared and a warning is added.
void ProjectConfig::CheckPasskeySettings(AuthSettings& auth, ProjectConfig& config) {
  if (!auth.PasskeyOrigin) {
    if (auth.PasskeyRpId) {
      config.Warnings.emplace_back(u"http.auth.passkey_rp_id needs http.auth.passkey_origin.");
    }
    return;
  }
  std::optional<UriParts> uri = UriParts::Parse(*auth.PasskeyOrigin);
  // An origin is a scheme, a host and perhaps a port, so user info, a longer path, a query or a
  // fragment refuses it. The host must be a DNS name, which rules out IP addresses, and plain http
  // is accepted for localhost alone.
  bool ok = uri &&
            (uri->Scheme == u"https" || (uri->Scheme == u"http" && uri->Host == u"localhost")) &&
            !uri->UserInfo && uri->Kind == UriParts::HostKind::Dns && !uri->Host.empty() &&
            uri->Path == u"/" && !uri->Query && !uri->Fragment;
  if (!ok) {
    config.Warnings.emplace_back(
        u"http.auth.passkey_origin must be an HTTPS origin such as https://accounts.example.com, "
        u"or http://localhost with an optional port.");
    auth.PasskeyOrigin.reset();
    return;
  }
  std::u16string origin = uri->Scheme + u"://" + uri->Host;
  if (uri->Port && *uri->Port != uri->DefaultPort()) origin += u":" + PortText(*uri->Port);
  auth.PasskeyOrigin = origin;
  if (!auth.PasskeyRpId) return;
  std::u16string rp = Syntax::TextCase::ToLowerInvariant(*auth.PasskeyRpId);
  // The id is tested by parsing it as the host of a made-up https address. The parsed host must
  // equal the id itself, so text that brings in a port, a path or anything else the parser would
  // split off or change is refused: "example.com:8443" fails.
  std::optional<UriParts> rp_uri = UriParts::Parse(u"https://" + rp);
  bool dns = rp_uri && rp_uri->Kind == UriParts::HostKind::Dns && rp_uri->Host == rp &&
             !rp_uri->Port && rp_uri->Path == u"/" && !rp.empty();
  // The id is the origin's host or a parent of it. For the host accounts.example.com,
  // "example.com" fits because the host ends with ".example.com", while "ample.com" doesn't. The
  // added dot keeps the match on whole labels. A parent must also contain a dot itself, so "com"
  // is refused, and "localhost" passes only as an exact match.
  bool fits = dns && (rp == uri->Host ||
                      (rp.find(u'.') != std::u16string::npos && uri->Host.ends_with(u"." + rp)));
  if (fits) {
    auth.PasskeyRpId = rp;
  } else {
    config.Warnings.emplace_back(
        u"http.auth.passkey_rp_id must be the origin's domain or a parent domain.");
    // An id that doesn't fit clears the origin too, so the pair is never left with an accepted
    // origin beside a refused id.
    auth.PasskeyOrigin.reset();
  }
}

std::shared_ptr<ProviderSettings> ProjectConfig::ReadProvider(const JsonElement& element,
                                                              std::u16string_view name,
                                                              ProjectConfig& config) {
  const JsonValue& v = element.V;
  // Null and `false` both mean no provider. `true` gives one with its default settings, and an
  // object starts from the same defaults and changes the members it names.
  if (v.IsFalse() || v.IsNull()) return nullptr;
  if (v.IsTrue()) return std::make_shared<ProviderSettings>();
  if (!Object(element, name, config)) return nullptr;
  auto provider = std::make_shared<ProviderSettings>();
  // A bad member adds a warning and the loop goes on, so one mistake doesn't lose the other
  // settings. When a key comes twice, the later usable value wins.
  for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    std::u16string full = std::u16string(name) + u"." + key;
    const JsonValue& value = it->value;
    JsonElement member{value};
    // Keeps the field's earlier value when the member isn't a string, so the defaults of
    // ProviderSettings survive a mistake.
    auto text = [&](std::u16string& field) {
      if (value.IsString()) {
        field = std::u16string(JsonText(value));
      } else {
        config.Warnings.push_back(full + u" should be a string.");
      }
    };
    auto lifetime = [&](double& field) {
      if (auto seconds = Duration(member, full, config)) field = *seconds;
    };
    if (key == u"issuer") {
      if (value.IsString()) {
        std::u16string issuer(JsonText(value));
        StripTrailingSlashes(issuer);
        provider->Issuer = issuer;
      } else {
        config.Warnings.push_back(full + u" should be a string.");
      }
    } else if (key == u"interaction") {
      text(provider->Interaction);
      StripTrailingSlashes(provider->Interaction);
    } else if (key == u"keys_env") {
      text(provider->KeysEnv);
    } else if (key == u"clients") {
      text(provider->Clients);
    } else if (key == u"logout_page") {
      text(provider->LogoutPage);
    } else if (key == u"logged_out_page") {
      text(provider->LoggedOutPage);
    } else if (key == u"error_page") {
      text(provider->ErrorPage);
    } else if (key == u"subject") {
      text(provider->Subject);
    } else if (key == u"scopes") {
      bool ok = value.IsObject();
      // Collected apart and assigned only when the whole map is good. One bad scope leaves the
      // provider's earlier scopes untouched instead of half replaced.
      std::vector<std::pair<std::u16string, std::vector<std::u16string>>> scopes;
      if (ok) {
        for (auto scope = value.MemberBegin(); ok && scope != value.MemberEnd(); ++scope) {
          std::u16string scope_name(JsonText(scope->name));
          // `openid` can't be given fields here, and naming it refuses the whole map.
          ok = scope_name != u"openid" && scope->value.IsArray();
          std::vector<std::u16string> fields;
          if (ok) {
            for (const JsonValue& field : scope->value.GetArray()) {
              // Once false, the flag stays false, so no field after the first bad one is added.
              ok = ok && field.IsString();
              if (ok) fields.emplace_back(JsonText(field));
            }
          }
          if (!ok) break;
          // A scope named twice keeps its first place in the list and takes the fields of the
          // later one. A vector is used so that the order of the file is kept.
          bool replaced = false;
          for (auto& entry : scopes) {
            if (entry.first == scope_name) {
              entry.second = fields;
              replaced = true;
            }
          }
          if (!replaced) scopes.emplace_back(scope_name, fields);
        }
      }
      if (ok) {
        provider->Scopes = scopes;
      } else {
        config.Warnings.push_back(full +
                                  u" should map each scope but openid to the user fields it "
                                  u"gives, such as {\"profile\": [\"name\"]}.");
      }
    } else if (key == u"ui_locales") {
      // As with the scopes, the list is taken whole or not at all: ["en", 5] adds a warning and
      // keeps the earlier locales. An empty list is accepted.
      bool ok = value.IsArray();
      std::vector<std::u16string> locales;
      if (ok) {
        for (const JsonValue& item : value.GetArray()) {
          ok = ok && item.IsString();
          if (ok) locales.emplace_back(JsonText(item));
        }
      }
      if (ok) {
        provider->UiLocales = locales;
      } else {
        config.Warnings.push_back(
            full + u" should be a list of language tags, such as [\"en-GB\", \"fr\"].");
      }
    } else if (key == u"auth_limit") {
      // Unlike `attempts`, 0 is in range here, since it stands for no limit.
      if (auto n = WholeNumber(value, 0, INT32_MAX)) {
        provider->AuthLimit = static_cast<int32_t>(*n);
      } else {
        config.Warnings.push_back(full +
                                  u" should be how many requests a minute one address may make to "
                                  u"/auth, such as 60, or 0 for no limit.");
      }
    } else if (key == u"code_lifetime") {
      lifetime(provider->CodeLifetime);
    } else if (key == u"access_token_lifetime") {
      lifetime(provider->AccessTokenLifetime);
    } else if (key == u"id_token_lifetime") {
      lifetime(provider->IdTokenLifetime);
    } else if (key == u"interaction_lifetime") {
      lifetime(provider->InteractionLifetime);
    } else if (key == u"grant_lifetime") {
      lifetime(provider->GrantLifetime);
    } else {
      // The names in this text are written by hand, so a new branch above needs its name added
      // here too.
      config.Warnings.push_back(full +
                                u" isn't a setting. The settings are issuer, keys_env, clients, "
                                u"interaction, logout_page, logged_out_page, error_page, subject, "
                                u"scopes, ui_locales, auth_limit and the *_lifetime ones.");
    }
  }
  return provider;
}

// Null means the setting is absent, and there is no `true` or `false` short form as ReadProvider
// has. Members are read first and the needed ones checked afterwards, so a missing member and an
// unusable one are both reported.
std::shared_ptr<SignInWithSettings> ProjectConfig::ReadSignInWith(const JsonElement& element,
                                                                  std::u16string_view name,
                                                                  ProjectConfig& config) {
  const JsonValue& v = element.V;
  if (v.IsNull()) return nullptr;
  if (!Object(element, name, config)) return nullptr;
  auto settings = std::make_shared<SignInWithSettings>();
  std::u16string base(name);
  for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
    std::u16string key(JsonText(it->name));
    std::u16string full = base + u"." + key;
    const JsonValue& value = it->value;
    // Gives nothing after a warning, and the callers that assign it directly then clear their
    // field. A bad `issuer` therefore warns twice: here for its type, and again in the check after
    // the loop.
    auto text_or_null = [&]() -> std::optional<std::u16string> {
      if (value.IsString()) return std::u16string(JsonText(value));
      config.Warnings.push_back(full + u" should be a string.");
      return std::nullopt;
    };
    if (key == u"issuer") {
      settings->Issuer = text_or_null();
      if (settings->Issuer) StripTrailingSlashes(*settings->Issuer);
    } else if (key == u"client_id") {
      settings->ClientId = text_or_null();
    } else if (key == u"redirect_uri") {
      settings->RedirectUri = text_or_null();
    } else if (key == u"logout_redirect_uri") {
      settings->LogoutRedirectUri = text_or_null();
    } else if (key == u"secret_env") {
      // Assigned only when there is a string, so a bad value keeps the default name.
      if (auto text = text_or_null()) settings->SecretEnv = *text;
    } else if (key == u"scopes") {
      bool ok = value.IsArray();
      std::vector<std::u16string> scopes;
      if (ok) {
        for (const JsonValue& item : value.GetArray()) {
          ok = ok && item.IsString();
          // `openid` is left out without a warning, so ["openid", "profile"] is stored as
          // ["profile"]. An item that isn't a string refuses the list, and the earlier scopes
          // stay.
          if (ok && JsonText(item) != u"openid") scopes.emplace_back(JsonText(item));
        }
      }
      if (ok) {
        settings->Scopes = scopes;
      } else {
        config.Warnings.push_back(
            full + u" should be a list of scopes beyond openid, such as [\"profile\"].");
      }
    } else if (key == u"lifetime") {
      if (auto seconds = Duration(JsonElement{value}, full, config)) settings->Lifetime = *seconds;
    } else {
      config.Warnings.push_back(full +
                                u" isn't a setting. The settings are issuer, client_id, "
                                u"secret_env, redirect_uri, logout_redirect_uri, scopes and "
                                u"lifetime.");
    }
  }
  // These checks stand after the loop because the members may come in any order or be missing.
  // They only add warnings and don't clear the values.
  if (!AbsoluteUri(settings->Issuer, true)) {
    config.Warnings.push_back(base +
                              u".issuer must be the provider's https address, such as "
                              u"\"https://accounts.example.com\".");
  }
  // A blank id is reported like a missing one, since neither names a client.
  if (!settings->ClientId || ProjectText::IsBlank(*settings->ClientId)) {
    config.Warnings.push_back(base +
                              u".client_id is needed: the id the provider knows this app by.");
  }
  if (!AbsoluteUri(settings->RedirectUri, true)) {
    config.Warnings.push_back(base +
                              u".redirect_uri must be this app's full callback address, such as "
                              u"\"https://app.example.com/auth/callback\".");
  }
  // This address is optional, so it is checked only when it was given.
  if (settings->LogoutRedirectUri && !AbsoluteUri(settings->LogoutRedirectUri, true)) {
    config.Warnings.push_back(base + u".logout_redirect_uri must be a full address.");
  }
  // Returned even when the checks above added warnings, so a non-null result doesn't mean that the
  // needed settings are there. Callers have to look at the warnings as well.
  return settings;
}

}  // namespace Wendril::Core
