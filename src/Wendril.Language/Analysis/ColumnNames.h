// Which tables and columns exist at a point of a project's migration history, from the
// migration files' markup alone (no database, no script run): the steps of a Migration block
// replayed in order up to the point, on top of what earlier files made.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax {
class MarkupDocument;
class MarkupElement;
}  // namespace Wendril::Syntax

namespace Wendril::Language {

// One column of a table as known at a point.
struct TableColumn {
  std::u16string Name;
  // The canonical word of a known column kind (int for a written integer), else the written
  // word; none when the step writes no type.
  std::optional<std::u16string> Type;
  bool operator==(const TableColumn&) const = default;
};

class ColumnNames {
 public:
  struct TableState {
    std::map<std::u16string, std::vector<TableColumn>> Tables;
    // Tables begun by an added column without their creation seen: only those columns are known.
    std::set<std::u16string> Partial;
    // Tables that some migration creates (the others come from models).
    std::set<std::u16string> Migrated;
    // False when something before the point was not understood, so tables may be missing.
    bool Complete = true;
    bool SawSql = false;
  };

  // The document's Migration block (Migration or Wendril.Migration, at the top or under the
  // code form's file root), or null.
  static const Syntax::MarkupElement* MigrationOf(const Syntax::MarkupDocument& document);
  // Applies the steps of the block that end before the offset; a step holding the offset ends
  // the walk, a CreateTable holding it first giving all its fields, a Down block holding it
  // its own steps before the offset. Other Down blocks are left out.
  static void Replay(const Syntax::MarkupElement& block, int32_t offset, TableState& state);
  // A wholly quoted text without its quotes (escapes decoded), other text trimmed; none when
  // empty.
  static std::optional<std::u16string> Unquote(std::u16string_view text);
  static std::optional<std::u16string> TypeWord(const Syntax::MarkupElement& step);
  // The Field children of a CreateTable, in order.
  static std::vector<TableColumn> FieldsOf(const Syntax::MarkupElement& table);
};

}  // namespace Wendril::Language
