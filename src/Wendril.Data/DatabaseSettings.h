// The resolved settings of one database connection: its name, dialect, client connection
// string, a description for messages and, for SQLite, the file or the shared in-memory
// database. Resolved from the `database` configuration, `DATABASE_URL` or the built-in
// default "sqlite:data/app.sqlite"; `Database::For` resolves them at every use.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Data/ServerAddress.h"

namespace Wendril::Core {
class WendrilHost;
}

namespace Wendril::Data {

class Dialect;

struct DatabaseSettings {
  std::u16string Name;
  const Dialect* Kind = nullptr;
  std::u16string ConnectionString;
  std::u16string Where;
  std::optional<std::u16string> File;
  bool SharedMemory = false;

  // What resolving reads besides the folder and the connection name: the project's database
  // section and the two environment variables. Equal sources resolve to equal settings, so a
  // caller may keep what it resolved while they stay the same.
  struct Sources {
    Core::Value Section;
    std::optional<std::u16string> Url;
    std::optional<std::u16string> DataRoot;
    bool Same(const Sources& other) const {
      return Section.SameAs(other.Section) && Url == other.Url && DataRoot == other.DataRoot;
    }
  };
  static Sources SourcesOf(Core::WendrilHost* host, std::u16string_view folder);

  // `name` none means the default connection. `Config` errors.
  static DatabaseSettings Resolve(Core::WendrilHost* host, std::u16string_view folder,
                                  const std::optional<std::u16string>& name);
  static DatabaseSettings FromOptions(std::u16string_view name, const Core::Value& options,
                                      std::u16string_view root);
  struct Located {
    std::u16string Driver;
    std::optional<std::u16string> Location;
    bool HasUrl = false;
  };
  static Located Location(std::u16string_view name, const Core::Value& options);
  static DatabaseSettings Server(std::u16string_view name, const Dialect& dialect,
                                 const ServerAddress& address);
  static DatabaseSettings Sqlite(std::u16string_view name, std::u16string_view location,
                                 std::u16string_view root);
  static std::u16string ConnectionValue(std::u16string_view text);
  // The project's SQLite files (a path may come more than once), so the web server never
  // serves them.
  static std::vector<std::u16string> LocalFiles(std::u16string_view folder,
                                                const Core::Value* settings);
};

}  // namespace Wendril::Data
