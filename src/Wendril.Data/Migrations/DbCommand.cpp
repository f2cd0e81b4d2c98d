#include "Wendril.Data/Migrations/DbCommand.h"

#include <chrono>

#include "Wendril.Core/CliReference.h"
#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/CliPrompt.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataText.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Migrations/Migrator.h"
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

struct Context {
  Output::TextWriter& Out;
  Output::TextWriter& Err;
  CliOutput& Shown;
  CliOutput& Errors;
  Output::CliPrompt& Prompt;
  const Output::CliArgs& Args;
  Migrator& Migrations;
};

int Refused(CliOutput& errors, std::u16string_view subcommand) {
  errors.Error(u"Stopped: the environment is production. Run wendril db " +
               std::u16string(subcommand) + u" --force to do it anyway.");
  return 1;
}

bool Allowed(Context& c, std::u16string_view what) {
  if (c.Args.Flag(u"force").value_or(false)) return true;
  if (!c.Prompt.Interactive()) return false;
  return c.Prompt.Confirm(
      u"The environment is production. Do you really want to " + std::u16string(what) + u"?",
      false);
}

// Prints each migration's header once, then its statements each ending with ";".
void Printing(Context& c, std::u16string_view header) {
  auto last = std::make_shared<std::u16string>();
  const std::u16string prefix(header);
  c.Migrations.OnSql = [&c, last, prefix](const MigrationFile& file, const std::u16string& sql) {
    if (*last != file.Name) {
      *last = file.Name;
      c.Out.WriteLine(c.Shown.Style().Apply(u"-- " + prefix + file.Name, u"33"));
    }
    c.Out.WriteLine(sql + u";");
  };
  c.Migrations.OnDone = [&c](const MigrationFile& file, double seconds) {
    c.Shown.FinishTask(file.Name, true,
                       std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
  };
}

int Migrate(Context& c, bool fresh) {
  const bool pretend = c.Args.Flag(u"pretend").value_or(false);
  c.Shown.NewLine();
  Printing(c, u"");
  if (!pretend) c.Shown.Info(u"Running migrations.");
  const auto ran = c.Migrations.Migrate(pretend, fresh);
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
    return 0;
  }
  c.Shown.Info(u"Seeding the database.");
  for (const std::u16string& path : seeders) {
    const auto start = std::chrono::steady_clock::now();
    auto interpreter = c.Migrations.NewInterpreter();
    const int code = interpreter->Run(interpreter->Load(path));
    c.Shown.FinishTask(Core::ProjectConfig::ScriptName(path), code == 0,
                       std::chrono::steady_clock::now() - start);
    if (code != 0) return code;
  }
  c.Shown.NewLine();
  return 0;
}

int Rollback(Context& c, std::optional<std::int32_t> steps) {
  const bool pretend = c.Args.Flag(u"pretend").value_or(false);
  c.Shown.NewLine();
  Printing(c, u"undo ");
  if (!pretend) c.Shown.Info(u"Rolling back migrations.");
  const auto undone = c.Migrations.Rollback(steps, pretend, c.Args.Flag(u"all").value_or(false));
  if (undone.empty()) c.Shown.Info(u"Nothing to roll back: no migration has run.");
  return 0;
}

std::u16string Json(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t ch : text) {
    if (ch == u'"' || ch == u'\\') {
      out += u'\\';
      out += ch;
    } else if (ch < 0x20) {
      static const char16_t kHex[] = u"0123456789abcdef";
      out += u"\\u00";
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += ch;
    }
  }
  return out + u"\"";
}

int Status(Context& c, bool json) {
  const std::vector<AppliedMigration> applied = c.Migrations.Applied();
  const std::vector<MigrationFile>& files = c.Migrations.Files();
  struct Row {
    std::u16string Name;
    const AppliedMigration* Ran = nullptr;
    bool Missing = false;
  };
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
    if (!has_file) rows.push_back(Row{entry.Name, &entry, true});
  }
  const std::u16string database = c.Migrations.Db().ToText();
  if (json) {
    std::u16string text = u"{\n  \"database\": " + Json(database) + u",\n  \"migrations\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      text += i ? u",\n    {\n" : u"\n    {\n";
      text += u"      \"name\": " + Json(row.Name) + u",\n";
      text += u"      \"ran\": " + std::u16string(row.Ran ? u"true" : u"false") + u",\n";
      text += u"      \"batch\": " +
              (row.Ran ? Syntax::NumberFormat::Shortest(row.Ran->Batch) : u"null") + u",\n";
      text += u"      \"ran_at\": " + (row.Ran ? Json(row.Ran->RanAt) : u"null") + u",\n";
      text += u"      \"file_missing\": " + std::u16string(row.Missing ? u"true" : u"false") +
              u"\n    }";
    }
    text += rows.empty() ? u"],\n" : u"\n  ],\n";
    text += u"  \"model_changes\": []\n}";
    c.Out.WriteLine(text);
    return 0;
  }
  c.Shown.NewLine();
  c.Shown.Info(database + u".");
  if (!rows.empty()) {
    c.Shown.NewLine();
    for (const Row& row : rows) {
      const std::u16string batch =
          row.Ran ? u"Ran (batch " + Syntax::NumberFormat::Shortest(row.Ran->Batch) + u")" : u"";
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
  return 0;
}

int Fresh(Context& c) {
  const bool pretend = c.Args.Flag(u"pretend").value_or(false);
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
  Migrate(c, true);
  return 0;
}

bool Digits(std::u16string_view text) {
  if (text.empty() || text.size() > 9) return false;
  for (char16_t ch : text) {
    if (ch < u'0' || ch > u'9') return false;
  }
  return true;
}

int Dispatch(Context& c, const std::u16string& subcommand, bool production, bool only_with_files) {
  if (subcommand == u"migrate") {
    if (only_with_files && c.Migrations.Files().empty()) return 0;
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
    return Seed(c, positionals.size() > 1 ? std::optional(positionals[1]) : std::nullopt);
  }
  if (subcommand == u"diff") {
    c.Errors.Error(
        u"wendril db diff needs the models' schema, which this build can't read yet: write the "
        u"migration by hand in " +
        c.Migrations.Relative(c.Migrations.MigrationsFolder()) + u".");
    return 1;
  }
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
    return help ? 0 : 2;
  }
  std::u16string folder =
      parsed.Value(u"project").value_or(start_folder.value_or(Core::ProjectConfig::FullPath(u".")));
  folder = Core::ProjectConfig::FullPath(folder);
  std::optional<Core::ProjectConfig> project;
  try {
    if (auto file = Core::ProjectConfig::Find(folder)) {
      project = Core::ProjectConfig::Parse(Core::ProjectConfig::DiskReadText(*file), *file);
    }
  } catch (...) {
    Core::ErrorReport::Write(error, std::current_exception());
    return 2;
  }
  const std::optional<std::u16string> environment = Core::ProcessEnvironment::Get(u"WENDRIL_ENV");
  const bool production =
      environment && Syntax::TextCase::ToLowerAscii(DataText::Trim(*environment)) == u"production";
  try {
    auto host = std::make_shared<Core::WendrilHost>(&out, &error, nullptr);
    host->SetWorkingFolder(project ? project->Root : folder);
    Migrator migrator(folder, host, project);
    Output::CliPrompt prompt(shown, input, interactive);
    Context context{out, error, shown, errors, prompt, parsed, migrator};
    return Dispatch(context, parsed.Positionals[0], production, only_with_files);
  } catch (const Core::WendrilException&) {
    Core::ErrorReport::Write(error, std::current_exception());
    return 1;
  } catch (const std::exception& failure) {
    errors.Error(Syntax::Utf8::Decode(failure.what()));
    return 1;
  }
}

}  // namespace Wendril::Cli
