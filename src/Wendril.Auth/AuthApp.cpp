/*
 * Holds the sign-in state of a project: where its records live, how session ids are signed and
 * checked, and how failed attempts are limited. `ForFolder` reads the project file and goes
 * through `For`, which keeps one AuthApp per folder and settings, so its callers share the same
 * stores and attempt counts. `Wrote` counts writes and now and then runs `Sweep` to drop ended
 * records. Expiry, lockout and time stamps go through `Now`, whose clock `SetClock` can replace.
 */
#include "Wendril.Auth/AuthApp.h"

#include <cmath>
#include <ctime>
#include <filesystem>

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "Wendril.Auth/ModelRecordStore.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Services/AppSecret.h"
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/KeyValueTable.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Auth {
namespace {

using Core::MapObject;
using Core::Value;

std::mutex& AppsLock() {
  static std::mutex lock;
  return lock;
}

// One entry per folder and settings, touched only under `AppsLock`. None is removed, so an AuthApp
// kept here lives as long as the process.
std::map<std::u16string, std::shared_ptr<AuthApp>>& Apps() {
  static std::map<std::u16string, std::shared_ptr<AuthApp>> apps;
  return apps;
}

std::mutex& ClockLock() {
  static std::mutex lock;
  return lock;
}

std::function<double()>& Clock() {
  static std::function<double()> clock;
  return clock;
}

std::u16string Join(const std::u16string& folder, std::u16string_view name) {
  if (folder.empty() || folder.back() == u'/') return folder + std::u16string(name);
  return folder + u"/" + std::u16string(name);
}

Value Text(const std::optional<std::u16string>& text) {
  return text ? Value::Text(*text) : Value();
}

// Makes equal folders give equal keys in `For`: `/srv/app/` and `/srv/x/../app` both become
// `/srv/app`. Links are not resolved, and a path the system cannot make absolute is used as given.
std::u16string Absolute(const std::u16string& folder) {
  std::error_code error;
  auto path = std::filesystem::absolute(std::filesystem::path(Syntax::Utf8::Encode(folder)), error);
  if (error) return folder;
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return Syntax::Utf8::Decode(text);
}

}  // namespace

std::u16string AuthApp::AppNameOf(const std::u16string& folder) {
  try {
    if (auto file = Core::ProjectConfig::Find(folder)) {
      return Core::AppFolders::CleanName(Core::ProjectConfig::Load(*file).AppName());
    }
  } catch (const std::exception&) {
    // A broken project file counts as none: the folder's own name serves.
  }
  std::u16string name = folder;
  std::size_t slash = name.find_last_of(u'/');
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  try {
    // The folder `/` leaves an empty name and gets the fallback, as does a name that `CleanName`
    // throws on.
    return Core::AppFolders::CleanName(name.empty() ? u"wendril" : name);
  } catch (const Core::WendrilException&) {
    return u"wendril";
  }
}

AuthApp::AuthApp(std::u16string project_folder, std::u16string app_name,
                 Core::AuthSettings settings)
    : ProjectFolder(std::move(project_folder)),
      AppName(std::move(app_name)),
      Settings(std::move(settings)) {
  Folders folders = StorageFolders(ProjectFolder, AppName, Settings);
  StateFolder = folders.State;
  if (Settings.Users) {
    UserModel = ModelRecordStore::Load(ProjectFolder, *Settings.Users, Settings.PasskeySignup);
    Users = std::make_unique<ModelRecordStore>(UserModel);
  } else {
    Users = std::make_unique<FileRecordStore>(Join(folders.Data, u"users"));
  }
  memory_ = Settings.Sessions == u"memory";
  if (Settings.Sessions == u"database") {
    // One table serves all three stores, told apart by the name each is given; `Store` later adds
    // its own names to it.
    SessionTable = std::make_shared<Data::KeyValueTable>(
        ProjectFolder, u"wendril_sessions", Settings.AutoCreate, std::nullopt, nullptr);
    Sessions = std::make_unique<DatabaseRecordStore>(SessionTable, u"sessions");
    Tokens = std::make_unique<DatabaseRecordStore>(SessionTable, u"tokens");
    Resets = std::make_unique<DatabaseRecordStore>(SessionTable, u"resets");
    return;
  }
  // Any other value keeps sessions in files.
  if (memory_) {
    Sessions = std::make_unique<MemoryRecordStore>();
  } else {
    Sessions = std::make_unique<FileRecordStore>(Join(StateFolder, u"sessions"));
  }
  // With sessions in memory these two still go to files, so they outlast a restart while the
  // sessions do not.
  Tokens = std::make_unique<FileRecordStore>(Join(StateFolder, u"tokens"));
  Resets = std::make_unique<FileRecordStore>(Join(StateFolder, u"resets"));
}

AuthApp::~AuthApp() = default;

// `For` uses this map as part of its key, so a setting missing here would let two projects'
// settings that differ only in it share one AuthApp. Optional values stay null when unset, which
// keeps an unset `secure` apart from false.
Value AuthApp::Describe(const Core::AuthSettings& s) {
  auto map = MapObject::Make();
  map->Set(u"folder", Text(s.Folder));
  map->Set(u"users", Text(s.Users));
  map->Set(u"sessions", Value::Text(s.Sessions));
  map->Set(u"auto_create", Value::Boolean(s.AutoCreate));
  map->Set(u"login", Value::Text(s.Login));
  map->Set(u"home", Value::Text(s.Home));
  map->Set(u"lifetime", Value::Number(s.Lifetime));
  map->Set(u"remember", Value::Number(s.Remember));
  map->Set(u"cookie", Value::Text(s.Cookie));
  map->Set(u"secure", s.Secure ? Value::Boolean(*s.Secure) : Value());
  map->Set(u"same_site", Value::Text(s.SameSite));
  map->Set(u"csrf", Value::Boolean(s.Csrf));
  map->Set(u"attempts", Value::Number(s.Attempts));
  map->Set(u"lockout", Value::Number(s.Lockout));
  map->Set(u"reset_lifetime", Value::Number(s.ResetLifetime));
  map->Set(u"passkey_origin", Text(s.PasskeyOrigin));
  map->Set(u"passkey_signup", Value::Boolean(s.PasskeySignup));
  map->Set(u"passkey_rp_id", Text(s.PasskeyRpId));
  map->Set(u"passkeys", Value::Text(s.Passkeys));
  map->Set(u"confirm_within", s.ConfirmWithin ? Value::Number(*s.ConfirmWithin) : Value());
  map->Set(u"passkey_remember", Value::Boolean(s.PasskeyRemember));
  map->Set(u"provider", s.Provider ? Text(s.Provider->Issuer) : Value());
  map->Set(u"sign_in_with", s.SignInWith ? Text(s.SignInWith->Issuer) : Value());
  map->Set(u"guest_lifetime", Value::Number(s.GuestLifetime));
  map->Set(u"guest_cookie", Value::Text(s.GuestCookie));
  map->Set(u"adopt_guest", Value::Boolean(s.AdoptGuest));
  return Value::Object(map);
}

std::shared_ptr<AuthApp> AuthApp::For(const std::u16string& folder,
                                      const Core::AuthSettings& settings) {
  std::u16string absolute = Absolute(folder);
  std::u16string key = absolute + u"\n" + Core::Values::ToJson(Describe(settings), false);
  {
    std::lock_guard guard(AppsLock());
    auto found = Apps().find(key);
    if (found != Apps().end()) return found->second;
  }
  // Built outside the lock: a model store runs its model file. Two first callers may both
  // build; the first one kept serves everyone.
  auto made = std::make_shared<AuthApp>(absolute, AppNameOf(absolute), settings);
  std::lock_guard guard(AppsLock());
  return Apps().emplace(key, made).first->second;
}

std::shared_ptr<AuthApp> AuthApp::ForFolder(const std::u16string& folder) {
  try {
    if (auto file = Core::ProjectConfig::Find(folder)) {
      Core::ProjectConfig config = Core::ProjectConfig::Load(*file);
      // Uses the project's root rather than `folder`, so calls from different subfolders reach the
      // same AuthApp.
      return For(config.Root, config.Http.Auth);
    }
  } catch (const std::exception&) {
    // Without a readable project file the defaults apply.
  }
  return For(folder, Core::AuthSettings{});
}

AuthApp::Folders AuthApp::StorageFolders(const std::u16string& project_folder,
                                         const std::u16string& app_name,
                                         const Core::AuthSettings& settings) {
  // A configured folder holds everything; otherwise users go under the app's data folder, and
  // sessions, tokens and resets under its state folder.
  if (settings.Folder) {
    std::u16string folder = Core::AppFolders::ProjectDataPath(
        project_folder, *settings.Folder,
        [](std::u16string_view name) { return Core::ProcessEnvironment::Get(name); });
    return {folder, folder};
  }
  return {Join(Core::AppFolders::Folder(app_name, u"data"), u"auth"),
          Join(Core::AppFolders::Folder(app_name, u"state"), u"auth")};
}

// Finds or makes the store of that name, of the same kind as the sessions. The lock covers lookup
// and creation, so two first callers get one store. The map owns it by pointer and nothing here
// removes it, so the reference stays good as long as the AuthApp.
RecordStore& AuthApp::Store(const std::u16string& name) {
  std::lock_guard guard(named_lock_);
  auto found = named_.find(name);
  if (found != named_.end()) return *found->second;
  std::unique_ptr<RecordStore> store;
  if (SessionTable) {
    store = std::make_unique<DatabaseRecordStore>(SessionTable, name);
  } else if (memory_) {
    store = std::make_unique<MemoryRecordStore>();
  } else {
    // Only the folder is spelled with dashes, `a_b` becoming `a-b`, so two names must not differ
    // in that alone.
    std::u16string folder = name;
    for (char16_t& c : folder) {
      if (c == u'_') c = u'-';
    }
    store = std::make_unique<FileRecordStore>(Join(StateFolder, folder));
  }
  return *named_.emplace(name, std::move(store)).first->second;
}

void AuthApp::Wrote() {
  // `fetch_add` returns the old count, so the 200th, 400th and later such writes sweep, on the
  // thread that made them.
  if ((writes_.fetch_add(1) + 1) % 200 == 0) Sweep();
}

// Deletes ended records from the sessions, the resets and the named stores, and returns how many
// deletions succeeded. A record whose `expires` is not a number is kept; one that expires exactly
// now is ended.
int AuthApp::Sweep() {
  const double now = Now();
  std::vector<RecordStore*> stores{Sessions.get(), Resets.get()};
  {
    // Held only while the pointers are collected, so `Store` does not wait for the reading and
    // deleting below.
    std::lock_guard guard(named_lock_);
    for (auto& [name, store] : named_) stores.push_back(store.get());
  }
  int count = 0;
  for (RecordStore* store : stores) {
    // Keys are gathered first and deleted after the walk, so this loop does not change a store
    // while going through it.
    std::vector<std::u16string> ended;
    for (auto& [key, record] : store->All()) {
      Value expires = record.As<MapObject>()->Get(u"expires");
      if (expires.IsNumber() && expires.AsNumber() <= now) ended.push_back(key);
    }
    for (const auto& key : ended) {
      if (store->Delete(key)) ++count;
    }
  }
  return count;
}

// 32 random bytes are 256 bits, which unpadded Base64url writes as 43 characters of 6 bits each;
// `IsSessionId` counts on that length, so the two must change together. A failed random source
// throws rather than giving a weak token.
std::u16string AuthApp::RandomToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    throw std::runtime_error("the secure random source failed");
  }
  std::u16string text = Core::AppSecret::Base64Url(bytes);
  OPENSSL_cleanse(bytes, sizeof bytes);
  return text;
}

namespace {

// HMAC-SHA256 of the text under the key asked for by purpose, one for session ids and another for
// CSRF values. This copy of the key is wiped once used.
std::u16string Mac(std::u16string_view purpose, std::u16string_view text) {
  Core::AppSecret::Key key = Core::AppSecret::For(purpose);
  std::string bytes = Syntax::Utf8::Encode(text);
  unsigned char mac[32];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mac, &size);
  OPENSSL_cleanse(key.data(), key.size());
  return Core::AppSecret::Base64Url(mac);
}

}  // namespace

std::u16string AuthApp::NewSessionId() {
  std::u16string random = RandomToken();
  return random + u"." + SessionSignature(random);
}

std::u16string AuthApp::SessionSignature(std::u16string_view text) {
  return Mac(u"wendril.auth.session", text);
}

// Accepts what `NewSessionId` makes: 43 random characters, a dot at index 43, then the signature
// of those 43. The size test keeps `substr(44)` in range, and an empty signature fails on its
// length. It shows that the id was signed here, not that a session for it still exists.
bool AuthApp::IsSessionId(const std::optional<std::u16string>& text) {
  if (!text || text->size() <= 43 || text->find(u'.') != 43) return false;
  return SameSecret(text->substr(44), SessionSignature(std::u16string_view(*text).substr(0, 43)));
}

// Computed from the session id, so nothing has to be stored for it and a new session id brings a
// new value.
std::u16string AuthApp::CsrfFor(std::u16string_view session_id) {
  return Mac(u"wendril.auth.csrf", session_id);
}

// SHA-256 as 64 lower-case hex digits, high half of each byte first, so 0xAF gives "af". No text
// and empty text give the same key.
std::u16string AuthApp::KeyOf(const std::optional<std::u16string>& text) {
  std::string bytes = Syntax::Utf8::Encode(text.value_or(u""));
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static const char* digits = "0123456789abcdef";
  std::u16string key;
  for (unsigned char byte : digest) {
    key += static_cast<char16_t>(digits[byte >> 4]);
    key += static_cast<char16_t>(digits[byte & 15]);
  }
  return key;
}

// The comparison takes as long wherever the first difference lies; only unequal lengths end it
// early. Two missing values do not count as the same.
bool AuthApp::SameSecret(const std::optional<std::u16string>& a,
                         const std::optional<std::u16string>& b) {
  if (!a || !b) return false;
  std::string x = Syntax::Utf8::Encode(*a), y = Syntax::Utf8::Encode(*b);
  if (x.size() != y.size()) return false;
  return CRYPTO_memcmp(x.data(), y.data(), x.size()) == 0;
}

double AuthApp::Now() {
  {
    std::lock_guard guard(ClockLock());
    // Runs with `ClockLock` held, so a clock that is set must not call `Now` or `SetClock` itself.
    if (Clock()) return Clock()();
  }
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  // Whole steps of 100 nanoseconds, then seconds: 1,500,000,000 ns become 15,000,000 steps and 1.5
  // s.
  return static_cast<double>(ticks / 100) / 1e7;
}

void AuthApp::SetClock(std::function<double()> clock) {
  std::lock_guard guard(ClockLock());
  Clock() = std::move(clock);
}

std::u16string AuthApp::Stamp() {
  // Drops the fraction: 1.9 gives 1970-01-01T00:00:01Z.
  std::time_t seconds = static_cast<std::time_t>(std::floor(Now()));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return Syntax::Utf8::Decode(text);
}

// The lockout runs from the first failure, not the latest. With 5 attempts, a lockout of 60 and
// the first of five failures at 100, a call at 130.5 throws with 30 seconds left (29.5 rounded
// up), and one at 160 drops the entry and passes. Rounding up keeps `retry_after` at 1 or more.
void AuthApp::CheckAttempts(const std::u16string& key) {
  std::lock_guard guard(attempts_lock_);
  auto found = attempts_.find(key);
  if (found == attempts_.end()) return;
  double elapsed = Now() - found->second.First;
  if (elapsed >= Settings.Lockout) {
    attempts_.erase(found);
    return;
  }
  if (found->second.Count < Settings.Attempts) return;
  double left = std::ceil(Settings.Lockout - elapsed);
  std::u16string n = Core::Values::FormatNumber(left);
  Core::WendrilException error(u"Too many sign-in attempts. Try again in " + n + u" second" +
                                   (left == 1 ? u"" : u"s") + u".",
                               u"TooManyRequests");
  error.Fields().Set(u"retry_after", Value::Number(left));
  throw error;
}

void AuthApp::Failed(const std::u16string& key) {
  std::lock_guard guard(attempts_lock_);
  const double now = Now();
  // At most once per lockout, clears the entries that have run out, so keys that do not come back
  // do not pile up.
  if (now - last_prune_ >= Settings.Lockout) {
    for (auto it = attempts_.begin(); it != attempts_.end();) {
      it = now - it->second.First >= Settings.Lockout ? attempts_.erase(it) : std::next(it);
    }
    last_prune_ = now;
  }
  auto found = attempts_.find(key);
  // A new or run-out key starts again at 0 with its time set to now, and the line below makes this
  // failure its first.
  if (found == attempts_.end() || now - found->second.First >= Settings.Lockout) {
    attempts_[key] = Attempt{0, now};
  }
  attempts_[key].Count += 1;
}

void AuthApp::Succeeded(const std::u16string& key) {
  std::lock_guard guard(attempts_lock_);
  attempts_.erase(key);
}

// Counts the attempt as failed before its outcome is known; `Succeeded` clears it. Holding the
// lock over both calls stops two requests at once from passing the check on the same count. Both
// calls take the lock again, so it has to be a recursive one. When the check throws, nothing is
// counted.
void AuthApp::ReserveAttempt(const std::u16string& key) {
  std::lock_guard guard(attempts_lock_);
  CheckAttempts(key);
  Failed(key);
}

}  // namespace Wendril::Auth
