// The sign-in view of a request, over a chain of requests of one browser: the session cookie
// and its CSRF token, flash values, signing in and out, the cookie's attributes, and the
// values a session refuses.
#include <filesystem>

#include <gtest/gtest.h>

#include "Wendril.Auth/AuthApp.h"
#include "Wendril.Auth/AuthRequest.h"
#include "Wendril.Core/Runtime/Natives/PasswordValue.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Auth {
namespace {

using Core::MapObject;
using Core::Value;
namespace fs = std::filesystem;

// Stands in for one browser: Open builds a request that carries the stored cookie, and Close
// stores the cookie the answer sets, so a test makes a chain by calling them in turn. Two browsers
// may share one app, and with it one session store.
class Browser {
 public:
  explicit Browser(std::shared_ptr<AuthApp> app) : app_(std::move(app)) {}

  // A request map as the server makes it, with this browser's cookie.
  std::shared_ptr<AuthRequest> Open(
      std::u16string_view method, std::vector<std::pair<std::u16string, std::u16string>> form = {},
      std::vector<std::pair<std::u16string, std::u16string>> headers = {}) {
    auto map = MapObject::Make();
    map->Set(u"method", Value::Text(method));
    // The scheme is fixed at http, so a test that needs https says so through an x-forwarded-proto
    // header.
    map->Set(u"scheme", Value::Text(u"http"));
    auto cookies = MapObject::Make();
    // Without a cookie the key is left out altogether, instead of being set to empty text, as on a
    // browser's first visit.
    if (!Cookie.empty()) cookies->Set(app_->Settings.Cookie, Value::Text(Cookie));
    map->Set(u"cookies", Value::Object(cookies));
    auto header_map = MapObject::Make();
    for (auto& [name, value] : headers) header_map->Set(name, Value::Text(value));
    map->Set(u"headers", Value::Object(header_map));
    auto form_map = MapObject::Make();
    for (auto& [name, value] : form) form_map->Set(name, Value::Text(value));
    map->Set(u"form", Value::Object(form_map));
    return AuthRequest::For(Value::Object(map), app_);
  }

  // Ends the request as the server does; keeps the cookie it sets, and gives its header.
  std::u16string Close(AuthRequest& view) {
    // Stays empty when Finish gives no header. If it gave several, the last one would be returned
    // and its value kept.
    std::u16string sent;
    for (const auto& header : view.Finish()) {
      sent = header;
      // From "wd_session=abc; Path=/" this line leaves "abc; Path=/" and the next one "abc". A
      // removal, "wd_session=; Path=/", leaves empty text, which clears the stored cookie below.
      std::u16string value = header.substr(header.find(u'=') + 1);
      value = value.substr(0, value.find(u';'));
      if (value.empty()) {
        Cookie.clear();
      } else {
        Cookie = value;
      }
    }
    return sent;
  }

  std::u16string Cookie;  // empty: none

 private:
  std::shared_ptr<AuthApp> app_;
};

class AuthRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs and tests out of each other's folders. The
    // removal that follows matters when a process id comes round again.
    folder_ = fs::temp_directory_path() /
              ("wendril-authrequest-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The settings come by value because Folder is overwritten here. Each call makes a new app, but
  // within one test they all share the same folder.
  std::shared_ptr<AuthApp> App(Core::AuthSettings settings = {}) {
    settings.Folder = Syntax::Utf8::Decode(folder_.string());
    return std::make_shared<AuthApp>(Syntax::Utf8::Decode(folder_.string()), u"test", settings);
  }

  // The hash is there on purpose: the sign-in test looks for it in the session to prove that it
  // was dropped.
  static Value User(std::u16string_view id) {
    auto user = MapObject::Make();
    user->Set(u"id", Value::Text(id));
    user->Set(u"email", Value::Text(u"ann@example.com"));
    user->Set(u"password_hash", Value::Text(u"$argon2id$secret"));
    return Value::Object(user);
  }

  fs::path folder_;
};

TEST_F(AuthRequestTest, AFormsTokenChecksWithoutAStoredSession) {
  auto app = App();
  Browser browser(app);
  auto first = browser.Open(u"GET");
  const std::u16string token = first->CsrfToken();
  // Close has to come before the requests below, because it gives the browser the cookie that the
  // token is checked against.
  const std::u16string sent = browser.Close(*first);
  EXPECT_EQ(sent, u"wd_session=" + browser.Cookie + u"; Path=/; HttpOnly; SameSite=Lax");
  // Asking for a token sets a cookie but stores no record, so the checks that follow pass or fail
  // with an empty store.
  EXPECT_EQ(app->Sessions->Count(), 0u);
  EXPECT_TRUE(browser.Open(u"POST", {{u"_token", token}})->CsrfValid());
  EXPECT_TRUE(browser.Open(u"POST", {}, {{u"x-csrf-token", token}})->CsrfValid());
  EXPECT_FALSE(browser.Open(u"POST", {{u"_token", token + u"x"}})->CsrfValid());
  EXPECT_FALSE(browser.Open(u"POST")->CsrfValid());
  // A HEAD request passes without a token, while the same request as a POST failed just above.
  EXPECT_TRUE(browser.Open(u"HEAD")->CsrfValid());
  // A bearer token without the session cookie is an API client; with the cookie it is not.
  EXPECT_FALSE(browser.Open(u"POST", {}, {{u"authorization", u"Bearer t"}})->CsrfValid());
  Browser api(app);
  EXPECT_TRUE(api.Open(u"POST", {}, {{u"authorization", u"Bearer t"}})->CsrfValid());
  EXPECT_FALSE(api.Open(u"POST")->CsrfValid());
}

// A value flashed in the first request can be read in the second and is gone in the third, unless
// the second puts it again.
TEST_F(AuthRequestTest, FlashedValuesLastOneMoreRequest) {
  Browser browser(App());
  auto first = browser.Open(u"POST");
  first->Flash(u"status", Value::Text(u"Saved"));
  first->Flash(u"kept", Value::Text(u"yes"));
  browser.Close(*first);
  auto second = browser.Open(u"GET");
  EXPECT_EQ(Core::Values::ToStr(second->Get(u"status")), u"Saved");
  // Put on a flashed key turns it into a lasting value: the third request still has "kept", while
  // "status", flashed beside it, has gone.
  second->Put(u"kept", Value::Text(u"for good"));
  browser.Close(*second);
  auto third = browser.Open(u"GET");
  EXPECT_FALSE(third->Has(u"status"));
  EXPECT_EQ(Core::Values::ToStr(third->Get(u"kept")), u"for good");
}

TEST_F(AuthRequestTest, SigningInGivesANewIdAndToken) {
  auto app = App();
  Browser browser(app);
  auto first = browser.Open(u"GET");
  // A value from before the sign-in, to see below that it moves over to the new session id.
  first->Put(u"cart", Value::Text(u"tea"));
  const std::u16string token = first->CsrfToken();
  browser.Close(*first);
  // Copied now, because the next Close replaces the browser's cookie.
  const std::u16string before = browser.Cookie;
  auto login = browser.Open(u"POST", {{u"_token", token}});
  ASSERT_TRUE(login->CsrfValid());
  login->Login(User(u"u1"), true, false, {u"pwd"});
  const std::u16string sent = browser.Close(*login);
  // Max-Age is 30 days in seconds: 30 * 86400 = 2592000. The cookie of a plain visit, in the first
  // test, has no Max-Age.
  EXPECT_EQ(sent,
            u"wd_session=" + browser.Cookie + u"; Path=/; HttpOnly; SameSite=Lax; Max-Age=2592000");
  EXPECT_NE(browser.Cookie, before);
  // Records are looked up by KeyOf the cookie's value, not by the value itself. The old id must no
  // longer lead to a record after the sign-in.
  EXPECT_TRUE(app->Sessions->Get(AuthApp::KeyOf(before)).IsNull());
  // Sends the token from before the sign-in, which no longer fits the new session, although the
  // cart came along.
  auto next = browser.Open(u"POST", {{u"_token", token}});
  EXPECT_FALSE(next->CsrfValid());
  EXPECT_EQ(Core::Values::ToStr(next->Get(u"cart")), u"tea");
  // The user is not in the store: the session's copy, without its hash, is the user.
  Value user = next->SessionUser();
  ASSERT_TRUE(user.IsMap());
  EXPECT_EQ(Core::Values::ToStr(user.As<MapObject>()->Get(u"id")), u"u1");
  EXPECT_FALSE(user.As<MapObject>()->Contains(u"password_hash"));
  // Searches the whole JSON text of each record, so the hash would be found at any depth and under
  // any key.
  for (const auto& [key, record] : app->Sessions->All()) {
    EXPECT_EQ(Core::Values::ToJson(record, false).find(u"argon2"), std::u16string::npos);
  }
  next->Logout(false);
  // Signing out empties the cookie's value and dates it in the past, and the record goes from the
  // store as well.
  EXPECT_EQ(browser.Close(*next),
            u"wd_session=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0; Expires=Thu, 01 Jan 1970 "
            u"00:00:00 GMT");
  EXPECT_EQ(app->Sessions->Count(), 0u);
}

TEST_F(AuthRequestTest, CookiesAreSecureOverHttpsOrWithSameSiteNone) {
  // With Secure unset, https or SameSite=None marks the cookie. False turns the mark off for
  // https, but not for None, and true sets it even over http.
  const struct {
    std::optional<bool> Secure;
    std::u16string SameSite;
    std::u16string Proto;
    bool Marked;
  } cases[] = {
      {std::nullopt, u"Lax", u"http", false}, {std::nullopt, u"Lax", u"https", true},
      {std::nullopt, u"None", u"http", true}, {false, u"Lax", u"https", false},
      {false, u"None", u"https", true},       {true, u"Strict", u"http", true},
  };
  for (const auto& c : cases) {
    Core::AuthSettings settings;
    settings.Secure = c.Secure;
    settings.SameSite = c.SameSite;
    Browser browser(App(settings));
    auto view = browser.Open(u"GET", {}, {{u"x-forwarded-proto", c.Proto}});
    std::u16string header = view->CookieHeader(u"v", std::nullopt, std::nullopt);
    // Secure has to be the last attribute, since only the end of the header is compared.
    EXPECT_EQ(header.ends_with(u"; Secure"), c.Marked) << Syntax::Utf8::Encode(header);
    EXPECT_NE(header.find(u"SameSite=" + c.SameSite), std::u16string::npos);
  }
}

TEST_F(AuthRequestTest, StaleAndForeignCookiesAreRemoved) {
  auto app = App();
  // One value is 129 characters long, one was never given out, and one is a fresh id with a
  // character too many. None yields a session id, and each is answered with a removal.
  for (const std::u16string& cookie :
       {std::u16string(129, u'a'), std::u16string(u"made-up"), AuthApp::NewSessionId() + u"x"}) {
    Browser browser(app);
    browser.Cookie = cookie;
    auto view = browser.Open(u"GET");
    EXPECT_FALSE(view->SessionId());
    EXPECT_EQ(browser.Close(*view),
              u"wd_session=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0; Expires=Thu, 01 Jan "
              u"1970 00:00:00 GMT");
  }
}

TEST_F(AuthRequestTest, OnlyLocalPathsAreSafe) {
  // A path passes when it starts with a single slash and holds no control characters, of which
  // U+0085 is one. Browsers read "//host" as another host, and a backslash there as a slash.
  const struct {
    std::u16string Path;
    bool Safe;
  } cases[] = {
      {u"/", true},        {u"/notes/1?x=2", true},  {u"//evil.example", false},
      {u"/\\evil", false}, {u"https://x.y/", false}, {u"", false},
      {u"/a\nb", false},   {u"/a\u0085b", false},    {u"notes", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AuthRequest::Safe(c.Path), c.Safe) << Syntax::Utf8::Encode(c.Path);
  }
  auto app = App();
  Browser browser(app);
  auto view = browser.Open(u"GET");
  // The stored path is checked when it is read: "//evil.example" is passed over and the caller's
  // "/home" is given instead.
  view->Put(u"_intended", Value::Text(u"//evil.example"));
  EXPECT_EQ(view->Intended(u"/home"), u"/home");
  view->Put(u"_intended", Value::Text(u"/notes"));
  EXPECT_EQ(view->Intended(u"/home"), u"/notes");
  // Reading "/notes" above used it up, so the fallback counts here. It is held to the same rule,
  // and "//x" becomes "/".
  EXPECT_EQ(view->Intended(u"//x"), u"/");
}

TEST_F(AuthRequestTest, APasswordIsNeverKeptInTheSession) {
  Browser browser(App());
  auto view = browser.Open(u"GET");
  Value password;
  std::u16string problem;
  ASSERT_TRUE(Core::PasswordValue::TryCreate(u"correct-horse-9", password, problem));
  auto nested = MapObject::Make();
  // The password sits one level down, so a check of the outer value alone would miss it.
  nested->Set(u"secret", password);
  try {
    view->Put(u"form", Value::Object(nested));
    FAIL() << "kept a password";
  } catch (const Core::WendrilException& error) {
    EXPECT_EQ(error.Type(), u"Argument");
    EXPECT_EQ(error.Message(),
              u"A password can't be kept in the session. Keep the fields you need without it.");
  }
  // The refused Put must not have begun a session either.
  EXPECT_FALSE(view->SessionId());
}

}  // namespace
}  // namespace Wendril::Auth
