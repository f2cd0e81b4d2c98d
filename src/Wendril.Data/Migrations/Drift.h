// Whether a project's models still match the tables its migrations make, from the files alone:
// the change each drifted model's table needs, the model field behind every column, and the
// migration file that last wrote each column. The analyzer reads it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Wendril.Data/Column.h"

namespace Wendril::Data {

class Migrator;

struct ModelColumn {
  // "<Model>.<column>".
  std::u16string Field;
  // The field's type as written, without its trailing "?"; none for a foreign-key column.
  std::optional<std::u16string> FieldType;
  std::optional<std::u16string> Type;
  // An enum column's words (shared, compared by identity); null for every other kind.
  std::shared_ptr<const std::vector<std::u16string>> Words;

  bool Equals(const ModelColumn& other) const;
};

class Drift {
 public:
  using ColumnKey = std::pair<std::u16string, std::u16string>;

  struct Found {
    // Model name to the change its table needs; only drifted models.
    std::map<std::u16string, std::u16string> Models;
    // (table, column) to what the model wants there.
    std::map<ColumnKey, ModelColumn> Columns;
    // (table, column) to the path of the migration file that last wrote the column.
    std::map<ColumnKey, std::u16string> LastWriters;
  };

  // The drift of the project the path (a file or a folder) lies in; cached while no migration
  // script, model script or the project file has been written. Never throws.
  static std::shared_ptr<const Found> Read(const std::u16string& path);
  static std::optional<ModelColumn> ModelColumnFor(const std::u16string& path,
                                                   const std::u16string& table,
                                                   const std::u16string& column);
  static std::optional<std::u16string> LastWriterOf(const std::u16string& path,
                                                    const std::u16string& table,
                                                    const std::u16string& column);
  static bool HasModelTable(const std::u16string& path, const std::u16string& table);
  // Replays every migration and compares each model's table; no cache, and it may throw.
  static Found Find(Migrator& migrator);
  static std::optional<std::u16string> TypeWordOf(ColumnKind kind);
};

}  // namespace Wendril::Data
