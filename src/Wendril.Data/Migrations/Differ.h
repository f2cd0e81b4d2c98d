// The steps that turn one schema into another: tables and columns made, dropped, renamed and
// changed, indexes moved, in an order that keeps references and data intact. db diff, db
// status and building a database from the models use it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Data/Migrations/Step.h"

namespace Wendril::Data {

struct Differ {
  // (kind "table" or "column", the column's table or none, old name, new name) -> renamed.
  using RenameQuestion =
      std::function<bool(std::u16string_view kind, const std::optional<std::u16string>& table,
                         std::u16string_view from, std::u16string_view to)>;

  static std::vector<StepPtr> Diff(const Schema& current, const Schema& wanted,
                                   const RenameQuestion& renamed, bool owner_backfill);
  static std::u16string NameFor(const std::vector<StepPtr>& steps);
  static TableSpec Retargeted(const TableSpec& table,
                              const std::map<std::u16string, std::u16string>& renames);
  static std::vector<TableSpec> ByParents(std::vector<TableSpec> tables);
};

struct OwnerBackfill {
  static std::shared_ptr<RunStep> For(const std::u16string& table, const TableSpec& wanted,
                                      const std::vector<ColumnSpec>& vanished,
                                      const std::vector<ColumnSpec>& added, const Schema& schema);
  static std::u16string ToKey(const ColumnSpec& column);
};

}  // namespace Wendril::Data
