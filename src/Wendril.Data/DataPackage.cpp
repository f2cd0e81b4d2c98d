/*
 * Registers the database side of scripts: the db, sql and queries commands, the $db variable and
 * the transaction element, and then calls the registration of databases, queries and models. The
 * longest path is raw SQL: RunSql hands the text to Bind, which fetches a cut template, evaluates
 * its parts in the caller's scope and builds a statement whose values travel as parameters.
 * Templates are cached at three levels: a few recent ones per thread, a locked table per
 * interpreter, and finished text per dialect inside each template.
 */
#include "Wendril.Data/DataPackage.h"

#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <unordered_map>

#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Lowering.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/RefinedValue.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/DefaultDatabase.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Data/Query.h"
#include "Wendril.Data/RequestRules.h"
#include "Wendril.Data/Rows.h"
#include "Wendril.Data/SqlWriter.h"
#include "Wendril.Syntax/Markup/DecodedText.h"
#include "Wendril.Syntax/Metadata/AttributeInfo.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"

namespace Wendril::Data {

using Core::CallContext;
using Core::Value;
using Core::WendrilException;

DataPackage::DataPackage()
    : WendrilPackage(u"Wendril.Data",
                     u"Databases: models, a query builder, transactions and raw SQL, on SQLite, "
                     u"Postgres, MySQL and MariaDB.") {}

// Tests the unwrapped value but describes the one given, so the error shows what the caller
// passed. The text comes back trimmed, and text that is only blanks is refused like a value that
// isn't text.
std::u16string DataPackage::Word(const Value& given, std::u16string_view label) {
  const Value value = Core::Values::Unwrap(given);
  if (value.IsText()) {
    std::u16string text = DataText::Trim(value.TextView());
    if (!text.empty()) return text;
  }
  throw WendrilException(std::u16string(label) +
                             u" needs a column name, such as name or created_at, but got " +
                             Core::Values::Describe(given) + u".",
                         u"Argument");
}

std::int64_t DataPackage::Count(const Value& value, std::u16string_view label) {
  const double number = Core::Values::ToNumber(value, label);
  // NaN needs its own test because its comparison with 0 is false. A fraction fails on trunc: 2.5
  // becomes 2, which differs from 2.5.
  if (std::isnan(number) || number < 0 || std::trunc(number) != number) {
    throw WendrilException(std::u16string(label) + u" must be a whole number of 0 or more, not " +
                               Core::Values::ToStr(value) + u".",
                           u"Argument");
  }
  // Infinity gets past the test above, since trunc leaves it unchanged. This bound stops it before
  // the cast below, where a double outside the integer's range is undefined behaviour.
  if (number > static_cast<double>(Query::kMaxCount)) {
    throw WendrilException(std::u16string(label) + u" must be at most 9007199254740991, not " +
                               Core::Values::ToStr(value) + u".",
                           u"Argument");
  }
  return static_cast<std::int64_t>(number);
}

// Accepts a real database or the default one, which is resolved at each call here. dynamic_cast
// gives null both for a null pointer and for another type, so both end in the same error.
Database& DataPackage::DatabaseOf(const Value& value) {
  Core::HeapObject* object = value.Object();
  if (auto* db = dynamic_cast<Database*>(object)) return *db;
  if (auto* fallback = dynamic_cast<DefaultDatabase*>(object)) return fallback->Resolve();
  throw WendrilException(
      u"This needs a database, such as $db, but got " + Core::Values::Describe(value) + u".",
      u"Type");
}

// A query is handed back as the same object, so changes made through the result show in the
// caller's query. A model gives a new query at each call.
Ref<Query> DataPackage::QueryOf(const Value& value, CallContext& call) {
  if (auto* query = dynamic_cast<Query*>(value.Object())) return Ref<Query>(query);
  if (ModelInfo* model = ModelInfo::Of(value)) return model->NewQuery(call);
  throw WendrilException(
      u"This needs a query, such as @db('orders'), but got " + Core::Values::Describe(value) + u".",
      u"Type");
}

namespace {

// Raw SQL cut once per module and text: the literal pieces, each before the plan of a { } part
// (the last one after every part). Once bound with no list, the text and its parameter places
// never change for a dialect, so later statements take them as they are.
struct SqlTemplate {
  // Text comes before Part in the SQL. For a = {x} and b = {y} the pieces are "a = " with x, " and
  // b = " with y, and an empty text with no part.
  struct Piece {
    std::u16string Text;
    const Core::ExprPlan* Part = nullptr;
  };
  std::vector<Piece> Pieces;
  // The raw SQL as written, and the module it was cut for.
  std::u16string Written;
  // Compared by address along with the text, because each plan was lowered for one module.
  const Core::Module* From = nullptr;
  // The finished text for one dialect; read without a lock, replaced (rarely) under it.
  struct Fixed {
    const Dialect* For = nullptr;
    std::u16string Sql;
    std::vector<Placeholder> Places;
  };
  // Points at the entry made last, which lives in Made. Entries there are added and not removed,
  // so a reader still holding an older pointer keeps valid text while another thread stores a new
  // one.
  std::atomic<const Fixed*> Finished{nullptr};
  std::mutex Lock;
  std::vector<std::unique_ptr<const Fixed>> Made;
};

// A template used on more dialects than this keeps writing its text.
constexpr std::size_t kFixedDialects = 4;

// is_transparent here, together with equal_to<>, lets the table be searched with a string_view, so
// a lookup doesn't build a string first. It relies on equal text hashing the same as a string and
// as a view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view text) const noexcept {
    return std::hash<std::u16string_view>{}(text);
  }
};

// The templates of one interpreter, by module and text, and the plans of their parts by
// module and expression. Texts a script builds as it runs can be new at every statement, so a
// module's templates are dropped past a bound; the plans, which the module keeps, are reused.
constexpr std::size_t kTemplatesPerModule = 1024;
struct SqlTemplates {
  // Never reused in the process, unlike the address: the threads' recent templates name
  // their interpreter's templates by it.
  const std::uint64_t Id = NextId();
  static std::uint64_t NextId() {
    // Starts at 1, so the 0 of an unused RecentTemplate matches no interpreter. Relaxed order is
    // enough because only the uniqueness of each number matters.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  // Guards both Made and Plans. A finished template is read without it.
  std::mutex Lock;
  std::unordered_map<
      const Core::Module*,
      std::unordered_map<std::u16string, std::shared_ptr<SqlTemplate>, TextHash, std::equal_to<>>>
      Made;
  // Keyed by expression and not by whole text, so two statements that both hold {id} in one module
  // share a plan, and dropping the templates doesn't force lowering again.
  std::map<std::pair<const Core::Module*, std::u16string>, const Core::ExprPlan*> Plans;
};

// The pieces of raw SQL: `{{` and `}}` are braces, each `{ }` holds an expression (quotes
// inside it respected); `part` lowers one.
template <class Lower>
void Cut(std::u16string_view text, std::vector<SqlTemplate::Piece>& pieces, Lower part) {
  std::u16string pending;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Tested before a part can open, so {{ is always a literal brace here. A part that starts with
    // a brace of its own needs a space first, as in { {a: 1}.a }. A single } falls through below
    // as plain text.
    if ((c == u'{' || c == u'}') && i + 1 < text.size() && text[i + 1] == c) {
      pending += c;
      ++i;
      continue;
    }
    if (c != u'{') {
      pending += c;
      continue;
    }
    std::size_t end = i + 1;
    int depth = 1;
    char16_t quote = 0;
    for (; end < text.size(); ++end) {
      const char16_t d = text[end];
      // Inside quotes only the same quote character ends them, so the brace in {f("}")} doesn't
      // close the part.
      if (quote) {
        if (d == quote) quote = 0;
      } else if (d == u'"' || d == u'\'') {
        quote = d;
      } else if (d == u'{') {
        // Nested braces are counted: in { {a: 1}.a } the depth goes to 2, back to 1 after the
        // inner brace, and reaches 0 at the last one.
        ++depth;
      } else if (d == u'}' && --depth == 0) {
        break;
      }
    }
    if (depth > 0) {
      throw WendrilException(u"This @sql has a { without its }. Write {{ for a brace.", u"Syntax");
    }
    const std::u16string expression = DataText::Trim(text.substr(i + 1, end - i - 1));
    if (expression.empty()) {
      throw WendrilException(u"This @sql has an empty { }. Write {{ }} for braces.", u"Syntax");
    }
    pieces.push_back(SqlTemplate::Piece{std::move(pending), part(expression)});
    // A moved-from string has an unspecified value, so it is cleared before it collects the next
    // literal.
    pending.clear();
    // Rests on the closing brace; the loop's own increment then steps past it.
    i = end;
  }
  // Added even when its text is empty, so there is always at least one piece and exactly one more
  // piece than parts. Bind relies on both when it takes back() and when it counts parts.
  pieces.push_back(SqlTemplate::Piece{std::move(pending), nullptr});
}

// Shared: a statement keeps its template while its parts run, even when the module's
// templates are dropped meanwhile.
std::shared_ptr<SqlTemplate> TemplateIn(SqlTemplates& templates, CallContext& call,
                                        Core::Module& module, std::u16string_view text) {
  // Held while the text is cut, so two threads with the same new text make one template between
  // them. A text that fails to cut isn't stored and throws again at its next use.
  std::lock_guard guard(templates.Lock);
  auto& of_module = templates.Made[&module];
  if (auto found = of_module.find(text); found != of_module.end()) return found->second;
  auto made = std::make_shared<SqlTemplate>();
  made->Written = std::u16string(text);
  made->From = &module;
  Cut(text, made->Pieces, [&](const std::u16string& expression) {
    auto key = std::make_pair(static_cast<const Core::Module*>(&module), expression);
    if (auto found = templates.Plans.find(key); found != templates.Plans.end()) {
      return found->second;
    }
    auto kept = std::make_shared<Syntax::DecodedText>(Syntax::DecodedText::Plain(expression, 0));
    // Taken while the templates' lock is already held. Code that needs both must take them in this
    // order, or two threads can each wait for the other.
    std::lock_guard plans(module.RunPlansLock);
    module.KeepAlive(kept);
    Core::Lowering lowering(call.Owner, module);
    const Core::ExprPlan* plan = lowering.Expression(*kept);
    templates.Plans.emplace(std::move(key), plan);
    return plan;
  });
  // Reached only for a new text that was cut without an error. With 1024 templates held, the next
  // one empties the table and becomes its first entry; statements still using a dropped one hold
  // their own reference.
  if (of_module.size() >= kTemplatesPerModule) of_module.clear();
  of_module.emplace(std::u16string(text), made);
  return made;
}

// The templates this thread used last, so a statement run again in a loop finds its own
// without the table's lock and a hash of its text.
struct RecentTemplate {
  std::uint64_t Owner = 0;
  // Null until the slot is first used, and it keeps the template alive after the interpreter's
  // table has dropped it.
  std::shared_ptr<SqlTemplate> Made;
};
constexpr std::size_t kRecentTemplates = 4;
thread_local RecentTemplate recent_templates[kRecentTemplates];
// Counts up without a reset; its remainder by 4 picks the slot, so the fifth template replaces the
// first.
thread_local std::size_t next_recent = 0;

std::shared_ptr<SqlTemplate> TemplateOf(CallContext& call, Core::Module& module,
                                        std::u16string_view text) {
  static const std::size_t slot = Core::Interpreter::PackageSlot(u"Wendril.Data.SqlParts");
  auto& templates = *static_cast<SqlTemplates*>(call.Owner.PackageState(
      slot, [] { return std::static_pointer_cast<void>(std::make_shared<SqlTemplates>()); }));
  for (const RecentTemplate& recent : recent_templates) {
    // The order matters: the Id is compared first, because Made is null in an unused slot and is
    // only followed once the Id has matched.
    if (recent.Owner == templates.Id && recent.Made->From == &module &&
        SameText(recent.Made->Written, text)) {
      return recent.Made;
    }
  }
  std::shared_ptr<SqlTemplate> made = TemplateIn(templates, call, module, text);
  RecentTemplate& slot_now = recent_templates[next_recent++ % kRecentTemplates];
  slot_now.Owner = templates.Id;
  slot_now.Made = made;
  return made;
}

}  // namespace

SqlStatement DataPackage::Bind(CallContext& call, std::u16string_view text,
                               const Dialect& dialect) {
  // With no script scope nothing can be evaluated. Cutting still turns {{ and }} into single
  // braces, and a { } part throws, so what is left is one literal piece.
  if (!call.CallModule || !call.CallScope) {
    std::vector<SqlTemplate::Piece> pieces;
    Cut(text, pieces, [](const std::u16string&) -> const Core::ExprPlan* {
      throw WendrilException(u"@sql works out its { } parts in a script.", u"Syntax");
    });
    return SqlStatement::Plain(std::move(pieces.back().Text));
  }
  const std::shared_ptr<SqlTemplate> kept = TemplateOf(call, *call.CallModule, text);
  SqlTemplate& made = *kept;
  // A statement has a few parts: their values stay here, not on the heap.
  constexpr std::size_t kHeldParts = 8;
  const std::size_t parts = made.Pieces.size() - 1;
  std::array<Value, kHeldParts> held;
  // Stays empty for up to 8 parts, when the array above is used; with 9 or more, all values go
  // here and none in the array.
  std::vector<Value> more(parts > kHeldParts ? parts : 0);
  Value* values = parts > kHeldParts ? more.data() : held.data();
  bool lists = false;
  std::size_t evaluated = 0;
  // All parts run before any SQL is written, in the order they stand in the text, because the
  // choice of path below depends on whether one of them is a list.
  for (const SqlTemplate::Piece& piece : made.Pieces) {
    if (!piece.Part) continue;
    Value& value = values[evaluated++];
    value = call.Owner.Evaluate(*piece.Part, *call.CallScope, Core::EvalContext{call.CallModule});
    lists = lists || Core::Values::Unwrap(value).IsList();
  }
  // Pairs with the release store below, so a thread that sees the pointer also sees the finished
  // text and places behind it.
  const SqlTemplate::Fixed* fixed = made.Finished.load(std::memory_order_acquire);
  if (!lists && fixed && fixed->For == &dialect) {
    {
      SqlStatement statement;
      statement.Sql = fixed->Sql;
      statement.Places = fixed->Places;
      statement.Parameters.reserve(parts);
      // The parameters must be added in the order of the parts, since the stored places were made
      // by a run that wrote them in that order.
      for (std::size_t i = 0; i < parts; ++i) {
        statement.Parameters.push_back(Rows::ToDb(values[i], nullptr, dialect));
      }
      return statement;
    }
  }
  SqlWriter writer(dialect);
  std::size_t next = 0;
  for (const SqlTemplate::Piece& piece : made.Pieces) {
    writer.Text(piece.Text);
    if (!piece.Part) continue;
    const Value& value = values[next++];
    const Value seen = Core::Values::Unwrap(value);
    // A list becomes a bracketed group with one parameter per item: for id IN {ids} with 3 and 5,
    // the writer gets "(", 3, ", ", 5 and ")". The snapshot fixes the items, so the commas and the
    // closing bracket agree with one count.
    if (seen.IsList()) {
      const auto items = seen.As<Core::ListObject>()->Snapshot();
      // An empty pair of brackets isn't valid in many SQL dialects. id IN (NULL) is, and it
      // matches no row.
      if (items.empty()) writer.Text(u"(NULL)");
      for (std::size_t k = 0; k < items.size(); ++k) {
        writer.Text(k ? u", " : u"(");
        writer.Value(Rows::ToDb(items[k], nullptr, dialect));
        if (k + 1 == items.size()) writer.Text(u")");
      }
    } else {
      writer.Value(Rows::ToDb(value, nullptr, dialect));
    }
  }
  SqlStatement statement = writer.Build();
  // With a list the text depends on how many items it had, so only statements without one can be
  // kept for later runs.
  if (!lists) {
    std::lock_guard guard(made.Lock);
    // Counts entries, not distinct dialects: two threads, or a statement that alternates between
    // dialects, can add the same dialect twice. Once it is full, the pointer stays on the last
    // entry and other dialects go on writing their text.
    if (made.Made.size() < kFixedDialects) {
      made.Made.push_back(std::make_unique<const SqlTemplate::Fixed>(
          SqlTemplate::Fixed{&dialect, statement.Sql, statement.Places}));
      made.Finished.store(made.Made.back().get(), std::memory_order_release);
    }
  }
  return statement;
}

// The statement is bound for the dialect of the database that runs it. The as argument matters
// only when the result is a list, so a changed-row count comes back as it is.
Value DataPackage::RunSql(CallContext& call, Database& db, std::u16string_view text,
                          std::size_t as_position) {
  Value result = db.Run(&call.Owner, Bind(call, text, db.Kind()));
  const Value* as = call.Argument(as_position, u"as");
  if (!as || as->IsNull() || !result.IsList()) return result;
  return Core::Shapes::MapAsArgument(call, result, as_position, u"The rows");
}

namespace {

std::optional<std::u16string> ConnectionArgument(CallContext& call, std::size_t position) {
  const Value* given = call.Argument(position, u"connection");
  if (!given || given->IsNull()) return std::nullopt;
  return DataPackage::Word(*given, u"connection");
}

Value TableCommand(CallContext& call) {
  Database& db = Database::For(call, ConnectionArgument(call, 1));
  const Value* table = call.Argument(0, u"table");
  if (!table || table->IsNull()) return Value::Borrowed(&db);
  const std::u16string name = DataPackage::Word(*table, u"@db()");
  // SQL can't take a table name as a parameter, so the name is checked here, before a query holds
  // it.
  if (!DataText::IsName(name)) {
    throw WendrilException(u"'" + name + u"' isn't a table name: use letters, digits and _.",
                           u"Argument");
  }
  return Value::Object(MakeRef<Query>(db, name));
}

// The positions 0, 1 and 2 for text, as and connection must match the signature given to Register.
// Text that isn't a string is converted first, and a missing one becomes empty SQL.
Value SqlCommand(CallContext& call) {
  Database& db = Database::For(call, ConnectionArgument(call, 2));
  const Value* text = call.Argument(0, u"text");
  if (text && text->IsText()) return DataPackage::RunSql(call, db, text->TextView(), 1);
  return DataPackage::RunSql(call, db, text ? Core::Values::ToStr(*text) : u"", 1);
}

Value QueriesCommand(CallContext& call) { return Database::QueryLog(call.Owner); }

// A module without a directory uses the host's working folder, the same fallback as in the
// transaction element. DatabaseOf later turns this object into a real database.
Value DbVariable(Core::Interpreter& interpreter, Core::Module& module) {
  std::u16string folder =
      module.Directory.empty() ? interpreter.Host().WorkingFolder() : module.Directory;
  return Value::Object(MakeRef<DefaultDatabase>(interpreter.Host(), std::move(folder)));
}

// The connection is taken as written and trimmed, while retries is an expression evaluated once,
// before the transaction starts.
Core::ElementResult TransactionElement(Core::ElementRun& run) {
  std::optional<std::u16string> connection;
  if (const auto* attribute = run.Attribute(u"connection"); attribute && attribute->HasValue) {
    connection = DataText::Trim(attribute->Text);
  }
  const std::u16string folder =
      run.From.Directory.empty() ? run.Owner.Host().WorkingFolder() : run.From.Directory;
  Database& db = Database::For(&run.Owner.Host(), folder, connection);
  std::int32_t retries = 0;
  if (const auto* attribute = run.Attribute(u"retries"); attribute && attribute->HasValue) {
    const std::u16string hint =
        run.From.IsCode ? u"transaction retries:" : u"<transaction retries>";
    try {
      // Count allows values far above what 32 bits hold, so the limit of 1000 also makes the cast
      // fit: 5000 becomes 1000.
      const std::int64_t count = DataPackage::Count(run.Eval(*attribute), hint);
      // A handful of retries is what a busy database needs; more only waits longer.
      retries = static_cast<std::int32_t>(std::min<std::int64_t>(count, 1000));
    } catch (WendrilException& error) {
      // The error is caught by reference, so the location added here is still on it when the bare
      // throw passes it on.
      run.LocateAt(error, attribute);
      throw;
    }
  }
  Core::Completion flow = Core::Completion::Normal;
  db.InTransaction(
      &run.Owner,
      [&] {
        // Carries how the block ended out of the callback, so that the element can report it as
        // its own flow. If the block is run again, the last run's value is the one that stays.
        flow = run.RunChildren();
        return Value();
      },
      retries);
  Core::ElementResult result;
  result.Flow = flow;
  return result;
}

}  // namespace

namespace {
std::atomic<DataPackage::ElementsHook> migration_elements{nullptr};
}  // namespace

// Takes effect at the next Register, so it has to be called before the package is registered. The
// release here pairs with the acquire there.
void DataPackage::SetMigrationElements(ElementsHook hook) noexcept {
  migration_elements.store(hook, std::memory_order_release);
}

// The callbacks read arguments by position and by name, so a change to a signature or attribute
// name here must be made in the matching callback too.
void DataPackage::Register(Core::PackageBuilder& builder) {
  using Syntax::AttributeInfo;
  using Syntax::AttributeKind;
  Syntax::ElementInfo transaction;
  transaction.Name = u"transaction";
  transaction.Description =
      u"Runs its statements in a transaction: what they save is kept when the block ends, and "
      u"undone if anything in it fails (the error then carries on). A transaction inside another "
      u"is a savepoint, so only its own changes are undone.";
  transaction.Content = Syntax::ContentKind::Statements;
  transaction.Attributes = {
      AttributeInfo(u"retries", AttributeKind::Expression,
                    u"Tries the block again this many times when the database is busy or a "
                    u"deadlock stops it."),
      AttributeInfo(u"connection", AttributeKind::String,
                    u"The database connection, from database.connections in your config. "
                    u"Default: the default connection.")};
  builder.Element(std::move(transaction), &TransactionElement);

  Core::PackageBuilder::CommandOptions db;
  db.Help =
      u"A query on a table with no model (`@db('users')->where(active: 1)->get()` gives maps), or "
      u"with no table the database itself. connection names one from database.connections in "
      u"your config.";
  db.Result = u"any";
  db.KeepsWords = true;
  db.TakesMissing = true;
  builder.CommandWith(u"db", &TableCommand, u"table?, connection?", db);
  Core::PackageBuilder::CommandOptions sql;
  sql.Help =
      u"Runs raw SQL. Each { } in the text is worked out and sent as a parameter, never pasted "
      u"in; a query gives its rows as maps (as: shapes them to a type), any other statement how "
      u"many rows it changed.";
  sql.Result = u"any";
  sql.KeepsWords = true;
  builder.CommandWith(u"sql", &SqlCommand, u"text, as?, connection?", sql);
  Core::PackageBuilder::CommandOptions queries;
  queries.Help =
      u"The SQL statements this run has sent, oldest first (the last 1000), each as { sql, "
      u"bindings, database }.";
  queries.Result = u"list";
  builder.CommandWith(u"queries", &QueriesCommand, u"", queries);
  builder.Variable(u"db", &DbVariable);
  // Loaded once into a local, so the pointer tested is the one called even if another thread
  // changes it meanwhile.
  if (ElementsHook hook = migration_elements.load(std::memory_order_acquire)) hook(builder);
  RegisterDatabase(builder);
  RegisterQueries(builder);
  RegisterModels(builder);
  // unique: and exists: ask the database through the models.
  Core::TypeRules::SetDatabaseRule(&RequestRules::Check);
}

}  // namespace Wendril::Data
