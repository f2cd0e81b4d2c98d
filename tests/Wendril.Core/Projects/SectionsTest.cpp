/*
 * Checks how a project file's JSON becomes settings, one group of sections per test. Each table
 * row goes through Read, so it is parsed as /proj/wendril.json, and is then compared on two sides:
 * the messages the read collected and the values it left in the ProjectConfig. Many rows pair a
 * bad value with the default that must survive it, since a bad setting usually costs a warning and
 * not the whole read. The last test covers the other outcome, a read that stops with a
 * ProjectConfigException. The rows build their own configs and share nothing, apart from the
 * native type hooks that one test installs around its table.
 */
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"

namespace Wendril::Core::Testing {
namespace {

using ::testing::ElementsAreArray;

// A fixture read, the warnings and errors it must give, and what it must set.
struct SectionCase {
  const char* name;
  // The JSON sits in a C++ literal, so a backslash is escaped twice: four in the source are two in
  // the JSON and one in the value that is read.
  const char* json;
  // Full texts in the order the read reports them, which in these rows follows the order of the
  // keys in the JSON. Swapping two keys of a fixture therefore means swapping their warnings too.
  std::vector<std::string> warnings;
  // May be nullptr when the messages are all that a row has to prove.
  std::function<void(const ProjectConfig&)> check;
  // Last and defaulted so that rows can leave it out. A row without it still asserts something:
  // the read must give no errors at all.
  std::vector<std::string> errors = {};
};

// Uses EXPECT throughout, so a mismatch in one row is reported and the next rows still run. An
// ASSERT inside a check returns from that lambda alone, not from this loop. An exception out of
// Read is different: it leaves the loop, and the rows after it don't run.
void RunCases(const std::vector<SectionCase>& cases) {
  for (const SectionCase& c : cases) {
    // The rows share the assertion lines below, so without the trace a failure would not say which
    // row it came from.
    SCOPED_TRACE(c.name);
    // No MemoryFiles are passed, so the set is empty: the exists callback answers false for every
    // path and the reader would throw.
    ProjectConfig config = Read(c.json);
    // Matches the number, order and full text of the messages. An empty list in a row means that
    // no warning may appear, so an extra one fails the row as well.
    EXPECT_THAT(Narrow(config.Warnings), ElementsAreArray(c.warnings));
    EXPECT_THAT(Narrow(config.Errors), ElementsAreArray(c.errors));
    // An empty std::function throws std::bad_function_call when called, so rows with nullptr have
    // to be skipped here.
    if (c.check) c.check(config);
  }
}

TEST(Sections, Paths) {
  RunCases({
      {"backslashes and a trailing slash",
       "{\"paths\": {\"models\": \"data\\\\models\\\\\"}}",
       {},
       [](const ProjectConfig& c) { EXPECT_EQ(c.PathFor(u"MODELS"), u"data/models"); }},
      {"only slashes",
       "{\"paths\": {\"lib\": \"//\"}}",
       {},
       [](const ProjectConfig& c) { EXPECT_EQ(c.PathFor(u"lib"), u"."); }},
      {"outside the project",
       "{\"paths\": {\"models\": \"../shared\"}}",
       {"paths.models should be a folder inside the project, such as \"models\", not "
        "\"../shared\"."},
       [](const ProjectConfig& c) { EXPECT_EQ(c.PathFor(u"models"), u"models"); }},
      {"absolute",
       "{\"paths\": {\"views\": \"/srv/views\"}}",
       {"paths.views should be a folder inside the project, such as \"views\", not "
        "\"/srv/views\"."},
       nullptr},
      {"unknown role and a number",
       "{\"paths\": {\"widgets\": \"w\", \"jobs\": 3}}",
       {"paths: unknown folder 'widgets' (expected routes, controllers, middleware, requests, "
        "views, components, layouts, partials, styles, lib, types, models, migrations, seeders, "
        "errors, storage, jobs, policies, events, listeners, windows, documents, locales, "
        "logging, data, scripts, tests).",
        "paths.jobs should be a string."},
       nullptr},
      {"defaults and unknown roles",
       "{}",
       {},
       [](const ProjectConfig& c) {
         // The default folder need not match the role's name: migrations lies under database.
         EXPECT_EQ(c.PathFor(u"migrations"), u"database/migrations");
         // A role nobody knows gives its own name back instead of failing. Only the file's paths
         // section warns about unknown roles; this lookup doesn't.
         EXPECT_EQ(c.PathFor(u"widgets"), u"widgets");
         EXPECT_EQ(c.PathFor(u"Views"), u"views");
         // Must stay in step with the list in the unknown folder warning above, which names the
         // same 27 roles. A new role changes both.
         EXPECT_EQ(ProjectConfig::FolderRoles().size(), 27u);
       }},
      {"paths.views alone moves http.views",
       "{\"paths\": {\"views\": \"pages\"}}",
       {},
       [](const ProjectConfig& c) { EXPECT_EQ(c.Http.Views, u"pages"); }},
      {"http.views before paths.views wins",
       "{\"http\": {\"views\": \"v\"}, \"paths\": {\"views\": \"pages\"}}",
       {},
       [](const ProjectConfig& c) {
         // An http.views that is written wins over paths.views whichever comes first in the file,
         // and the next row has the opposite order to prove it. PathFor keeps the paths value, so
         // the two can differ: here v for Http.Views and pages for the role.
         EXPECT_EQ(c.Http.Views, u"v");
         EXPECT_EQ(c.PathFor(u"views"), u"pages");
       }},
      {"http.views after paths.views wins",
       "{\"paths\": {\"views\": \"pages\"}, \"http\": {\"views\": \"v\"}}",
       {},
       [](const ProjectConfig& c) { EXPECT_EQ(c.Http.Views, u"v"); }},
  });
}

// A native type registry that knows two types, as the type system would.
struct TwoNativeTypes {
  // Install is given this member's address, so the object has to stay where it is while the hooks
  // are in use. Don't copy the struct either: the copy's destructor would also call
  // Install(nullptr), while the first object is still meant to serve.
  NativeHooks hooks;
  TwoNativeTypes() {
    hooks.TypeNames = [] { return std::vector<std::u16string>{u"password", u"uuid"}; };
    NativeHooks::Install(&hooks);
  }
  // Runs however the test ends, also after an exception, so the hooks don't stay installed with a
  // pointer to a dead object.
  ~TwoNativeTypes() { NativeHooks::Install(nullptr); }
};

TEST(Sections, AppAndTypes) {
  // Has to be built before the table runs and live until it ends. The types row depends on it:
  // password and uuid are accepted as type names, and close the list in its warnings, because this
  // registry supplies them.
  TwoNativeTypes registry;
  RunCases({
      {"app members",
       "{\"app\": {\"main\": \"main.wendril\", \"main_function\": \"start\", \"name\": \"Shop\","
       " \"id\": \"com.example.shop\", \"version\": \"1.2\", \"icon\": \"i.png\", \"user_config\": "
       "true}}",
       {},
       [](const ProjectConfig& c) {
         EXPECT_EQ(c.App.Main, u"main.wendril");
         EXPECT_EQ(c.App.MainFunction, u"start");
         EXPECT_EQ(c.App.Id, u"com.example.shop");
         EXPECT_TRUE(c.App.UserConfig);
         EXPECT_EQ(c.AppName(), u"Shop");
       }},
      {"app bad values",
       "{\"app\": {\"main_function\": \"1st\", \"main\": 3, \"user_config\": \"yes\", \"kind\": "
       "1}}",
       {"app.main_function should be a function's name, such as \"start\", not \"1st\".",
        "app.main should be a string.", "app.user_config should be true or false.",
        "unknown setting 'app.kind' (expected main, main_function, name, id, version, icon or "
        "user_config)."},
       [](const ProjectConfig& c) {
         // A function name can't begin with a digit, so 1st is refused. The optional is left unset
         // and does not hold the bad text.
         EXPECT_FALSE(c.App.MainFunction.has_value());
         EXPECT_FALSE(c.App.Main.has_value());
         // The text "yes" is no boolean here; only true and false count, and the setting stays
         // off.
         EXPECT_FALSE(c.App.UserConfig);
       }},
      {"app not an object", "{\"app\": 1}", {"app should be an object { \u2026 }."}, nullptr},
      {"types",
       "{\"types\": {\" Password \": {\"min\": 12}, \"any\": {}, \"uuid\": 4, \"color\": {}}}",
       {"types: 'any' isn't a built-in type. Defaults can be set for: string, int, float, number, "
        "bool, list, set, map, date, markdown, latex, formatted_file, document, password, uuid.",
        "types.uuid should be an object of rules, such as { \"min\": 12 }.",
        "types: 'color' isn't a built-in type. Defaults can be set for: string, int, float, "
        "number, "
        "bool, list, set, map, date, markdown, latex, formatted_file, document, password, uuid."},
       [](const ProjectConfig& c) {
         // Four entries go in and one is left: any and color aren't types that take defaults, and
         // uuid has a number where an object of rules is needed. ASSERT, because the lines below
         // index the first element.
         ASSERT_EQ(c.Types.size(), 1u);
         // The key was written " Password " with blanks and a capital; it is trimmed and
         // lowercased before it is looked up and stored.
         EXPECT_EQ(c.Types[0].first, u"password");
         EXPECT_EQ(Values::ToJson(c.Types[0].second, false), u"{\"min\":12}");
       }},
      {"types not an object",
       "{\"types\": []}",
       {"types should be an object, such as \"types\": { \"uuid\": { \"v\": 4 } }."},
       nullptr},
      {"agents merge",
       "{\"agents\": {\"merge\": [\"docs/a.md\"], \"other\": 1}}",
       {"unknown setting 'agents.other' (expected merge)."},
       [](const ProjectConfig& c) {
         // The unknown key beside it costs a warning only; the list is still taken.
         EXPECT_EQ(c.AgentsMerge, std::vector<std::u16string>{u"docs/a.md"});
       }},
  });
}

// Sizes accept a byte count or text with a unit, the timeout only a number of seconds or false, so
// "2m" is refused there although other settings take such durations. Headers are taken as a whole:
// one bad name drops the good ones too. The throttle store is matched by exact case, so Memory is
// refused, while the valid 0.5 seconds beside it is kept.
TEST(Sections, Http) {
  RunCases({
      {"defaults",
       "{}",
       {},
       [](const ProjectConfig& c) {
         const HttpSettings& h = c.Http;
         // Unset means that no routes were written. That is not the same as an empty list, which a
         // later row checks, so code that reads this must test the optional and not only the size.
         EXPECT_FALSE(h.Routes.has_value());
         EXPECT_TRUE(h.Middleware.empty());
         EXPECT_EQ(h.Views, u"views");
         EXPECT_EQ(h.ApiPrefix, u"/api");
         EXPECT_EQ(h.CorsOrigins, std::vector<std::u16string>{u"*"});
         EXPECT_EQ(h.CorsMethods.size(), 6u);
         EXPECT_FALSE(h.CorsCredentials);
         EXPECT_EQ(h.ThrottleLimit, 60);
         EXPECT_EQ(h.ThrottleSeconds, 60);
         EXPECT_EQ(h.ThrottleStore, u"memory");
         // 8 × 1024 × 1024 bytes, the same reckoning the limits row shows for "2MB". The body
         // limit below is 1 × 1024 × 1024.
         EXPECT_EQ(h.UploadLimit, 8388608);
         EXPECT_EQ(h.BodyLimit, 1048576);
         EXPECT_EQ(h.Timeout, 30.0);
         EXPECT_EQ(h.TokenEnv, u"API_TOKEN");
         EXPECT_EQ(h.ProxyHeader, u"X-Proxy-Secret");
         EXPECT_EQ(h.Auth.Lifetime, 7200);
         EXPECT_EQ(h.Auth.Cookie, u"wd_session");
         EXPECT_EQ(h.OpenApi.Routes, u"auto");
         EXPECT_EQ(HttpSettings::DefaultRouteFiles().size(), 4u);
       }},
      {"routes",
       "{\"http\": {\"routes\": [\"web.wendril\", {\"file\": \"api.wendril\", \"prefix\": "
       "\"/api/v1\", \"api\": true},"
       " {\"prefix\": \"/x\"}, {\"file\": \"b.wendril\", \"api\": \"yes\"}, 4]}}",
       {"http.routes: an entry has no \"file\".", "http.routes[].api should be true or false.",
        "http.routes: each entry is a file name or { \"file\", \"prefix\", \"api\" }."},
       [](const ProjectConfig& c) {
         // Five entries are written. The one without a file and the number 4 are dropped, which
         // leaves web, api and b, so index 2 below is b.wendril and not the third entry as
         // written.
         ASSERT_EQ(c.Http.Routes->size(), 3u);
         EXPECT_EQ((*c.Http.Routes)[1].Prefix, u"/api/v1");
         EXPECT_TRUE((*c.Http.Routes)[1].Api);
         // A bad api value spoils only that member: the route stays in the list, with api off.
         EXPECT_FALSE((*c.Http.Routes)[2].Api);
       }},
      {"an empty route list is not the default",
       "{\"http\": {\"routes\": []}}",
       {},
       [](const ProjectConfig& c) { EXPECT_TRUE(c.Http.Routes && c.Http.Routes->empty()); }},
      {"limits and timeout",
       "{\"http\": {\"body_limit\": \"2MB\", \"upload_limit\": 0, \"timeout\": 86400}}",
       {"http.upload_limit should be a number of bytes, or text such as \"8MB\" or \"500KB\"."},
       [](const ProjectConfig& c) {
         // 2 × 1024 × 1024. The unit is binary, so "2MB" is not 2000000.
         EXPECT_EQ(c.Http.BodyLimit, 2097152);
         // An upload limit of 0 is refused and does not mean "no uploads" or "no limit"; the
         // default of 8 MB stands.
         EXPECT_EQ(c.Http.UploadLimit, 8388608);
         // The highest value allowed. The next row goes one above it, to 86401, and is refused.
         EXPECT_EQ(c.Http.Timeout, 86400.0);
       }},
      {"timeouts refused",
       "{\"http\": {\"timeout\": 86401}}",
       {"http.timeout should be a number of seconds from 1 to 86400 (such as 120), or false for no "
        "limit."},
       nullptr},
      {"timeout off",
       "{\"http\": {\"timeout\": false}}",
       {},
       [](const ProjectConfig& c) { EXPECT_FALSE(c.Http.Timeout.has_value()); }},
      {"duration text is no timeout",
       "{\"http\": {\"timeout\": \"2m\"}}",
       {"http.timeout should be a number of seconds from 1 to 86400 (such as 120), or false for no "
        "limit."},
       nullptr},
      {"headers all or nothing",
       "{\"http\": {\"headers\": {\"X-A\": \"1\", \"Bad Name\": \"2\"}}}",
       {"http.headers should map header names to text, such as { \"X-Frame-Options\": \"DENY\" }."},
       [](const ProjectConfig& c) { EXPECT_TRUE(c.Http.Headers.empty()); }},
      {"proxy",
       "{\"http\": {\"proxy\": {\"secret_env\": \"\", \"header\": \" \"}}}",
       {"http.proxy.secret_env isn't a setting. The settings are secret_env and header, both "
        "text."},
       [](const ProjectConfig& c) {
         EXPECT_FALSE(c.Http.ProxySecretEnv.has_value());
         EXPECT_EQ(c.Http.ProxyHeader, u" ");
       }},
      {"throttle",
       "{\"http\": {\"throttle\": {\"store\": \"Memory\", \"limit\": 0, \"seconds\": 0.5}}}",
       {"http.throttle.store should be memory, file or database.",
        "http.throttle.limit should be a whole number above 0."},
       [](const ProjectConfig& c) { EXPECT_EQ(c.Http.ThrottleSeconds, 0.5); }},
      {"cors with real origins has no error",
       "{\"http\": {\"cors\": {\"origins\": [\"https://a.example.com\"], \"credentials\": true}}}",
       {},
       [](const ProjectConfig& c) { EXPECT_TRUE(c.Http.CorsCredentials); }},
      {"groups and unknown keys",
       "{\"http\": {\"groups\": {\"Admin\": [\"auth\"], \"admin\": [\"auth\", \"csrf\"], \"bad\": "
       "1}, \"gzip\": true}}",
       {"http.groups.bad should be a list of middleware names, e.g. [\"auth\", \"csrf\"].",
        "unknown setting 'http.gzip' (expected routes, middleware, groups, views, api_prefix, "
        "write_files, cors, auth, throttle, upload_limit, body_limit, headers, proxy, openapi, "
        "timeout or outbound)."},
       [](const ProjectConfig& c) {
         // Admin and admin are one key, as case is ignored, and the later list replaces the
         // earlier one: two names remain, not one or three. The group bad has a number for a list
         // and is not stored.
         ASSERT_EQ(c.Http.Groups.size(), 1u);
         EXPECT_EQ(c.Http.Groups.Find(u"ADMIN")->size(), 2u);
       }},
  });
}

// A passkey origin is a scheme and host with an optional port. A path such as /app is refused, and
// plain http is taken for the name localhost but not for 127.0.0.1. The rp id must be the origin's
// domain or a parent of it; com does end shop.example.com, but is refused, and the origin given
// with it is dropped as well.
TEST(Sections, SignIn) {
  RunCases({
      {"passkey origin with the default port",
       "{\"http\": {\"auth\": {\"passkey_origin\": \"https://Accounts.Example.com:443\", "
       "\"passkey_rp_id\": \"EXAMPLE.com\"}}}",
       {},
       [](const ProjectConfig& c) {
         // The host is lowercased and :443 is removed, since it is the default port of https.
         // Browsers report an origin in this form, so a plain text comparison can match it.
         EXPECT_EQ(c.Http.Auth.PasskeyOrigin, u"https://accounts.example.com");
         EXPECT_EQ(c.Http.Auth.PasskeyRpId, u"example.com");
       }},
      {"passkey origin with a port",
       "{\"http\": {\"auth\": {\"passkey_origin\": \"http://localhost:5173\"}}}",
       {},
       [](const ProjectConfig& c) {
         // 5173 isn't the default port of http, so it stays part of the origin.
         EXPECT_EQ(c.Http.Auth.PasskeyOrigin, u"http://localhost:5173");
       }},
      {"passkey origins refused",
       "{\"http\": {\"auth\": {\"passkey_origin\": \"https://example.com/app\"}}}",
       {"http.auth.passkey_origin must be an HTTPS origin such as https://accounts.example.com, or "
        "http://localhost with an optional port."},
       [](const ProjectConfig& c) { EXPECT_FALSE(c.Http.Auth.PasskeyOrigin.has_value()); }},
      {"loopback address refused",
       "{\"http\": {\"auth\": {\"passkey_origin\": \"http://127.0.0.1:5000\"}}}",
       {"http.auth.passkey_origin must be an HTTPS origin such as https://accounts.example.com, or "
        "http://localhost with an optional port."},
       nullptr},
      {"rp id that is only a suffix",
       "{\"http\": {\"auth\": {\"passkey_origin\": \"https://shop.example.com\", "
       "\"passkey_rp_id\": \"com\"}}}",
       {"http.auth.passkey_rp_id must be the origin's domain or a parent domain."},
       [](const ProjectConfig& c) { EXPECT_FALSE(c.Http.Auth.PasskeyOrigin.has_value()); }},
      {"rp id without origin",
       "{\"http\": {\"auth\": {\"passkey_rp_id\": \"example.com\"}}}",
       {"http.auth.passkey_rp_id needs http.auth.passkey_origin."},
       nullptr},
      {"member values",
       "{\"http\": {\"auth\": {\"same_site\": \"none\", \"sessions\": \"File\", \"attempts\": 2.5,"
       " \"lifetime\": \"1h\", \"token_env\": \"TOKEN\", \"confirm_within\": \"5m\", \"colour\": "
       "1}}}",
       {"http.auth.sessions should be file, memory or database.",
        "http.auth.attempts should be a whole number above 0.",
        std::string(
            "unknown setting 'http.auth.colour' (expected token_env, login, home, sessions, "
            "auto_create, folder, users, lifetime, remember, cookie, secure, same_site, "
            "csrf, attempts, lockout, reset_lifetime, passkey_origin, passkey_rp_id, "
            "passkey_signup, passkey_remember, passkeys, confirm_within, provider, "
            "sign_in_with, guest_lifetime, guest_cookie or adopt_guest).")},
       [](const ProjectConfig& c) {
         // Accepted in any case and stored in the spelling the cookie attribute uses: none becomes
         // None.
         EXPECT_EQ(c.Http.Auth.SameSite, u"None");
         // The value alone proves little, as a lowercased File would look the same. The expected
         // warning is what shows that File was refused and file is the default.
         EXPECT_EQ(c.Http.Auth.Sessions, u"file");
         // 2.5 is not a whole number; the default of 5 is kept and nothing is rounded.
         EXPECT_EQ(c.Http.Auth.Attempts, 5);
         // Durations may be text with a unit: "1h" gives 3600 seconds here, and "5m" gives 300
         // below.
         EXPECT_EQ(c.Http.Auth.Lifetime, 3600);
         EXPECT_EQ(c.Http.Auth.ConfirmWithin, 300.0);
         // Written under http.auth but stored on Http itself, next to the default API_TOKEN.
         EXPECT_EQ(c.Http.TokenEnv, u"TOKEN");
       }},
      {"provider true",
       "{\"http\": {\"auth\": {\"provider\": true}}}",
       {},
       [](const ProjectConfig& c) {
         // The value true switches the provider on with its defaults, without an object. ASSERT,
         // because the lines below dereference it.
         ASSERT_TRUE(c.Http.Auth.Provider);
         EXPECT_EQ(c.Http.Auth.Provider->KeysEnv, u"OIDC_KEYS");
         EXPECT_EQ(c.Http.Auth.Provider->Scopes.size(), 1u);
       }},
      {"provider scopes with openid",
       "{\"http\": {\"auth\": {\"provider\": {\"scopes\": {\"openid\": []}, \"issuer\": "
       "\"https://id.example.com/\"}}}}",
       {"http.auth.provider.scopes should map each scope but openid to the user fields it gives, "
        "such as {\"profile\": [\"name\"]}."},
       [](const ProjectConfig& c) {
         // Listing openid among the scopes refuses the scopes given, and profile is still there.
         // The issuer beside them is read all the same.
         EXPECT_EQ(c.Http.Auth.Provider->Scopes[0].first, u"profile");
         // The trailing slash is removed. Issuers are compared as exact text in OpenID Connect, so
         // the two spellings would otherwise count as different.
         EXPECT_EQ(c.Http.Auth.Provider->Issuer, u"https://id.example.com");
       }},
      {"provider false",
       "{\"http\": {\"auth\": {\"provider\": false}}}",
       {},
       [](const ProjectConfig& c) { EXPECT_FALSE(c.Http.Auth.Provider); }},
      {"sign in with only an issuer",
       "{\"http\": {\"auth\": {\"sign_in_with\": {\"issuer\": \"https://accounts.example.com/\", "
       "\"scopes\": [\"openid\", \"email\"]}}}}",
       {"http.auth.sign_in_with.client_id is needed: the id the provider knows this app by.",
        "http.auth.sign_in_with.redirect_uri must be this app's full callback address, such as "
        "\"https://app.example.com/auth/callback\"."},
       [](const ProjectConfig& c) {
         // The missing client_id and redirect_uri give warnings, yet the object is still created.
         // Its presence therefore doesn't mean that the sign-in is complete.
         ASSERT_TRUE(c.Http.Auth.SignInWith);
         EXPECT_EQ(c.Http.Auth.SignInWith->Issuer, u"https://accounts.example.com");
         // openid was listed too, but is left out of what is stored, so this list holds only the
         // scopes beyond it.
         EXPECT_EQ(c.Http.Auth.SignInWith->Scopes, std::vector<std::u16string>{u"email"});
       }},
  });
}

TEST(Sections, ServeAndOpenApi) {
  RunCases({
      {"defaults",
       "{}",
       {},
       [](const ProjectConfig& c) {
         EXPECT_EQ(c.Serve.Port, 8080);
         EXPECT_EQ(c.Serve.Host, u"localhost");
         EXPECT_EQ(c.Serve.Root, u".");
         // Three states: unset, on and off. Unset is the default and also what "auto" gives, an
         // empty object means on, and a bare number is refused and leaves it unset.
         EXPECT_FALSE(c.Serve.Docker.Enabled.has_value());
         EXPECT_EQ(c.Serve.Docker.Mount, u"/app");
         EXPECT_EQ(c.Serve.Docker.Service, u"app");
         // The default answer depends on the argument. The row with openapi set to false shows
         // that this setting turns both answers off.
         EXPECT_TRUE(c.Http.OpenApi.ServedIn(false));
         EXPECT_FALSE(c.Http.OpenApi.ServedIn(true));
       }},
      {"ports refused",
       "{\"serve\": {\"port\": 0, \"docs_port\": 8080.5, \"docs\": \"yes\"}}",
       {"serve.port should be a number from 1 to 65535.",
        "serve.docs_port should be a number from 1 to 65535.",
        "serve.docs should be true or false."},
       [](const ProjectConfig& c) {
         // Port 0 lies outside 1 to 65535, so the default stays. The row also refuses 8080.5
         // because it isn't whole, and the next one refuses "8080" because text isn't converted.
         EXPECT_EQ(c.Serve.Port, 8080);
         EXPECT_FALSE(c.Serve.Docs);
       }},
      {"port as text",
       "{\"serve\": {\"port\": \"8080\"}}",
       {"serve.port should be a number from 1 to 65535."},
       nullptr},
      {"site and public",
       "{\"serve\": {\"root\": \"site\", \"public\": \"static\", \"port\": 3000}}",
       {},
       [](const ProjectConfig& c) {
         // Relative folders are resolved against /proj, the folder of the path that Read passes
         // in.
         EXPECT_EQ(c.SiteRoot(), u"/proj/site");
         // Resolved from the project folder and not from the site root: /proj/static, not
         // /proj/site/static.
         EXPECT_EQ(c.PublicRoot(), u"/proj/static");
         EXPECT_EQ(c.Serve.Port, 3000);
       }},
      {"docker empty object",
       "{\"serve\": {\"docker\": {}}}",
       {},
       [](const ProjectConfig& c) { EXPECT_EQ(c.Serve.Docker.Enabled, true); }},
      {"docker auto",
       "{\"serve\": {\"docker\": \"auto\"}}",
       {},
       [](const ProjectConfig& c) { EXPECT_FALSE(c.Serve.Docker.Enabled.has_value()); }},
      {"docker number",
       "{\"serve\": {\"docker\": 1}}",
       {"serve.docker should be an object { \u2026 }."},
       [](const ProjectConfig& c) { EXPECT_FALSE(c.Serve.Docker.Enabled.has_value()); }},
      {"docker members",
       "{\"serve\": {\"docker\": {\"mount\": null, \"enabled\": \"yes\"}}}",
       {"serve.docker.enabled should be true or false."},
       [](const ProjectConfig& c) {
         // null clears the mount, which is a valid choice and gives no warning. A wrong type, such
         // as the 5 in the next row, is refused and keeps /app.
         EXPECT_FALSE(c.Serve.Docker.Mount.has_value());
         // A bad enabled ends up as off: neither unset, nor on as an empty object would give.
         EXPECT_EQ(c.Serve.Docker.Enabled, false);
       }},
      {"docker mount of a number",
       "{\"serve\": {\"docker\": {\"mount\": 5}}}",
       {"serve.docker.mount should be a string."},
       [](const ProjectConfig& c) { EXPECT_EQ(c.Serve.Docker.Mount, u"/app"); }},
      {"openapi false",
       "{\"http\": {\"openapi\": false}}",
       {},
       [](const ProjectConfig& c) {
         EXPECT_FALSE(c.Http.OpenApi.ServedIn(false));
         EXPECT_FALSE(c.Http.OpenApi.ServedIn(true));
       }},
      {"openapi routes in capitals",
       "{\"http\": {\"openapi\": {\"routes\": \"API\", \"title\": 1}}}",
       {"http.openapi.routes should be auto, api, all, not 'API'.",
        "http.openapi.title should be a string."},
       [](const ProjectConfig& c) { EXPECT_EQ(c.Http.OpenApi.Routes, u"auto"); }},
  });
}

// A default that names no known connection is reported but kept as written, unlike most bad values
// in these tables. Table names are checked for length as well as characters: the long name in its
// own row has only letters and digits and is still refused.
TEST(Sections, Queue) {
  RunCases({
      {"defaults",
       "{}",
       {},
       [](const ProjectConfig& c) {
         const QueueSettings& q = c.Queue;
         EXPECT_EQ(q.Default, u"file");
         EXPECT_EQ(q.Connections.size(), 4u);
         EXPECT_EQ(q.Queues, std::vector<std::u16string>{u"default"});
         // Tells the built-in list apart from one written in the file, which the list can't show
         // by itself when somebody writes just default.
         EXPECT_FALSE(q.QueuesGiven);
         EXPECT_EQ(q.FailedKeep, 604800);
         EXPECT_EQ(q.WorkerConcurrency, 1);
         EXPECT_EQ(q.WorkerSleep, 1);
       }},
      {"missing default connection",
       "{\"queue\": {\"default\": \"redis\"}}",
       {"queue.default names the connection 'redis', which isn't in queue.connections."},
       [](const ProjectConfig& c) { EXPECT_EQ(c.Queue.Default, u"redis"); }},
      {"connections",
       "{\"queue\": {\"connections\": {\"fast\": {\"driver\": \" Memory \"}, \"File\": "
       "{\"driver\": \"database\","
       " \"tables\": {\"jobs\": \"_jobs\", \"failed\": \"bad name\"}}, \"r\": {\"driver\": "
       "\"redis\"},"
       " \"s\": {\"driver\": \"sqlite\"}, \"k\": {\"driver\": \"kafka\"}, \"n\": {}}}}",
       {"queue.connections.File.tables.failed should be a table name: letters, digits and _, such "
        "as \"jobs\".",
        "queue.connections.r: the redis driver isn't available yet. Drivers: sync, memory, file, "
        "database.",
        "queue.connections.s: use the database driver, with \"connection\" naming a sqlite "
        "database in database.connections.",
        "queue.connections.k: there is no queue driver 'kafka'. Drivers: sync, memory, file, "
        "database.",
        "queue.connections.n needs a driver: sync, memory, file, database."},
       [](const ProjectConfig& c) {
         // The driver's name is trimmed and lowercased, so " Memory " works here.
         EXPECT_EQ(c.Queue.Connections.Find(u"fast")->Driver, u"memory");
         // Written as File and found as file: connection names ignore case, though the warning
         // quotes the name as written. The pointer leads into the config's own map and is good
         // only as long as that config is unchanged and alive.
         const QueueSettings::Connection* file = c.Queue.Connections.Find(u"file");
         EXPECT_EQ(file->Driver, u"database");
         EXPECT_EQ(file->JobsTable, u"_jobs");
         // Table names are judged one by one. "bad name" has a space, so the failed table gets its
         // default, while _jobs beside it is kept.
         EXPECT_EQ(file->FailedTable, u"wendril_failed_jobs");
         // A connection whose driver can't be used is left out altogether, so a lookup by its name
         // finds nothing.
         EXPECT_FALSE(c.Queue.Connections.Contains(u"r"));
       }},
      {"table name lengths",
       "{\"queue\": {\"connections\": {\"d\": {\"driver\": \"database\", \"tables\": {\"jobs\": "
       "\"a123456789012345678901234567890123456789012345678901234567890123\"}}}}}",
       {"queue.connections.d.tables.jobs should be a table name: letters, digits and _, such as "
        "\"jobs\"."},
       nullptr},
      {"queues and worker",
       "{\"queue\": {\"queues\": [\"high\", \" \", \"default\"], \"worker\": {\"concurrency\": 65, "
       "\"sleep\": 0.5}}}",
       {"queue.worker.concurrency should be a whole number from 1 to 64."},
       [](const ProjectConfig& c) {
         // The blank entry is dropped without a warning, and the order of the others is kept
         // because it is the order in which queues are checked. A list with nothing but blanks is
         // refused, as the next row shows.
         EXPECT_EQ(c.Queue.Queues, (std::vector<std::u16string>{u"high", u"default"}));
         EXPECT_TRUE(c.Queue.QueuesGiven);
         // Sleep may be a fraction. It is kept even though the concurrency beside it, 65 with a
         // limit of 64, is refused.
         EXPECT_EQ(c.Queue.WorkerSleep, 0.5);
       }},
      {"blank queues",
       "{\"queue\": {\"queues\": [\" \"]}}",
       {"queue.queues should be a list of queue names, first checked first, e.g. [\"high\", "
        "\"default\"]."},
       nullptr},
      {"per environment",
       "{\"queue\": {\"env\": {\"test\": {\"default\": \"sync\", \"x\": 1}}}}",
       {"unknown setting 'queue.env.test.x' (expected default)."},
       [](const ProjectConfig& c) {
         // Environment names ignore case: test in the file answers for TEST. An environment
         // without an entry, or none at all, falls back to the general default, file.
         EXPECT_EQ(c.Queue.DefaultFor(u"TEST"), u"sync");
         EXPECT_EQ(c.Queue.DefaultFor(u"prod"), u"file");
         EXPECT_EQ(c.Queue.DefaultFor(std::nullopt), u"file");
       }},
  });
}

TEST(Sections, FormatAndTest) {
  RunCases({
      {"format defaults",
       "{\"standard\": []}",
       {},
       [](const ProjectConfig& c) {
         EXPECT_TRUE(c.Format.Enabled);
         EXPECT_FALSE(c.Format.IndentWidth.has_value());
         EXPECT_EQ(c.Format.EndOfLine, u"auto");
         EXPECT_EQ(c.Format.Include.size(), 3u);
         EXPECT_EQ(c.Test.Timeout, 10);
         EXPECT_EQ(c.Test.Database, u"memory");
         // Must agree with the rules listed in the unknown rule warning below, which has the same
         // 13 names.
         EXPECT_EQ(FormatSettings::RuleNames().size(), 13u);
       }},
      {"rules",
       "{\"format\": {\"rules\": {\"Statement_Per_Line\": \"OFF\", \"spacing\": 0}}}",
       {"format.rules.spacing should be true or false (or \"on\" / \"off\")."},
       [](const ProjectConfig& c) {
         // Both the rule's name and the word OFF are accepted in any case; the rule is stored
         // under its lowercase name.
         EXPECT_EQ(*c.Format.Rules.Find(u"statement_per_line"), false);
         EXPECT_EQ(c.Format.Rules.Find(u"statement_per_line") != nullptr, true);
         // The source is recorded under the full dotted name in lowercase, and it holds the file's
         // name without its folder.
         EXPECT_EQ(N(*c.SettingSources.Find(u"format.rules.statement_per_line")), "wendril.json");
         // The number 0 doesn't count as false. It is refused, and the rule keeps its value of
         // true.
         EXPECT_EQ(*c.Format.Rules.Find(u"spacing"), true);
       }},
      {"unknown rule",
       "{\"format\": {\"rules\": {\"sorting\": true}}}",
       {"format.rules: there is no rule 'sorting'. Rules: indent, statement_per_line, tidy_tags, "
        "wrap_attributes, trim_trailing_whitespace, collapse_blank_lines, final_newline, spacing, "
        "brace_style, wrap_strings, wrap_chains, wrap_bodies, wrap_comments."},
       nullptr},
      {"indent then tab width",
       "{\"format\": {\"indent\": 4, \"tab_width\": 8, \"end_of_line\": \" CRLF \"}}",
       {},
       [](const ProjectConfig& c) {
         // indent and tab_width both end up in IndentWidth. With 4 and then 8 written, 8 is the
         // result, and UseTabs stays false because a numeric indent means spaces.
         EXPECT_EQ(c.Format.IndentWidth, 8);
         EXPECT_EQ(c.Format.UseTabs, false);
         // Trimmed and lowercased, unlike test.database, where blanks are trimmed but Memory is
         // refused for its capital.
         EXPECT_EQ(c.Format.EndOfLine, u"crlf");
       }},
      {"tabs",
       "{\"format\": {\"indent\": \"Tab\"}}",
       {},
       [](const ProjectConfig& c) { EXPECT_EQ(c.Format.UseTabs, true); }},
      {"test values",
       "{\"test\": {\"timeout\": 0, \"env\": \" staging \", \"database\": \" memory \", "
       "\"packages\": [\"Terminal\"]}}",
       {},
       [](const ProjectConfig& c) {
         // 0 is a valid timeout and means no limit, so it must not be read as "not given".
         // Negative numbers are refused in the next row.
         EXPECT_EQ(c.Test.Timeout, 0);
         EXPECT_EQ(c.Test.Env, u"staging");
         EXPECT_EQ(c.Test.Packages, std::vector<std::u16string>{u"Terminal"});
       }},
      {"bad test values",
       "{\"test\": {\"timeout\": -1, \"env\": \"  \", \"database\": \"Memory\"}}",
       {"test.timeout should be a number of seconds (0 for no limit).",
        "test.env should be the name of an environment, such as \"test\".",
        "test.database should be memory or config."},
       nullptr},
  });
}

TEST(Sections, RetiredFormatKeyStopsTheRead) {
  // A retired key is not a warning: the read throws, so the indent of 17 before it is never
  // reported and no config comes back. The message begins with the file's full path, as the
  // exception has to say by itself where the problem is.
  EXPECT_EQ(Refusal("{\"format\": {\"indent\": 17, \"tabWidth\": 2}}"),
            "/proj/wendril.json: 'format.tabWidth' was renamed to 'format.tab_width'. Settings in "
            "wendril.json are written in snake_case.");
  // Without the retired key the same indent of 17 is just a warning. The numbers lie one step
  // outside their ranges: 17 above 16, 19 below 20 and -1 below 0. The bare "cr" is not among the
  // line endings allowed.
  ProjectConfig config = Read(
      "{\"format\": {\"indent\": 17, \"end_of_line\": \"cr\", \"print_width\": 19, "
      "\"max_blank_lines\": -1}}");
  EXPECT_THAT(
      Narrow(config.Warnings),
      ElementsAreArray({"format.indent should be a number of spaces from 1 to 16, or \"tab\".",
                        "format.end_of_line should be \"auto\", \"lf\" or \"crlf\".",
                        "format.print_width should be a number of columns (20 or more).",
                        "format.max_blank_lines should be 0 or more."}));
}

}  // namespace
}  // namespace Wendril::Core::Testing
