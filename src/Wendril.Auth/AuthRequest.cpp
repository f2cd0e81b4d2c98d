/*
 * Holds one request's view of its session and user. The session is read from the cookie on first
 * use, and later calls work on that record in memory and set flags for what must be saved or sent.
 * Finish has to run after the handlers: it drops spent flash values, writes the record and returns
 * the cookies for the response. Some store writes don't wait for it: replacing or ending a session
 * deletes the old record at once, and a token's last use is written when it is checked. Users are
 * looked up once per request and then remembered.
 */
#include "Wendril.Auth/AuthRequest.h"

#include <cmath>
#include <mutex>

#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Auth/RecordStore.h"
#include "Wendril.Auth/UserStore.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Auth {
namespace {

using Core::ListObject;
using Core::MapObject;
using Core::Value;
using Core::WendrilException;

// Guards the process-wide finder below. Both are function-local statics, so they are built on
// first use, whatever the order in which other statics are initialised.
std::mutex& FinderLock() {
  static std::mutex lock;
  return lock;
}

std::function<std::shared_ptr<AuthRequest>(Core::WendrilHost&)>& Finder() {
  static std::function<std::shared_ptr<AuthRequest>(Core::WendrilHost&)> finder;
  return finder;
}

// Missing, null and unset values, and a map argument that is no map, all give nullopt; empty text
// that is present stays empty text. Callers can therefore pass a null session or an absent headers
// field directly.
std::optional<std::u16string> TextIn(const Value& map, std::u16string_view key) {
  if (!map.IsMap()) return std::nullopt;
  Value value;
  if (!map.As<MapObject>()->TryGet(key, value) || value.IsNull() || value.IsUnset()) {
    return std::nullopt;
  }
  return Core::Values::ToStr(Core::Values::Unwrap(value));
}

// The value must be a map, which isn't checked. A missing or non-numeric field counts as 0, so a
// record without last_seen or last_used looks long overdue and is written.
double NumberIn(const Value& map, std::u16string_view key) {
  Value value = map.As<MapObject>()->Get(key);
  return value.IsNumber() ? value.AsNumber() : 0;
}

std::vector<std::u16string> Keys(const Value& record) {
  std::vector<std::u16string> keys;
  Value flash = record.As<MapObject>()->Get(u"flash");
  if (flash.IsList()) {
    for (const Value& item : flash.As<ListObject>()->Walk()) {
      keys.push_back(Core::Values::ToStr(item));
    }
  }
  return keys;
}

Value EmptyList() { return Value::Object(ListObject::Make()); }

// Searches nested maps and lists for a password value. The depth limit ends the search in a list
// or map that contains itself.
bool HoldsPassword(const Value& given, int depth) {
  const Value& value = Core::Values::Unwrap(given);
  if (value.Kind() == Core::ValueKind::Object &&
      dynamic_cast<Core::PasswordValue*>(value.Object())) {
    return true;
  }
  if (depth > Core::Values::kJsonMaxWriteDepth) return false;
  if (value.IsMap()) {
    for (const auto& entry : value.As<MapObject>()->Snapshot()) {
      if (HoldsPassword(entry.Item, depth + 1)) return true;
    }
  } else if (value.IsList()) {
    for (const Value& item : value.As<ListObject>()->Walk()) {
      if (HoldsPassword(item, depth + 1)) return true;
    }
  }
  return false;
}

}  // namespace

AuthRequest::AuthRequest(Value request, std::shared_ptr<AuthApp> app)
    : request_(std::move(request)), app_(std::move(app)) {}

AuthRequest::~AuthRequest() = default;

std::shared_ptr<AuthRequest> AuthRequest::For(const Value& request, std::shared_ptr<AuthApp> app) {
  return std::make_shared<AuthRequest>(request, std::move(app));
}

// A view set on the host wins; the finder is asked when there is none.
std::shared_ptr<AuthRequest> AuthRequest::Current(Core::WendrilHost& host) {
  if (auto* item = dynamic_cast<Item*>(host.Item(kItem).get())) return item->View;
  std::function<std::shared_ptr<AuthRequest>(Core::WendrilHost&)> finder;
  {
    // The finder is copied under the lock and called after it is released. Calling it inside would
    // deadlock if it came back to Current or SetFinder, since the mutex isn't recursive.
    std::lock_guard guard(FinderLock());
    finder = Finder();
  }
  return finder ? finder(host) : nullptr;
}

// The result and the user are separate answers: true with a null user means acting as a guest,
// false means that nothing was set.
bool AuthRequest::ActingOn(const Core::WendrilHost& host, Value& user) {
  auto* item = dynamic_cast<ActingItem*>(host.Item(kActingAs).get());
  if (!item) return false;
  user = item->User;
  return true;
}

Value AuthRequest::ActAs(Core::WendrilHost& host, const Value& given) {
  const Value& unwrapped = Core::Values::Unwrap(given);
  // Anything but a map, null included, means a guest.
  Value user = unwrapped.IsMap() ? unwrapped : Value();
  Core::Values::MarkShared(user);
  Value was;
  // The clean-up is queued on the first call alone; later calls just replace the item that it will
  // clear. It captures the host by reference, so the host must still exist when the clean-ups run.
  if (!ActingOn(host, was)) {
    host.TestCleanups.push_back([&host] { host.SetItem(std::u16string(kActingAs), nullptr); });
  }
  host.SetItem(std::u16string(kActingAs), std::make_shared<ActingItem>(user));
  if (auto view = Current(host); view && view->request_.IsMap()) {
    view->request_.As<MapObject>()->Set(kActingAs, user);
    if (!user.IsNull()) view->request_.As<MapObject>()->Remove(u"Wendril.Auth.ActingAsGuest");
  }
  return user;
}

// An acting user is final, even as a guest, so a test's guest isn't replaced by a real session.
// Otherwise the session is tried first and the bearer token after it.
Value AuthRequest::CurrentUser(Core::WendrilHost& host) {
  Value user;
  if (ActingOn(host, user)) return user;
  auto view = Current(host);
  if (!view) return Value();
  user = view->SessionUser();
  return user.IsNull() ? view->TokenUser() : user;
}

void AuthRequest::SetFinder(
    std::function<std::shared_ptr<AuthRequest>(Core::WendrilHost&)> finder) {
  std::lock_guard guard(FinderLock());
  Finder() = std::move(finder);
}

Value AuthRequest::Field(std::u16string_view key) const {
  Value value;
  if (request_.IsMap()) request_.As<MapObject>()->TryGet(key, value);
  return value;
}

std::optional<std::u16string> AuthRequest::Header(std::u16string_view name) const {
  return TextIn(Field(u"headers"), name);
}

std::optional<std::u16string> AuthRequest::Cookie(std::u16string_view name) const {
  return TextIn(Field(u"cookies"), name);
}

// The prefix "bearer " is 7 characters, in any case: "Bearer  abc " gives "abc". A header with
// nothing after the prefix gives empty text, not nullopt, which is why TokenUser tests for both.
std::optional<std::u16string> AuthRequest::BearerToken() const {
  auto header = Header(u"authorization");
  if (!header || header->size() < 7 ||
      !Syntax::TextCase::StartsWithIgnoringCase(*header, u"bearer ")) {
    return std::nullopt;
  }
  std::u16string_view rest = std::u16string_view(*header).substr(7);
  while (!rest.empty() && (rest.front() == u' ' || rest.front() == u'\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == u' ' || rest.back() == u'\t')) rest.remove_suffix(1);
  return std::u16string(rest);
}

// An explicit setting decides alone. Without it, either the request's own scheme or the forwarded
// one being https is enough.
bool AuthRequest::Https() const {
  if (app_->Settings.Secure) return *app_->Settings.Secure;
  auto scheme = TextIn(request_, u"scheme");
  auto forwarded = Header(u"x-forwarded-proto");
  return (scheme && Syntax::TextCase::EqualsIgnoringCase(*scheme, u"https")) ||
         (forwarded && Syntax::TextCase::EqualsIgnoringCase(*forwarded, u"https"));
}

// Loads the session at most once per request, then returns the record, or null when there is none
// and create is false. The flag is set before the work, so later calls don't read the store again.
Value AuthRequest::Session(bool create) {
  if (!loaded_) {
    loaded_ = true;
    auto cookie = Cookie(app_->Settings.Cookie);
    if (cookie && !cookie->empty() && cookie->size() <= 128) {
      // Records are stored under the hash of the id, so the cookie's value itself is never used as
      // a key.
      const std::u16string key = AuthApp::KeyOf(cookie);
      Value record = app_->Sessions->Get(key);
      if (record.IsMap()) {
        Value expires = record.As<MapObject>()->Get(u"expires");
        if (expires.IsNumber() && expires.AsNumber() > AuthApp::Now()) {
          current_id_ = cookie;
          record_ = record;
          in_store_ = true;
          // Values flashed by the last request stay readable in this one; their names move to
          // old_flash_ for Finish to remove. If request 1 flashes "msg", request 2 can read it and
          // drops it at its end, and request 3 no longer finds it. The dirty flag makes sure that
          // the removal is saved.
          old_flash_ = Keys(record);
          record.As<MapObject>()->Set(u"flash", EmptyList());
          if (!old_flash_.empty()) dirty_ = true;
        } else {
          // A record without a numeric expiry is treated as expired and deleted too.
          app_->Sessions->Delete(key);
        }
      }
      // A session that was made but never needed writing: its token is derived from its id.
      if (record_.IsNull() && AuthApp::IsSessionId(cookie)) {
        current_id_ = cookie;
        auto empty = MapObject::Make();
        empty->Set(u"data", Value::Object(MapObject::Make()));
        empty->Set(u"flash", EmptyList());
        empty->Set(u"csrf", Value::Text(AuthApp::CsrfFor(*cookie)));
        record_ = Value::Object(empty);
      }
    }
    // The cookie led to no session, so Finish tells the browser to drop it, unless Start makes a
    // new session first and cancels that.
    if (cookie && record_.IsNull()) clear_cookie_ = true;
  }
  if (record_.IsNull() && create) Start(Value::Object(MapObject::Make()));
  return record_;
}

// Replaces the session with one under a new id. The old record is deleted at once, so the old id
// stops working. old_flash_ is kept on purpose, because Regenerate carries the values over and
// Finish must still remove the spent ones.
void AuthRequest::Start(Value values) {
  if (in_store_ && current_id_) app_->Sessions->Delete(AuthApp::KeyOf(current_id_));
  current_id_ = AuthApp::NewSessionId();
  auto record = MapObject::Make();
  record->Set(u"data", values);
  record->Set(u"flash", EmptyList());
  record->Set(u"csrf", Value::Text(AuthApp::CsrfFor(*current_id_)));
  record->Set(u"created_at", Value::Text(AuthApp::Stamp()));
  record_ = Value::Object(record);
  in_store_ = false;
  // An empty session isn't written: its CSRF token can be derived again from the id in the cookie,
  // so a visitor who stores nothing costs no record.
  dirty_ = values.As<MapObject>()->Count() > 0;
  fresh_ = send_cookie_ = true;
  clear_cookie_ = false;
}

std::optional<std::u16string> AuthRequest::SessionId() {
  Session(false);
  return record_.IsNull() ? std::nullopt : current_id_;
}

// A session must be loaded first. If the record's data is no map, a new one is attached to the
// record before it is returned, so that what callers set there is kept.
Value AuthRequest::Data() {
  auto* record = record_.As<MapObject>();
  Value data = record->Get(u"data");
  if (!data.IsMap()) {
    data = Value::Object(MapObject::Make());
    record->Set(u"data", data);
  }
  return data;
}

// Reading doesn't start a session, so a page that only looks sends no cookie.
Value AuthRequest::Get(std::u16string_view key) {
  if (Session(false).IsNull()) return Value();
  Value value;
  Data().As<MapObject>()->TryGet(key, value);
  return value;
}

bool AuthRequest::Has(std::u16string_view key) {
  return !Session(false).IsNull() && Data().As<MapObject>()->Contains(key);
}

void AuthRequest::Put(std::u16string_view key, const Value& value) {
  // Stored throws for passwords, so it runs before a session is started or changed.
  Value kept = Stored(value);
  Session(true);
  Data().As<MapObject>()->Set(key, kept);
  // A value set again during this request is new. Without this, Finish would remove it along with
  // the flash values of the last request.
  std::erase(old_flash_, std::u16string(key));
  dirty_ = true;
}

// Stores the value like any other and also notes its name in the record's flash list, once. The
// next request's load turns that list into the names to remove.
void AuthRequest::Flash(std::u16string_view key, const Value& value) {
  Put(key, value);
  Value flash = record_.As<MapObject>()->Get(u"flash");
  if (!flash.IsList()) {
    flash = EmptyList();
    record_.As<MapObject>()->Set(u"flash", flash);
  }
  for (const Value& item : flash.As<ListObject>()->Walk()) {
    if (Core::Values::ToStr(item) == key) return;
  }
  flash.As<ListObject>()->Append(Value::Text(key));
}

bool AuthRequest::Forget(std::u16string_view key) {
  if (Session(false).IsNull() || !Data().As<MapObject>()->Remove(key)) return false;
  dirty_ = true;
  return true;
}

// Empties the values but not the fields beside them, such as user_id, so the sign-in stays. Both
// flash lists go too, or a value set later under one of their names would be dropped as spent.
int AuthRequest::Clear() {
  if (Session(false).IsNull()) return 0;
  auto* data = Data().As<MapObject>();
  int count = static_cast<int>(data->Count());
  if (count == 0) return 0;
  data->Clear();
  old_flash_.clear();
  record_.As<MapObject>()->Set(u"flash", EmptyList());
  dirty_ = true;
  return count;
}

// Returns a copy, so adding or removing keys in it doesn't change the session.
Value AuthRequest::All() {
  auto copy = MapObject::Make();
  if (!Session(false).IsNull()) copy->SetAll(*Data().As<MapObject>());
  return Value::Object(copy);
}

// Moves the session to a new id. One started during this request already has a new id and is left
// alone. The old record is held in a local because Start replaces record_.
void AuthRequest::Regenerate() {
  Value old = Session(true);
  if (fresh_) return;
  Start(Data());
  auto* from = old.As<MapObject>();
  auto* to = record_.As<MapObject>();
  // These fields sit beside the data, so Start doesn't carry them over. csrf and created_at are
  // left out and keep the new values that Start gave them.
  for (std::u16string_view key :
       {u"user_id", u"user", u"remember", u"stored", u"auth_time", u"amr", u"flash"}) {
    Value value;
    if (from->TryGet(key, value)) to->Set(key, value);
  }
  // Start marks the session for writing when it has values. A signed-in session without values
  // must be written as well, since its old record is already gone.
  if (to->Contains(u"user_id")) dirty_ = true;
}

std::u16string AuthRequest::CsrfToken() { return TextIn(Session(true), u"csrf").value_or(u""); }

bool AuthRequest::CsrfValid() {
  std::u16string method = Syntax::TextCase::ToUpperAscii(TextIn(request_, u"method").value_or(u""));
  if (method == u"GET" || method == u"HEAD" || method == u"OPTIONS") return true;
  // API clients with a token and no session cookie carry no CSRF token.
  if (BearerToken() && !Cookie(app_->Settings.Cookie)) return true;
  // The first place that holds a token decides. A wrong token in the header isn't made good by a
  // right one in the form.
  std::optional<std::u16string> sent = Header(u"x-csrf-token");
  if (!sent) sent = Header(u"x-xsrf-token");
  if (!sent) sent = TextIn(Field(u"form"), u"_token");
  if (!sent) sent = TextIn(Field(u"json"), u"_token");
  Value session = Session(false);
  // Without a session there is no token to compare with, so the request is refused and no session
  // is started for it.
  if (session.IsNull()) return false;
  return AuthApp::SameSecret(sent, TextIn(session, u"csrf"));
}

// Ends the request's work on the session and returns the cookie headers to send, if any. Spent
// flash values go before the record is written, so they don't reach the store.
std::vector<std::u16string> AuthRequest::Finish() {
  std::vector<std::u16string> cookies;
  const Core::AuthSettings& settings = app_->Settings;
  if (!record_.IsNull() && current_id_) {
    auto* data = Data().As<MapObject>();
    for (const auto& key : old_flash_) data->Remove(key);
    old_flash_.clear();
    auto* record = record_.As<MapObject>();
    const bool remember = Core::Values::Truthy(record->Get(u"remember"));
    const double lifetime = remember ? settings.Remember : settings.Lifetime;
    const double now = AuthApp::Now();
    // Changes are written at once. An unchanged stored session is renewed when 60 seconds have
    // passed, which moves its expiry along without a write per request: last seen at 1000, it is
    // left alone at 1059, and at 1060 it gets an expiry of 1060 plus the lifetime.
    if (dirty_ || (in_store_ && now - NumberIn(record_, u"last_seen") >= 60)) {
      record->Set(u"last_seen", Value::Number(now));
      record->Set(u"expires", Value::Number(now + lifetime));
      app_->Sessions->Put(AuthApp::KeyOf(current_id_), record_);
      in_store_ = true;
      dirty_ = false;
      app_->Wrote();
    }
    // A remembered sign-in gets a Max-Age and outlives the browser session; any other cookie has
    // none and ends with it.
    if (send_cookie_) {
      cookies.push_back(CookieHeader(
          *current_id_, remember ? std::optional<double>(lifetime) : std::nullopt, std::nullopt));
      send_cookie_ = false;
    }
  } else if (clear_cookie_) {
    cookies.push_back(CookieHeader(u"", 0, std::nullopt));
    clear_cookie_ = false;
  }
  return cookies;
}

// The value is inserted as given, with no escaping, so callers must pass text that is valid in a
// cookie. A max_age of 0 deletes the cookie; nullopt makes it last for the browser session.
std::u16string AuthRequest::CookieHeader(std::u16string_view value, std::optional<double> max_age,
                                         const std::optional<std::u16string>& name) const {
  const Core::AuthSettings& settings = app_->Settings;
  std::u16string text = name.value_or(settings.Cookie) + u"=" + std::u16string(value) +
                        u"; Path=/; HttpOnly; SameSite=" + settings.SameSite;
  if (max_age) {
    // Max-Age takes whole seconds, so a setting of 90.7 is sent as 90.
    text += u"; Max-Age=" + Core::Values::FormatNumber(std::trunc(*max_age));
    if (*max_age == 0) text += u"; Expires=Thu, 01 Jan 1970 00:00:00 GMT";
  }
  // Browsers refuse a SameSite=None cookie that isn't Secure, so the attribute is added then even
  // when the request doesn't look like https.
  if (Https() || settings.SameSite == u"None") text += u"; Secure";
  return text;
}

bool AuthRequest::Acting(Value& user) const {
  if (!request_.IsMap()) return false;
  Value acting;
  if (!request_.As<MapObject>()->TryGet(u"Wendril.Auth.ActingAs", acting)) return false;
  const Value& unwrapped = Core::Values::Unwrap(acting);
  user = unwrapped.IsMap() ? unwrapped : Value();
  return true;
}

// Finds the session's user once and remembers the answer, null included. The user's record is read
// anew in each request that asks, so changes to the account show without a new sign-in.
Value AuthRequest::SessionUser() {
  Value acting;
  if (Acting(acting)) return acting;
  if (user_loaded_) return session_user_;
  user_loaded_ = true;
  Value session = Session(false);
  auto id = TextIn(session, u"user_id");
  if (!id) return Value();
  const bool stored = Core::Values::Truthy(session.As<MapObject>()->Get(u"stored"));
  // A session with a passkey id holds only if its user was in the store at sign-in; otherwise it
  // is ended here.
  if (!stored && id->starts_with(u"wd-passkey:")) {
    Logout(false);
    return Value();
  }
  UserStore users(app_);
  Value found = users.Record(id);
  if (!found.IsNull()) {
    // A user given to Login as a map and not found in the store has no record to read, so the copy
    // in the session stands in. If the user was stored then and is gone now, the last branch
    // applies.
    session_user_ = users.Show(found);
  } else if (Value copy = session.As<MapObject>()->Get(u"user"); !stored && copy.IsMap()) {
    session_user_ = copy;
  } else {
    // A deleted user loses the session.
    Logout(false);
    return Value();
  }
  return session_user_;
}

Value AuthRequest::TokenUser() {
  Value acting;
  if (Acting(acting)) return acting;
  if (token_checked_) return token_user_;
  token_checked_ = true;
  auto token = BearerToken();
  // Overlong tokens are turned away before any hashing or lookup.
  if (!token || token->empty() || token->size() > 256) return Value();
  const std::u16string key = AuthApp::KeyOf(token);
  Value record = app_->Tokens->Get(key);
  if (!record.IsMap()) return Value();
  Value expires = record.As<MapObject>()->Get(u"expires");
  const double now = AuthApp::Now();
  // A token without a numeric expiry doesn't lapse, unlike a session, which needs one.
  if (expires.IsNumber() && expires.AsNumber() <= now) return Value();
  UserStore users(app_);
  token_user_ = users.Show(users.Record(TextIn(record, u"user_id")));
  // The last use is noted at most about once a minute, so a busy API client doesn't cause a write
  // per request.
  if (!token_user_.IsNull() && now - NumberIn(record, u"last_used") >= 60) {
    record.As<MapObject>()->Set(u"last_used", Value::Number(now));
    record.As<MapObject>()->Set(u"last_used_at", Value::Text(AuthApp::Stamp()));
    app_->Tokens->Put(key, record);
  }
  return token_user_;
}

// Signs a user in: finds the record, or accepts a map for a user who isn't stored, then moves to a
// new session id and fills in the sign-in fields. The lookups and Stored can throw, so they come
// before Regenerate, and a refused sign-in leaves the present session as it was.
Value AuthRequest::Login(const Value& given, bool remember, bool passkey,
                         const std::vector<std::u16string>& methods) {
  const std::u16string id = UserStore::IdOf(given, u"@login()");
  if (!passkey && id.starts_with(u"wd-passkey:")) {
    throw WendrilException(u"This account signs in with a verified passkey.", u"Unauthorized");
  }
  UserStore users(app_);
  Value found = users.Record(id);
  Value shown = users.Show(found);
  const Value& user = Core::Values::Unwrap(given);
  if (found.IsNull()) {
    if (!user.IsMap()) {
      throw WendrilException(u"There is no user with the id '" + id +
                                 u"'. Give @login() a user map, such as what @register() or "
                                 u"@users()->find() return.",
                             u"NotFound");
    }
    shown = UserStore::Public(user);
  }
  // The session keeps the public copy: no password hash ever reaches a session record.
  Value kept = Stored(found.IsNull() ? shown : UserStore::Public(found));
  // This may carry over an earlier user's sign-in fields, but all of them are overwritten below.
  // The visitor's values and flash list remain.
  Regenerate();
  auto* record = record_.As<MapObject>();
  record->Set(u"user_id", Value::Text(id));
  record->Set(u"user", kept);
  record->Set(u"stored", Value::Boolean(!found.IsNull()));
  record->Set(u"remember", Value::Boolean(remember));
  record->Set(u"auth_time", Value::Number(AuthApp::Now()));
  auto amr = ListObject::Make();
  for (const auto& method : methods) amr->Append(Value::Text(method));
  record->Set(u"amr", Value::Object(amr));
  // A signed-in session's CSRF token is random, no longer derived from its id.
  record->Set(u"csrf", Value::Text(AuthApp::RandomToken()));
  // The result is remembered, so asking for the user later in this request sees the sign-in
  // without another lookup.
  session_user_ = shown;
  user_loaded_ = true;
  // Set even when Regenerate did nothing because the session was new: the fields just changed must
  // be saved, and remember decides the cookie's Max-Age.
  send_cookie_ = dirty_ = true;
  return shown;
}

// Ends the session together with its values. With everywhere, the user's other session records go
// too, which needs the id from the record and so must happen before the state is reset.
void AuthRequest::Logout(bool everywhere) {
  Value session = Session(false);
  if (!session.IsNull()) {
    auto user_id = TextIn(session, u"user_id");
    if (everywhere && user_id) UserStore::Forget(*app_->Sessions, user_id, std::nullopt);
    if (in_store_ && current_id_) app_->Sessions->Delete(AuthApp::KeyOf(current_id_));
  }
  record_ = Value();
  current_id_.reset();
  old_flash_.clear();
  session_user_ = Value();
  // Marks the null user as the known answer. loaded_ also stays set, so the old cookie isn't read
  // again in this request; storing a value afterwards starts a new session and cancels the
  // clearing of the cookie.
  user_loaded_ = true;
  send_cookie_ = dirty_ = in_store_ = false;
  clear_cookie_ = true;
}

// Gives nullopt for a guest, and for a session whose sign-in time is missing or 0.
std::optional<double> AuthRequest::SignedInAt() {
  Value session = Session(false);
  if (!TextIn(session, u"user_id")) return std::nullopt;
  double at = NumberIn(session, u"auth_time");
  return at > 0 ? std::optional<double>(at) : std::nullopt;
}

std::u16string AuthRequest::Intended(const std::optional<std::u16string>& fallback) {
  std::optional<std::u16string> saved;
  if (!Session(false).IsNull()) {
    saved = TextIn(Data(), u"_intended");
    // The saved page is used once: it is removed even when the check below turns it down, and the
    // default or the home page is then returned.
    if (saved) Forget(u"_intended");
  }
  if (saved && Safe(*saved)) return *saved;
  if (fallback && Safe(*fallback)) return *fallback;
  return app_->Settings.Home;
}

// Accepts paths within this site, such as "/orders?id=7". Browsers read "//host" and "/\host" as
// another site, so both are refused. Control characters are refused anywhere, because browsers
// drop tabs and line breaks from a URL, which would turn a slash, a tab and "/host" into "//host".
bool AuthRequest::Safe(std::u16string_view path) {
  if (path.empty() || path.front() != u'/') return false;
  if (path.size() > 1 && (path[1] == u'/' || path[1] == u'\\')) return false;
  for (char16_t c : path) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

// Turns the value into JSON and back, so the session holds a separate copy in the form a JSON
// store can return. Later changes to the script's own map don't reach it.
Value AuthRequest::Stored(const Value& value) {
  if (HoldsPassword(value, 0)) {
    throw WendrilException(
        u"A password can't be kept in the session. Keep the fields you need without it.",
        u"Argument");
  }
  return Core::Values::ParseJson(Core::Values::ToJson(Core::Values::Unwrap(value), false));
}

}  // namespace Wendril::Auth
