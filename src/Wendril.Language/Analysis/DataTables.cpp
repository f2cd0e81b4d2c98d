/*
 * Works out which tables can be named at a point of a document and what a row of each holds.
 * FromProject builds the part that comes from the project's files: it replays the migrations in
 * script name order, then adds the tables of models that no migration has made. Known starts from
 * the project's state when the analysis offers one, replays the document's own Migration block up
 * to the offset, and lets the models in scope override the result. Row turns one of those tables
 * into a map shape. The order matters throughout, as each layer is laid over the one before.
 */
#include "Wendril.Language/Analysis/DataTables.h"

#include <algorithm>
#include <utility>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Language/Analysis/AnalysisFiles.h"
#include "Wendril.Language/Analysis/Analyzer.h"
#include "Wendril.Language/Analysis/DocumentAnalysis.h"
#include "Wendril.Language/Analysis/Scope.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Models/ModelNames.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Language {

using Syntax::ArgumentNode;
using Syntax::MarkupElement;

namespace {

// An argument named table wins wherever it stands. Otherwise only the very first argument can be
// the table, and only when unnamed: in (limit: 5, users) the first one is named, so the answer is
// null.
template <class Arguments>
const ArgumentNode* TableOf(const Arguments& arguments) {
  for (const ArgumentNode* argument : arguments) {
    if (argument->Name && *argument->Name == u"table") return argument;
  }
  if (!arguments.empty() && !arguments.front()->Name) return arguments.front();
  return nullptr;
}

// What a row read from a column of this kind holds: drivers give numbers, text and true or
// false; other kinds (dates, json, e-mail addresses, ...) are not judged.
TypeShape* ColumnShape(DocumentAnalysis& analysis, const std::optional<std::u16string>& word) {
  // An unknown shape stands for "not judged": a column without a type, or of a kind such as a
  // date, gets it. The word int becomes number, so an int column and a number column have the same
  // shape.
  if (!word) return TypeShape::Unknown();
  const std::u16string_view type = *word == u"int" ? u"number" : std::u16string_view(*word);
  if (type != u"number" && type != u"string" && type != u"bool") return TypeShape::Unknown();
  auto* shape = analysis.New<TypeShape>(std::u16string(type));
  shape->Declared = true;
  return shape;
}

// Unlike the values of migration steps, this one is passed on as written, without unquoting or
// trimming. None means that the attribute is absent; an empty one gives an empty text.
std::optional<std::u16string_view> Raw(const MarkupElement& element, std::u16string_view name) {
  const std::u16string_view* value = element.GetAttributeValue(name);
  if (!value) return std::nullopt;
  return std::u16string_view(*value);
}

// The table a model of another file asks for: its key, then its fields that are columns (a
// field whose type names a model, written with a capital, links rows instead).
std::pair<std::u16string, std::vector<TableColumn>> ModelTable(const MarkupElement& model) {
  const std::u16string name(Syntax::Trimming::Trim(Raw(model, u"name").value_or(u"")));
  std::vector<TableColumn> columns;
  const std::u16string key = Syntax::ModelNames::KeyOf(Raw(model, u"key"));
  for (const Analyzer::ModelFieldType& field : Analyzer::ModelFieldTypes(model)) {
    const std::u16string bare = Syntax::TypeText::WithoutOptional(
        TypeInference::WithoutTypeArguments(Syntax::Trimming::Trim(field.Type)));
    // With the type arguments and the optional mark gone, the first letter decides: a field of
    // type Post is a link and left out, while one of type string stays as a column.
    if (bare.empty() || (bare.front() >= u'A' && bare.front() <= u'Z')) continue;
    columns.push_back(
        {field.Name, Syntax::ModelNames::ColumnWordOf(Syntax::ModelNames::KindOf(bare))});
  }
  if (std::none_of(columns.begin(), columns.end(),
                   [&](const TableColumn& column) { return column.Name == key; })) {
    // A model that doesn't list its key as a field still has that column, so it is put first as an
    // int. A key the model declares itself keeps its own type and place.
    columns.insert(columns.begin(), TableColumn{key, u"int"});
  }
  return {Syntax::ModelNames::TableOf(Raw(model, u"table"), name), std::move(columns)};
}

}  // namespace

const ArgumentNode* DataTables::TableArgument(const std::vector<const ArgumentNode*>& arguments) {
  return TableOf(arguments);
}

const ArgumentNode* DataTables::TableArgument(
    const Syntax::NodeList<Syntax::ArgumentNode>& arguments) {
  return TableOf(arguments);
}

bool DataTables::IsRelation(const FieldInfo& field) {
  const TypeShape* shape = field.Shape;
  // A list is judged by its items, one level deep, so a list of records is a relation just as a
  // single record is. An item shape may be missing, hence the second null check below.
  if (shape && shape->Type() == u"list") shape = shape->Element();
  return shape && ((shape->Keyword() && *shape->Keyword() == u"record") || shape->Table());
}

std::optional<std::u16string> DataTables::Word(Syntax::ExprPtr node) {
  if (!node) return std::nullopt;
  if (const auto* literal = node->As<Syntax::LiteralNode>()) {
    // A literal with interpolation has no fixed text before it runs, so it can't name a table
    // here.
    if (literal->Kind != Syntax::LiteralKind::String || literal->Template || literal->BlockTag)
      return std::nullopt;
    return std::u16string(literal->Text);
  }
  if (const auto* identifier = node->As<Syntax::IdentifierNode>())
    return std::u16string(identifier->Name);
  return std::nullopt;
}

std::map<std::u16string, std::vector<FieldInfo>> DataTables::Known(DocumentAnalysis& analysis,
                                                                   int32_t offset, bool& complete) {
  ColumnNames::TableState state;
  if (analysis.ReadsProject && analysis.ProjectTables) {
    // Copied, because the replay below changes the state while the project's own must stay as it
    // is for the next call.
    if (const ColumnNames::TableState* project = analysis.ProjectTables()) state = *project;
  }
  if (const MarkupElement* block = ColumnNames::MigrationOf(*analysis.Markup)) {
    ColumnNames::Replay(*block, offset, state);
    // Raw SQL before the offset may have made or dropped any table, so a name missing from the
    // result proves nothing.
    if (state.SawSql) state.Complete = false;
  }
  complete = state.Complete;
  std::map<std::u16string, std::vector<FieldInfo>> known;
  for (const auto& [table, columns] : state.Tables) {
    // Only the added columns of such a table are known; listing it would make its other columns
    // look as if they didn't exist.
    if (state.Partial.count(table)) continue;
    std::vector<FieldInfo>& fields = known[table];
    for (const TableColumn& column : columns) {
      FieldInfo field(column.Name, ColumnShape(analysis, column.Type));
      field.WrittenType = column.Type;
      fields.push_back(std::move(field));
    }
  }
  if (!analysis.RootScope) return known;
  // A model's table is its record's fields, whatever the migrations say of it.
  for (const Symbol* symbol : analysis.RootScope->Innermost(offset)->VisibleAt(offset, false)) {
    const TypeShape* shape = symbol->Shape;
    // Only a model whose record has fields can describe a table. Any other symbol, or a model
    // without fields, leaves the columns from the migrations in place.
    if (!shape || !shape->Keyword() || *shape->Keyword() != u"model" || !shape->Instance ||
        shape->Instance->Fields.empty()) {
      continue;
    }
    const TypeShape& record = *shape->Instance;
    const std::u16string table =
        record.Table().value_or(Syntax::ModelNames::TableOf(std::nullopt, symbol->Name));
    std::vector<FieldInfo>& fields = known[table];
    // The entry may already hold columns from migrations; they are dropped rather than merged, so
    // the model's fields alone remain.
    fields.clear();
    for (const auto& entry : record.Fields) {
      if (!IsRelation(entry.Value)) fields.push_back(entry.Value);
    }
  }
  return known;
}

TypeShape* DataTables::Row(DocumentAnalysis& analysis, std::optional<std::u16string_view> table,
                           int32_t offset) {
  // An absent or unknown table still gives a map, just without fields, so callers get a shape to
  // work with in each case.
  auto* row = analysis.New<TypeShape>(u"map");
  if (!table) return row;
  bool complete = true;
  const std::map<std::u16string, std::vector<FieldInfo>> known = Known(analysis, offset, complete);
  auto found = known.find(std::u16string(*table));
  if (found == known.end()) return row;
  for (const FieldInfo& field : found->second) row->Fields.Set(field.Name, field);
  return row;
}

ColumnNames::TableState DataTables::FromProject(const Core::ProjectConfig& project,
                                                const std::optional<std::u16string>& path,
                                                const AnalysisFiles& files,
                                                const Catalog::LanguageCatalog& catalog) {
  // Gives null for a file that can't be read; migrations and models each decide below what that
  // means for them.
  auto parse = [&](const std::u16string& file) -> std::shared_ptr<Syntax::MarkupDocument> {
    std::optional<std::u16string> text = files.Read(file);
    if (!text) return nullptr;
    auto source = std::make_shared<const Syntax::SourceText>(std::move(*text));
    return Analyzer::Parse(source, file,
                           static_cast<int32_t>(Syntax::MarkupParser::KindFromPath(file)), catalog);
  };

  ColumnNames::TableState state;
  const std::u16string own = path ? Core::ProjectConfig::FullPath(*path) : u"";
  const std::u16string folder =
      Core::ProjectConfig::FullPath(project.Root + u"/" + project.PathFor(u"migrations"));
  // The slash at the end keeps a neighbour such as migrations_old from passing as the migrations
  // folder. Without a path the document counts as outside it, and the scripts are not cut off by
  // name.
  const bool migration = !own.empty() && own.starts_with(folder + u"/");
  const std::u16string own_name = Core::ProjectConfig::ScriptName(own);
  std::vector<std::u16string> scripts;
  try {
    scripts = files.FilesIn(project, {project.PathFor(u"migrations")});
  } catch (const std::exception&) {
    // A migrations folder that can't be listed gives no tables, and says so.
    state.Complete = false;
    return state;
  }
  // The script name sets the order in which steps build on each other, whatever folder a file is
  // in. The full path breaks ties, so equal names still come in a fixed order.
  std::sort(scripts.begin(), scripts.end(), [](const std::u16string& a, const std::u16string& b) {
    const std::u16string na = Core::ProjectConfig::ScriptName(a);
    const std::u16string nb = Core::ProjectConfig::ScriptName(b);
    return na != nb ? na < nb : a < b;
  });
  for (const std::u16string& script : scripts) {
    // The document's own steps are left to Known, which replays them up to the offset; here they
    // would all be applied, past the offset too.
    if (script == own) continue;
    // For a migration named 0003, a script named 0002 is replayed and 0004 is not, as it runs
    // later. One with the very same name is left out too.
    if (migration && !(Core::ProjectConfig::ScriptName(script) < own_name)) continue;
    const std::shared_ptr<Syntax::MarkupDocument> document = parse(script);
    const MarkupElement* block = document ? ColumnNames::MigrationOf(*document) : nullptr;
    if (!block) {
      // Later steps build on what this file would have made, so the replay ends here and the state
      // says that tables may be missing.
      state.Complete = false;
      break;
    }
    // No step ends past this offset, so the whole block is applied, except for its Down blocks.
    ColumnNames::Replay(*block, INT32_MAX, state);
  }
  // Raw SQL of earlier files runs at migrate time, not here: only this file's own counts.
  state.SawSql = false;

  std::vector<std::u16string> models;
  try {
    models = files.ModelFiles(project);
  } catch (const std::exception&) {
    // The tables gathered from migrations are still returned, but the state is marked as
    // incomplete.
    state.Complete = false;
    return state;
  }
  for (const std::u16string& file : models) {
    // The models of the document itself are left to Known, which reads them from its scope.
    if (file == own) continue;
    const std::shared_ptr<Syntax::MarkupDocument> document = parse(file);
    if (!document) continue;
    for (const MarkupElement* element : document->DescendantElements()) {
      if (element->Name != u"model" && element->Name != u"Wendril.Model") continue;
      // A mixin adds no table here, nor does a model with a connection attribute, whatever that
      // attribute's value is.
      if (Syntax::FlagText::Read(Raw(*element, u"mixin")).value_or(false) ||
          Raw(*element, u"connection")) {
        continue;
      }
      auto [table, columns] = ModelTable(*element);
      // An entry already there stays untouched, so a table the migrations know keeps their
      // columns, and of two models with the same table the first one read counts.
      state.Tables.try_emplace(std::move(table), std::move(columns));
    }
  }
  return state;
}

}  // namespace Wendril::Language
