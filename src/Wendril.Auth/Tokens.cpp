/*
 * Carries out the script commands that issue, list, end and redeem tokens. API and reset tokens
 * are random; their records are stored under AuthApp::KeyOf(token), so a lookup works out the key
 * again from the token it is given and the token itself is never written to the record.
 * Verification tokens have no record: the id and expiry travel inside the token, and the signature
 * also covers the user's current e-mail address. Redeeming a token goes through UserStore, which
 * makes the change to the user.
 */
#include "Wendril.Auth/Tokens.h"

#include <algorithm>
#include <cmath>

#include "Wendril.Auth/Arguments.h"
#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Auth/AuthPackage.h"
#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Auth/UserStore.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Natives/Base64Type.h"
#include "Wendril.Core/Runtime/Services/AppSecret.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Auth::Tokens {
namespace {

using Core::CallContext;
using Core::MapObject;
using Core::Value;
using Core::WendrilException;

// Signing and checking must pass the same purpose, so changing it voids the verification tokens
// already handed out.
constexpr std::u16string_view kPurpose = u"wendril.auth.verify-email";

// Gives the empty text for a value that isn't a map and for a missing field, so callers can
// compare without testing first.
std::u16string Text(const Value& map, std::u16string_view key) {
  return map.IsMap() ? TextOf(map.As<MapObject>()->Get(key)).value_or(u"") : u"";
}

// A lifetime in seconds, or the Argument error with the example the command gives.
double Lifetime(const Value& given, std::u16string_view example) {
  double seconds = Core::Duration::Seconds(given, u"expires");
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  if (!(seconds > 0)) {
    throw WendrilException(
        u"expires should be more than 0 seconds, such as " + std::u16string(example) + u".",
        u"Argument");
  }
  return seconds;
}

std::u16string StampAt(double seconds) {
  // Rounds down to the whole second and prints it in UTC: 1.9 gives 1970-01-01T00:00:01Z.
  std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
  std::tm parts{};
  gmtime_r(&whole, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return Syntax::Utf8::Decode(text);
}

std::u16string UserId(CallContext& call, std::u16string_view label, std::u16string_view what) {
  // IdOf only draws an id out of the value; the lookup after it makes sure that such a user
  // exists, so no token is issued for a stale or mistyped id.
  const std::u16string id = UserStore::IdOf(Given(call, 0, u"user"), label);
  if (UserStore(AuthPackage::App(call)).Record(id).IsNull()) {
    throw WendrilException(u"There is no user with the id '" + id + u"'. " + std::u16string(what) +
                               u" are for the app's users (@register()).",
                           u"NotFound");
  }
  return id;
}

Value ApiToken(CallContext& call) {
  auto app = AuthPackage::App(call);
  const std::u16string id = UserId(call, u"@api_token()", u"API tokens");
  // The caller gets the only copy of this text. The store keeps the key derived from it, so a lost
  // token can't be shown again, only revoked by its id.
  const std::u16string token = std::u16string(kPrefix) + AuthApp::RandomToken();
  const std::u16string key = AuthApp::KeyOf(token);
  auto record = MapObject::Make();
  // The first 12 characters of the key serve as a short handle: ApiTokens lists it and RevokeToken
  // accepts it in place of the token.
  record->Set(u"id", Value::Text(key.substr(0, 12)));
  record->Set(u"user_id", Value::Text(id));
  Value name = Given(call, 1, u"name");
  record->Set(u"name", name.IsNull() ? Value::Text(u"token") : Value::Text(*TextOf(name)));
  record->Set(u"created_at", Value::Text(AuthApp::Stamp()));
  record->Set(u"last_used_at", Value());
  if (Value expires = Given(call, 2, u"expires"); !expires.IsNull()) {
    const double seconds = Lifetime(expires, u"12h or 30d");
    const double until = AuthApp::Now() + seconds;
    // The same moment is stored twice, as a number of seconds to compute with and as text for the
    // list. Without an expires argument neither field is set.
    record->Set(u"expires", Value::Number(until));
    record->Set(u"expires_at", Value::Text(StampAt(until)));
  }
  app->Tokens->Put(key, Value::Object(record));
  return Value::Text(token);
}

Value ApiTokens(CallContext& call) {
  auto app = AuthPackage::App(call);
  Value user = Given(call, 0, u"user");
  // Falls back to the signed-in user; if that is null too, IdOf throws its Argument error.
  if (user.IsNull()) user = AuthRequest::CurrentUser(call.Owner.Host());
  const std::u16string id = UserStore::IdOf(user, u"@api_tokens()");
  std::vector<Value> rows;
  for (auto& [key, record] : app->Tokens->All()) {
    if (Text(record, u"user_id") != id) continue;
    auto row = MapObject::Make();
    // Copies named fields instead of the whole record, so user_id, the numeric expires and the
    // store key stay out of what scripts see.
    for (std::u16string_view field : {u"id", u"name", u"created_at", u"last_used_at"}) {
      row->Set(field, record.As<MapObject>()->Get(field));
    }
    row->Set(u"expires_at", record.As<MapObject>()->Get(u"expires_at"));
    rows.push_back(Value::Object(row));
  }
  // The stamps are compared as text; rows with equal stamps keep the order the store gave them.
  std::stable_sort(rows.begin(), rows.end(), [](const Value& a, const Value& b) {
    return Text(a, u"created_at") < Text(b, u"created_at");
  });
  return Value::Object(Core::ListObject::Make(std::move(rows)));
}

Value RevokeToken(CallContext& call) {
  auto app = AuthPackage::App(call);
  auto text = TextOf(Given(call, 0, u"token"));
  if (!text || text->empty()) return Value::Boolean(false);
  // Stays empty when no user is given, and then the ownership test below is skipped.
  std::optional<std::u16string> owner;
  if (Value user = Given(call, 1, u"user"); !user.IsNull()) {
    owner = UserStore::IdOf(user, u"@revoke_token()");
  }
  std::optional<std::u16string> key;
  // A full token leads straight to its key. Other text is taken as the short id, which isn't a
  // key, so it takes a walk through the records.
  if (text->starts_with(kPrefix)) {
    key = AuthApp::KeyOf(text);
  } else {
    for (auto& [stored, record] : app->Tokens->All()) {
      if (Text(record, u"id") == *text) {
        key = stored;
        break;
      }
    }
  }
  if (!key) return Value::Boolean(false);
  Value record = app->Tokens->Get(*key);
  // Covers both a key with no record and a token of another user. Both give false, so the answer
  // doesn't tell a caller that someone else's token exists.
  if (!record.IsMap() || (owner && Text(record, u"user_id") != *owner)) {
    return Value::Boolean(false);
  }
  return Value::Boolean(app->Tokens->Delete(*key));
}

Value ResetToken(CallContext& call) {
  auto app = AuthPackage::App(call);
  UserStore users(app);
  Value user = users.RecordByEmail(TextOf(Given(call, 0, u"email")));
  if (user.IsNull()) return Value();
  const std::u16string id = Text(user, u"id");
  // A new token replaces the last.
  UserStore::Forget(*app->Resets, id, std::nullopt);
  const std::u16string token = AuthApp::RandomToken();
  auto record = MapObject::Make();
  record->Set(u"user_id", Value::Text(id));
  record->Set(u"created_at", Value::Text(AuthApp::Stamp()));
  record->Set(u"expires", Value::Number(AuthApp::Now() + app->Settings.ResetLifetime));
  // Has to come after the Forget above, which removes all reset records of this user and would
  // take the new one with them.
  app->Resets->Put(AuthApp::KeyOf(token), Value::Object(record));
  app->Wrote();
  return Value::Text(token);
}

Value ResetPassword(CallContext& call) {
  auto app = AuthPackage::App(call);
  auto token = TextOf(Given(call, 0, u"token"));
  // The length is capped before the token is digested; a longer text gives null like any wrong
  // token.
  if (!token || token->empty() || token->size() > 256) return Value();
  const std::u16string key = AuthApp::KeyOf(token);
  Value record = app->Resets->Get(key);
  if (!record.IsMap()) return Value();
  UserStore users(app);
  Value expires = record.As<MapObject>()->Get(u"expires");
  const std::u16string id = Text(record, u"user_id");
  // An expires field that is missing or not a number counts as run out, as does one equal to the
  // present moment. The user may also have been deleted since the token was issued.
  if (expires.IsNumber() && expires.AsNumber() > AuthApp::Now() && !users.Record(id).IsNull()) {
    // A password the rules refuse leaves the token usable until it runs out.
    Value user = users.SetPassword(id, Given(call, 1, u"password"));
    app->Resets->Delete(key);
    // No session is passed as kept, so all of the user's sessions end, including one that the
    // caller may be using.
    UserStore::Forget(*app->Sessions, id, std::nullopt);
    return user;
  }
  // Reached when the token has run out or its user is gone, so the record can't be redeemed any
  // more and is cleared away.
  app->Resets->Delete(key);
  return Value();
}

std::u16string EmailOf(const Value& user) {
  std::u16string email = Text(user, u"email");
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  while (!email.empty() && blank(email.back())) email.pop_back();
  std::size_t start = 0;
  while (start < email.size() && blank(email[start])) ++start;
  return Syntax::TextCase::ToLowerAscii(std::u16string_view(email).substr(start));
}

Value VerificationToken(CallContext& call) {
  auto app = AuthPackage::App(call);
  const std::u16string id = UserId(call, u"@verification_token()", u"Verification tokens");
  Value given = Given(call, 1, u"expires");
  const double lifetime = given.IsNull() ? 3600 : Lifetime(given, u"1h or 7d");
  // Rounds up to a whole second, since the expiry travels as plain digits: now 1000.2 plus 3600 is
  // 4600.2 and becomes 4601, so the token never ends early.
  const auto expiry = static_cast<std::int64_t>(std::ceil(AuthApp::Now() + lifetime));
  // The readable half is id.expiry, such as "ab-1.4601", encoded as base64url; a dot and the
  // signature follow. VerifyEmail takes it apart in the reverse order.
  const std::string head =
      Syntax::Utf8::Encode(id + u"." + Core::Values::FormatNumber(static_cast<double>(expiry)));
  const std::u16string encoded = Core::AppSecret::Base64Url(
      std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
  // The address goes into the signature only, not into the readable half of the token.
  const std::u16string email = EmailOf(UserStore(app).Record(id));
  return Value::Text(encoded + u"." +
                     Core::AppSecret::Sign(kPurpose, VerifySigned(id, expiry, email)));
}

Value VerifyEmail(CallContext& call) {
  auto app = AuthPackage::App(call);
  auto token = TextOf(Given(call, 0, u"token"));
  if (!token || token->empty() || token->size() > 512) return Value();
  // The base64url alphabet has no dot, so the first one ends the encoded half. A dot at position 0
  // would leave that half empty.
  const std::size_t dot = token->find(u'.');
  if (dot == std::u16string::npos || dot == 0) return Value();
  std::vector<std::uint8_t> decoded;
  if (!Core::Base64Type::Bytes(std::u16string_view(*token).substr(0, dot), decoded)) {
    return Value();
  }
  std::u16string head;
  try {
    head = Syntax::Utf8::Decode(std::string(decoded.begin(), decoded.end()));
  } catch (const std::exception&) {
    return Value();
  }
  // The expiry is digits only, so the last dot is the right place to cut. Both sides must hold
  // something: ".4601" and "ab-1." are refused.
  const std::size_t last = head.rfind(u'.');
  if (last == std::u16string::npos || last == 0 || last + 1 >= head.size()) return Value();
  const std::u16string digits = head.substr(last + 1);
  // At most 18 digits keeps the number within 64 bits, so stoll below can't overflow, and the
  // digit test rules out signs and blanks.
  if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(),
                                         [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    return Value();
  }
  const std::int64_t expiry = std::stoll(Syntax::Utf8::Encode(digits));
  const std::u16string id = head.substr(0, last);
  UserStore users(app);
  Value user = users.Record(id);
  if (AuthApp::Now() >= static_cast<double>(expiry) || user.IsNull()) return Value();
  // Rebuilds the signed text with the address the user has now, so a token issued for an earlier
  // address fails. Nothing is written before this check passes.
  if (!Core::AppSecret::Verify(kPurpose, VerifySigned(id, expiry, EmailOf(user)),
                               std::u16string_view(*token).substr(dot + 1))) {
    return Value();
  }
  // A second use of a good token returns the user without another write, so the first verification
  // time stays.
  if (IsVerified(user)) return users.Show(user);
  auto fields = MapObject::Make();
  // With a user model the field takes a date value, otherwise the same kind of text stamp as the
  // other times.
  fields->Set(u"email_verified_at",
              app->UserModel ? Value::Date(Core::DateTicks::NowUtc(), Core::DateKind::Utc)
                             : Value::Text(AuthApp::Stamp()));
  return users.Update(id, Value::Object(fields));
}

}  // namespace

std::u16string VerifySigned(std::u16string_view id, std::int64_t expiry,
                            std::u16string_view email) {
  return std::u16string(id) + u"|" + Core::Values::FormatNumber(static_cast<double>(expiry)) +
         u"|" + std::u16string(email);
}

bool IsVerified(const Value& given) {
  const Value& user = Core::Values::Unwrap(given);
  Value verified;
  // A user may be a plain map or a script object with members. A missing field and a null one both
  // mean not verified, and so does a value of another kind.
  if (user.IsMap()) {
    return user.As<MapObject>()->TryGet(u"email_verified_at", verified) && !verified.IsNull();
  }
  if (auto* object = user.Object(); object && user.Kind() == Core::ValueKind::Object) {
    if (auto* script = object->AsWObject()) {
      return script->TryGetMember(u"email_verified_at", verified) && !verified.IsNull();
    }
  }
  return false;
}

void Register(Core::PackageBuilder& builder) {
  using Options = Core::PackageBuilder::CommandOptions;
  // The commands read their arguments by position and name, so the parameter text here and the
  // Given calls in the functions must change together: name is index 1 in ApiToken.
  builder.CommandWith(u"api_token", &ApiToken, u"user, name?, expires?: duration",
                      Options{{},
                              u"A new API token for the user, which signs a client in with "
                              u"Authorization: Bearer. Only its digest is kept: show it once.",
                              u"string"});
  builder.CommandWith(u"api_tokens", &ApiTokens, u"user?",
                      Options{{},
                              u"The user's API tokens (the signed-in user's when none is "
                              u"given), oldest first, without the tokens themselves.",
                              u"list"});
  builder.CommandWith(u"revoke_token", &RevokeToken, u"token, user?",
                      Options{{},
                              u"Ends an API token, given itself or its id; with user, only "
                              u"that user's. True when one went.",
                              u"bool"});
  builder.CommandWith(u"reset_token", &ResetToken, u"email",
                      Options{{},
                              u"A password reset token for the user with this email, good once "
                              u"for http.auth.reset_lifetime (1 hour); null when nobody has it.",
                              u"string"});
  builder.CommandWith(u"reset_password", &ResetPassword, u"token, password",
                      Options{{},
                              u"Sets a new password with a reset token and signs the user out "
                              u"everywhere; null for a wrong or used token.",
                              u"map"});
  builder.CommandWith(u"verification_token", &VerificationToken, u"user, expires?: duration",
                      Options{{},
                              u"A signed token that proves the user owns their email, good for "
                              u"an hour unless expires says otherwise.",
                              u"string"});
  builder.CommandWith(u"verify_email", &VerifyEmail, u"token",
                      Options{{},
                              u"Marks the user of a verification token as verified and returns "
                              u"them; null for a wrong or old token.",
                              u"map"});
}

}  // namespace Wendril::Auth::Tokens
