/*
 * Pins the command reference of the wendril program, from the names of single options up to the
 * printed help page of a command. The first test builds option rows by hand; the later ones read
 * the static table through CliReference, so its wording, order and counts are fixed by literals
 * here and change together with it. Parsing and checking form a chain: a command's option table
 * turns words into CliArgs, and OptionProblem then judges that result for the same command. The
 * help test sets a static colour override and has to clear it again at its end. The last two tests
 * cover the retired options and the exit codes.
 */
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Wendril.Core/CliFlags.h"
#include "Wendril.Core/CliReference.h"
#include "Wendril.Core/ExitCodes.h"
#include "Wendril.Core/Output/CliStyle.h"
#include "Wendril.Core/Output/TextWriter.h"

namespace Wendril::Core {
namespace {

using Output::CliArgs;

// An option row carries no separate fields for its flags: they are all read out of the display
// name, which is why the second field can stay empty here.
TEST(CliOptionTest, FlagsLongAndValueComeFromTheName) {
  struct Case {
    std::u16string Name;
    std::vector<std::u16string> Flags;
    std::optional<std::u16string> Long;
    bool TakesValue;
  };
  // "--port, -p N" gives the flags port and p, the first long one as Long, and a value because of
  // the bare N. A placeholder in square brackets is optional and does not count as a value, so
  // "--timings [file.json]" is a plain flag. Words before the first flag do not count either:
  // "retry <id> | --all" yields only all, without a value. Names with no real flag, such as
  // "status" or "-- x", give an empty list and no Long.
  const Case cases[] = {
      {u"--port, -p N", {u"port", u"p"}, u"port", true},
      {u"--jit | --no-jit", {u"jit", u"no-jit"}, u"jit", false},
      {u"status", {}, std::nullopt, false},
      {u"list [queue]", {}, std::nullopt, false},
      {u"-h, --help", {u"h", u"help"}, u"help", false},
      {u"--policy, --migration, --controller, --seeder, --all",
       {u"policy", u"migration", u"controller", u"seeder", u"all"},
       u"policy",
       false},
      {u"--name \"My App\"", {u"name"}, u"name", true},
      {u"--env name", {u"env"}, u"env", true},
      {u"--print-config [path]", {u"print-config"}, u"print-config", false},
      {u"--timings [file.json]", {u"timings"}, u"timings", false},
      {u"--docker | --no-docker", {u"docker", u"no-docker"}, u"docker", false},
      {u"-v", {u"v"}, u"v", false},
      {u"retry <id> | --all", {u"all"}, u"all", false},
      {u"-- x", {}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    CliOption option{c.Name, u""};
    // The message narrows each char16_t to a char, which keeps the text readable only because the
    // case names are plain ASCII.
    EXPECT_EQ(option.Flags(), c.Flags) << std::string(c.Name.begin(), c.Name.end());
    EXPECT_EQ(option.Long(), c.Long) << std::string(c.Name.begin(), c.Name.end());
    EXPECT_EQ(option.TakesValue(), c.TakesValue) << std::string(c.Name.begin(), c.Name.end());
  }
}

TEST(CliReferenceTest, TheTableHoldsTheCommandsInOrder) {
  // The order is part of the check, since the vectors are compared whole. A new command has to be
  // added here at its place in the table, and the total in the groups test below goes up with it.
  const std::vector<std::u16string> names = {
      u"run",     u"check", u"agents",   u"watch", u"fmt",    u"test",    u"serve",
      u"worker",  u"queue", u"schedule", u"db",    u"routes", u"openapi", u"docs",
      u"mcp",     u"css",   u"convert",  u"repo",  u"lib",    u"compile", u"make",
      u"publish", u"ide",   u"debug",    u"lsp",   u"update", u"version"};
  std::vector<std::u16string> actual;
  for (const auto& command : CliReference::Commands()) {
    actual.push_back(command.Name);
    // Every usage line starts with the program name; every example too.
    size_t start = 0;
    // Usage can hold several lines parted by LF. start moves to the character after each LF and
    // becomes npos after the last line. A usage that ended in LF would fail, because the empty
    // rest is not equal to the prefix. The 8 is the length of "wendril " with its space.
    while (start != std::u16string::npos) {
      EXPECT_EQ(command.Usage.compare(start, 8, u"wendril "), 0);
      size_t lf = command.Usage.find(u'\n', start);
      start = lf == std::u16string::npos ? lf : lf + 1;
    }
    EXPECT_FALSE(command.Examples.empty());
    for (const auto& example : command.Examples) {
      EXPECT_EQ(example.Command.compare(0, 8, u"wendril "), 0);
    }
  }
  EXPECT_EQ(actual, names);
  // The names a word is looked up in before the table is built are the table's.
  const auto listed = CliReference::Names();
  EXPECT_EQ(std::vector<std::u16string>(listed.begin(), listed.end()), names);
}

TEST(CliReferenceTest, GroupsCoverEveryCommandOnce) {
  // A multiset keeps repeats, so a command listed in two groups, or twice in one, shows up as a
  // count of 2. A plain set would hide it.
  std::multiset<std::u16string> grouped;
  for (const auto& group : CliReference::Groups()) {
    for (const auto& name : group.Commands) {
      grouped.insert(name);
      const CliCommand* command = CliReference::Find(name);
      // ASSERT leaves the test at once, so the next line does not read through a null pointer when
      // a group names a command the table lacks.
      ASSERT_NE(command, nullptr);
      // The link is kept on both sides: the group lists the command and the command holds the key
      // of its group. Moving a command means changing both.
      EXPECT_EQ(command->Group, group.Key);
    }
  }
  // The total and the counts work together. With 27 commands in the table, each found exactly
  // once, a total of 27 leaves no room for a further name.
  EXPECT_EQ(grouped.size(), 27u);
  for (const auto& command : CliReference::Commands()) EXPECT_EQ(grouped.count(command.Name), 1u);
}

TEST(CliReferenceTest, ExampleCountsAndCommandsWithoutOptions) {
  // Only the number of examples is fixed here, not their text, so rewording an example passes
  // while adding or dropping one does not.
  const std::pair<std::u16string, size_t> counts[] = {
      {u"run", 8}, {u"test", 6},    {u"serve", 5}, {u"docs", 6}, {u"make", 6}, {u"version", 6},
      {u"db", 4},  {u"publish", 4}, {u"debug", 1}, {u"lsp", 1},  {u"lib", 3}};
  for (const auto& [name, count] : counts) {
    EXPECT_EQ(CliReference::Get(name).Examples.size(), count);
  }
  // An empty list means no options of the command's own. The global ones still apply, as the "lsp
  // --help" case of the OptionProblem test shows.
  for (const auto* name : {u"repo", u"lib", u"debug", u"lsp"}) {
    EXPECT_TRUE(CliReference::Get(name).Options.empty());
  }
  // Guide is optional, and where present it need not repeat the command's name: convert points to
  // code-format.
  EXPECT_EQ(CliReference::Get(u"docs").Guide, std::nullopt);
  EXPECT_EQ(CliReference::Get(u"convert").Guide, u"code-format");
}

TEST(CliReferenceTest, LookupsAreExact) {
  // Find compares case and all, and answers a miss with null. "help" is a miss too, although the
  // help text mentions it as a word to type, because it has no row in the table.
  EXPECT_NE(CliReference::Find(u"serve"), nullptr);
  EXPECT_EQ(CliReference::Find(u"Serve"), nullptr);
  EXPECT_EQ(CliReference::Find(u"help"), nullptr);
  EXPECT_EQ(CliReference::Find(u""), nullptr);
  // A try block instead of EXPECT_THROW, because the wording of the message is checked as well as
  // the type. An exception of another type passes the handler and fails the test.
  try {
    CliReference::Get(u"nosuch");
    FAIL() << "Get of a missing name must raise";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "wendril has no command 'nosuch' in its reference.");
  }
}

TEST(CliReferenceTest, UsageAlignsFurtherLines) {
  // The second line starts with seven spaces, the length of "Usage: ", so both commands begin in
  // the same column.
  EXPECT_EQ(CliReference::Usage(u"lib"),
            u"Usage: wendril lib add <library|owner/repo@library|owner/repo|github-url>\n"
            u"       wendril lib restore");
  EXPECT_EQ(CliReference::Usage(u"lsp"), u"Usage: wendril lsp");
}

TEST(CliReferenceTest, ParseUsesTheCommandsOptionTable) {
  // The long form, the joined form and the short alias must all end up under the long name port,
  // so callers have one name to ask for.
  for (const auto& args : std::vector<std::vector<std::u16string>>{
           {u"--port", u"4180"}, {u"--port=4180"}, {u"-p", u"4180"}}) {
    EXPECT_EQ(CliReference::Parse(u"docs", args).Value(u"port"), u"4180");
  }
  // A value option with nothing after it is stored as the text "true", not left out. A caller that
  // wants a number has to reject that word itself.
  EXPECT_EQ(CliReference::Parse(u"docs", {u"-p"}).Value(u"port"), u"true");

  // --queue takes a value, but the next word is an option itself, so it is not swallowed: queue
  // becomes "true" and once is still set.
  CliArgs worker = CliReference::Parse(u"worker", {u"--queue", u"--once"});
  EXPECT_EQ(worker.Value(u"queue"), u"true");
  EXPECT_EQ(worker.Value(u"once"), u"true");
  EXPECT_EQ(CliReference::Parse(u"worker", {u"-q", u"mail"}).Value(u"queue"), u"mail");

  // A negated flag is stored under its plain name with a false value, so asking for no-open finds
  // nothing.
  CliArgs docs = CliReference::Parse(u"docs", {u"--no-open"});
  EXPECT_EQ(docs.Flag(u"open"), false);
  EXPECT_EQ(docs.Flag(u"no-open"), std::nullopt);

  // Global options are parsed with every command: --env takes its value.
  CliArgs global = CliReference::Parse(u"fmt", {u"--env", u"staging", u"pages"});
  EXPECT_EQ(global.Value(u"env"), u"staging");
  EXPECT_EQ(global.Positionals, std::vector<std::u16string>{u"pages"});
  // Subcommand rows are not options: "status" stays a positional.
  EXPECT_EQ(CliReference::Parse(u"queue", {u"status"}).Positionals,
            std::vector<std::u16string>{u"status"});
}

// No value means every option is accepted. Otherwise the text is either the hint for a renamed
// option or the report of an unknown one.
TEST(CliReferenceTest, OptionProblemNamesTheFirstUnknownOrRetiredOption) {
  struct Case {
    std::u16string Command;
    std::vector<std::u16string> Args;
    std::optional<std::u16string> Problem;
  };
  // Only the first offender is reported: "--zz --yy" names --zz alone. The unknown one-letter
  // option is shown with one dash and the longer ones with two, however they were typed.
  // "--no-docs" is reported as '--docs', since parsing has already turned it into docs with a
  // false value.
  const Case cases[] = {
      {u"check",
       {u"--format", u"json"},
       u"wendril check: --format was renamed. Use --output text|json."},
      {u"check",
       {u"-x"},
       u"Unknown option '-x' for wendril check. Run wendril check --help for the options."},
      {u"fmt", {u"--check", u"-h", u"--help"}, std::nullopt},
      {u"lsp", {u"--help"}, std::nullopt},
      // A negated flag is checked under its plain name.
      {u"serve", {u"--no-reload", u"--no-migrate"}, std::nullopt},
      {u"serve",
       {u"--no-docs"},
       u"Unknown option '--docs' for wendril serve. Run wendril serve --help for the options."},
      {u"serve", {u"--jit", u"--no-jit", u"--docker", u"--ansi", u"--timings"}, std::nullopt},
      {u"fmt",
       {u"--zz", u"--yy"},
       u"Unknown option '--zz' for wendril fmt. Run wendril fmt --help for the options."},
      {u"convert", {u"--to=xml"}, u"wendril convert: --to was renamed. Use --syntax wendril|xml."},
      {u"queue", {u"--all", u"-c", u"db"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The words are parsed with the table of the same command that judges them, so aliases such as
    // -c are already resolved.
    EXPECT_EQ(CliReference::OptionProblem(c.Command, CliReference::Parse(c.Command, c.Args)),
              c.Problem);
  }
}

// A stop ends the sentence only when a space follows it, so "v1.2" stays whole. A stop at the very
// start does not count, and text without a fitting stop comes back unchanged. The summary of run
// has dots inside file names and before a bracket, none of which may cut it short.
TEST(CliReferenceTest, FirstSentenceStopsAtTheFirstFullStopBeforeASpace) {
  EXPECT_EQ(CliReference::FirstSentence(u"Tidy scripts and pages."), u"Tidy scripts and pages.");
  EXPECT_EQ(CliReference::FirstSentence(u"Run jobs. Ctrl+C stops."), u"Run jobs.");
  EXPECT_EQ(CliReference::FirstSentence(u". Leading stop"), u". Leading stop");
  EXPECT_EQ(CliReference::FirstSentence(u"v1.2 is out. Yes"), u"v1.2 is out.");
  EXPECT_EQ(CliReference::FirstSentence(CliReference::Get(u"run").Summary),
            u"Run a script ($args holds the arguments; --env picks wendril.staging.json, "
            u".env.staging...).");
}

// The first word is green whatever it is, but the second is green only after wendril and only when
// it names a command: hello.wendril stays plain, and so does run after docker. Options need a
// leading dash, so "[--env" is left alone. The double space shows that the spacing is kept.
TEST(CliReferenceTest, HighlightColoursProgramCommandAndOptions) {
  Output::CliStyle on(true);
  EXPECT_EQ(CliReference::Highlight(on, u"wendril make model Post --all"),
            u"\x1b[32mwendril\x1b[0m \x1b[32mmake\x1b[0m model Post \x1b[33m--all\x1b[0m");
  EXPECT_EQ(CliReference::Highlight(on, u"wendril hello.wendril [--env"),
            u"\x1b[32mwendril\x1b[0m hello.wendril [--env");
  EXPECT_EQ(CliReference::Highlight(on, u"docker run  -it"),
            u"\x1b[32mdocker\x1b[0m run  \x1b[33m-it\x1b[0m");
  EXPECT_EQ(CliReference::Highlight(Output::CliStyle(false), u"wendril run x"), u"wendril run x");
}

TEST(CliReferenceTest, CommandHelpListsOwnOptionsBeforeTheGlobalOnes) {
  Output::StringWriter writer;
  // Colours are forced off so that the expected text holds no escape codes, wherever the test
  // runs. The override outlives the writer, so it is cleared at the end of the test.
  Output::CliStyle::SetOverride(false);
  CliReference::PrintCommand(writer, CliReference::Get(u"lsp"));
  EXPECT_EQ(writer.Text(),
            u"Description:\n"
            u"  Start the language server (LSP over stdio).\n"
            u"\n"
            u"Usage:\n"
            u"  wendril lsp\n"
            u"\n"
            u"Options:\n"
            u"  -h, --help             Show help; wendril help <command> or wendril <command> "
            u"--help shows one command.\n"
            u"  --env name             The environment for $config: lays wendril.<name>.json "
            u"over wendril.json, reads .env.<name> and sets WENDRIL_ENV.\n"
            u"  --ansi | --no-ansi     Force colours on or off; NO_COLOR and FORCE_COLOR do the "
            u"same.\n"
            u"  --stack-trace          Show the platform exception and stack trace behind an "
            u"error (also WENDRIL_STACK_TRACE=1).\n"
            u"  --timings [file.json]  Time the command and show where the time went; a file "
            u"also saves the timings.\n"
            u"\n"
            u"Examples:\n"
            u"  $ wendril lsp\n"
            u"    Starts the language server, as an editor does.\n"
            u"\n"
            u"  More in the install guide: wendril docs install\n");

  // run has its own --env name, so the global one is not listed again.
  writer.Clear();
  CliReference::PrintCommand(writer, CliReference::Get(u"run"));
  const std::u16string& text = writer.Text();
  // The search text includes the indent and the space after "name", so it matches an option row
  // and not a mention inside a description. The second search starts one character later and must
  // find nothing.
  size_t first = text.find(u"  --env name ");
  ASSERT_NE(first, std::u16string::npos);
  EXPECT_EQ(text.find(u"  --env name ", first + 1), std::u16string::npos);
  EXPECT_EQ(text.find(u"--version"), std::u16string::npos);
  Output::CliStyle::SetOverride(std::nullopt);
}

// The option is looked up together with its command, so --format is retired for check but not for
// test. A joined value is cut off at "=" first, the leading dash is required, and case matters.
TEST(CliFlagsTest, RetiredOptionsAreFoundPerCommand) {
  EXPECT_EQ(CliFlags::Retired(u"check", u"--format=json"),
            u"wendril check: --format was renamed. Use --output text|json.");
  EXPECT_EQ(CliFlags::Retired(u"update", u"--tag"),
            u"wendril update: --tag was renamed. Use wendril version use <version>.");
  EXPECT_EQ(CliFlags::Retired(u"check", u"format"), std::nullopt);
  EXPECT_EQ(CliFlags::Retired(u"test", u"--format"), std::nullopt);
  EXPECT_EQ(CliFlags::Retired(u"check", u"--Format"), std::nullopt);
  EXPECT_EQ(CliFlags::Retired(u"check", u""), std::nullopt);
  // "=" as the first character after the dash is part of the option name.
  EXPECT_EQ(CliFlags::Retired(u"check", u"-=x"), std::nullopt);
}

// The whole list is compared, so a code that is added, dropped or moved fails here. The numbers
// are not consecutive: after 3 they jump to 70 and 130.
TEST(ExitCodesTest, SixCodesInOrder) {
  std::vector<int> codes;
  for (const auto& code : ExitCodes::All()) codes.push_back(code.Code);
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 70, 130}));
}

}  // namespace
}  // namespace Wendril::Core
