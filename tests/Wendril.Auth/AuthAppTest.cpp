// The application sign-in state: session ids only this application makes, record keys,
// fixed-time comparison, one application per folder and settings, the sweep of every 200th
// write and the fixed window of the sign-in throttle.
#include <filesystem>

#include <gtest/gtest.h>

#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Core/Runtime/Services/AppSecret.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Auth {
namespace {

using Core::MapObject;
using Core::Value;
namespace fs = std::filesystem;

// Puts a settable time in place of AuthApp's clock for as long as the object lives. The callback
// holds this object's address, so it must not be copied or moved, and the destructor takes the
// callback out before the address goes stale. The clock is shared by the whole of AuthApp, so only
// one of these should live at a time.
struct Clock {
  double Now = 1'800'000'000;
  Clock() {
    AuthApp::SetClock([this] { return Now; });
  }
  ~Clock() { AuthApp::SetClock(nullptr); }
};

Core::AuthSettings Settings(const fs::path& folder) {
  Core::AuthSettings settings;
  settings.Folder = Syntax::Utf8::Decode(folder.string());
  settings.Sessions = u"memory";
  return settings;
}

// The process id and the test name keep parallel runs and other tests apart. What an earlier run
// left is deleted, but the folder itself is not created here.
fs::path FreshFolder() {
  auto folder =
      fs::temp_directory_path() / ("wendril-authapp-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(folder);
  return folder;
}

TEST(AuthApp, SessionIdsAreSignedByTheApplication) {
  std::u16string id = AuthApp::NewSessionId();
  // An id is 43 characters, a dot and 43 more, which makes 87.
  ASSERT_EQ(id.size(), 87u);
  EXPECT_EQ(id.find(u'.'), 43u);
  EXPECT_TRUE(AuthApp::IsSessionId(id));
  EXPECT_NE(AuthApp::NewSessionId(), id);
  std::u16string changed = id;
  // Picks A or B by what is there now, so the last character differs whatever the id ended in.
  changed.back() = changed.back() == u'A' ? u'B' : u'A';
  // Drops the first character and takes the dot along, then adds another dot. The text is still 87
  // long with a dot at 43 and the same second half, so a check of the shape alone would let it
  // through.
  std::u16string moved = id.substr(1, 43) + u"." + id.substr(44);
  for (const auto& text : {changed, moved, std::u16string(u"abc"), std::u16string()}) {
    EXPECT_FALSE(AuthApp::IsSessionId(text)) << Syntax::Utf8::Encode(text);
  }
  EXPECT_FALSE(AuthApp::IsSessionId(std::nullopt));
  // The same id always gives the same CSRF token; another id another one.
  EXPECT_EQ(AuthApp::CsrfFor(id), AuthApp::CsrfFor(id));
  // CsrfFor also takes an id that IsSessionId refuses; it does not check the id itself.
  EXPECT_NE(AuthApp::CsrfFor(id), AuthApp::CsrfFor(changed));
  EXPECT_EQ(AuthApp::CsrfFor(id).size(), 43u);
}

TEST(AuthApp, SecretsAreKeptAsDigestsAndComparedWhole) {
  // A missing text still gets a key, of the same length as any other.
  EXPECT_EQ(AuthApp::KeyOf(std::nullopt),
            u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(AuthApp::KeyOf(u"abc"),
            u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(AuthApp::SameSecret(u"tea", u"tea"));
  EXPECT_FALSE(AuthApp::SameSecret(u"tea", u"teas"));
  EXPECT_FALSE(AuthApp::SameSecret(u"tea", u"tee"));
  EXPECT_FALSE(AuthApp::SameSecret(std::nullopt, u"tea"));
  // Two missing secrets do not match either, so an absent value can never pass as equal to another
  // absent value.
  EXPECT_FALSE(AuthApp::SameSecret(std::nullopt, std::nullopt));
  // The bits of fb ff 00 split into 62, 63, 60 and 0, which are "-", "_", "8" and "A". One byte
  // alone gives two characters and no "=" padding.
  const unsigned char bytes[] = {0xfb, 0xff, 0x00};
  EXPECT_EQ(Core::AppSecret::Base64Url(std::span(bytes, 3)), u"-_8A");
  EXPECT_EQ(Core::AppSecret::Base64Url(std::span(bytes, 1)), u"-w");
}

TEST(AuthApp, OneApplicationPerFolderAndSettings) {
  fs::path folder = FreshFolder();
  Core::AuthSettings settings = Settings(folder);
  auto first = AuthApp::For(Syntax::Utf8::Decode(folder.string()), settings);
  EXPECT_EQ(AuthApp::For(Syntax::Utf8::Decode(folder.string()), settings), first);
  // One changed setting is enough for a separate application, even with the folder the same.
  settings.Lifetime = 60;
  EXPECT_NE(AuthApp::For(Syntax::Utf8::Decode(folder.string()), settings), first);
  // Sessions in memory; tokens and resets still in files of the state folder.
  auto* tokens = dynamic_cast<FileRecordStore*>(first->Tokens.get());
  ASSERT_NE(tokens, nullptr);
  EXPECT_EQ(tokens->Folder, Syntax::Utf8::Decode(folder.string()) + u"/tokens");
  EXPECT_NE(dynamic_cast<MemoryRecordStore*>(first->Sessions.get()), nullptr);
}

TEST(AuthApp, TheTwoHundredthWriteSweepsEndedRecords) {
  Clock clock;
  fs::path folder = FreshFolder();
  AuthApp app(Syntax::Utf8::Decode(folder.string()), u"test", Settings(folder));
  auto record = [](std::optional<double> expires) {
    auto map = MapObject::Make();
    if (expires) map->Set(u"expires", Value::Number(*expires));
    return Value::Object(map);
  };
  // A record that expires exactly now counts as ended, one second later does not, and a record
  // without "expires" is never swept.
  app.Sessions->Put(u"ended", record(clock.Now));
  app.Sessions->Put(u"later", record(clock.Now + 1));
  app.Sessions->Put(u"forever", record(std::nullopt));
  app.Store(u"oidc_codes").Put(u"ended", record(clock.Now - 5));
  // Only Wrote counts towards the sweep, not the Put calls above. After 199 calls the ended
  // session is still stored, so the count is 3; the next call removes it.
  for (int i = 0; i < 199; ++i) app.Wrote();
  EXPECT_EQ(app.Sessions->Count(), 3u);
  app.Wrote();
  EXPECT_TRUE(app.Sessions->Get(u"ended").IsNull());
  EXPECT_FALSE(app.Sessions->Get(u"later").IsNull());
  EXPECT_FALSE(app.Sessions->Get(u"forever").IsNull());
  // The sweep covers the named stores as well as the sessions.
  EXPECT_TRUE(app.Store(u"oidc_codes").Get(u"ended").IsNull());
  fs::remove_all(folder);
}

TEST(AuthApp, FailedSignInsLockAKeyForAFixedWindow) {
  Clock clock;
  fs::path folder = FreshFolder();
  AuthApp app(Syntax::Utf8::Decode(folder.string()), u"test", Settings(folder));
  const double start = clock.Now;
  // Gives the refusal's message, or an empty text when the attempt is allowed. Asking does not
  // count as an attempt; only Failed does.
  auto refusal = [&]() -> std::u16string {
    try {
      app.CheckAttempts(u"ann@example.com|1.2.3.4");
      return u"";
    } catch (const Core::WendrilException& error) {
      EXPECT_EQ(error.Type(), u"TooManyRequests");
      return error.Message();
    }
  };
  // The check still passes before the fifth failure, and the lock holds once that failure is
  // recorded.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(refusal(), u"");
    app.Failed(u"ann@example.com|1.2.3.4");
  }
  // The window is 60 seconds, and the time left is rounded up: 18 seconds in leaves 42, 18.8
  // leaves 41.2 and still says 42, and 59.5 leaves a half, told as "1 second".
  clock.Now = start + 18;
  EXPECT_EQ(refusal(), u"Too many sign-in attempts. Try again in 42 seconds.");
  clock.Now = start + 18.8;
  EXPECT_EQ(refusal(), u"Too many sign-in attempts. Try again in 42 seconds.");
  clock.Now = start + 59.5;
  EXPECT_EQ(refusal(), u"Too many sign-in attempts. Try again in 1 second.");
  // The same address from elsewhere is another key and is not locked; a refusal would throw here
  // and fail the test.
  app.CheckAttempts(u"ann@example.com|5.6.7.8");
  // The lock ends at exactly 60 seconds, not after it.
  clock.Now = start + 60;
  EXPECT_EQ(refusal(), u"");
  // A success clears the count. Without that, this failure and the four below would make five and
  // lock the key again.
  app.Failed(u"ann@example.com|1.2.3.4");
  app.Succeeded(u"ann@example.com|1.2.3.4");
  for (int i = 0; i < 4; ++i) app.Failed(u"ann@example.com|1.2.3.4");
  EXPECT_EQ(refusal(), u"");
}

}  // namespace
}  // namespace Wendril::Auth
