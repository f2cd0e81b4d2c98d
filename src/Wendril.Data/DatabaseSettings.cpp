/*
 * Turns a project folder and a connection name into the dialect, connection string and description
 * a database handle works with. Resolve takes an options map from the configuration, or wraps
 * DATABASE_URL or the built-in url in one. FromOptions splits that map with Location, looks up the
 * dialect and hands over to Sqlite or Server. SourcesOf and LocalFiles read the same configuration
 * without building settings, one for comparison and one to list files. Project roots and SQLite
 * paths are remembered in two process-wide tables, each behind its own mutex.
 */
#include "Wendril.Data/DatabaseSettings.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/EnvironmentMap.h"
#include "Wendril.Core/Runtime/Interpreter/HostConfig.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

using Core::Value;
using Core::WendrilException;

// Must name the same file as kDefaultFile: this one serves a project with nothing configured, the
// other a SQLite connection that gives no location, and LocalFiles lists the default by
// kDefaultFile alone.
constexpr std::u16string_view kDefaultUrl = u"sqlite:data/app.sqlite";
constexpr std::u16string_view kDefaultFile = u"data/app.sqlite";

std::u16string ExampleUrls() {
  return u"sqlite:data/app.sqlite or postgres://user:password@" +
         std::u16string(ServerAddress::kLoopback) + u"/app";
}

std::filesystem::path PathOf(std::u16string_view text) {
  return std::filesystem::path(Syntax::Utf8::Encode(text));
}
// Normalizes by text alone, without touching the disk: "a/./b/../c" becomes "a/c", and symbolic
// links are not followed.
std::u16string TextOf(const std::filesystem::path& path) {
  return Syntax::Utf8::Decode(path.lexically_normal().string());
}

// The folder of the project file above `folder`, or `folder` itself. Every statement resolves
// its connection, so the walk up the folders is remembered per folder (a bounded table: a
// project file made while the process runs is seen by folders asked about afterwards).
std::u16string RootOf(std::u16string_view folder) {
  static std::mutex lock;
  static std::unordered_map<std::u16string, std::u16string> roots;
  {
    std::lock_guard guard(lock);
    // Returns a copy made under the lock, since another thread may clear the table right
    // afterwards.
    if (auto found = roots.find(std::u16string(folder)); found != roots.end()) return found->second;
  }
  std::u16string root(folder);
  // The walk runs outside the lock, so slow disk access doesn't hold up other threads. Two threads
  // may both look up a new folder; emplace then keeps the entry that came first.
  if (auto file = Core::ProjectConfig::Find(folder)) root = TextOf(PathOf(*file).parent_path());
  std::lock_guard guard(lock);
  // Enough for the folders of one program's scripts; a server of many projects starts over.
  if (roots.size() >= 1024) roots.clear();
  roots.emplace(std::u16string(folder), root);
  return root;
}

// A null host means there is no interpreter environment to ask, so the process's own variables are
// read.
std::optional<std::u16string> Environment(Core::WendrilHost* host, std::u16string_view name) {
  if (host) return Core::EnvironmentMap::Lookup(*host, name);
  return Core::ProcessEnvironment::Get(name);
}

std::u16string DataPath(Core::WendrilHost* host, std::u16string_view root,
                        std::u16string_view path) {
  return Core::AppFolders::ProjectDataPath(
      root, path, [host](std::u16string_view name) { return Environment(host, name); });
}

// Gives null when `database` is missing or isn't a map, the same value Resolve uses without a
// host, so callers handle one "nothing configured" case.
Value DatabaseSection(Core::WendrilHost& host, std::u16string_view folder) {
  auto config = Core::HostConfig::For(host, folder);
  config->EnsureLoaded();
  const Value database = config->Member(u"database");
  return database.IsMap() ? database : Value();
}

// Shapes a bare url like a configured connection's options, so it goes through the same parsing.
// An absent url is stored as null.
Value SingleUrl(std::optional<std::u16string> url) {
  Ref<Core::MapObject> map = Core::MapObject::Make();
  map->Set(u"url", url ? Value::Text(*url) : Value());
  return Value::Object(std::move(map));
}

}  // namespace

DatabaseSettings::Sources DatabaseSettings::SourcesOf(Core::WendrilHost* host,
                                                      std::u16string_view folder) {
  Sources sources;
  if (host) sources.Section = DatabaseSection(*host, folder);
  sources.Url = Environment(host, u"DATABASE_URL");
  sources.DataRoot = Environment(host, u"WENDRIL_PROJECT_DATA_ROOT");
  return sources;
}

// Tries the configured connections first. DATABASE_URL and the built-in url count only when no
// connections are configured and the wanted name is `main`.
DatabaseSettings DatabaseSettings::Resolve(Core::WendrilHost* host, std::u16string_view folder,
                                           const std::optional<std::u16string>& name) {
  const std::u16string root = RootOf(folder);
  const Value database = host ? DatabaseSection(*host, folder) : Value();
  std::u16string wanted;
  if (name) {
    wanted = *name;
  } else {
    const Value fallback = DataText::Entry(database, u"default");
    wanted = fallback.IsNull() ? u"main" : Core::Values::ToStr(fallback);
  }
  const Value connections = DataText::Entry(database, u"connections");
  std::vector<std::u16string> names;
  if (connections.IsMap()) {
    // Names are gathered before the lookup because an unknown name needs them for its suggestion,
    // and an empty list is what opens the way to DATABASE_URL.
    for (const auto& entry : connections.As<Core::MapObject>()->Snapshot()) {
      names.push_back(Core::Values::ToStr(entry.Key));
    }
    const Value options = DataText::Entry(connections, wanted);
    if (options.IsMap()) return FromOptions(wanted, options, root);
  }
  if (names.empty() && wanted == u"main") {
    std::optional<std::u16string> url = Environment(host, u"DATABASE_URL");
    // A blank variable counts as unset; otherwise it would be rejected as a url without a driver.
    if (!url || DataText::Trim(*url).empty()) url = std::u16string(kDefaultUrl);
    return FromOptions(u"main", SingleUrl(url), root);
  }
  // Also reached when the wanted entry exists but isn't a map, and when `main` is wanted while
  // just other connections are configured: DATABASE_URL isn't tried then.
  std::u16string message = u"There is no database connection called '" + wanted + u"'.";
  if (auto close = Syntax::Spelling::Closest(wanted, names)) {
    message += u" Did you mean " + *close + u"?";
  }
  message += u" Add it to your config under database.connections." + wanted +
             u", with a url such as sqlite:data/" + wanted + u".sqlite.";
  throw WendrilException(std::move(message), u"Config");
}

// A url wins over the separate fields. "sqlite:data/app.sqlite" gives driver "sqlite" and location
// "data/app.sqlite"; without a url, `file` is preferred to `database`, and a missing driver means
// sqlite.
DatabaseSettings::Located DatabaseSettings::Location(std::u16string_view name,
                                                     const Value& options) {
  Located located;
  if (auto url = DataText::Field(options, u"url")) {
    // Splits at the first colon, so "sqlite::memory:" gives driver "sqlite" and location
    // ":memory:". A bare ":memory:" has its colon at 0 and is refused.
    const std::size_t colon = url->find(u':');
    if (colon == std::u16string::npos || colon == 0) {
      throw WendrilException(u"The url of the '" + std::u16string(name) +
                                 u"' database connection should start with the database, such "
                                 u"as " +
                                 ExampleUrls() + u", not '" + *url + u"'.",
                             u"Config");
    }
    located.Driver = Syntax::TextCase::ToLowerAscii(url->substr(0, colon));
    std::u16string rest = url->substr(colon + 1);
    if (rest.starts_with(u"//")) rest.erase(0, 2);
    located.Location = std::move(rest);
    located.HasUrl = true;
    return located;
  }
  auto driver = DataText::Field(options, u"driver");
  located.Driver = driver ? Syntax::TextCase::ToLowerAscii(*driver) : u"sqlite";
  located.Location = DataText::Field(options, u"file");
  if (!located.Location) located.Location = DataText::Field(options, u"database");
  return located;
}

DatabaseSettings DatabaseSettings::FromOptions(std::u16string_view name, const Value& options,
                                               std::u16string_view root) {
  const Located located = Location(name, options);
  const Dialect* dialect = Dialect::ForDriver(located.Driver);
  if (!dialect) {
    std::u16string message = u"'" + located.Driver + u"' isn't a database Wendril.Data knows.";
    const std::vector<std::u16string> known = {u"sqlite", u"postgres", u"mysql", u"mariadb"};
    if (auto close = Syntax::Spelling::Closest(located.Driver, known)) {
      message += u" Did you mean " + *close + u"?";
    }
    message +=
        u" Use sqlite, postgres, mysql or mariadb, with a url such as " + ExampleUrls() + u".";
    throw WendrilException(std::move(message), u"Config");
  }
  // A default port of 0 marks a dialect that works on a file. Its location may be blank, as in
  // "sqlite:", and then means the default file.
  if (dialect->DefaultPort() == 0) {
    std::u16string location = located.Location ? DataText::Trim(*located.Location) : u"";
    if (location.empty()) location = kDefaultFile;
    return Sqlite(name, location, root);
  }
  // With a url, the address is parsed from what follows the driver; without one, it is read from
  // the options themselves, and Located.Location is not used.
  const ServerAddress address =
      located.HasUrl
          ? ServerAddress::Parse(name, located.Location.value_or(u""), dialect->DefaultPort())
          : ServerAddress::From(name, options, dialect->DefaultPort());
  return Server(name, *dialect, address);
}

DatabaseSettings DatabaseSettings::Sqlite(std::u16string_view name, std::u16string_view location,
                                          std::u16string_view root) {
  DatabaseSettings settings;
  settings.Name = std::u16string(name);
  settings.Kind = Dialect::ForDriver(u"sqlite");
  if (location == u":memory:") {
    // Stable within the process for equal roots, so every handle of the connection in one
    // project reaches one in-memory database.
    const std::size_t hash = std::hash<std::u16string_view>{}(root)&0x7fffffffffffffffULL;
    const std::u16string memory =
        u"wendril-" + std::u16string(name) + u"-" + Syntax::Utf8::Decode(std::to_string(hash));
    settings.ConnectionString = u"Data Source=" + memory + u";Mode=Memory;Cache=Shared";
    settings.Where = u"memory";
    settings.SharedMemory = true;
    return settings;
  }
  // The path is the same for the same root and location while the process runs.
  static std::mutex lock;
  static std::unordered_map<std::u16string, std::u16string> paths;
  // The line break keeps pairs distinct: root "/a" with "bc" and root "/ab" with "c" would
  // otherwise share one key.
  const std::u16string key = std::u16string(root) + u"\n" + std::u16string(location);
  std::u16string path;
  {
    std::lock_guard guard(lock);
    if (auto found = paths.find(key); found != paths.end()) path = found->second;
  }
  // An empty path doubles as "not found". The path is worked out with a null host, so it depends
  // on the process environment and not on a host's, which is why the key holds no host.
  if (path.empty()) {
    path = DataPath(nullptr, root, location);
    std::lock_guard guard(lock);
    if (paths.size() >= 1024) paths.clear();
    paths.emplace(key, path);
  }
  // The path is always quoted, with inner quotes doubled, so a semicolon or an equals sign in a
  // folder name can't end the value early.
  std::u16string quoted;
  for (char16_t c : path) {
    quoted += c;
    if (c == u'"') quoted += u'"';
  }
  settings.ConnectionString = u"Data Source=\"" + quoted + u"\";Mode=ReadWriteCreate";
  settings.Where = path;
  settings.File = path;
  return settings;
}

DatabaseSettings DatabaseSettings::Server(std::u16string_view name, const Dialect& dialect,
                                          const ServerAddress& address) {
  // Every dialect other than postgres gets the MySQL client's key names.
  const bool mysql = dialect.Name() != u"postgres";
  std::vector<std::pair<std::u16string, std::u16string>> parts;
  parts.emplace_back(mysql ? u"Server" : u"Host", address.Host);
  parts.emplace_back(u"Port", DataText::Number(address.Port));
  if (address.Database) parts.emplace_back(u"Database", *address.Database);
  if (address.User) parts.emplace_back(mysql ? u"User ID" : u"Username", *address.User);
  if (address.Password) parts.emplace_back(u"Password", *address.Password);
  // Extra options override the address parts: a part with the same name in any letter case is
  // removed before the option is added. With "Port" 5432 and an option "port" of 6000, only
  // port=6000 remains. A repeated option likewise keeps its last value.
  for (const auto& [option, value] : address.Options) {
    const std::u16string lower = Syntax::TextCase::ToLowerAscii(option);
    std::erase_if(parts, [&](const auto& part) {
      return Syntax::TextCase::ToLowerAscii(part.first) == lower;
    });
    parts.emplace_back(option, value);
  }
  DatabaseSettings settings;
  settings.Name = std::u16string(name);
  settings.Kind = &dialect;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) settings.ConnectionString += u';';
    settings.ConnectionString += parts[i].first + u"=" + ConnectionValue(parts[i].second);
  }
  // Where is meant for messages and leaves the password out, giving for example
  // "app@db:5432/shop".
  if (address.User) settings.Where = *address.User + u"@";
  settings.Where += address.Host + u":" + DataText::Number(address.Port);
  if (address.Database) settings.Where += u"/" + *address.Database;
  return settings;
}

// Quotes a value when it holds a semicolon, quote or equals sign, or starts or ends with white
// space, which Trim reveals by emptying that single character. a;b"c becomes "a;b""c", while an
// empty value stays as it is.
std::u16string DatabaseSettings::ConnectionValue(std::u16string_view text) {
  const bool plain = text.find_first_of(u";\"'=") == std::u16string_view::npos &&
                     (text.empty() || (DataText::Trim(text.substr(0, 1)).size() == 1 &&
                                       DataText::Trim(text.substr(text.size() - 1)).size() == 1));
  if (plain) return std::u16string(text);
  std::u16string out = u"\"";
  for (char16_t c : text) {
    out += c;
    if (c == u'"') out += u'"';
  }
  return out + u"\"";
}

std::vector<std::u16string> DatabaseSettings::LocalFiles(std::u16string_view folder,
                                                         const Value* settings) {
  const std::u16string root = RootOf(folder);
  std::vector<std::u16string> files;
  // The default file is listed whatever the configuration says, both directly under the root and
  // where DataPath places it, the path Sqlite opens.
  files.push_back(TextOf(PathOf(root) / PathOf(kDefaultFile)));
  files.push_back(DataPath(nullptr, root, kDefaultFile));
  Value database;
  // `settings` is the whole configuration, not its database section. When it is null, a host is
  // made here just to load the project's configuration.
  if (settings) {
    database = DataText::Entry(*settings, u"database");
  } else {
    auto host = Core::WendrilHost::Text();
    database = DatabaseSection(*host, folder);
  }
  std::vector<Value> connections;
  const Value listed = DataText::Entry(database, u"connections");
  // An empty map counts as no connections, as it does in Resolve, so DATABASE_URL is looked at
  // instead.
  if (listed.IsMap() && listed.As<Core::MapObject>()->Count() > 0) {
    for (const auto& entry : listed.As<Core::MapObject>()->Snapshot()) {
      connections.push_back(entry.Item);
    }
  } else {
    connections.push_back(SingleUrl(Core::ProcessEnvironment::Get(u"DATABASE_URL")));
  }
  for (const Value& options : connections) {
    if (!options.IsMap()) continue;
    // The name serves only the error text here. A url without a driver throws from this call too,
    // so the listing fails as a whole rather than leaving a file out.
    const Located located = Location(u"main", options);
    if (located.Driver != u"sqlite" && located.Driver != u"sqlite3") continue;
    std::u16string file = located.Location ? DataText::Trim(*located.Location) : u"";
    if (file.empty()) file = kDefaultFile;
    // An in-memory database has no file to list.
    if (file == u":memory:") continue;
    std::filesystem::path path = PathOf(file);
    files.push_back(TextOf(path.is_absolute() ? path : PathOf(root) / path));
    files.push_back(DataPath(nullptr, root, file));
  }
  return files;
}

}  // namespace Wendril::Data
