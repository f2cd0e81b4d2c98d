/*
 * Loads layered settings from an in-memory host and checks the merged result, the list of sources
 * and the error texts. A load starts from defaults, lays the JSON files over them, with the
 * environment's version after the plain one, then reads env files and lays prefixed process
 * variables on top. Env file values are exported to the host, which is shared state: a later load
 * from the same host sees them. The later tests call the loader's helpers for merging, path lookup
 * and naming directly, without a host.
 */
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Services/ConfigLoader.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Decode;
using Syntax::Utf8::Encode;

// Files and variables in memory; exports are recorded.
class FakeHost : public ConfigHost {
 public:
  std::map<std::u16string, std::string> files;
  std::vector<std::pair<std::u16string, std::u16string>> variables;
  std::vector<std::u16string> exported;

  bool Exists(const std::u16string& path) const override { return files.count(path) > 0; }
  // Throws std::out_of_range for an unknown path, so a path has to pass Exists before it is read.
  std::string Read(const std::u16string& path) const override { return files.at(path); }
  std::optional<std::u16string> Variable(std::u16string_view name) const override {
    // The first match wins, so a variable set by the test stays in force over a later one of the
    // same name that Export appends.
    for (const auto& [key, value] : variables) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
  std::vector<std::pair<std::u16string, std::u16string>> Variables() const override {
    return variables;
  }
  void Export(const std::u16string& name, const std::u16string& value) override {
    // The value joins the variables too, as in a real process, so what one load exports is visible
    // to the next.
    variables.emplace_back(name, value);
    exported.push_back(name);
  }
};

std::string Json(const Value& value) { return Encode(Values::ToJson(value, false)); }

std::string ErrorOf(const std::function<void()>& f, std::u16string* type = nullptr) {
  try {
    f();
  } catch (const WendrilException& e) {
    if (type) *type = e.Type();
    return Encode(e.Message());
  }
  return "(no error)";
}

// Root is fixed here, so files are found under /app even when a test passes another folder as the
// last argument of the load.
ConfigOptions InApp(std::optional<std::u16string> environment = std::nullopt) {
  ConfigOptions options;
  options.Root = u"/app";
  options.Environment = std::move(environment);
  return options;
}

// One "name|path|kind" line for each source in load order, with "-" where a source has no path, as
// for variables and defaults.
std::string Sources(const ConfigLoadResult& result) {
  std::string out;
  for (const auto& source : result.Sources) {
    out += Encode(source.Name) + "|" + Encode(source.Path.value_or(u"-")) + "|" +
           Encode(source.Kind) + "\n";
  }
  return out;
}

// Follows one setting through the layers: port is 80 in wendril.json, then 81 from the staging
// file, whose "app" matches "App" without regard to case and keeps the first spelling. The null
// replaces the whole list. APP_APP__DEBUG becomes app.debug, while "APP_" and "APP___" name no
// setting and are passed over. "0070" stays text because of its leading zeros.
TEST(ConfigLoader, LayersInOrder) {
  FakeHost host;
  host.files[u"/app/wendril.json"] =
      R"({"name": "shop", "config": {"App": {"name": "Shop", "port": 80}, "list": [1, 2]}})";
  host.files[u"/app/wendril.staging.json"] =
      R"({"$schema": "x", "config": {"app": {"port": 81}, "list": null}})";
  host.files[u"/app/.env"] = "SECRET_KEY=abc\nAPP_SERVER__PORT=7000\n";
  host.files[u"/app/.env.staging"] = "SECRET_KEY=${SECRET_KEY}-staging\n";
  host.variables = {{u"APP_SERVER__PORT", u"9090"},
                    {u"APP_APP__DEBUG", u"true"},
                    {u"APP_", u"x"},
                    {u"APP___", u"y"},
                    {u"APP_ID", u"0070"}};
  // The spaces around the name are trimmed before it is used in file names, as the sources below
  // show.
  ConfigOptions options = InApp(u" staging ");
  options.Prefix = u"APP_";
  auto result = ConfigLoader::LoadWithEnvironment(options, host, u"/elsewhere");
  EXPECT_EQ(
      Json(result.Settings),
      R"({"App":{"name":"Shop","port":81,"debug":true},"list":null,"id":"0070","server":{"port":9090}})");
  EXPECT_EQ(Sources(result),
            "wendril.json|/app/wendril.json|file\n"
            "wendril.staging.json|/app/wendril.staging.json|file\n"
            ".env|/app/.env|env-file\n"
            ".env.staging|/app/.env.staging|env-file\n"
            "APP_*|-|environment\n");
  EXPECT_EQ(*result.Environment, u"staging");
  // Three assignments give two entries, since the staging file's SECRET_KEY takes the place of the
  // first. Its reference sees the earlier file's value: abc, then abc-staging.
  ASSERT_EQ(result.EnvironmentFileValues.size(), 2u);
  EXPECT_EQ(result.EnvironmentFileValues[0].second, u"abc-staging");
  // The process value wins over the file's; only the unset one is exported.
  EXPECT_EQ(host.exported, std::vector<std::u16string>{u"SECRET_KEY"});
}

TEST(ConfigLoader, ExportedVariablesDoNotOverride) {
  FakeHost host;
  host.files[u"/app/wendril.json"] = R"({"config": {"server": {"port": 80}}})";
  host.files[u"/app/.env"] = "APP_SERVER__PORT=7000\n";
  ConfigOptions options = InApp();
  options.Prefix = u"APP_";
  auto result = ConfigLoader::LoadWithEnvironment(options, host, u"/");
  // Prefixed variables are taken as they stood before the env files were exported. Otherwise the
  // port would be 7000 here.
  EXPECT_EQ(Json(result.Settings), R"({"server":{"port":80}})");
  EXPECT_EQ(host.exported, std::vector<std::u16string>{u"APP_SERVER__PORT"});
  // WENDRIL_ENV chooses the environment when the options do not; blank means none.
  host.variables = {{u"WENDRIL_ENV", u"prod"}};
  EXPECT_EQ(*ConfigLoader::LoadWithEnvironment(InApp(), host, u"/").Environment, u"prod");
  host.variables = {{u"WENDRIL_ENV", u"   "}};
  EXPECT_FALSE(ConfigLoader::LoadWithEnvironment(InApp(), host, u"/").Environment);
}

TEST(ConfigLoader, ListedFiles) {
  FakeHost host;
  host.files[u"/app/settings.json"] = R"({"a": 1})";
  host.files[u"/app/settings.dev.json"] = R"({"a": 2})";
  host.files[u"/app/.env.dev"] = "X=1";
  ConfigOptions options = InApp(u"dev");
  // A name without an extension gets .json, spaces are trimmed and a final ? lets a file be
  // missing. The .env itself is absent, yet its dev version is still looked for and read.
  options.Files = {u"settings", u" local.json? ", u".env?"};
  auto result = ConfigLoader::LoadWithEnvironment(options, host, u"/");
  EXPECT_EQ(Sources(result),
            "settings.json|/app/settings.json|file\n"
            "settings.dev.json|/app/settings.dev.json|file\n"
            ".env.dev|/app/.env.dev|env-file\n");
  EXPECT_EQ(Json(result.Settings), R"({"a":2})");
  host.files.erase(u"/app/settings.json");
  // The dev version is still there but can't stand in for the required plain file. The message
  // repeats the name as it was listed, without the added .json.
  EXPECT_EQ(ErrorOf([&] { ConfigLoader::LoadWithEnvironment(options, host, u"/"); }),
            "There is no config file 'settings' in /app. End a name with ? if it may be missing.");
  // No files at all: an empty map, and only the defaults' source.
  FakeHost empty;
  // Without listed files the loader looks for its usual names, and none of those has to exist.
  ConfigOptions defaults = InApp();
  defaults.Defaults = Values::ParseJson(u"{\"a\": {\"b\": 1}}");
  auto plain = ConfigLoader::LoadWithEnvironment(defaults, empty, u"/");
  EXPECT_EQ(Json(plain.Settings), R"({"a":{"b":1}})");
  EXPECT_EQ(Sources(plain), "defaults|-|defaults\n");
  // The defaults are copied, never changed by a load.
  EXPECT_EQ(Json(defaults.Defaults), R"({"a":{"b":1}})");
}

TEST(ConfigLoader, Errors) {
  // The environment's name is checked even with no files at all, as the first case shows. An empty
  // name counts as no environment, so the cases that use it read just the plain files.
  struct Case {
    std::map<std::u16string, std::string> files;
    std::u16string environment;
    std::string message;
    std::u16string type;
  } cases[] = {
      {{},
       u"staging 2",
       "The environment name 'staging 2' can only use letters, digits, '.', '-' and '_'.",
       u"Config"},
      {{{u"/app/wendril.s.json", "{oops"}}, u"s", "wendril.s.json: Not valid JSON: ", u"Json"},
      {{{u"/app/wendril.s.json", R"({"config": {}, "name": "x"})"}},
       u"s",
       "wendril.s.json can only hold a \"config\" section, which is laid over wendril.json's; "
       "'name' belongs in wendril.json.",
       u"Config"},
      {{{u"/app/wendril.s.json", "[1]"}},
       u"s",
       "wendril.s.json should hold an object, such as { \"config\": { \"app\": { \"name\": "
       "\"Shop\" } } }.",
       u"Config"},
      {{{u"/app/wendril.json", R"({"config": [1, 2]})"}},
       u"",
       "The \"config\" section of wendril.json should hold settings by name (a map), but holds "
       "a list (1, 2).",
       u"Config"},
      {{{u"/app/.env", "A=1\nnot a line"}},
       u"",
       ".env line 2: expected NAME=value, but got: not a line",
       u"Format"},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.files = c.files;
    std::u16string type;
    std::string message = ErrorOf(
        [&] { ConfigLoader::LoadWithEnvironment(InApp(c.environment), host, u"/"); }, &type);
    // Compares only the beginning, because the JSON reader adds its own detail after "Not valid
    // JSON: ". A message shorter than expected still fails.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(type, c.type) << c.message;
  }
  // A broken wendril.json is skipped without a source: the project reader reports it.
  FakeHost broken;
  broken.files[u"/app/wendril.json"] = "{oops";
  EXPECT_EQ(Sources(ConfigLoader::LoadWithEnvironment(InApp(), broken, u"/")), "");
}

TEST(ConfigLoader, Required) {
  FakeHost host;
  host.files[u"/app/wendril.json"] = R"({"config": {"items": [{"name": "a"}], "n": null}})";
  ConfigOptions options = InApp();
  // A setting that is present but null counts as set, so n is not reported. Negative and
  // out-of-range indexes count as missing, and the missing names are listed in the order they were
  // required.
  options.Require = {u"items.0.name", u"n", u"items.-1.name", u"items.1.name", u"api.key"};
  EXPECT_EQ(ErrorOf([&] { ConfigLoader::LoadWithEnvironment(options, host, u"/"); }),
            "These settings are required but not set: items.-1.name, items.1.name, api.key. Add "
            "them to the \"config\" section of wendril.json (or config.wendril).");
  // With a prefix the message also offers the variable to set: the dot in api.key turns into two
  // underscores and the name into capitals, giving APP_API__KEY.
  options.Prefix = u"APP_";
  options.Require = {u"api.key"};
  EXPECT_EQ(ErrorOf([&] { ConfigLoader::LoadWithEnvironment(options, host, u"/"); }),
            "These settings are required but not set: api.key. Add them to the \"config\" "
            "section of wendril.json (or config.wendril), or set APP_API__KEY.");
}

TEST(ConfigLoader, MergeAndLookup) {
  Value target = Values::ParseJson(u"{\"a\": {\"b\": 1, \"c\": 2}, \"App\": {\"x\": 1}}");
  // Maps are merged key by key at each depth: b changes to 3 while c keeps its 2. Keys match
  // without regard to case, so y lands in the existing "App".
  ConfigLoader::Merge(target, Values::ParseJson(u"{\"a\": {\"b\": 3}, \"app\": {\"y\": 2}}"));
  EXPECT_EQ(Json(target), R"({"a":{"b":3,"c":2},"App":{"x":1,"y":2}})");
  // A list is not merged with a map; it replaces the map as a whole.
  ConfigLoader::Merge(target, Values::ParseJson(u"{\"a\": [1]}"));
  EXPECT_EQ(Json(target), R"({"a":[1],"App":{"x":1,"y":2}})");
  // Null is a value like others here: it replaces the list and does not remove the key, which
  // keeps its lower-case spelling.
  ConfigLoader::Merge(target, Values::ParseJson(u"{\"A\": null}"));
  EXPECT_EQ(Json(target), R"({"a":null,"App":{"x":1,"y":2}})");

  // A found null and a failed lookup both leave null in value, as "n" and "n.x" show, so a caller
  // has to look at the returned bool. An index must be plain digits: "+0" and "-1" are refused,
  // and the empty part after the dot in "items." matches nothing.
  Value root = Values::ParseJson(u"{\"items\": [{\"name\": \"a\"}], \"n\": null}");
  struct Case {
    std::u16string path;
    bool found;
    std::string value;
  } cases[] = {
      {u"items.0.name", true, "\"a\""},  {u"ITEMS.0.NAME", true, "\"a\""},
      {u"items.-1.name", false, "null"}, {u"items.1.name", false, "null"},
      {u"items.+0.name", false, "null"}, {u"n", true, "null"},
      {u"n.x", false, "null"},           {u"items.", false, "null"},
  };
  for (const auto& c : cases) {
    Value value;
    EXPECT_EQ(ConfigLoader::TryGet(root, c.path, value), c.found) << Encode(c.path);
    EXPECT_EQ(Json(value), c.value) << Encode(c.path);
  }
  Value whole;
  // A blank path stands for the whole tree.
  EXPECT_TRUE(ConfigLoader::TryGet(root, u" ", whole));
  EXPECT_TRUE(whole.SameAs(root));
}

TEST(ConfigLoader, BigMapsStayLinear) {
  // 100,000 keys copied and laid over each other: a key found by scanning would make this
  // ten billion comparisons.
  auto big = MapObject::Make();
  for (int i = 0; i < 100000; ++i) big->Set(u"key" + Decode(std::to_string(i)), Value::Number(i));
  Value copy = ConfigLoader::Copied(Value::Object(big));
  auto upper = MapObject::Make();
  // Lays null over every second key in another case, 50,000 in all. The count below stays at
  // 100,000 only if each finds its lower-case twin, so key1 keeps its 1 and key2 turns null.
  for (int i = 0; i < 100000; i += 2) upper->Set(u"KEY" + Decode(std::to_string(i)), Value());
  ConfigLoader::Merge(copy, Value::Object(upper));
  EXPECT_EQ(copy.As<MapObject>()->Count(), 100000u);
  Value value;
  EXPECT_TRUE(ConfigLoader::TryGet(copy, u"key1", value));
  EXPECT_EQ(Json(value), "1");
  EXPECT_TRUE(ConfigLoader::TryGet(copy, u"key2", value));
  EXPECT_EQ(Json(value), "null");
}

TEST(ConfigLoader, Names) {
  // Text becomes a number only in a plain form, so that ids and codes keep their spelling: leading
  // zeros, a plus sign, an exponent or a bare final dot leave it as text. 15 digits still convert
  // and 16 do not. The match of true is case-sensitive.
  struct Scalar {
    std::u16string text;
    std::string json;
  } scalars[] = {
      {u"8080", "8080"},
      {u"-1.5", "-1.5"},
      {u"0", "0"},
      {u"true", "true"},
      {u"True", "\"True\""},
      {u"007", "\"007\""},
      {u"1e3", "\"1e3\""},
      {u"+1", "\"+1\""},
      {u"1.", "\"1.\""},
      {u"1234567890123456", "\"1234567890123456\""},
      {u"123456789012345", "123456789012345"},
  };
  for (const auto& s : scalars) {
    EXPECT_EQ(Json(ConfigLoader::Scalar(s.text)), s.json) << Encode(s.text);
  }
  EXPECT_EQ(ConfigLoader::EnvName(u"APP_", u"database.host"), u"APP_DATABASE__HOST");
  // The environment goes before the extension, and before both parts of ".wd.xml". A plain ".env"
  // gets it at the end, and the dot in the folder conf.d is not taken for an extension.
  struct Env {
    std::u16string candidate;
    std::u16string version;
  } envs[] = {
      {u".env", u".env.staging"},
      {u"settings.json", u"settings.staging.json"},
      {u"extra.wendril", u"extra.staging.wendril"},
      {u"app.wd.xml", u"app.staging.wd.xml"},
      {u"conf.d/app", u"conf.d/app.staging"},
  };
  for (const auto& e : envs) {
    EXPECT_EQ(ConfigLoader::EnvironmentCandidate(e.candidate, u"staging"), e.version);
  }
  EXPECT_EQ(ConfigLoader::Candidate(u"settings"), u"settings.json");
  EXPECT_EQ(ConfigLoader::Candidate(u"prod.env"), u"prod.env");
  // The kind comes from the file name without its folder and without regard to case. A name such
  // as wendril.<environment>.json is a manifest, while other .json files are plain JSON.
  EXPECT_EQ(ConfigLoader::KindOf(u"/a/Wendril.Prod.JSON"), ConfigLayerKind::Manifest);
  EXPECT_EQ(ConfigLoader::KindOf(u"/a/.env.local"), ConfigLayerKind::EnvFile);
  EXPECT_EQ(ConfigLoader::KindOf(u"/a/config.WENDRIL"), ConfigLayerKind::Script);
  EXPECT_EQ(ConfigLoader::KindOf(u"/a/other.json"), ConfigLayerKind::Json);

  ConfigOptions options = InApp();
  // With no files listed, config.wendril is the script the loader would pick up by itself.
  EXPECT_TRUE(ConfigLoader::IsConfiguredScript(options, u"/app/config.wendril"));
  EXPECT_FALSE(ConfigLoader::IsConfiguredScript(options, u"/app/other.wendril"));
  options.Files = {u"extra.wendril?"};
  // The ? is dropped before comparing, and an environment's version of a listed script counts as
  // well.
  EXPECT_TRUE(ConfigLoader::IsConfiguredScript(options, u"/app/extra.prod.wendril"));
  // A space can't stand in an environment name, so this is not read as a version of extra.wendril.
  EXPECT_FALSE(ConfigLoader::IsConfiguredScript(options, u"/app/extra.pr od.wendril"));
  EXPECT_EQ(ConfigLoader::SettingsHome(options), u"extra.wendril");
  options.Files = {u".env"};
  // An env file is not named as the home of settings, so the general wording is used when nothing
  // else is listed.
  EXPECT_EQ(ConfigLoader::SettingsHome(options), u"a config file");
}

}  // namespace
}  // namespace Wendril::Core
