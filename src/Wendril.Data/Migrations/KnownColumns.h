// What a project's migration files have made by the time a given file runs, worked out from the
// files alone (no database): tables with their columns and indexes, plus the tables the models
// want that no migration makes. The editor offers and checks column names with it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Wendril::Data {

class Migrator;

struct KnownColumn {
  std::u16string Name;
  // The word of the column's kind.
  std::u16string Type;
  bool operator==(const KnownColumn&) const = default;
};

struct KnownIndex {
  std::vector<std::u16string> Columns;
  bool Unique = false;
  bool operator==(const KnownIndex&) const = default;
};

struct KnownTables {
  std::map<std::u16string, std::vector<KnownColumn>> Tables;
  // False when an earlier migration file or the models could not be read or replayed, so
  // tables may be missing.
  bool Complete = true;
  // Model name to its table.
  std::map<std::u16string, std::u16string> ModelTables;
  // The tables the replayed migrations make (the others come from the models).
  std::set<std::u16string> Migrated;
  std::map<std::u16string, std::vector<KnownIndex>> Indexes;
  bool operator==(const KnownTables&) const = default;
};

struct KnownColumns {
  // The tables known before the script at this path runs: inside the migrations folder, those
  // the earlier migrations make; anywhere else, those all of them make. Never throws.
  static std::shared_ptr<const KnownTables> Before(const std::u16string& path);
  // Whether the path lies inside the folder (exact text comparison).
  static bool InFolder(std::u16string_view path, std::u16string_view folder);

  // One line per file, "<path>|<last write time in 100 ns ticks since the year 1>": equal
  // while none of the files has been written.
  static std::string Fingerprint(const std::vector<std::u16string>& paths);
  // The project file at or above the folder, and a migrator for it; none when there is no
  // project or it can't be read.
  struct Project {
    std::u16string File;
    std::unique_ptr<Migrator> Migrations;
  };
  static std::optional<Project> Open(const std::u16string& folder);
};

}  // namespace Wendril::Data
