// The contents of the command reference: every command with its usage,
// summary, options, examples, guide, help group and details, the help groups
// and the global options. Usage lines, summaries and option names are what
// users and the parser read, so they change only with the commands themselves.
#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "Wendril.Core/CliReference.h"

namespace Wendril::Core {
namespace {

// The commands' names in the table's order, so that a word is told to be a command without
// building the table: a script's start asks only that.
constexpr std::u16string_view kNames[] = {
    u"run",     u"check", u"agents",   u"watch", u"fmt",    u"test",    u"serve",
    u"worker",  u"queue", u"schedule", u"db",    u"routes", u"openapi", u"docs",
    u"mcp",     u"css",   u"convert",  u"repo",  u"lib",    u"compile", u"make",
    u"publish", u"ide",   u"debug",    u"lsp",   u"update", u"version"};

// Builds the table in the order of kNames, which Commands() checks; a new command needs an entry
// in both places. The fields are given by position: name, usage, summary, options, examples,
// guide, group, details, so a nullopt means "no guide" or "no details" by where it stands. An
// option's first string is read by the parser as well as shown in help, so changing a placeholder
// can change whether the option takes a value. Long texts are adjacent literals joined without a
// separator, so the space at the end of a piece has to stay.
std::vector<CliCommand> BuildCommands() {
  std::vector<CliCommand> c;

  // "--env name" has exactly the Name of the global option, so help shows this description once
  // instead of both. "--break line" ends in a placeholder and takes a value, while --debug and the
  // --jit pair do not. The command list shows the summary up to the full stop after the closing
  // bracket: the dots in wendril.staging.json and .env.staging are not followed by a space.
  c.push_back(CliCommand{
      u"run",
      u"wendril [run] [--env name] [--jit | --no-jit] [--debug [--break line]...] "
      u"[script-or-folder] [script arguments]",
      u"Run a script ($args holds the arguments; --env picks wendril.staging.json, "
      u".env.staging...). The word run can be left out. With no script, or a folder, it runs the "
      u"main script: app.main in wendril.json, then main.wendril, then index.wendril.",
      {
          {u"--env name",
           u"The environment for $config: lays wendril.<name>.json over "
           u"wendril.json and reads .env.<name>."},
          {u"--debug",
           u"Run in the terminal debugger: it pauses before the first statement, or "
           u"at each --break line, and steps a line at a time."},
          {u"--break line", u"Pause at this line, or at file:line in another script. Repeatable."},
          {u"--jit | --no-jit",
           u"Run on the JIT runtime: faster loops, slower start. \"jit\": true in wendril.json or "
           u"WENDRIL_JIT=1 does the same for every script; --no-jit turns it off."},
      },
      {
          {u"wendril hello.wendril World", u"Runs hello.wendril with World in $args."},
          {u"wendril run hello.wendril World", u"The same, with the word run written out."},
          {u"wendril run", u"Runs the project's main script."},
          {u"wendril tools", u"Runs the main script of the folder tools."},
          {u"wendril --env staging report.wendril",
           u"Runs report.wendril with the staging settings and .env.staging."},
          {u"wendril --debug --break 12 cart.wendril",
           u"Runs cart.wendril in the debugger and pauses at line 12."},
          {u"wendril --jit primes.wendril", u"Runs primes.wendril on the JIT runtime."},
          {u"wendril --timings build.trace.json build.wendril",
           u"Runs build.wendril and saves a trace of where the time went."},
      },
      u"language",
      u"run",
      std::nullopt,
  });

  // In "--output text|json" the bar is a separator, giving the pieces --output, text and json. The
  // last has no dash, so the option takes a value, but the two words are not checked by the shared
  // parser. "--print-config [path]" ends in a bracket and is left out of the options that take a
  // value. CliFlags sends the retired --format and --warnaserror to rows here, so renaming those
  // rows means changing its texts too.
  c.push_back(CliCommand{
      u"check",
      u"wendril check [file-or-folder]... [--fix] [--all] [--warnings-as-errors] "
      u"[--output text|json]",
      u"Check scripts and pages without running them (no path: the current project).",
      {
          {u"--fix",
           u"Apply the fixes that are always safe (text in quotes, true and false, lists as "
           u"arrays), then check what is left."},
          {u"--all",
           u"Analyse every file. Without it, a project's files that nothing has changed for "
           u"since the last check give the problems they gave then."},
          {u"--warnings-as-errors",
           u"Fail on warnings too, for CI (lint.warnings_as_errors in wendril.json does the "
           u"same)."},
          {u"--output text|json",
           u"How to print the problems: text (the default), or json with each one's range and "
           u"its fixes as exact text edits (for coding agents and tools)."},
          {u"--print-config [path]",
           u"Show the lint and format settings that apply, and which standard set each."},
      },
      {
          {u"wendril check", u"Checks every script in the project for errors and warnings."},
          {u"wendril check scripts/ --warnings-as-errors",
           u"Checks one folder, and fails on warnings too (for CI)."},
          {u"wendril check --fix",
           u"Fixes what can be fixed for you, such as old spellings, and reports the rest."},
      },
      u"standards",
      u"code",
      std::nullopt,
  });

  // Both options are plain switches. The summary has dots in AGENTS.md, .wendril/agents and
  // agents.merge, but none is followed by a space, so FirstSentence finds no stop and the command
  // list shows the summary whole.
  c.push_back(CliCommand{
      u"agents",
      u"wendril agents [folder] [--check] [--print]",
      u"Write AGENTS.md and .wendril/agents from project code, packages and Markdown listed in "
      u"agents.merge.",
      {
          {u"--check", u"Write nothing; fail if the agent docs are out of date."},
          {u"--print", u"Print the generated section of AGENTS.md instead of writing files."},
      },
      {
          {u"wendril agents", u"Writes the agent docs of the current project."},
          {u"wendril agents --check",
           u"Fails when the agent docs no longer match the code, as "
           u"a CI step."},
      },
      u"agents",
      u"code",
      std::nullopt,
  });

  // The command list cuts this summary after "until Ctrl+C."; the sentence about wendril serve and
  // the editor appears just in the command's own help. Guide and group are independent: the help
  // text points to the agents guide, while the command is listed with run and test. Both switches
  // take no value.
  c.push_back(CliCommand{
      u"watch",
      u"wendril watch [folder] [--once] [--check]",
      u"Rebuild everything the project makes from its code (the agent docs, the OpenAPI file "
      u"http.openapi.file names, and more as packages add to it) each time a file changes, until "
      u"Ctrl+C. wendril serve and the editor (on save) do the same.",
      {
          {u"--once", u"Build once and stop."},
          {u"--check", u"Write nothing; fail if anything is out of date."},
      },
      {
          {u"wendril watch", u"Keeps the project's outputs current while you work."},
          {u"wendril watch --once", u"Builds the outputs once, as a build step."},
      },
      u"agents",
      u"run",
      std::nullopt,
  });

  // The LF in the details separates two paragraphs, which PrintCommand wraps one by one, so the
  // sentence about a missing path starts on a new line. The summary ends in a full stop with
  // nothing after it; FirstSentence looks for a stop followed by a space and therefore returns it
  // unchanged.
  c.push_back(CliCommand{
      u"fmt",
      u"wendril fmt [file-or-folder]... [--check]",
      u"Tidy scripts and pages.",
      {
          {u"--check", u"Only report the files that would change, and fail if any would."},
      },
      {
          {u"wendril fmt", u"Tidies every script and page of the current project."},
          {u"wendril fmt pages --check",
           u"Lists the pages that are not tidy, without changing "
           u"them."},
      },
      u"formatting",
      u"code",
      u"Scripts (.wendril and .wd.xml) and pages in the files and folders named are tidied in "
      u"place.\nWith no path, fmt tidies the current project.",
  });

  // "--watch, -w" ends in a flag, so it is a switch, and w becomes an alias of watch. "--timeout
  // s" takes a value: the single letter s has no dash and is a placeholder, not a short flag.
  // "--changed [base]" has its argument in brackets, so it is not among the options that always
  // read the next word. The details hold no LF and print as one paragraph.
  c.push_back(CliCommand{
      u"test",
      u"wendril test [file-or-folder]... [--all | --failed | --changed [base]] [--watch] "
      u"[--filter text] [--timeout s] [--junit file]",
      u"Run *.test.wendril and *.test.wd.xml tests.",
      {
          {u"--all",
           u"Run every test. Without it, a project run runs only the tests a change since the "
           u"last run can affect."},
          {u"--failed", u"Run only the tests that failed in the last run."},
          {u"--changed [base]",
           u"Run only the tests git's changes can affect: the changes not committed yet, or "
           u"everything since base (a branch, tag or commit)."},
          {u"--watch, -w",
           u"Keep running: each time a file is saved, run the tests the change can affect."},
          {u"--filter text", u"Only run tests whose name contains the text."},
          {u"--timeout s", u"Stop a test that runs longer than this many seconds (default 10)."},
          {u"--junit file", u"Also write a JUnit XML report, for CI."},
      },
      {
          {u"wendril test",
           u"Runs the project's tests that a change since the last run can affect (all of them "
           u"the first time)."},
          {u"wendril test --all", u"Runs every test in the project."},
          {u"wendril test --failed", u"Runs the tests that failed last time."},
          {u"wendril test --changed master",
           u"Runs the tests this branch's changes since master can affect."},
          {u"wendril test --watch", u"Runs the affected tests again each time you save."},
          {u"wendril test tests/cart.test.wendril --filter total",
           u"Runs only the tests in one file whose names contain total."},
      },
      u"testing",
      u"run",
      u"Runs *.test.wendril and *.test.wd.xml files (or the files test.include names in "
      u"wendril.json). With no paths, runs the current project's tests: only those that reached "
      u"something that changed since they last passed, unless --all is given or CI is set. "
      u"Naming files or --filter runs what you name.",
  });

  // "--port, -p N" gives the long name port, the alias p and a value, so -p 3000 is read as port.
  // For "--no-reload" the unknown-option check accepts --reload as well, because it also records
  // each no- name without its prefix. The "--env name" row replaces the global one in help, with a
  // shorter text. In "--no-jit | --jit" the order of the two has no effect on what is accepted.
  c.push_back(CliCommand{
      u"serve",
      u"wendril serve [site folder] [--docker | --no-docker] [--port 8080] [--host localhost] "
      u"[--env name] [--no-reload] [--migrate] [--with-docs [--docs-port 4180]] [--with-worker] "
      u"[--with-scheduler] [--no-jit]",
      u"Serve pages, and routes.wendril / api.wendril routes.",
      {
          {u"--docker | --no-docker",
           u"Launch the project's Compose service, or serve locally; "
           u"serve.docker sets the default."},
          {u"--migrate", u"Apply pending migrations before starting."},
          {u"--no-reload",
           u"No automatic browser reload; production and compiled sites never "
           u"inject it."},
          {u"--port, -p N", u"The port (default 8080, or serve.port)."},
          {u"--host H",
           u"The address to listen on: localhost by default, 0.0.0.0 or * for every "
           u"address."},
          {u"--env name", u"The environment for $config."},
          {u"--with-docs",
           u"Also serve the docs on localhost, with a page about this project; "
           u"serve.docs turns it on by default, --no-docs off. Never for compiled "
           u"programs or production."},
          {u"--docs-port N",
           u"The docs port (default 4180, or a free port when that one is "
           u"taken)."},
          {u"--with-worker", u"Also run a queue worker in the server's process."},
          {u"--with-scheduler", u"Also run the schedule file's tasks at their times."},
          {u"--no-jit | --jit",
           u"Serve from the installed program instead of the JIT runtime; "
           u"\"jit\": false or WENDRIL_JIT=0 does the same as --no-jit."},
      },
      {
          {u"wendril serve", u"Serves the current project on http://localhost:8080."},
          {u"wendril serve --port 3000", u"Serves on port 3000."},
          {u"wendril serve --host 0.0.0.0 --env production",
           u"Serves to every network with the production settings."},
          {u"wendril serve --with-docs", u"Also serves the docs, with a page about this project."},
          {u"wendril serve --no-docker --with-worker",
           u"Serves locally and runs queued jobs in the same process."},
      },
      u"web",
      u"web",
      std::nullopt,
  });

  // The comma inside "a,b" also separates pieces: "--queue, -q a,b" becomes --queue, -q, a and b.
  // That does no harm, as neither letter has a dash and the last piece still marks the option as
  // taking a value. In --stop-when-empty the inner dashes belong to the name, because only leading
  // ones are stripped, and the row stays a switch.
  c.push_back(CliCommand{
      u"worker",
      u"wendril worker [--connection name] [--queue a,b] [--concurrency n] [--once] "
      u"[--stop-when-empty] [--max-jobs n] [--max-time 1h] [--sleep 1s]",
      u"Run queued jobs until stopped. Ctrl+C lets the running jobs finish first.",
      {
          {u"--connection, -c name", u"The queue connection (default queue.default)."},
          {u"--queue, -q a,b",
           u"The queues, first to last (default queue.queues, else default "
           u"and then every other queue)."},
          {u"--concurrency n", u"Jobs run at once (default queue.worker.concurrency, else 1)."},
          {u"--once", u"Run one job if there is one, then stop."},
          {u"--stop-when-empty", u"Stop once every queue is empty."},
          {u"--max-jobs n", u"Stop after this many jobs."},
          {u"--max-time t", u"Stop after this long, such as 1h."},
          {u"--sleep t", u"How long to wait when the queues are empty (default 1s)."},
          {u"--project folder", u"The project (default: the current folder's project)."},
      },
      {
          {u"wendril worker", u"Runs jobs from the default connection until Ctrl+C."},
          {u"wendril worker --queue mail,default --concurrency 4",
           u"Runs four jobs at once, mail before default."},
          {u"wendril worker --stop-when-empty", u"Works off what is queued, then stops."},
      },
      u"queues",
      u"queue",
      u"The worker's settings come from the queue section of wendril.json.",
  });

  // Rows such as "status" and "list [queue]" have no dashed piece; they document subcommands and
  // the parser passes over them. "retry <id> | --all" and "delete <id> | --all" mix both kinds:
  // each yields the flag all, without a value because the flag comes last. The repeat is harmless,
  // since the known names are kept in a set. Removing --all from one row would change its help but
  // not what is accepted.
  c.push_back(CliCommand{
      u"queue",
      u"wendril queue status|list [queue]|failed|retry <id>|delete <id>|clear [queue] [--all] "
      u"[--connection name] [--output text|json]",
      u"Look after the queues: what is waiting, what failed and why, and run failed jobs again.",
      {
          {u"status", u"How many jobs wait, run and failed, per queue."},
          {u"list [queue]", u"The waiting jobs."},
          {u"failed", u"The failed jobs with their errors."},
          {u"retry <id> | --all", u"Queue a failed job again, or every failed job."},
          {u"delete <id> | --all", u"Forget a failed job, or every failed job."},
          {u"clear [queue]", u"Remove the waiting jobs."},
          {u"--connection, -c name", u"The queue connection (default queue.default)."},
          {u"--project folder", u"The project (default: the current folder's project)."},
          {u"--output text|json", u"Text is a table, the default."},
      },
      {
          {u"wendril queue status", u"Shows what is waiting on each queue."},
          {u"wendril queue failed", u"Lists the failed jobs and why they failed."},
          {u"wendril queue retry --all", u"Queues every failed job again."},
      },
      u"queues",
      u"queue",
      std::nullopt,
  });

  // "run" is help text alone, but "run --task name" adds the flag task with a value, since every
  // piece of a row is searched for dashes. Without that second row --task would count as unknown.
  // The shared check does not tie the flag to the word run: it accepts --task after work or list
  // too. The LF in the details starts the paragraph about production.
  c.push_back(CliCommand{
      u"schedule",
      u"wendril schedule run [--task name]|work|list [--file path] [--project folder]",
      u"Run the tasks of the schedule file (schedule.wendril) at their times: once for this "
      u"minute, every minute until stopped, or list them.",
      {
          {u"run", u"Run the tasks due this minute, then stop."},
          {u"run --task name", u"Run one task now."},
          {u"work", u"Run the due tasks every minute until stopped."},
          {u"list", u"List the tasks and when they run next."},
          {u"--file path",
           u"The schedule file (default schedule.wendril, or "
           u"routes/schedule.wendril)."},
          {u"--project folder", u"The project (default: the current folder's project)."},
      },
      {
          {u"wendril schedule list", u"Lists the tasks and their next times."},
          {u"wendril schedule run", u"Runs what is due this minute, for cron."},
          {u"wendril schedule work", u"Runs the tasks at their times until Ctrl+C."},
      },
      u"scheduling",
      u"queue",
      u"Jobs that tasks dispatch go to their queue, where a worker runs them.\nIn production, run "
      u"wendril schedule work as a service, or wendril schedule run from cron every minute.",
  });

  // "seed [name]" is a subcommand and "--seed" a switch; the dashes alone tell them apart. Two
  // different options describe a format here, --output for what status prints and --syntax for
  // what diff writes, which is why the retired --format of this command is answered with both. The
  // "With rollback:" notes are for the reader: the table records no link between an option and a
  // subcommand.
  c.push_back(CliCommand{
      u"db",
      u"wendril db diff [name] [--syntax wendril|xml]|migrate|rollback [--steps n]|status "
      u"[--output text|json]|fresh [--seed]|seed [name] [--pretend] [--force]",
      u"Migrations and seeders: write a migration from the models, run it on the database, undo "
      u"it, and fill the tables.",
      {
          {u"diff [name]", u"Write a migration for what the models changed."},
          {u"migrate", u"Apply the pending migrations."},
          {u"rollback", u"Undo the last batch of migrations."},
          {u"status", u"Which migrations ran and which are pending."},
          {u"fresh", u"Drop every table and migrate from the start."},
          {u"seed [name]", u"Run the seeders, or one seeder."},
          {u"--seed", u"Seed after migrate or fresh."},
          {u"--steps n", u"With rollback: undo this many migrations."},
          {u"--all", u"With rollback: undo every migration."},
          {u"--pretend", u"Print the SQL or the migration instead of acting."},
          {u"--force", u"Go ahead in production without asking."},
          {u"--output text|json", u"How status prints."},
          {u"--syntax wendril|xml", u"The syntax diff writes (default .wendril, or make.syntax)."},
          {u"--project folder", u"The project (default: the current folder's project)."},
      },
      {
          {u"wendril db diff add_posts", u"Writes a migration named add_posts from the models."},
          {u"wendril db migrate", u"Applies the pending migrations."},
          {u"wendril db rollback --steps 2", u"Undoes the last two migrations."},
          {u"wendril db fresh --seed", u"Rebuilds the database and fills it with the seeders."},
      },
      u"data",
      u"data",
      u"The database is the project's default connection, else SQLite at data/app.sqlite.",
  });

  // The short form comes first in "-v, --verbose", which makes no difference to parsing: Long()
  // passes over the one-character v and returns verbose, and v becomes its alias. If the row
  // listed -v alone, Long() would fall back to v and the parsed name would change with it.
  c.push_back(CliCommand{
      u"routes",
      u"wendril routes [site folder] [-v] [--output text|json]",
      u"List the routes of a site.",
      {
          {u"-v, --verbose", u"Also show each route's middleware and where it is declared."},
          {u"--output text|json", u"Text by default."},
      },
      {
          {u"wendril routes", u"Lists the routes of the current project."},
          {u"wendril routes -v", u"Adds each route's middleware and file."},
          {u"wendril routes site --output json", u"Lists the routes of the folder site as JSON."},
      },
      u"http",
      u"web",
      std::nullopt,
  });

  // --out and --output are separate options that both take a value; flags are compared as whole
  // names, so neither stands for the other. The retired --yaml and --json of this command lead to
  // --output. The "3.1" in the summary does not end its first sentence, as no space follows that
  // dot; the command list stops after "made from the code."
  c.push_back(CliCommand{
      u"openapi",
      u"wendril openapi [site folder] [--output json|yaml] [--out file]",
      u"Write the OpenAPI 3.1 document for a site's routes, made from the code. wendril serve "
      u"also answers /_openapi.json, /_openapi.yaml and /_api.",
      {
          {u"--output json|yaml",
           u"JSON by default; an --out file ending in .yaml or .yml also "
           u"picks YAML."},
          {u"--out file", u"Write to this file instead of standard output."},
      },
      {
          {u"wendril openapi", u"Prints the OpenAPI document of the current project as JSON."},
          {u"wendril openapi --out api.yaml", u"Writes the document to api.yaml as YAML."},
      },
      u"http",
      u"web",
      std::nullopt,
  });

  // This is the one command without a guide, so its help ends without the closing pointer to one.
  // Its --project is a switch, while worker, queue, schedule and db have "--project folder" with a
  // value. That works because Parse collects the options of one command at a time. Notes such as
  // "With --export-to:" only inform the reader; this table does not enforce them. --no-open makes
  // --open known as well.
  c.push_back(CliCommand{
      u"docs",
      u"wendril docs [search words] [--port 4180] [--syntax wendril|xml] [--no-open] [--project] "
      u"[--export-to folder [--published] [--hide list] [--config file] [--versions url] "
      u"[--stylesheet url]] [--translate folder --locales folder [--langs list] [--missing file "
      u"| --import file [--prune] | --check]]",
      u"Open these docs: a local website with every package, element, command and method, and "
      u"examples you can run.",
      {
          {u"--port, -p N", u"The port (default 4180, or a free port)."},
          {u"--syntax wendril|xml", u"The form the examples are shown in."},
          {u"--no-open", u"Don't open a browser."},
          {u"--project", u"Write .wendril/docs/project.md about the project's own code."},
          {u"--export-to folder", u"Write the docs as a static site into the folder."},
          {u"--published", u"With --export-to: only what is published."},
          {u"--hide list", u"With --export-to: leave these sections out."},
          {u"--config file", u"With --export-to: the site's settings file."},
          {u"--versions url", u"With --export-to: where the list of versions is."},
          {u"--stylesheet url", u"With --export-to: an extra stylesheet."},
          {u"--translate folder", u"Work on the translations of the docs in the folder."},
          {u"--locales folder", u"With --translate: the folder of the translations."},
          {u"--langs list", u"With --translate: only these languages."},
          {u"--missing file", u"With --translate: write what is not translated yet."},
          {u"--import file", u"With --translate: take translations from the file."},
          {u"--check", u"With --translate: fail when translations are missing."},
          {u"--prune", u"With --import: drop translations nothing uses."},
      },
      {
          {u"wendril docs", u"Opens the docs in a browser."},
          {u"wendril docs each loop", u"Opens the docs at the results for each loop."},
          {u"wendril docs --syntax xml", u"Shows every example in the XML form."},
          {u"wendril docs --project", u"Writes a page about the project's own code."},
          {u"wendril docs --export-to public/docs", u"Writes the docs as a static site."},
          {u"wendril docs --port 5000 --no-open",
           u"Serves the docs on port 5000 without "
           u"opening a browser."},
      },
      std::nullopt,
      u"docs",
      u"Examples show in the project's make.syntax, else in the code form; --syntax picks one.",
  });

  // The port is described as belonging to --http, but the shared parser accepts it with or without
  // that switch. The dots after "VS Code" are followed by a bracket, so the summary has no earlier
  // stop and the command list shows all of it. --dir and --syntax each end in a placeholder and
  // take a value.
  c.push_back(CliCommand{
      u"mcp",
      u"wendril mcp [--syntax wendril|xml] [--dir folder] [--http [--port 4181]]",
      u"Serve these docs to AI coding assistants (Claude Code, Cursor, VS Code...) over MCP, "
      u"offline.",
      {
          {u"--syntax wendril|xml", u"The form the examples are given in."},
          {u"--dir folder", u"The project whose settings apply."},
          {u"--http",
           u"Serve over HTTP on localhost, port 4181, path /mcp, instead of standard "
           u"input and output."},
          {u"--port, -p N", u"The port for --http (default 4181)."},
      },
      {
          {u"wendril mcp",
           u"Serves the docs over standard input and output, as assistants start "
           u"it."},
          {u"wendril mcp --http --port 4181", u"Serves the docs over HTTP on port 4181."},
      },
      u"mcp",
      u"docs",
      u"How to set up each assistant is described in the mcp guide.",
  });

  // Names are split on commas, bars and spaces but not on the equals sign, so "name=value" stays
  // one piece and --var takes a value. "Repeatable" is a promise to the reader; the row itself
  // tells the parser nothing about repeats. Unlike convert, this command gives --out no short
  // form, so -o is unknown here.
  c.push_back(CliCommand{
      u"css",
      u"wendril css [file-or-folder]... [--out folder] [--var name=value]",
      u"Compile .wd.css, .wd.scss and .wd.sass stylesheets.",
      {
          {u"--out folder", u"Where the CSS goes (default: next to each stylesheet)."},
          {u"--var name=value", u"Set a variable. Repeatable."},
      },
      {
          {u"wendril css", u"Compiles the stylesheets of the current project."},
          {u"wendril css styles --out public/css", u"Compiles the folder styles into public/css."},
      },
      u"stylesheets",
      u"web",
      std::nullopt,
  });

  // "--out, -o file" takes a value, and "--force, -f" is a switch with an alias. The letter f is
  // known to this command alone: db, make, publish and update list --force without it. The retired
  // spelling --to is answered with --syntax. Two LFs split the details into three paragraphs, on
  // the source file, on folders and on changed imports.
  c.push_back(CliCommand{
      u"convert",
      u"wendril convert <file-or-folder>... [--syntax wendril|xml] [--out file] [--stdout] "
      u"[--force]",
      u"Write the .wendril version of an XML script, or the reverse.",
      {
          {u"--syntax wendril|xml", u"The syntax to write (default: the other one)."},
          {u"--out, -o file",
           u"Where to write the result, for one file (default: next to it, with the new "
           u"extension)."},
          {u"--stdout", u"Print the result instead of writing a file."},
          {u"--force, -f", u"Replace a file that is already there."},
      },
      {
          {u"wendril convert hello.wd.xml", u"Writes hello.wendril beside the XML script."},
          {u"wendril convert hello.wendril --syntax xml --stdout",
           u"Prints the XML version instead of writing a file."},
      },
      u"code-format",
      u"code",
      u"The source file stays.\nA folder converts every script in it, tests too.\nImports and "
      u"file names that point at a converted script are changed to the new file name.",
  });

  // An empty options list still leaves an Options section in the help, because PrintCommand adds
  // the global rows: all six except --version, so five. They are parsed here too. Both examples
  // start with wendril repo, so Highlight colours those two words green and leaves add and the
  // repository plain.
  c.push_back(CliCommand{
      u"repo",
      u"wendril repo add <owner/repo|github-url>",
      u"Register a GitHub repository that provides named libraries.",
      {},
      {
          {u"wendril repo add brackle-co/forms", u"Registers the repository brackle-co/forms."},
          {u"wendril repo add https://github.com/prennel/charts",
           u"Registers a repository by "
           u"its address."},
      },
      u"projects",
      u"build",
      u"The repository is recorded in .wendril/repos/ beside the nearest wendril.json, or in the "
      u"current folder.\nThe built-in catalog repository and the public repositories of the "
      u"trusted GitHub owners brackle-co and prennel are available in every project.",
  });

  // The LF in the usage makes two usage lines. Usage() writes "Usage: " before the first and seven
  // spaces before the second, so that both start in the same column; PrintCommand indents each by
  // two. Every usage line therefore needs the program name at its start. The command has no
  // options of its own, so its help lists the global ones.
  c.push_back(CliCommand{
      u"lib",
      u"wendril lib add <library|owner/repo@library|owner/repo|github-url>\nwendril lib restore",
      u"Install a Wendril source library or restore the project's pinned libraries.",
      {},
      {
          {u"wendril lib add forms", u"Installs the library named forms."},
          {u"wendril lib add prennel/charts@bars",
           u"Installs the library bars of the repository "
           u"prennel/charts."},
          {u"wendril lib restore", u"Installs the libraries the project pins, as recorded."},
      },
      u"projects",
      u"build",
      u"A bare name is looked up in the registered repositories and the built-in catalog.\nEach "
      u"install is recorded in the project, so that wendril lib restore brings back the same "
      u"versions.",
  });

  // "--target name[,name]" splits at the comma into --target, "name[" and "name]". The last piece
  // starts with n, not with a bracket, so a value is required; writing it as "name [,name]" would
  // give the same end piece. Quotes mean nothing to the splitter either: the --name row ends in
  // App", which also marks a value. --to is a current option here and retired for convert alone,
  // since retired names are looked up per command.
  c.push_back(CliCommand{
      u"compile",
      u"wendril compile [script or folder] [--target mac-arm64,win-x64,linux-x64|all] [--out "
      u"dist] [--to exe]",
      u"Build programs that run without wendril.",
      {
          {u"--target name[,name]",
           u"mac-arm64, mac-x64, linux-x64, linux-arm64, win-x64 or all "
           u"(default: this computer)."},
          {u"--out folder",
           u"Where the programs go (default dist/ next to the script or "
           u"wendril.json, a folder per target)."},
          {u"--name \"My App\"",
           u"The program's name (default from the app section of "
           u"wendril.json, or the script's name)."},
          {u"--runtime file",
           u"A release program file or archive to build on, instead of "
           u"downloading one."},
          {u"--to exe", u"The kind of program (exe is the only kind so far)."},
      },
      {
          {u"wendril compile", u"Builds the project's program for this computer."},
          {u"wendril compile tool.wendril --target all",
           u"Builds tool.wendril for every "
           u"platform."},
      },
      u"compile",
      u"build",
      u"A program holds the script, the scripts and files it uses, and the runtime.\nWith no "
      u"script, the script is app.main of wendril.json, or the folder's main script.",
  });

  // The usage has four lines, for a project, a single file, sign-in and the list. One row names
  // five switches, from --policy to --all; each becomes a known flag, and none takes a value
  // because the row ends in a flag. In "-n, --no-interaction" the alias n leads to no-interaction.
  // The command list cuts the summary after "and more.", so the hint about --list shows in the
  // command's own help.
  c.push_back(CliCommand{
      u"make",
      u"wendril make project [folder] [--template web|api|fullstack|bare] [--db sqlite] [--auth] "
      u"[--docker] [--examples]\nwendril make <type> <name> [--key value]\nwendril make auth "
      u"[--passkeys] [--origin URL] [--rp-id DOMAIN] [--api]\nwendril make --list",
      u"Start a new project, or generate a file: a route (added to the routes file), controller, "
      u"request, middleware, view, mail, page, component, stylesheet, model, type, enum, window, "
      u"config, test and more. wendril make --list shows them all, with their options.",
      {
          {u"--list", u"Show every type of file make writes, with its options."},
          {u"--template name",
           u"web by default, api, fullstack or bare; with no options at a "
           u"terminal a wizard asks."},
          {u"--examples", u"The optional example of a fullstack project."},
          {u"-n, --no-interaction", u"Ask nothing; take the defaults."},
          {u"--syntax wendril|xml", u"The form of the files written."},
          {u"--dry-run", u"Show what would be written, and write nothing."},
          {u"--force", u"Overwrite files that exist."},
          {u"--key value", u"Template values, such as --resource or --fields."},
          {u"--model Name", u"For controllers: the model they work on."},
          {u"--policy, --migration, --controller, --seeder, --all",
           u"For models: also write these."},
      },
      {
          {u"wendril make project blog", u"Starts a web project in the folder blog."},
          {u"wendril make project api --template api --db sqlite",
           u"Starts an API project with a SQLite database."},
          {u"wendril make model Post --all",
           u"Writes the model Post with its migration, "
           u"controller, policy and seeder."},
          {u"wendril make controller Posts --model Post",
           u"Writes a controller for the model "
           u"Post."},
          {u"wendril make auth --passkeys", u"Adds sign-in with passkeys."},
          {u"wendril make --list", u"Shows every type of file make writes."},
      },
      u"projects",
      u"build",
      std::nullopt,
  });

  // Angle brackets do not make a value optional: "--dir <folder>" ends in a piece that starts with
  // neither a dash nor a square bracket, so it takes a value just as "--syntax wendril|xml" does.
  // The connection has no short form here, unlike in worker and queue, so -c is unknown to this
  // command. The summary is one long sentence and is shown whole in the command list.
  c.push_back(CliCommand{
      u"publish",
      u"wendril publish [model...|queue|sessions] [--syntax wendril|xml] [--force] [--dry-run] "
      u"[--dir <folder>] [--connection <name>]",
      u"Copy a model a package ships, such as User, Guest or Ownable, into your models folder to "
      u"change it, or write the migration for the database queue's tables or the database "
      u"sessions table.",
      {
          {u"--syntax wendril|xml", u"The form of the files written."},
          {u"--force", u"Overwrite files that exist."},
          {u"--dry-run", u"Show what would be written, and write nothing."},
          {u"--dir <folder>", u"The folder to write to."},
          {u"--connection <name>", u"With queue: the connection (default database)."},
      },
      {
          {u"wendril publish User", u"Copies the User model into the models folder."},
          {u"wendril publish Guest Ownable --dir app/models",
           u"Copies two models into "
           u"app/models."},
          {u"wendril publish queue", u"Writes the migration for the database queue's tables."},
          {u"wendril publish sessions --dry-run",
           u"Shows the sessions migration without "
           u"writing it."},
      },
      u"projects",
      u"build",
      u"The copy replaces the package's model everywhere in the project.",
  });

  // "--version tag" shares its flag with the global --version but not its Name. Since values are
  // collected over both rows, --version takes a value for this command, while the global row alone
  // would make it a switch. Help omits the global row and keeps this one. Shortening the Name to
  // "--version" would turn the option back into a switch.
  c.push_back(CliCommand{
      u"ide",
      u"wendril ide [install|uninstall|config] [editor] [--version <tag>] [--vsix file]",
      u"Set up VS Code, Cursor, VSCodium or another editor.",
      {
          {u"--version tag", u"With install: a specific release's extension."},
          {u"--vsix file", u"With install: an extension file at hand."},
      },
      {
          {u"wendril ide install",
           u"Installs the extension in the editors found on this "
           u"computer."},
          {u"wendril ide config cursor", u"Shows how to set up Cursor by hand."},
      },
      u"install",
      u"tools",
      std::nullopt,
  });

  // The word debug is a command here, while run has the switch --debug. Highlight keeps them
  // apart: in "wendril debug" the second word is found in the table and turns green, but in
  // "wendril --debug" the dash makes it yellow. With no options of its own the command still
  // accepts the global ones.
  c.push_back(CliCommand{
      u"debug",
      u"wendril debug",
      u"Start the step debugger (Debug Adapter Protocol over stdio).",
      {},
      {
          {u"wendril debug", u"Starts the debugger, as an editor does."},
      },
      u"debugging",
      u"tools",
      u"Editors start it and talk to it on standard input and output.",
  });

  // Without details, the help goes from the summary straight to the usage. In the command list
  // this entry comes before debug, although it follows it here: that order is set in Groups(),
  // while this table's order has to agree with kNames.
  c.push_back(CliCommand{
      u"lsp",
      u"wendril lsp",
      u"Start the language server (LSP over stdio).",
      {},
      {
          {u"wendril lsp", u"Starts the language server, as an editor does."},
      },
      u"install",
      u"tools",
      std::nullopt,
  });

  // All three options are switches, and --no-ide makes ide a known name too. Choosing a release is
  // the work of the version command, so the retired --tag of this one is answered with "wendril
  // version use <version>" in place of another option. The details are two paragraphs, on the
  // editor extension and on which version stays selected.
  c.push_back(CliCommand{
      u"update",
      u"wendril update [--check] [--force] [--no-ide]",
      u"Update to the latest release.",
      {
          {u"--check", u"Only tell whether a newer release exists."},
          {u"--force", u"Install the latest release even when it is the one running."},
          {u"--no-ide", u"Leave the editor extension as it is."},
      },
      {
          {u"wendril update", u"Installs the latest release."},
          {u"wendril update --check", u"Tells whether a newer release exists."},
      },
      u"install",
      u"tools",
      u"The editor extension follows, unless --no-ide is given.\nA default chosen with wendril "
      u"version use is cleared; a version that a project pins stays.",
  });

  // The bare word version finds this command, while --version is a global option, so the two do
  // not collide. "jit" has no dashes and is a subcommand here, unlike the --jit switch of run and
  // serve, so --jit is unknown to this command. The usage has four lines and the details three
  // paragraphs. As the last entry of the table it has to match the last name in kNames.
  c.push_back(CliCommand{
      u"version",
      u"wendril version [list [--available]]\nwendril version install|use|pin|remove "
      u"<version>\nwendril version unpin\nwendril version jit",
      u"Show the version of Wendril that runs here, and switch between versions.",
      {
          {u"--available", u"With list: every published release."},
          {u"jit", u"Download this version's JIT runtime now."},
      },
      {
          {u"wendril version", u"Shows the version that runs here, and why."},
          {u"wendril version list --available", u"Lists every published release."},
          {u"wendril version install 0.50.0", u"Installs release 0.50.0 beside this one."},
          {u"wendril version use 0.50",
           u"Makes the newest 0.50 release this computer's "
           u"default."},
          {u"wendril version pin 0.50.0",
           u"Pins the project to release 0.50.0 in "
           u"wendril.json."},
          {u"wendril version jit", u"Downloads the JIT runtime of this version."},
      },
      u"install",
      u"tools",
      u"Installed versions are kept in the per-user data folder.\nThe version that runs is "
      u"WENDRIL_USE when it is set, else the project's pinned version, else the computer's "
      u"default.\nA version is an exact release such as 0.50.0, a series such as 0.50 (its "
      u"newest release), or latest.",
  });

  return c;
}

}  // namespace

// The table is built on the first call and then kept until the program ends, so the pointers and
// references that Find and Get return stay valid. Initialising a local static is thread-safe, and
// callers that arrive meanwhile wait for it. If the check below throws, the static stays
// uninitialised and the next call builds and checks again.
const std::vector<CliCommand>& CliReference::Commands() {
  static const std::vector<CliCommand> commands = [] {
    std::vector<CliCommand> built = BuildCommands();
    // The form of equal with both end iterators also compares the lengths, so a command missing
    // from either side is caught as well as a wrong order. Swapping routes and openapi in one
    // list, for example, makes the comparison fail at the first of them. Without this check Find
    // could deny a command that the table holds.
    if (!std::equal(built.begin(), built.end(), std::begin(kNames), std::end(kNames),
                    [](const CliCommand& command, std::u16string_view name) {
                      return command.Name == name;
                    })) {
      throw std::logic_error("The command reference's names are out of step with its table.");
    }
    return built;
  }();
  return commands;
}

// The span looks at a constant array with static lifetime, so it can be kept and costs no
// allocation.
std::span<const std::u16string_view> CliReference::Names() { return kNames; }

// Sets the order of groups and of commands within them for the general help, apart from the
// table's order. All 27 commands appear here once, but nothing checks that: a command left out is
// missing from the list though it can still be found, and a name that Find does not know is
// skipped. The keys repeat the Group field of the commands, so moving a command means changing
// both. The first key, run, is not printed as a title.
const std::vector<CliGroup>& CliReference::Groups() {
  static const std::vector<CliGroup> groups = {
      {u"run", {u"run", u"test", u"watch"}},
      {u"code", {u"check", u"fmt", u"convert", u"agents"}},
      {u"web", {u"serve", u"routes", u"openapi", u"css"}},
      {u"data", {u"db"}},
      {u"queue", {u"worker", u"queue", u"schedule"}},
      {u"build", {u"make", u"publish", u"repo", u"lib", u"compile"}},
      {u"docs", {u"docs", u"mcp"}},
      {u"tools", {u"ide", u"lsp", u"debug", u"update", u"version"}},
  };
  return groups;
}

// These rows are added to the options of each command when it is parsed, so a flag put here is
// accepted everywhere. "--env name" takes a value; "--timings [file.json]" is not listed as
// needing one, because of its bracket. Two texts are compared exactly elsewhere: PrintCommand
// leaves out the row named "--version", and run and serve replace "--env name" with their own, so
// rewording either would bring back an extra row in their help.
const std::vector<CliOption>& CliReference::GlobalOptions() {
  static const std::vector<CliOption> options = {
      {u"-h, --help",
       u"Show help; wendril help <command> or wendril <command> --help shows one "
       u"command."},
      {u"--version", u"Show the version."},
      {u"--env name",
       u"The environment for $config: lays wendril.<name>.json over wendril.json, "
       u"reads .env.<name> and sets WENDRIL_ENV."},
      {u"--ansi | --no-ansi", u"Force colours on or off; NO_COLOR and FORCE_COLOR do the same."},
      {u"--stack-trace",
       u"Show the platform exception and stack trace behind an error (also "
       u"WENDRIL_STACK_TRACE=1)."},
      {u"--timings [file.json]",
       u"Time the command and show where the time went; a file also "
       u"saves the timings."},
  };
  return options;
}

}  // namespace Wendril::Core
