// Which tables a call such as @db may name and what a row of each holds, known at a point of
// a document: the tables the project's migrations make (and those only its models want),
// the steps of the document's own Migration block before the point, and the models in scope.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Language/Analysis/ColumnNames.h"
#include "Wendril.Language/Analysis/TypeShape.h"
#include "Wendril.Syntax/Expressions/ExprNodes.h"

namespace Wendril::Core {
class ProjectConfig;
}

namespace Wendril::Language {

class AnalysisFiles;
class DocumentAnalysis;

namespace Catalog {
class LanguageCatalog;
}

struct DataTables {
  // The argument named table, else the first argument when it has no name.
  static const Syntax::ArgumentNode* TableArgument(
      const std::vector<const Syntax::ArgumentNode*>& arguments);
  static const Syntax::ArgumentNode* TableArgument(
      const Syntax::NodeList<Syntax::ArgumentNode>& arguments);
  // A field whose shape (or item shape) is a record or a model's record: it links rows and is
  // not a column.
  static bool IsRelation(const FieldInfo& field);
  // A text literal's text without interpolation, or a bare identifier's name.
  static std::optional<std::u16string> Word(Syntax::ExprPtr node);
  // Table name to the fields of its columns, in order, at the source offset; `complete` is
  // false when something before the offset was not understood.
  static std::map<std::u16string, std::vector<FieldInfo>> Known(DocumentAnalysis& analysis,
                                                                int32_t offset, bool& complete);
  // A new map shape with the table's columns at the offset; without fields when the table is
  // not known.
  static TypeShape* Row(DocumentAnalysis& analysis, std::optional<std::u16string_view> table,
                        int32_t offset);
  // What the project's migration files make before the file at `path` (inside the migrations
  // folder, those whose script names sort before its own; anywhere else, all of them), and
  // the tables of the project's models that no migration makes. Files are read through
  // `files`; one that can't be read or holds no Migration block ends the replay, incomplete.
  static ColumnNames::TableState FromProject(const Core::ProjectConfig& project,
                                             const std::optional<std::u16string>& path,
                                             const AnalysisFiles& files,
                                             const Catalog::LanguageCatalog& catalog);
};

}  // namespace Wendril::Language
