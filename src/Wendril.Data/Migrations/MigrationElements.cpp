/*
 * Defines the elements a migration script is written with and turns each, as the interpreter
 * reaches it, into an entry in the current MigrationPlan. Register pairs every element with its
 * attributes and a handler, and the handlers find the plan through MigrationElements::Plan, which
 * throws when no migration is being read. Most handlers add one step; those inside CreateTable
 * fill plan.Table instead, which RunCreateTable opens before its children run and turns into a
 * single step afterwards. Column checks and builds the column for Field, AddField and ChangeField
 * alike. Handlers record steps without carrying them out, and a Run block is kept as a closure for
 * later.
 */
#include "Wendril.Data/Migrations/MigrationElements.h"

#include <algorithm>
#include <cmath>

#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Models/ModelNames.h"

namespace Wendril::Data {
namespace {

using Core::ElementResult;
using Core::ElementRun;
using Core::Value;
using Syntax::AttributeInfo;
using Syntax::AttributeKind;
using Syntax::ContentKind;
using Syntax::ElementInfo;

// Used in the error text alone; ColumnSpec::KindOf decides what is accepted. The list is written
// out twice more in ColumnAttributes, so a new type has to be added there too.
constexpr std::u16string_view kTypeWords =
    u"string, int, number, bool, date, email, handle, uuid, password, json, enum";

// The trimmed text of an attribute as written (the names here are literal), or none.
std::optional<std::u16string> Raw(const ElementRun& run, std::u16string_view name) {
  // An attribute written without a value counts as absent. The text is taken as it stands in the
  // script and is not evaluated.
  const Core::AttributePlan* attribute = run.Attribute(name);
  if (!attribute || !attribute->HasValue) return std::nullopt;
  return DataText::Trim(attribute->Text);
}

std::u16string Required(const ElementRun& run, std::u16string_view name) {
  // The interpreter refuses the element before its handler when one is missing.
  return Raw(run, name).value_or(u"");
}

// Builds the exception and leaves throwing to the caller, so the compiler can see at each call
// site that control ends there.
Core::WendrilException FailAt(const ElementRun& run, std::u16string_view attribute,
                              std::u16string message) {
  return run.FailAt(run.Attribute(attribute), std::move(message), u"Migration");
}

// Refuses a value that yields no names, so an index or key never gets an empty column list.
std::vector<std::u16string> Names(const ElementRun& run, std::u16string_view attribute) {
  std::vector<std::u16string> names = Syntax::NameList::Names(Required(run, attribute));
  if (names.empty()) {
    throw FailAt(run, attribute, std::u16string(attribute) + u" needs at least one column.");
  }
  return names;
}

// The reference points into the plan's open table and is good until RunCreateTable closes it, so
// it must not be kept past the handler.
TableSpec& InTable(ElementRun& run) {
  MigrationPlan& plan = MigrationElements::Plan(run);
  if (!plan.Table) {
    throw run.Fail(u"<" + std::u16string(run.Element.Name) + u"> goes inside a CreateTable.",
                   u"Migration");
  }
  return *plan.Table;
}

ElementResult Done() { return ElementResult{}; }

ElementResult RunMigration(ElementRun& run) {
  // Called for its check: outside a migration it throws here, before a child has run. The plan it
  // returns isn't needed.
  MigrationElements::Plan(run);
  ElementResult result;
  // The children's flow is handed back to the interpreter, unlike in CreateTable and Down, which
  // drop it.
  result.Flow = run.RunChildren();
  return result;
}

// Opens a table in the plan, lets the child elements fill it and adds the finished table as one
// step. The step comes after the children because it takes the table by value, with its columns,
// indexes and key complete.
ElementResult RunCreateTable(ElementRun& run) {
  MigrationPlan& plan = MigrationElements::Plan(run);
  TableSpec table;
  table.Name = Required(run, u"name");
  plan.Table = std::move(table);
  try {
    run.RunChildren();
  } catch (...) {
    // Without this a failed CreateTable would leave its half-built table open in the plan, and
    // InTable would go on accepting fields for it.
    plan.Table.reset();
    throw;
  }
  TableSpec made = std::move(*plan.Table);
  // A moved-from optional still holds a value, so it has to be reset for InTable to refuse a Field
  // placed after the table.
  plan.Table.reset();
  plan.Add(std::make_shared<CreateTableStep>(std::move(made)));
  return Done();
}

ElementResult RunField(ElementRun& run) {
  TableSpec& table = InTable(run);
  // Columns keep the order in which the Field elements are written. Column throws before anything
  // is appended if the element is wrong.
  table.Columns.push_back(MigrationElements::Column(run));
  return Done();
}

ElementResult RunIndex(ElementRun& run) {
  std::vector<std::u16string> columns = Names(run, u"columns");
  TableSpec& table = InTable(run);
  // Without the attribute, unique is false. The same default applies in AddIndex and DropIndex.
  table.Indexes.push_back(TableIndex{u"", std::move(columns), run.Flag(u"unique", false)});
  return Done();
}

ElementResult RunKey(ElementRun& run) {
  TableSpec& table = InTable(run);
  // Assigned, not appended, so the last Key element in a table decides. A single-column key can
  // instead be given by the key flag on its Field.
  table.Key = Names(run, u"columns");
  return Done();
}

// The plan is fetched before make runs, so an element used outside a migration is reported as such
// before its attributes are looked at.
template <class Make>
ElementResult AddStep(ElementRun& run, Make make) {
  MigrationPlan& plan = MigrationElements::Plan(run);
  plan.Add(make());
  return Done();
}

ElementResult RunDropTable(ElementRun& run) {
  return AddStep(run, [&] { return std::make_shared<DropTableStep>(Required(run, u"name")); });
}

ElementResult RunRenameTable(ElementRun& run) {
  return AddStep(run, [&] {
    return std::make_shared<RenameTableStep>(Required(run, u"from"), Required(run, u"to"));
  });
}

// The column goes through the same checks as a Field in CreateTable, so both accept and refuse the
// same attributes.
ElementResult RunAddField(ElementRun& run) {
  return AddStep(run, [&] {
    std::u16string table = Required(run, u"table");
    return std::make_shared<AddColumnStep>(std::move(table), MigrationElements::Column(run));
  });
}

ElementResult RunDropField(ElementRun& run) {
  return AddStep(run, [&] {
    return std::make_shared<DropColumnStep>(Required(run, u"table"), Required(run, u"name"));
  });
}

ElementResult RunRenameField(ElementRun& run) {
  return AddStep(run, [&] {
    return std::make_shared<RenameColumnStep>(Required(run, u"table"), Required(run, u"from"),
                                              Required(run, u"to"));
  });
}

// The column is described from this element alone and nothing is read from the present one. An
// attribute left out takes its default, so omitting optional gives a column spec with Optional
// false.
ElementResult RunChangeField(ElementRun& run) {
  return AddStep(run, [&] {
    std::u16string table = Required(run, u"table");
    return std::make_shared<ChangeColumnStep>(std::move(table), MigrationElements::Column(run));
  });
}

// The two elements read the same attributes and differ in the step they make, chosen at compile
// time. The lambda names StepPtr as its return type so that both forms hand AddStep the same type.
template <bool kAdd>
ElementResult RunIndexStep(ElementRun& run) {
  return AddStep(run, [&]() -> StepPtr {
    std::u16string table = Required(run, u"table");
    std::vector<std::u16string> columns = Names(run, u"columns");
    const bool unique = run.Flag(u"unique", false);
    if constexpr (kAdd) {
      return std::make_shared<AddIndexStep>(std::move(table), std::move(columns), unique);
    } else {
      return std::make_shared<DropIndexStep>(std::move(table), std::move(columns), unique);
    }
  });
}

ElementResult RunSql(ElementRun& run) {
  return AddStep(run, [&] {
    // The SQL is kept as written, spaces and all.
    const Core::AttributePlan* up = run.Attribute(u"up");
    // A down attribute without a value is treated like a missing one, so the step carries no SQL
    // for undoing. One with a value is kept exactly as written.
    const Core::AttributePlan* down = run.Attribute(u"down");
    return std::make_shared<SqlStep>(
        up ? up->Text : u"",
        down && down->HasValue ? std::optional<std::u16string>(down->Text) : std::nullopt);
  });
}

// Makes a step whose body is the element's children, to be run when the step is carried out and
// not while the script is read.
ElementResult RunRun(ElementRun& run) {
  return AddStep(run, [&] {
    auto step = std::make_shared<RunStep>();
    step->Interpreter = &run.Owner;
    // The line is worked out now from the element's offset in the module and stored with the step.
    step->Line = run.From.PositionOf(run.Element.Offset).first;
    // The block runs later, among the steps: it keeps the scope it stands in alive until then.
    Core::Interpreter* owner = &run.Owner;
    Core::Module* module = &run.From;
    const Core::ElementPlan* element = &run.Element;
    Core::ScopeRef scope(&run.In);
    // Everything is captured by value because run is gone when the body is called. The
    // interpreter, module and element are plain pointers, so they must outlive the step; only the
    // scope is held by the closure itself.
    step->Body = [owner, module, element, scope] {
      // A fresh run over the same element and scope stands in for the one that has ended. Running
      // the children goes past this handler, so the block doesn't add itself as a step again.
      ElementRun later(*owner, *module, *element, *scope, ElementResult{});
      later.RunChildren();
    };
    return step;
  });
}

ElementResult RunDown(ElementRun& run) {
  MigrationPlan& plan = MigrationElements::Plan(run);
  // Checked before emplace, which would otherwise throw away the steps of the first block.
  if (plan.Down) throw run.Fail(u"A migration has one Down block.", u"Migration");
  // Down has a value from here on even if the block turns out empty, so an empty block can be told
  // from a missing one.
  plan.Down.emplace();
  plan.InDown = true;
  try {
    run.RunChildren();
  } catch (...) {
    // InDown is true just while the children run. It is cleared on failure as well, so the plan
    // isn't left marked as inside the block.
    plan.InDown = false;
    throw;
  }
  plan.InDown = false;
  return Done();
}

// Shorthand for the tables of attributes below. The type is an optional hint about the values that
// fit, such as "table" or a list of words separated by bars.
AttributeInfo A(std::u16string name, AttributeKind kind, std::u16string description,
                bool required = false, std::optional<std::u16string> type = std::nullopt) {
  AttributeInfo info(std::move(name), kind, std::move(description), required);
  info.Type = std::move(type);
  // Table and column names are taken as written: braces in them are never { } parts.
  if (kind == AttributeKind::String) info.Literal = true;
  return info;
}

// An attribute that holds a list of names. It is built through A as a String, so its names are
// literal too, and NameList is what sets it apart.
AttributeInfo Names(std::u16string name, std::u16string description, bool required,
                    std::optional<std::u16string> type) {
  AttributeInfo info =
      A(std::move(name), AttributeKind::String, std::move(description), required, std::move(type));
  info.NameList = true;
  return info;
}

// Shared by the elements that describe a column. The phrase completes the table attribute's
// description: "to add it to" gives "The table to add it to." It is not used when with_table is
// false.
std::vector<AttributeInfo> ColumnAttributes(bool with_table, std::u16string_view phrase,
                                            bool existing_field) {
  std::vector<AttributeInfo> list;
  if (with_table) {
    list.push_back(A(u"table", AttributeKind::String, u"The table " + std::u16string(phrase) + u".",
                     true, u"table"));
  }
  // ChangeField names a column that already exists, so its name gets the hint of the table's
  // fields. For Field and AddField the name is new and gets none.
  list.push_back(A(u"name", AttributeKind::String, u"The column's name.", true,
                   existing_field ? std::optional<std::u16string>(u"table.fields") : std::nullopt));
  list.push_back(A(u"type", AttributeKind::String,
                   u"string, int, number, bool, date, email, handle, uuid, password, json or enum "
                   u"(with values:). Each database stores it the way models do.",
                   true, u"string|int|number|bool|date|email|handle|uuid|password|json|enum"));
  // max and default are expressions, which Column evaluates when the element runs; the String
  // attributes are read as plain text.
  list.push_back(A(u"max", AttributeKind::Expression,
                   u"The most characters a string may have: varchar(max)."));
  list.push_back(Names(u"values",
                       u"The words an enum column may hold: [member, admin], or the enum it takes "
                       u"them from: NoteColor.",
                       false, std::nullopt));
  list.push_back(A(u"optional", AttributeKind::Bool, u"Lets the column be empty (null)."));
  list.push_back(A(u"default", AttributeKind::Expression,
                   u"What the database fills in when a row doesn't give it: 'member', 0, true."));
  list.push_back(A(u"key", AttributeKind::Bool, u"true makes it the table's key."));
  list.push_back(A(u"auto", AttributeKind::Bool,
                   u"true on an int key: the database numbers the rows itself."));
  // A foreign key is described by three attributes that belong together: Column ignores
  // references_column and on_delete when references is not given.
  list.push_back(A(u"references", AttributeKind::String,
                   u"A foreign key: the table the column points to.", false, u"table"));
  list.push_back(A(u"references_column", AttributeKind::String,
                   u"The column it points to there, the table's key by default.", false,
                   u"references.fields"));
  list.push_back(A(u"on_delete", AttributeKind::String,
                   u"What deleting the row it points to does: cascade (the default for a required "
                   u"column), set_null (the default for one that may be null) or restrict.",
                   false, u"cascade|set_null|restrict"));
  return list;
}

// With its own table attribute, the columns are hinted from that table's fields; inside
// CreateTable they come from the fields being declared around it.
std::vector<AttributeInfo> IndexAttributes(bool with_table) {
  std::vector<AttributeInfo> list;
  if (with_table) list.push_back(A(u"table", AttributeKind::String, u"The table.", true, u"table"));
  list.push_back(Names(u"columns", u"The columns, in order: [status, created_at].", true,
                       with_table ? u"table.fields[]" : u"CreateTable.fields[]"));
  list.push_back(A(u"unique", AttributeKind::Bool,
                   u"Stops two rows from having the same values: Index(columns: [email], "
                   u"unique)."));
  return list;
}

// Indents just the first line of the example, so a longer one has to bring the indentation of its
// remaining lines itself.
std::u16string Wrapped(std::u16string_view inner) {
  return u"<Wendril.Migration>\n  " + std::u16string(inner) + u"\n</Wendril.Migration>";
}

// Gathers what the package needs to know about one element and hands it over with its handler. The
// context is set to Script for every element declared here.
void Declare(Core::PackageBuilder& builder, std::u16string name, std::u16string description,
             ContentKind content, std::u16string example, bool holds_steps,
             std::vector<AttributeInfo> attributes, Core::ElementHandler handler,
             std::optional<std::vector<std::u16string>> parents) {
  ElementInfo info;
  info.Name = std::move(name);
  info.Description = std::move(description);
  info.Content = content;
  info.Example = std::move(example);
  info.HoldsSteps = holds_steps;
  info.Attributes = std::move(attributes);
  info.Context = Syntax::ElementContext::Script;
  info.Parents = std::move(parents);
  builder.Element(std::move(info), handler);
}

}  // namespace

MigrationPlan& MigrationElements::Plan(ElementRun& run) {
  Core::WendrilHost& host = run.Owner.Host();
  // The cast gives null both when the host has no such item and when the item is of another type,
  // and either way the checks below choose the message.
  if (auto plan = std::dynamic_pointer_cast<MigrationPlan>(host.Item(kMigrationItem))) {
    return *plan;
  }
  // This item tells a step element inside a running Run block from one in a script run on its own.
  // It is looked at after the plan, so it matters only when no plan is present.
  if (host.Item(kMigrationRunningItem)) {
    throw run.Fail(std::u16string(run.Element.Name) +
                       u" goes beside Run { }, not inside it: a Run block holds the code that "
                       u"runs between the steps.",
                   u"Migration");
  }
  throw run.Fail(u"A migration runs with wendril db migrate (or db rollback), not on its own.",
                 u"Migration");
}

// Decides from the text alone whether values names an enum or lists words. "NoteColor" and
// "Note.Color" can name an enum; "[low, high]", "low" and "a.b.c" can't.
bool MigrationElements::IsEnumName(std::u16string_view text) {
  const std::u16string trimmed = DataText::Trim(text);
  if (trimmed.empty() || trimmed.front() == u'[') return false;
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  // Goes one past the last character so that the end of the text closes the final part. In
  // "Note.Color" the dot at 4 yields "Note" and the end at 10 yields "Color". The parts are views
  // into trimmed and must not outlive it.
  for (std::size_t i = 0; i <= trimmed.size(); ++i) {
    if (i == trimmed.size() || trimmed[i] == u'.') {
      parts.emplace_back(std::u16string_view(trimmed).substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() > 2) return false;
  for (std::u16string_view part : parts) {
    if (!Syntax::ModelNames::IsName(part)) return false;
  }
  // Two valid names are enough whatever their case, while a single one needs a capital A to Z, so
  // that a lone lower-case word is read as a list of one. A single part is the whole trimmed text,
  // known not to be empty, so its first character exists.
  return parts.size() == 2 || (parts[0][0] >= u'A' && parts[0][0] <= u'Z');
}

std::vector<std::u16string> MigrationElements::ColumnWords(ElementRun& run) {
  const std::u16string text = Raw(run, u"values").value_or(u"");
  // Listed words are parsed as text and never evaluated, so member and admin need not exist as
  // names in the script.
  if (!IsEnumName(text)) return Syntax::NameList::Names(text);
  // The name is resolved in the script's scope, and anything but an enum type is refused. The
  // words come in the order the enum gives its members.
  const Value value = Core::Values::Unwrap(run.Eval(u"values"));
  if (auto* type = dynamic_cast<Core::EnumType*>(value.Object())) {
    return type->Members();
  }
  throw FailAt(run, u"values",
               u"values: names an enum (values: NoteColor) or lists the words (values: [low, "
               u"high]); " +
                   text + u" isn't an enum.");
}

// Builds a column from the element's attributes and throws at the offending attribute when they
// don't fit together. Nothing is written to the plan, so a failure here leaves no partial column
// behind.
ColumnSpec MigrationElements::Column(ElementRun& run) {
  ColumnSpec column;
  const std::u16string type = Required(run, u"type");
  const auto kind = ColumnSpec::KindOf(type);
  if (!kind) {
    throw FailAt(run, u"type",
                 u"'" + type + u"' isn't a column type. Use " + std::u16string(kTypeWords) + u".");
  }
  column.Kind = *kind;
  std::vector<std::u16string> words;
  // The words are read whatever the type, so a wrong enum name is reported for other types as
  // well. They are stored further down for an enum column alone.
  if (run.Attribute(u"values") && run.Attribute(u"values")->HasValue) words = ColumnWords(run);
  if (column.Kind == ColumnKind::Enum && words.empty()) {
    throw FailAt(run, u"values", u"An enum column needs its values: values: [member, admin].");
  }
  if (const auto* max = run.Attribute(u"max"); max && max->HasValue) {
    const Value value = run.Eval(*max);
    // Fractions are cut off: 200.7 gives 200, and 0.5 gives 0 and is refused. Something other than
    // a number becomes 0 and is refused as well.
    const double number = value.IsNumber() ? std::trunc(value.AsNumber()) : 0;
    // Written as a negation so that NaN, for which every comparison is false, is refused too.
    if (!(number >= 1)) {
      throw FailAt(run, u"max", u"max should be a number of characters, more than 0.");
    }
    // Converting a double outside the range of the integer type is undefined in C++, so larger
    // values are capped first: 3000000000 becomes 2147483647.
    column.Max = number > 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(number);
  }
  if (const auto* given = run.Attribute(u"default"); given && given->HasValue) {
    const Value value = Core::Values::Unwrap(run.Eval(*given));
    if (!value.IsText() && !value.IsNumber() && !value.IsBool()) {
      throw FailAt(run, u"default", u"A default is text, a number, true or false.");
    }
    if (column.Kind == ColumnKind::Enum) {
      const std::u16string text = value.IsText() ? std::u16string(value.TextView()) : u"";
      // An enum's default must be text and match one of the words exactly. With the words low and
      // high, 'low' passes, while 'Low' and the number 1 are refused.
      if (!value.IsText() || std::find(words.begin(), words.end(), text) == words.end()) {
        std::u16string list;
        for (const std::u16string& word : words) list += (list.empty() ? u"" : u", ") + word;
        throw FailAt(run, u"default",
                     u"'" + Core::Values::ToStr(value) + u"' isn't one of this column's values: " +
                         list + u".");
      }
    }
    column.Default = value;
  }
  column.Key = run.Flag(u"key", false);
  column.Auto = run.Flag(u"auto", false);
  // Both conditions must hold: a key of type string with auto is refused, and so is an int with
  // auto but without key.
  if (column.Auto && (!column.Key || column.Kind != ColumnKind::Integer)) {
    throw FailAt(run, u"auto", u"auto numbers the rows of an int key: type: int, key, auto.");
  }
  const auto references = Raw(run, u"references");
  std::optional<std::u16string> on_delete = Raw(run, u"on_delete");
  // Scripts write set_null, but the column spec holds the form with a space, "set null", which the
  // check below compares with. The words cascade and restrict have no underscore and stay as they
  // are.
  if (on_delete) std::replace(on_delete->begin(), on_delete->end(), u'_', u' ');
  const bool optional = run.Flag(u"optional", false);
  if (on_delete == u"set null" && !optional) {
    throw FailAt(run, u"on_delete",
                 u"on_delete: set_null needs a column that may be empty (optional).");
  }
  column.Name = Required(run, u"name");
  // A key column is never optional, even when the element says so.
  column.Optional = optional && !column.Key;
  // An email column without a max gets 254, while one that gives max: 100 keeps 100. It has to
  // come after max has been read.
  if (!column.Max && column.Kind == ColumnKind::Email) column.Max = 254;
  if (column.Kind == ColumnKind::Enum) column.Values = std::move(words);
  // The reference is stored as a whole or not at all. References_column stays unset when it isn't
  // given, leaving the choice of column to whoever uses the spec.
  if (references && !references->empty()) {
    column.References = *references;
    column.ReferencesColumn = Raw(run, u"references_column");
    column.OnDelete = on_delete;
  }
  return column;
}

void MigrationElements::Register(Core::PackageBuilder& builder) {
  // The parents most elements share: a step may stand directly in a Migration or in its Down
  // block, while Field, Index and Key belong in a CreateTable.
  const std::vector<std::u16string> top = {u"Migration", u"Down"};
  const std::vector<std::u16string> in_table = {u"CreateTable"};
  Declare(builder, u"Migration",
          u"A migration file, in database/migrations: the steps that change the tables, run in "
          u"order by wendril db migrate and undone by wendril db rollback. wendril db diff writes "
          u"them from the models.",
          ContentKind::Statements,
          u"<Wendril.Migration>\n  <AddField table=\"users\" name=\"bio\" type=\"string\" "
          u"optional=\"true\" />\n</Wendril.Migration>",
          true, {}, &RunMigration, std::nullopt);
  // Its children are declarations for the table and not steps of their own, yet it is registered
  // as holding steps, like Migration and Down.
  Declare(builder, u"CreateTable",
          u"Makes a table, with a Field for each column, its Index lines and a Key of two columns "
          u"if it has one.",
          ContentKind::Statements,
          Wrapped(u"<CreateTable name=\"posts\">\n    <Field name=\"id\" type=\"int\" key=\"true\" "
                  u"auto=\"true\" />\n    <Field name=\"title\" type=\"string\" max=\"200\" />\n  "
                  u"</CreateTable>"),
          true, {A(u"name", AttributeKind::String, u"The table's name.", true)}, &RunCreateTable,
          top);
  Declare(builder, u"Field", u"A column of the table CreateTable makes.", ContentKind::Empty,
          u"<Wendril.Migration>\n  <CreateTable name=\"users\">\n    <Field name=\"email\" "
          u"type=\"email\" />\n  </CreateTable>\n</Wendril.Migration>",
          false, ColumnAttributes(false, u"", false), &RunField, in_table);
  Declare(builder, u"Index", u"An index of the table CreateTable makes.", ContentKind::Empty,
          u"<Wendril.Migration>\n  <CreateTable name=\"orders\">\n    <Field name=\"status\" "
          u"type=\"string\" />\n    <Field name=\"created_at\" type=\"date\" />\n    <Index "
          u"columns=\"status, created_at\" />\n  </CreateTable>\n</Wendril.Migration>",
          false, IndexAttributes(false), &RunIndex, in_table);
  // The hint points at the fields of the surrounding CreateTable, since the key's columns are
  // declared beside it.
  Declare(builder, u"Key",
          u"A key of two or more columns, for the table CreateTable makes: a pivot table's.",
          ContentKind::Empty,
          u"<Wendril.Migration>\n  <CreateTable name=\"post_tag\">\n    <Field name=\"post_id\" "
          u"type=\"int\" />\n    <Field name=\"tag_id\" type=\"int\" />\n    <Key "
          u"columns=\"post_id, tag_id\" />\n  </CreateTable>\n</Wendril.Migration>",
          false,
          {Names(u"columns", u"The columns: [post_id, tag_id].", true, u"CreateTable.fields[]")},
          &RunKey, in_table);
  Declare(builder, u"DropTable", u"Drops a table and its rows. Rollback makes it again, empty.",
          ContentKind::Empty, Wrapped(u"<DropTable name=\"sessions\" />"), false,
          {A(u"name", AttributeKind::String, u"The table.", true, u"table")}, &RunDropTable, top);
  // The old name is hinted from the existing tables; the new one gets no hint because no table has
  // it yet. RenameField does the same with the table's fields.
  Declare(builder, u"RenameTable", u"Renames a table. Foreign keys that point to it follow.",
          ContentKind::Empty, Wrapped(u"<RenameTable from=\"people\" to=\"users\" />"), false,
          {A(u"from", AttributeKind::String, u"The table's name now.", true, u"table"),
           A(u"to", AttributeKind::String, u"Its new name.", true)},
          &RunRenameTable, top);
  Declare(builder, u"AddField",
          u"Adds a column to a table. A required column needs a default when the table has rows.",
          ContentKind::Empty,
          Wrapped(u"<AddField table=\"users\" name=\"bio\" type=\"string\" optional=\"true\" />"),
          false, ColumnAttributes(true, u"to add it to", false), &RunAddField, top);
  Declare(builder, u"DropField", u"Drops a column, with its indexes. Rollback adds it back, empty.",
          ContentKind::Empty, Wrapped(u"<DropField table=\"users\" name=\"nickname\" />"), false,
          {A(u"table", AttributeKind::String, u"The table.", true, u"table"),
           A(u"name", AttributeKind::String, u"The column.", true, u"table.fields")},
          &RunDropField, top);
  Declare(builder, u"RenameField", u"Renames a column, keeping its rows.", ContentKind::Empty,
          Wrapped(u"<RenameField table=\"users\" from=\"nick\" to=\"handle\" />"), false,
          {A(u"table", AttributeKind::String, u"The table.", true, u"table"),
           A(u"from", AttributeKind::String, u"The column's name now.", true, u"table.fields"),
           A(u"to", AttributeKind::String, u"Its new name.", true)},
          &RunRenameField, top);
  Declare(builder, u"ChangeField",
          u"Changes a column to the one described: its type, whether it may be null, its default "
          u"or what it references. The rows are kept.",
          ContentKind::Empty,
          Wrapped(u"<ChangeField table=\"users\" name=\"bio\" type=\"string\" max=\"500\" "
                  u"optional=\"true\" />"),
          false, ColumnAttributes(true, u"the column is in", true), &RunChangeField, top);
  // AddIndex and DropIndex share their attributes, so dropping an index takes the same columns and
  // uniqueness that were given when it was added.
  Declare(builder, u"AddIndex", u"Adds an index to a table.", ContentKind::Empty,
          Wrapped(u"<AddIndex table=\"orders\" columns=\"status, created_at\" />"), false,
          IndexAttributes(true), &RunIndexStep<true>, top);
  Declare(builder, u"DropIndex", u"Drops the index on these columns.", ContentKind::Empty,
          Wrapped(u"<DropIndex table=\"orders\" columns=\"status\" />"), false,
          IndexAttributes(true), &RunIndexStep<false>, top);
  Declare(builder, u"Sql",
          u"SQL to run as it is, for what the other steps can't do. db diff doesn't see what it "
          u"changes, and rollback needs its down: to undo it.",
          ContentKind::Empty,
          Wrapped(u"<Sql up=\"UPDATE users SET active = TRUE\" down=\"UPDATE users SET active = "
                  u"FALSE\" />"),
          false,
          {A(u"up", AttributeKind::String, u"The SQL that migrates.", true),
           A(u"down", AttributeKind::String, u"The SQL that undoes it.")},
          &RunSql, top);
  // Takes statements but is not marked as holding steps, because its children are ordinary code. A
  // step element placed inside is refused by MigrationElements::Plan when the block runs.
  Declare(builder, u"Run",
          u"Wendril that runs at its place among the steps, in the migration's transaction: to "
          u"move rows into a table or column made above it before an old one is dropped. db diff "
          u"can't see what it does, and rollback needs a Down block to undo it.",
          ContentKind::Statements,
          Wrapped(u"<Run>\n    <do>@db('users')->where(name: '')->update(name: 'Guest')</do>\n  "
                  u"</Run>"),
          false, {}, &RunRun, top);
  // Its parent is Migration alone and not the shared list, which would allow one Down inside
  // another.
  Declare(builder, u"Down",
          u"The steps that undo the migration, run by wendril db rollback in place of undoing each "
          u"step.",
          ContentKind::Statements,
          u"<Wendril.Migration>\n  <Sql up=\"...\" />\n  <Down>\n    <Sql up=\"...\" />\n  "
          u"</Down>\n</Wendril.Migration>",
          true, {}, &RunDown, std::vector<std::u16string>{u"Migration"});
}

}  // namespace Wendril::Data
