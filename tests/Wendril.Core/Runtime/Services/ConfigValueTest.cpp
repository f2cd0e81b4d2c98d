/*
 * Exercises the value that answers questions about settings. The files are loaded at the first
 * question, kept for the later ones and read again by Reload. A failed first load is tried again
 * at the next question, and a failed Reload leaves the earlier settings in place. The fake host
 * counts reads, which is how the tests tell a cached answer from a new load.
 */
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Services/ConfigValue.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

// A host with files but no variables, so the settings in these tests come from the files alone.
class Files : public ConfigHost {
 public:
  std::map<std::u16string, std::string> files;
  int reads = 0;
  bool Exists(const std::u16string& path) const override { return files.count(path) > 0; }
  std::string Read(const std::u16string& path) const override {
    // Read is const in the interface, so the counter is reached through a cast. That is allowed
    // because the tests create their hosts as non-const objects.
    ++const_cast<Files*>(this)->reads;
    return files.at(path);
  }
  std::optional<std::u16string> Variable(std::u16string_view) const override {
    return std::nullopt;
  }
  std::vector<std::pair<std::u16string, std::u16string>> Variables() const override { return {}; }
  void Export(const std::u16string&, const std::u16string&) override {}
};

// Puts the type before the message, so one comparison covers both.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const WendrilException& e) {
    return Encode(e.Type() + u": " + e.Message());
  }
  return "(no error)";
}

std::string Json(const Value& v) { return Encode(Values::ToJson(v, false)); }

TEST(ConfigValue, Questions) {
  auto host = std::make_shared<Files>();
  host->files[u"/app/wendril.json"] =
      R"({"config": {"App": {"name": "Shop"}, "server": {"port": null}, "servers": [{"name": "a"}]}})";
  ConfigOptions options;
  options.Root = u"/app";
  ConfigValue config(host, u"/app", options);
  EXPECT_EQ(Json(config.Member(u"app")), R"({"name":"Shop"})");
  EXPECT_EQ(Json(config.Member(u"APP")), R"({"name":"Shop"})");
  EXPECT_EQ(Json(config.Member(u"missing")), "null");
  // A null setting counts as unset, so the default is returned just as for a missing path. Has
  // below follows the same rule and answers false.
  EXPECT_EQ(Json(config.Get(u"server.port", Value::Number(8080))), "8080");
  EXPECT_EQ(Json(config.Get(u"nothing.here", Value::Number(8080))), "8080");
  EXPECT_EQ(Json(config.Get(u"servers.0.name")), "\"a\"");
  // An empty path gives the whole settings map.
  EXPECT_TRUE(config.Get(u"").SameAs(config.All()));
  EXPECT_FALSE(config.Has(u"server.port"));
  EXPECT_TRUE(config.Has(u"app.name"));
  EXPECT_EQ(Json(config.Require(u"app.name")), "\"Shop\"");
  EXPECT_EQ(ErrorOf([&] { config.Require(u"api.key"); }),
            "Config: The setting 'api.key' is required but not set. Add it to the \"config\" "
            "section of wendril.json (or config.wendril).");
  EXPECT_EQ(Json(config.Sources()),
            R"([{"name":"wendril.json","path":"/app/wendril.json","kind":"file"}])");
  EXPECT_FALSE(config.Environment());
  // Loaded once.
  EXPECT_EQ(host->reads, 1);

  ConfigOptions prefixed = options;
  prefixed.Prefix = u"APP_";
  // Reload takes the new options too, so the hint in the next error now names a variable built
  // from the prefix.
  config.Reload(prefixed);
  EXPECT_EQ(ErrorOf([&] { config.Require(u"api.key"); }),
            "Config: The setting 'api.key' is required but not set. Add it to the \"config\" "
            "section of wendril.json (or config.wendril) or set APP_API__KEY.");
}

TEST(ConfigValue, FailedLoadTriesAgain) {
  auto host = std::make_shared<Files>();
  host->files[u"/app/wendril.dev.json"] = "[]";
  ConfigOptions options;
  options.Root = u"/app";
  options.Environment = u"dev";
  ConfigValue config(host, u"/app", options);
  // The constructor accepted the broken file without complaint; the error comes with the first
  // question. The comparison stops before the rest of the message.
  EXPECT_EQ(ErrorOf([&] { config.All(); }).substr(0, 28), "Config: wendril.dev.json sho");
  host->files[u"/app/wendril.dev.json"] = R"({"config": {"a": 1}})";
  // The failure was not kept as a result, so this question loads again and finds the mended file.
  EXPECT_EQ(Json(config.Get(u"a")), "1");
  EXPECT_EQ(*config.Environment(), u"dev");
  // A reload that fails keeps what was loaded.
  ConfigOptions bad = options;
  bad.Environment = u"no good";
  EXPECT_EQ(ErrorOf([&] { config.Reload(bad); }).substr(0, 24), "Config: The environment ");
  // The settings loaded under "dev" survive, because the bad environment name is refused before
  // anything is replaced.
  EXPECT_EQ(Json(config.Get(u"a")), "1");
  EXPECT_EQ(config.FileSources(), std::vector<std::u16string>{u"/app/wendril.dev.json"});
}

TEST(ConfigValue, ACopyNeverLoadsAgainAndStaysApart) {
  auto host = std::make_shared<Files>();
  host->files[u"/app/wendril.json"] = R"({"config": {"db": {"pool": 5}}})";
  ConfigOptions options;
  options.Root = u"/app";
  ConfigValue app(host, u"/app", options);
  auto request_host = std::make_shared<Files>();
  std::shared_ptr<ConfigValue> copy = app.CopyFor(request_host);
  // Nothing had been asked of app yet, so making the copy caused this one load, through the app's
  // host and not the request's.
  EXPECT_EQ(host->reads, 1);
  EXPECT_EQ(Json(copy->Get(u"db.pool")), "5");
  EXPECT_EQ(request_host->reads, 0);
  EXPECT_EQ(Json(copy->Sources()), Json(app.Sources()));
  // The settings are the copy's own: a change in one is not seen by the other.
  copy->Get(u"db").As<MapObject>()->Set(u"pool", Value::Number(9));
  EXPECT_EQ(Json(app.Get(u"db.pool")), "5");
  // A reload of the app's value leaves the copy as it was.
  host->files[u"/app/wendril.json"] = R"({"config": {"db": {"pool": 1}}})";
  app.Reload();
  EXPECT_EQ(Json(app.Get(u"db.pool")), "1");
  // pool was 5 in both: the change made it 9 in the copy, and the reload made it 1 in the app.
  EXPECT_EQ(Json(copy->Get(u"db.pool")), "9");
}

}  // namespace
}  // namespace Wendril::Core
