/*
 * Runs the wendril db commands. DbCommand::Run parses the arguments, finds the project and reads
 * the environment, then packs the writers, prompt, arguments and a Migrator into one Context,
 * which Dispatch hands to the function for the subcommand. Those functions leave the database work
 * to the Migrator and report on it; Printing has to set its handlers before a migration or
 * rollback starts for the SQL and timings to show. Exit code 1 means a refusal or an error thrown
 * on the way, 2 a usage mistake found by the checks or an unreadable project file, and seeding
 * passes on a failing script's own code.
 */
#include "Wendril.Data/Migrations/DbCommand.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "Wendril.Core/CliReference.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/CliPrompt.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/JsonWriter.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Migrations/Differ.h"
#include "Wendril.Data/Migrations/Migrator.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Convert/ScriptConverter.h"
#include "Wendril.Syntax/Text/NameCase.h"
#include "Wendril.Syntax/Text/NumberFormat.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Cli {
namespace {

using Data::AppliedMigration;
namespace DataText = Data::DataText;
using Data::MigrationFile;
using Data::Migrator;

using Output::CliOutput;

constexpr std::u16string_view kCommand = u"db";

// Holds references and owns nothing, so all that it names must outlive it; Run declares those
// objects ahead of it.
struct Context {
  Output::TextWriter& Out;
  Output::TextWriter& Err;
  CliOutput& Shown;
  CliOutput& Errors;
  Output::CliPrompt& Prompt;
  const Output::CliArgs& Args;
  Migrator& Migrations;
};

// The subcommand goes into the suggested command line, so it must be the word the user types, such
// as rollback.
int Refused(CliOutput& errors, std::u16string_view subcommand) {
  errors.Error(u"Stopped: the environment is production. Run wendril db " +
               std::u16string(subcommand) + u" --force to do it anyway.");
  return 1;
}

bool Allowed(Context& c, std::u16string_view what) {
  // The flag is looked at first, so a forced run never asks. Without it, a run that can't ask
  // counts as a no, which keeps scripts from hanging on a question.
  if (c.Args.Flag(u"force").value_or(false)) return true;
  if (!c.Prompt.Interactive()) return false;
  return c.Prompt.Confirm(
      u"The environment is production. Do you really want to " + std::u16string(what) + u"?",
      false);
}

// Prints each migration's header once, then its statements each ending with ";".
void Printing(Context& c, std::u16string_view header) {
  // The handler outlives this call, so the name of the last file is kept on the heap and shared
  // with it. It starts empty, so the first statement always prints a header.
  auto last = std::make_shared<std::u16string>();
  const std::u16string prefix(header);
  // The context is captured by reference, so the handlers may run only while Run's Context is
  // alive. With the header "undo ", a file called add_posts is announced as "-- undo add_posts".
  c.Migrations.OnSql = [&c, last, prefix](const MigrationFile& file, const std::u16string& sql) {
    if (*last != file.Name) {
      *last = file.Name;
      c.Out.WriteLine(c.Shown.Style().Apply(u"-- " + prefix + file.Name, u"33"));
    }
    c.Out.WriteLine(sql + u";");
  };
  c.Migrations.OnDone = [&c](const MigrationFile& file, double seconds) {
    // The seconds become whole nanoseconds: 0.25 gives 250,000,000.
    c.Shown.FinishTask(file.Name, true,
                       std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
  };
}

// Returns 0 on every path, which is why callers drop the result. A failing migration shows up as
// an exception that goes up to Run, so the seeding that might follow is skipped.
int Migrate(Context& c, bool fresh) {
  const bool pretend = c.Args.Flag(u"pretend").value_or(false);
  c.Shown.NewLine();
  Printing(c, u"");
  if (!pretend) c.Shown.Info(u"Running migrations.");
  const auto ran = c.Migrations.Migrate(pretend, fresh);
  // In a real run, the finished tasks have been printed by the handlers already, so there is only
  // something left to say when nothing ran.
  if (ran.empty()) {
    c.Shown.Info(u"Nothing to migrate: every migration has run.");
  } else if (pretend) {
    c.Shown.NewLine();
  }
  return 0;
}

int Seed(Context& c, const std::optional<std::u16string>& name) {
  const std::vector<std::u16string> seeders = c.Migrations.Seeders(name);
  c.Shown.NewLine();
  if (seeders.empty()) {
    c.Shown.Info(u"There are no seeders in " + c.Migrations.Relative(c.Migrations.SeedersFolder()) +
                 u". Make one with wendril make seeder users.");
    // Having no seeders isn't a failure, so migrate --seed still succeeds in a project without
    // them.
    return 0;
  }
  c.Shown.Info(u"Seeding the database.");
  for (const std::u16string& path : seeders) {
    const auto start = std::chrono::steady_clock::now();
    // Each seeder gets its own interpreter, so script variables don't carry over from one to the
    // next.
    auto interpreter = c.Migrations.NewInterpreter();
    const int code = interpreter->Run(interpreter->Load(path));
    c.Shown.FinishTask(Core::ProjectConfig::ScriptName(path), code == 0,
                       std::chrono::steady_clock::now() - start);
    // The first failing seeder ends the run, after its task has been shown as failed. The seeders
    // before it aren't undone here.
    if (code != 0) return code;
  }
  c.Shown.NewLine();
  return 0;
}

int Rollback(Context& c, std::optional<std::int32_t> steps) {
  const bool pretend = c.Args.Flag(u"pretend").value_or(false);
  c.Shown.NewLine();
  // Set before the rollback so that each statement is printed as it comes, under a header that
  // marks it as an undo.
  Printing(c, u"undo ");
  if (!pretend) c.Shown.Info(u"Rolling back migrations.");
  const auto undone = c.Migrations.Rollback(steps, pretend, c.Args.Flag(u"all").value_or(false));
  if (undone.empty()) c.Shown.Info(u"Nothing to roll back: no migration has run.");
  return 0;
}

int Status(Context& c, bool json) {
  const std::vector<AppliedMigration> applied = c.Migrations.Applied();
  const std::vector<MigrationFile>& files = c.Migrations.Files();
  struct Row {
    std::u16string Name;
    const AppliedMigration* Ran = nullptr;
    bool Missing = false;
  };
  // Rows point into applied, which must therefore stay unchanged until the output is written.
  // Files come first in their own order, then the applied migrations that have no file.
  std::vector<Row> rows;
  for (const MigrationFile& file : files) {
    Row row{file.Name};
    for (const AppliedMigration& entry : applied) {
      if (entry.Name == file.Name) row.Ran = &entry;
    }
    rows.push_back(row);
  }
  for (const AppliedMigration& entry : applied) {
    bool has_file = false;
    for (const MigrationFile& file : files) has_file = has_file || file.Name == entry.Name;
    // A row marked Missing always has Ran set, since it comes from an applied entry; the text
    // output below relies on that for its batch label.
    if (!has_file) rows.push_back(Row{entry.Name, &entry, true});
  }
  std::vector<std::u16string> changes;
  const std::vector<Data::ModelInfo*> models = c.Migrations.Models();
  if (!models.empty()) {
    // The schema is built by replaying migrations, not by reading the database's tables. With no
    // models this is skipped, as each table would otherwise look like one to drop.
    const Data::Schema built = c.Migrations.Replay(c.Migrations.Ordered(applied), nullptr);
    for (const auto& step :
         Data::Differ::Diff(built, Data::Schema::FromModels(models), nullptr, false)) {
      changes.push_back(step->Describe());
    }
  }
  const std::u16string database = c.Migrations.Db().ToText();
  // The JSON branch returns before the headings below are printed, so they don't end up in output
  // that a program reads.
  if (json) {
    std::string text;
    Core::JsonWriter writer(text, true);
    writer.StartObject();
    writer.Key(u"database");
    writer.String(database);
    writer.Key(u"migrations");
    writer.StartArray();
    for (const Row& row : rows) {
      writer.StartObject();
      writer.Key(u"name");
      writer.String(row.Name);
      writer.Key(u"ran");
      writer.Bool(row.Ran != nullptr);
      writer.Key(u"batch");
      // A migration that hasn't run keeps its batch and ran_at keys with null values, so each
      // entry has the same shape.
      row.Ran ? writer.Number(row.Ran->Batch) : writer.Null();
      writer.Key(u"ran_at");
      row.Ran ? writer.String(row.Ran->RanAt) : writer.Null();
      writer.Key(u"file_missing");
      writer.Bool(row.Missing);
      writer.EndObject();
    }
    writer.EndArray();
    writer.Key(u"model_changes");
    writer.StartArray();
    for (const std::u16string& change : changes) writer.String(change);
    writer.EndArray();
    writer.EndObject();
    writer.Flush();
    c.Out.WriteLine(Syntax::Utf8::Decode(text));
    return 0;
  }
  c.Shown.NewLine();
  c.Shown.Info(database + u".");
  if (!rows.empty()) {
    c.Shown.NewLine();
    for (const Row& row : rows) {
      const std::u16string batch =
          row.Ran ? u"Ran (batch " + Syntax::NumberFormat::Shortest(row.Ran->Batch) + u")" : u"";
      // Tested ahead of Ran, because a missing file's migration has run too and would otherwise be
      // shown as an ordinary one: batch 3 reads "Ran (batch 3), file missing".
      if (row.Missing) {
        c.Shown.TwoColumn(row.Name, c.Shown.Style().Apply(batch + u", file missing", u"31"));
      } else if (row.Ran) {
        c.Shown.TwoColumn(row.Name, c.Shown.Style().Apply(batch, u"32"));
      } else {
        c.Shown.TwoColumn(row.Name, c.Shown.Style().Apply(u"Pending", u"33"));
      }
    }
  } else {
    c.Shown.Info(u"There are no migrations in " +
                 c.Migrations.Relative(c.Migrations.MigrationsFolder()) +
                 u" yet. wendril db diff writes one from the models.");
  }
  c.Shown.NewLine();
  if (!changes.empty()) {
    c.Shown.Warn(u"The models want " + DbCommand::Count(changes.size(), u"change") +
                 u" the migrations don't make yet. wendril db diff writes them:");
    c.Shown.Bullets(changes);
    c.Shown.NewLine();
  }
  return 0;
}

// Reorders a new required column without a default that a backfill fills: added as optional,
// made required right after the last Run step for its table.
std::vector<Data::StepPtr> FillBeforeRequiring(std::vector<Data::StepPtr> steps) {
  // With add a, add b and a Run for one table, the first pass gives add a (optional), add b, Run,
  // change a. The second turns b optional and puts its change right after the Run, ahead of the
  // change to a. Insertions land after position i, so no step is skipped.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto* add = dynamic_cast<const Data::AddColumnStep*>(steps[i].get());
    // An optional column or one with a default needs no backfill before it is added, so its step
    // stays as it is.
    if (!add || add->Column.Optional || add->Column.Default) continue;
    std::optional<std::size_t> last;
    for (std::size_t j = i; j < steps.size(); ++j) {
      const auto* run = dynamic_cast<const Data::RunStep*>(steps[j].get());
      // Only a Run step without a Body counts. The search goes on to the end, so the column
      // becomes required after the last of several backfills.
      if (run && run->Table == add->Table && !run->Body) last = j;
    }
    if (!last) continue;
    // These are copies because add points into the step that the next assignment replaces, which
    // may destroy it.
    const Data::ColumnSpec wanted = add->Column;
    const std::u16string table = add->Table;
    steps[i] =
        std::make_shared<Data::AddColumnStep>(table, wanted.With(std::nullopt, std::nullopt, true));
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(*last) + 1,
                 std::make_shared<Data::ChangeColumnStep>(table, wanted));
  }
  return steps;
}

int Diff(Context& c) {
  const std::vector<Data::ModelInfo*> models = c.Migrations.Models();
  if (models.empty()) {
    c.Errors.Error(u"There are no models in " + c.Migrations.Relative(c.Migrations.ModelsFolder()) +
                   u" to write a migration for. Make one with wendril make model Post.");
    return 1;
  }
  // All files are replayed, whether they have run or not, so a change that a waiting migration
  // already makes isn't written a second time.
  const Data::Schema built = c.Migrations.Replay(c.Migrations.Files(), nullptr);
  std::vector<std::u16string> unasked;
  // The Differ calls this for each rename it suspects. Answering false makes it a drop and an add,
  // so when nobody can be asked the case is noted in unasked for the warnings at the end. For any
  // kind other than "table" the table name must be given, because it is dereferenced.
  const Data::Differ::RenameQuestion question = [&](std::u16string_view kind,
                                                    const std::optional<std::u16string>& table,
                                                    std::u16string_view from,
                                                    std::u16string_view to) {
    const bool is_table = kind == u"table";
    const std::u16string what =
        is_table ? u"the table " + std::u16string(from) + u" to " + std::u16string(to)
                 : *table + u"." + std::u16string(from) + u" to " + std::u16string(to);
    if (!c.Prompt.Interactive()) {
      unasked.push_back(what);
      return false;
    }
    return c.Prompt.Confirm(is_table
                                ? u"Was the table " + std::u16string(from) + u" renamed to " +
                                      std::u16string(to) + u"? (No drops " + std::u16string(from) +
                                      u" and creates " + std::u16string(to) + u".)"
                                : u"Was " + *table + u"." + std::u16string(from) + u" renamed to " +
                                      std::u16string(to) + u"? (No drops " + std::u16string(from) +
                                      u" and adds " + std::u16string(to) + u".)",
                            false);
  };
  const std::vector<Data::StepPtr> steps = FillBeforeRequiring(
      Data::Differ::Diff(built, Data::Schema::FromModels(models), question, true));
  if (steps.empty()) {
    c.Shown.NewLine();
    c.Shown.Info(u"Nothing to write: the migrations already make the tables the models want.");
    return 0;
  }
  std::u16string name = c.Args.Positionals.size() > 1 ? c.Args.Positionals[1] : u"";
  // A name in brackets with something between them, such as [id], is kept as typed; [] is too
  // short and goes through Snake like other names.
  const bool route_param = name.size() > 2 && name.front() == u'[' && name.back() == u']';
  if (!route_param) name = Syntax::NameCase::Snake(name);
  // Comes after the conversion, so a name of which Snake leaves nothing also gets one made from
  // the steps.
  if (name.empty()) name = Data::Differ::NameFor(steps);
  std::optional<std::vector<Data::StepPtr>> down;
  const bool has_run = std::any_of(steps.begin(), steps.end(), [](const Data::StepPtr& step) {
    return dynamic_cast<const Data::RunStep*>(step.get()) != nullptr;
  });
  // Only a plan with Run steps gets an explicit way down worked out. It is reversed from a clone
  // of the schema the existing migrations build, and reordered in the same way as the steps up.
  if (has_run) {
    try {
      Data::MigrationFile file;
      file.Name = name;
      file.Plan = std::make_shared<Data::MigrationPlan>();
      file.Plan->Steps = steps;
      down = FillBeforeRequiring(c.Migrations.Reverse(file, built.Clone()));
    } catch (const Core::WendrilException&) {
      // Steps that can't be reversed don't stop the command; the file is written with no way down
      // passed to it.
      down.reset();
    }
  }
  std::u16string text = Data::MigrationWriter::File(
      steps,
      u"Written by wendril db diff from the models. Read it, change it if you need to, then run "
      u"wendril db migrate.",
      down);
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  // The format gives 17 characters, well within the buffer. Its parts run from year to second with
  // a fixed width, so sorting file names also sorts them by local time.
  std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H%M%S", &local);
  std::u16string path = c.Migrations.Relative(c.Migrations.MigrationsFolder()) + u"/" +
                        Syntax::Utf8::Decode(stamp) + u"_" + name + u".wendril";
  std::u16string syntax = c.Args.Value(u"syntax").value_or(u"wendril");
  syntax = Syntax::TextCase::ToLowerAscii(DataText::Trim(syntax));
  // Checked after trimming and lowering, so " XML " is accepted, while the message quotes the
  // value as typed. The dereference there is sound because only a given value can differ from the
  // default.
  if (syntax != u"wendril" && syntax != u"xml") {
    throw Core::WendrilException(
        u"--syntax should be wendril or xml, not '" + *c.Args.Value(u"syntax") + u"'.", u"Usage");
  }
  // The text is always built in the Wendril syntax first and converted from that; the path is
  // converted with it so that the file name matches the contents.
  if (syntax == u"xml") {
    auto source = std::make_shared<const Syntax::SourceText>(text);
    Syntax::MarkupDocument document = Syntax::CodeParser::Parse(source);
    text = Syntax::ScriptConverter::ToXml(document).Text;
    path = Syntax::ScriptConverter::ConvertedPath(path);
  }
  // The loop strips trailing newlines because WriteLine adds one. Returning here leaves the disk
  // untouched.
  if (c.Args.Flag(u"pretend").value_or(false)) {
    while (!text.empty() && text.back() == u'\n') text.pop_back();
    c.Out.WriteLine(text);
    return 0;
  }
  const std::filesystem::path full(Syntax::Utf8::Encode(c.Migrations.Root() + u"/" + path));
  // Makes the folder for a project's first migration and does nothing if it exists.
  std::filesystem::create_directories(full.parent_path());
  {
    // Binary mode writes the UTF-8 bytes as they are, and the block closes the file before success
    // is reported.
    std::ofstream out(full, std::ios::binary);
    out << Syntax::Utf8::Encode(text);
  }
  c.Shown.NewLine();
  c.Shown.Success(u"Wrote " + path + u", with " + DbCommand::Count(steps.size(), u"step") + u".");
  std::vector<std::u16string> described;
  for (const auto& step : steps) described.push_back(step->Describe());
  c.Shown.Bullets(described);
  for (const std::u16string& what : unasked) {
    c.Shown.NewLine();
    c.Shown.Warn(u"If you renamed " + what +
                 u", the migration drops it and loses its rows. Run wendril db diff where it can "
                 u"ask, or change those steps to a rename.");
  }
  c.Shown.NewLine();
  c.Shown.Comment(u"  Read it, then run wendril db migrate.");
  return 0;
}

int Fresh(Context& c) {
  const bool pretend = c.Args.Flag(u"pretend").value_or(false);
  // Under pretend this gives the names of the tables that would go, which the messages below word
  // accordingly.
  const std::vector<std::u16string> dropped = c.Migrations.DropAll(pretend);
  c.Shown.NewLine();
  if (!pretend) {
    c.Shown.Info(dropped.empty() ? std::u16string(u"The database had no tables.")
                                 : u"Dropped " + DbCommand::Count(dropped.size(), u"table") + u".");
    Migrate(c, false);
    if (c.Args.Flag(u"seed").value_or(false)) return Seed(c, std::nullopt);
    return 0;
  }
  if (dropped.empty()) {
    c.Shown.Info(u"The database has no tables to drop.");
  } else {
    std::u16string names;
    for (const auto& name : dropped) names += (names.empty() ? u"" : u", ") + name;
    c.Shown.Info(u"Would drop " + DbCommand::Count(dropped.size(), u"table") + u": " + names +
                 u".");
  }
  // Passes fresh as true because a trial run has dropped nothing, so the database still looks
  // migrated. The real run above passes false, as its tables are gone by then. A trial run doesn't
  // seed, even with --seed.
  Migrate(c, true);
  return 0;
}

bool Digits(std::u16string_view text) {
  // Nine digits at most, so the largest value is 999,999,999, which fits a 32-bit integer and
  // can't overflow in the conversion that follows.
  if (text.empty() || text.size() > 9) return false;
  for (char16_t ch : text) {
    if (ch < u'0' || ch > u'9') return false;
  }
  return true;
}

int Dispatch(Context& c, const std::u16string& subcommand, bool production, bool only_with_files) {
  if (subcommand == u"migrate") {
    // Comes before the production check, so a caller that wants to migrate only where there are
    // files isn't asked a question over nothing.
    if (only_with_files && c.Migrations.Files().empty()) return 0;
    // The check doesn't look at --pretend, so a trial run on production needs permission too.
    if (production && !Allowed(c, u"migrate the production database")) {
      return Refused(c.Errors, u"migrate");
    }
    Migrate(c, false);
    if (c.Args.Flag(u"seed").value_or(false)) return Seed(c, std::nullopt);
    return 0;
  }
  if (subcommand == u"rollback") {
    if (production && !Allowed(c, u"roll back the production database")) {
      return Refused(c.Errors, u"rollback");
    }
    std::optional<std::int32_t> steps;
    if (auto given = c.Args.Value(u"steps")) {
      // Digits must be tested first: stol throws on text that isn't a number, and copying to
      // narrow characters is only right for ASCII. "0" passes Digits and is refused by the second
      // test.
      if (!Digits(*given) || std::stol(std::string(given->begin(), given->end())) < 1) {
        c.Errors.Error(u"--steps needs a number of migrations, e.g. --steps 2");
        return 2;
      }
      steps = static_cast<std::int32_t>(std::stol(std::string(given->begin(), given->end())));
    }
    return Rollback(c, steps);
  }
  if (subcommand == u"status") {
    std::u16string output = c.Args.Value(u"output").value_or(u"text");
    output = Syntax::TextCase::ToLowerAscii(DataText::Trim(output));
    if (output != u"text" && output != u"json") {
      c.Errors.Error(u"--output should be text or json, not '" + *c.Args.Value(u"output") + u"'.");
      return 2;
    }
    return Status(c, output == u"json");
  }
  if (subcommand == u"fresh") {
    // Stricter than the other commands: only --force will do, and no question is offered in its
    // place.
    if (production && !c.Args.Flag(u"force").value_or(false)) {
      c.Errors.Error(
          u"db fresh drops every table, so it doesn't run on the production database. Add "
          u"--force if you really mean it.");
      return 1;
    }
    return Fresh(c);
  }
  if (subcommand == u"seed") {
    if (production && !Allowed(c, u"seed the production database")) {
      return Refused(c.Errors, u"seed");
    }
    const auto& positionals = c.Args.Positionals;
    // Position 0 holds the subcommand itself, so the seeder's name is at position 1.
    return Seed(c, positionals.size() > 1 ? std::optional(positionals[1]) : std::nullopt);
  }
  if (subcommand == u"diff") return Diff(c);
  // Used only to suggest a close match, so a new branch above needs its word added here as well.
  static const std::vector<std::u16string> kSubcommands = {u"diff",   u"migrate", u"rollback",
                                                           u"status", u"fresh",   u"seed"};
  std::u16string message = u"wendril db has no '" + subcommand + u"' command.";
  if (auto close = Syntax::Spelling::Closest(subcommand, kSubcommands)) {
    message += u" Did you mean db " + *close + u"?";
  }
  c.Errors.Error(message + u" " + Core::CliReference::Usage(kCommand));
  return 2;
}

}  // namespace

// Adds a plain s for any number but 1, giving "0 steps", "1 step" and "2 steps", so the noun must
// form its plural that way.
std::u16string DbCommand::Count(std::size_t number, std::u16string_view noun) {
  return Syntax::NumberFormat::Shortest(static_cast<double>(number)) + u" " + std::u16string(noun) +
         (number == 1 ? u"" : u"s");
}

int DbCommand::Run(const std::vector<std::u16string>& args, Output::TextWriter& out,
                   Output::TextWriter& error, const std::optional<std::u16string>& start_folder,
                   Output::TextReader* input, std::optional<bool> interactive,
                   bool only_with_files) {
  CliOutput shown(&out);
  CliOutput errors(&error);
  const Output::CliArgs parsed = Core::CliReference::Parse(kCommand, args);
  // Wrong options are reported before anything else is done, even when help is asked for.
  if (auto problem = Core::CliReference::OptionProblem(kCommand, parsed)) {
    errors.Error(*problem);
    return 2;
  }
  const bool help = parsed.Flag(u"help").value_or(false);
  if (parsed.Positionals.empty() || help) {
    out.WriteLine(Core::CliReference::Usage(kCommand));
    out.WriteLine(
        u"Migrations are in database/migrations, seeders in database/seeders. wendril db diff "
        u"writes a migration from the models.");
    // The usage text is the same in both cases, but only a request for help counts as success;
    // leaving out the subcommand is a mistake.
    return help ? 0 : 2;
  }
  // The --project option wins over the caller's start folder, and the current folder is the last
  // resort.
  std::u16string folder =
      parsed.Value(u"project").value_or(start_folder.value_or(Core::ProjectConfig::FullPath(u".")));
  folder = Core::ProjectConfig::FullPath(folder);
  std::optional<Core::ProjectConfig> project;
  try {
    // Finding no project file is fine: project stays empty and the folder itself becomes the
    // working folder.
    if (auto file = Core::ProjectConfig::Find(folder)) {
      project = Core::ProjectConfig::Parse(Core::ProjectConfig::DiskReadText(*file), *file);
    }
  } catch (...) {
    Core::ErrorReport::Write(error, std::current_exception());
    return 2;
  }
  const std::optional<std::u16string> environment = Core::ProcessEnvironment::Get(u"WENDRIL_ENV");
  // Trimming and lowering make " Production " count, while "prod" and an unset variable don't.
  const bool production =
      environment && Syntax::TextCase::ToLowerAscii(DataText::Trim(*environment)) == u"production";
  try {
    auto host = std::make_shared<Core::WendrilHost>(&out, &error, nullptr);
    host->SetWorkingFolder(project ? project->Root : folder);
    Migrator migrator(folder, host, project);
    Output::CliPrompt prompt(shown, input, interactive);
    // Declared last, so it is destroyed before the objects it refers to.
    Context context{out, error, shown, errors, prompt, parsed, migrator};
    return Dispatch(context, parsed.Positionals[0], production, only_with_files);
  } catch (const Core::WendrilException&) {
    // Wendril's own errors get a full report here; other standard exceptions, such as those from
    // the file system, only have their message to show.
    Core::ErrorReport::Write(error, std::current_exception());
    return 1;
  } catch (const std::exception& failure) {
    errors.Error(Syntax::Utf8::Decode(failure.what()));
    return 1;
  }
}

}  // namespace Wendril::Cli
