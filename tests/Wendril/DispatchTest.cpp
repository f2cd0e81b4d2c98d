/*
 * Runs whole command lines through CommandLine::Run and checks the exit code, the messages and
 * what reaches the runners. The fixture gives each test a fresh temporary folder and string
 * writers in place of the terminal. Tests plug lambdas into line_.Services that record their
 * arguments and return a chosen code, so no script, server or checker has to run. A service left
 * unset gives the message that it isn't available in this build. The writers and line_ keep their
 * contents between runs within a test, so output must be cleared before it is compared afresh.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Wendril.Core/Output/CliStyle.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Services/ProcessEnvironment.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril/CommandLine.h"

namespace Wendril {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::u16string>;

// A command line on string writers in a fresh folder of its own.
class DispatchTest : public ::testing::Test {
 protected:
  // Variables from the shell or an earlier test could change the outcome, so they are removed
  // before each test.
  void SetUp() override {
    unsetenv("FORCE_COLOR");
    unsetenv("WENDRIL_ENV");
    unsetenv("WENDRIL_SERVE_IN_DOCKER");
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/wendril-dispatch-XXXXXX";
    folder_ = mkdtemp(pattern);
    line_.OutWriter = out_;
    line_.ErrorWriter = err_;
    // Relative names are looked up from here, so the tests needn't change the working folder of
    // the process.
    line_.StartFolder = Syntax::Utf8::Decode(folder_.string());
  }
  void TearDown() override {
    // The override isn't part of the fixture and would otherwise carry over into the next test.
    Output::CliStyle::SetOverride(std::nullopt);
    fs::remove_all(folder_);
  }

  // Makes parent folders first, so tools/index.wd.xml works in one call. The file stays empty,
  // because the tests depend on names and existence, not on contents.
  void File(const std::string& name) {
    fs::create_directories((folder_ / name).parent_path());
    std::ofstream(folder_ / name) << "";
  }
  void Folder(const std::string& name) { fs::create_directories(folder_ / name); }
  // The absolute path as the command line reports it, for comparing with paths that were typed
  // relative.
  std::u16string Full(const std::string& name) {
    return Syntax::Utf8::Decode((folder_ / name).string());
  }
  int Run(const Args& args) { return line_.Run(args); }
  std::u16string Out() const { return out_->Text(); }
  // Colour and style codes are stripped, so expected messages can be written as plain text. Out
  // leaves the text as it was written.
  std::u16string Err() const { return Output::CliStyle::Strip(err_->Text()); }

  fs::path folder_;
  // Shared with line_ by SetUp, so clearing out_ or err_ also empties what the command line has
  // written so far.
  std::shared_ptr<Output::StringWriter> out_ = std::make_shared<Output::StringWriter>();
  std::shared_ptr<Output::StringWriter> err_ = std::make_shared<Output::StringWriter>();
  CommandLine line_;
};

// One run and its expected result. Name appears in failure messages and has no effect on the run.
struct MessageCase {
  const char* Name;
  Args Arguments;
  int Exit;
  std::u16string Error;
};

TEST_F(DispatchTest, CommandLineMistakesGiveTheirMessagesAndTwo) {
  // These three have to exist: a name without a file gets the message that there is no script
  // there, as the nosuch rows show, and wouldn't reach the check of its ending.
  File("notes.txt");
  File("page.xml");
  File("old.wd");
  // Two styles of message meet here. Mistakes in choosing a command or script carry the ERROR
  // label, while those about the options, site or settings of check, routes, openapi and serve are
  // printed bare. Both kinds return 2.
  const MessageCase cases[] = {
      {"dash word",
       {u"-x"},
       2,
       u"   ERROR  Unknown option '-x'.\n          Run wendril --help for usage.\n"},
      {"make: alone",
       {u"make:"},
       2,
       u"   ERROR  'make:' is written with a space: wendril make <type>\n"},
      {"make:model",
       {u"make:model", u"Post", u"--all"},
       2,
       u"   ERROR  'make:model' is written with a space: wendril make model Post --all\n"},
      {"help of a missing command",
       {u"help", u"nosuch"},
       2,
       u"   ERROR  There is no command 'nosuch'. wendril --help lists them.\n"},
      {"a word that is no script",
       {u"nosuch"},
       2,
       u"   ERROR  There is no script at 'nosuch'. wendril --help lists the commands.\n"},
      {"a missing script",
       {u"nosuch.wendril"},
       2,
       u"   ERROR  There is no script at 'nosuch.wendril'.\n"},
      {"run of a missing script",
       {u"run", u"gone.wd.xml"},
       2,
       u"   ERROR  There is no script at 'gone.wd.xml'.\n"},
      {"not a script",
       {u"notes.txt"},
       2,
       u"   ERROR  'notes.txt' is not a script: scripts end in .wendril, or .wd.xml for the XML "
       u"form.\n"},
      {"old xml name",
       {u"page.xml"},
       2,
       u"   ERROR  'page.xml' is not a script: scripts end in .wendril, or .wd.xml for the XML "
       u"form. Rename it to page.wd.xml.\n"},
      {"old wd name",
       {u"old.wd"},
       2,
       u"   ERROR  'old.wd' is not a script: scripts end in .wendril, or .wd.xml for the XML "
       u"form. Rename it to old.wd.xml.\n"},
      {"global option misuse",
       {u"--jit", u"check"},
       2,
       u"   ERROR  --jit goes with wendril serve or a script, not wendril check.\n"},
      {"check output missing",
       {u"check", u"--output"},
       2,
       u"--output needs text or json, e.g. --output json\n"},
      {"check output unknown",
       {u"check", u"--output", u"xml"},
       2,
       u"Unknown --output 'xml'. Use text or json.\n"},
      {"check output= unknown",
       {u"check", u"--output=yaml"},
       2,
       u"Unknown --output 'yaml'. Use text or json.\n"},
      {"check retired",
       {u"check", u"--format", u"json"},
       2,
       u"wendril check: --format was renamed. Use --output text|json.\n"},
      {"check unknown",
       {u"check", u"--zz"},
       2,
       u"Unknown option '--zz' for wendril check. Run wendril check --help for the options.\n"},
      {"routes yaml",
       {u"routes", u"--output", u"yaml"},
       2,
       u"wendril routes --output needs text or json.\n"},
      {"routes output missing",
       {u"routes", u"--output"},
       2,
       u"wendril routes --output needs text or json.\n"},
      {"routes unknown",
       {u"routes", u"-x"},
       2,
       u"Unknown option '-x' for wendril routes. Run wendril routes --help for the options.\n"},
      {"routes missing site", {u"routes", u"nosite"}, 2, u"Site folder not found: nosite\n"},
      {"openapi retired",
       {u"openapi", u"--yaml"},
       2,
       u"wendril openapi: --yaml was renamed. Use --output yaml.\n"},
      {"openapi output",
       {u"openapi", u"--output", u"xml"},
       2,
       u"--output needs json or yaml, e.g. --output yaml\n"},
      {"openapi out missing", {u"openapi", u"--out"}, 2, u"--out needs a file name.\n"},
      {"openapi unknown",
       {u"openapi", u"--zz"},
       2,
       u"Unknown option '--zz' for wendril openapi. Run wendril openapi --help for the "
       u"options.\n"},
      {"serve port out of range",
       {u"serve", u"--port", u"70000"},
       2,
       u"70000 isn't a port. Use a number from 1 to 65535, e.g. --port 8080\n"},
      {"serve port 0",
       {u"serve", u"-p", u"0"},
       2,
       u"0 isn't a port. Use a number from 1 to 65535, e.g. --port 8080\n"},
      {"serve port word",
       {u"serve", u"--port", u"eighty"},
       2,
       u"--port needs a number, e.g. --port 8080\n"},
      {"serve port missing",
       {u"serve", u"--port"},
       2,
       u"--port needs a number, e.g. --port 8080\n"},
      {"serve host missing",
       {u"serve", u"--host"},
       2,
       u"--host needs a value, e.g. --host 0.0.0.0\n"},
      {"serve host unknown",
       {u"serve", u"--host", u"example"},
       2,
       u"'example' isn't an address this computer can listen on. Use localhost, an IP address "
       u"such as 127.0.0.1, or 0.0.0.0 for every network, e.g. --host 0.0.0.0\n"},
      {"serve docs port",
       {u"serve", u"--docs-port", u"0"},
       2,
       u"--docs-port needs a number, e.g. --docs-port 4180\n"},
      {"serve unknown",
       {u"serve", u"--bogus"},
       2,
       u"Unknown option '--bogus' for wendril serve. Run wendril serve --help for the options.\n"},
      {"serve docker with local options",
       {u"serve", u"--docker", u"--port", u"9000"},
       2,
       u"Set Docker ports and the service command in Compose, or use --no-docker with local "
       u"server options.\n"},
  };
  for (const auto& c : cases) {
    // All rows share one fixture, so both writers are emptied or a row would also see the messages
    // before it.
    out_->Clear();
    err_->Clear();
    EXPECT_EQ(Run(c.Arguments), c.Exit) << c.Name;
    EXPECT_EQ(Err(), c.Error) << c.Name;
    // Mistakes go to the error writer alone, which keeps them out of output that is piped
    // elsewhere.
    EXPECT_EQ(Out(), u"") << c.Name;
  }
}

TEST_F(DispatchTest, CommandsOutsideThisBuildSaySoWithSeventy) {
  // With these files present, the last two rows get past the search for a script and fail at the
  // runner instead, giving 70 and not 2.
  File("main.wendril");
  File("cart.test.wendril");
  // No service is set in this test, so each row shows which runner its words lead to. A name
  // ending in .test.wendril, for instance, leads to the test command and not to the script runner.
  const MessageCase cases[] = {
      {"update", {u"update"}, 70, u"   ERROR  wendril update is not available in this build.\n"},
      {"make help goes to make",
       {u"make", u"--help"},
       70,
       u"   ERROR  wendril make is not available in this build.\n"},
      {"lsp", {u"lsp"}, 70, u"   ERROR  wendril lsp is not available in this build.\n"},
      {"version", {u"version"}, 70, u"   ERROR  wendril version is not available in this build.\n"},
      {"check", {u"check"}, 70, u"   ERROR  wendril check is not available in this build.\n"},
      {"serve",
       {u"serve", u"--no-docker"},
       70,
       u"   ERROR  wendril serve is not available in this build.\n"},
      {"routes", {u"routes"}, 70, u"   ERROR  wendril routes is not available in this build.\n"},
      {"a script",
       {u"main.wendril"},
       70,
       u"   ERROR  Running scripts is not available in this build.\n"},
      {"a test file",
       {u"cart.test.wendril"},
       70,
       u"   ERROR  wendril test is not available in this build.\n"},
  };
  for (const auto& c : cases) {
    err_->Clear();
    EXPECT_EQ(Run(c.Arguments), c.Exit) << c.Name;
    EXPECT_EQ(Err(), c.Error) << c.Name;
  }
}

TEST_F(DispatchTest, HelpWordsPrintTheSameCommandHelp) {
  // An assertion, since this output is the reference for the other spellings; comparing them with
  // a failed run would prove nothing.
  ASSERT_EQ(Run({u"help", u"serve"}), 0);
  std::u16string help = Out();
  EXPECT_EQ(help.substr(0, 13), u"Description:\n");
  for (const Args& args : {Args{u"--help", u"serve"}, Args{u"serve", u"--help"},
                           Args{u"serve", u"-h"}, Args{u"-?", u"serve"}}) {
    out_->Clear();
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(Out(), help);
  }
  out_->Clear();
  // A word that starts with a dash isn't looked up as a command name: the general help is printed
  // with 0, where help nosuch gives 2.
  EXPECT_EQ(Run({u"help", u"--x"}), 0);
  EXPECT_EQ(Out().substr(0, 15), u"Wendril 0.1.0\n\n");
  out_->Clear();
  // Words after --version are ignored, not reported as mistakes.
  EXPECT_EQ(Run({u"--version", u"extra"}), 0);
  EXPECT_EQ(Out(), u"0.1.0\n");
}

TEST_F(DispatchTest, NoArgumentsRunsTheEntryScriptElsePrintsHelp) {
  std::vector<std::pair<std::u16string, Args>> runs;
  line_.Services.RunScript = [&](CommandLine&, const std::u16string& path, const Args& args) {
    runs.emplace_back(path, args);
    // An unusual code, so a 5 from Run can have come from nowhere but this runner.
    return 5;
  };
  // In an empty folder the bare command prints help and succeeds, but run asks for a script and so
  // fails with 2.
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(Out().substr(0, 8), u"Wendril ");
  EXPECT_EQ(Run({u"run"}), 2);
  // The error writer wasn't cleared between the two runs, so this also shows that the bare command
  // wrote no error.
  EXPECT_EQ(Err(), u"   ERROR  There is no script to run in " + line_.StartFolder +
                       u". wendril looked for app.main in wendril.json, then main.wendril, "
                       u"main.wd.xml, index.wendril or index.wd.xml.\n          Name one (wendril "
                       u"run hello.wendril), add main.wendril, or set \"app\": { \"main\": "
                       u"\"app.wendril\" } in wendril.json.\n");
  // Both files exist before the next runs, so the choice between them is put to the test.
  File("index.wendril");
  File("Main.wendril");
  EXPECT_EQ(Run({}), 5);
  EXPECT_EQ(Run({u"run"}), 5);
  // main before index; a name in another letter case still counts.
  ASSERT_EQ(runs.size(), 2u);
  // The path carries the name as it is on disk, with its capital M, not the name that was searched
  // for.
  EXPECT_EQ(runs[0].first, Full("Main.wendril"));
  EXPECT_TRUE(runs[0].second.empty());
}

TEST_F(DispatchTest, ScriptsFoldersAndTestsReachTheirRunners) {
  std::vector<std::pair<std::u16string, Args>> runs;
  std::vector<Args> tests;
  // Records the path and the arguments apart, to show where the command line splits them.
  line_.Services.RunScript = [&](CommandLine&, const std::u16string& path, const Args& args) {
    runs.emplace_back(path, args);
    return 0;
  };
  line_.Services.Commands[u"test"] = [&](CommandLine&, const Args& args,
                                         const Core::CancellationToken&) {
    tests.push_back(args);
    // Returns 1 so that the test command's result can be told from the script runner's 0.
    return 1;
  };
  File("app.wendril");
  File("tools/index.wd.xml");
  Folder("empty");
  File("cart.test.wendril");

  // Everything after the script name belongs to the script, so this --env is passed on and doesn't
  // set the environment.
  EXPECT_EQ(Run({u"app.wendril", u"a", u"--env", u"b"}), 0);
  // The same option on both sides of the name: the first --env is taken by wendril, the second
  // goes to the script. App.wendril finds app.wendril, since a bare file name may differ in letter
  // case.
  EXPECT_EQ(Run({u"run", u"--env", u"x", u"App.wendril", u"--env", u"y"}), 0);
  EXPECT_EQ(line_.Environment, u"x");
  // A folder stands for its entry script, here tools/index.wd.xml.
  EXPECT_EQ(Run({u"tools"}), 0);
  EXPECT_EQ(Run({u"cart.test.wendril", u"--filter", u"x"}), 1);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (std::make_pair(Full("app.wendril"), Args{u"a", u"--env", u"b"})));
  EXPECT_EQ(runs[1], (std::make_pair(Full("app.wendril"), Args{u"--env", u"y"})));
  EXPECT_EQ(runs[2].first, Full("tools/index.wd.xml"));
  // The test command gets the full path in place of the typed name, followed by the remaining
  // words unchanged.
  EXPECT_EQ(tests, (std::vector<Args>{Args{Full("cart.test.wendril"), u"--filter", u"x"}}));

  err_->Clear();
  EXPECT_EQ(Run({u"--debug", u"cart.test.wendril"}), 2);
  EXPECT_EQ(Err(),
            u"   ERROR  cart.test.wendril is a test file. --debug runs scripts; tests "
            u"can't be debugged yet.\n");
  err_->Clear();
  EXPECT_EQ(Run({u"empty"}), 2);
  // The first 40 characters end with the slash that opens the folder's path. The rest of that path
  // differs from run to run, so the next check searches for it separately.
  EXPECT_EQ(Err().substr(0, 40),
            u"   ERROR  There is no script to run in " + std::u16string(1, u'/'));
  EXPECT_NE(Err().find(Full("empty") + u"."), std::u16string::npos);
  // A typed path with folders never matches by letter case.
  err_->Clear();
  EXPECT_EQ(Run({u"TOOLS/index.wd.xml"}), 2);
}

TEST_F(DispatchTest, CheckReadsItsOptionsBeforeTheChecker) {
  std::vector<CheckRequest> checks;
  std::vector<std::optional<std::u16string>> configs;
  line_.Services.Check = [&](CommandLine&, const CheckRequest& request) {
    checks.push_back(request);
    return 0;
  };
  line_.Services.PrintConfig = [&](CommandLine&, const std::optional<std::u16string>& target) {
    configs.push_back(target);
    return 0;
  };
  // Options may stand before, between or after the paths, and --output takes its value after an
  // equals sign or as the next word. The -v isn't an option here and stays among the paths, in its
  // place.
  EXPECT_EQ(Run({u"check", u"-v", u"--output=json", u"pages", u"--fix", u"--all"}), 0);
  EXPECT_EQ(Run({u"check", u"--warnings-as-errors", u"--output", u"text"}), 0);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].Paths, (Args{u"-v", u"pages"}));
  EXPECT_TRUE(checks[0].Json && checks[0].Fix && checks[0].All && !checks[0].WarningsAsErrors);
  EXPECT_TRUE(checks[1].WarningsAsErrors && !checks[1].Json && checks[1].Paths.empty());

  // --print-config sends the run to PrintConfig instead of Check, wherever it stands. Without a
  // path the target is empty; with several the first counts, so x is used and y is dropped.
  EXPECT_EQ(Run({u"check", u"--output", u"json", u"--print-config"}), 0);
  EXPECT_EQ(Run({u"check", u"--output", u"json", u"x", u"--print-config", u"y"}), 0);
  EXPECT_EQ(configs, (std::vector<std::optional<std::u16string>>{std::nullopt, u"x"}));
}

TEST_F(DispatchTest, RoutesAndOpenApiFindTheirSite) {
  std::vector<RoutesRequest> routes;
  std::vector<OpenApiRequest> docs;
  line_.Services.ListRoutes = [&](CommandLine&, const RoutesRequest& request) {
    routes.push_back(request);
    return 0;
  };
  line_.Services.WriteOpenApi = [&](CommandLine&, const OpenApiRequest& request) {
    docs.push_back(request);
    return 0;
  };
  // The site folders must exist, or routes would stop with its message that the site folder isn't
  // found.
  Folder("site1");
  Folder("site2");
  // With two folders given, routes takes the first one and openapi, in the next run, the last one.
  EXPECT_EQ(Run({u"routes", u"site1", u"site2", u"-v", u"--output=json"}), 0);
  EXPECT_EQ(Run({u"openapi", u"site1", u"site2", u"--out", u"api.yml"}), 0);
  // The format follows the ending of the output file unless --output names one: api.yml alone
  // means YAML, but here json wins. Without a folder the site is the current one, written as a
  // dot.
  EXPECT_EQ(Run({u"openapi", u"--out", u"api.yml", u"--output", u"json"}), 0);
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].SiteFolder, u"site1");
  EXPECT_TRUE(routes[0].Verbose && routes[0].Json);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].SiteFolder, u"site2");
  EXPECT_TRUE(docs[0].Yaml);
  EXPECT_EQ(docs[0].OutputFile, u"api.yml");
  EXPECT_EQ(docs[1].SiteFolder, u".");
  EXPECT_FALSE(docs[1].Yaml);

  err_->Clear();
  // The recording lambda returns 0, so the 2 comes from the command line's own check that the
  // target folder exists.
  EXPECT_EQ(Run({u"openapi", u"--out", u"missing/api.json"}), 2);
  EXPECT_EQ(Err(), u"Could not write missing/api.json: there is no folder at '" + Full("missing") +
                       u"'.\n");
}

TEST_F(DispatchTest, ServeSettlesItsOptionsAndWarns) {
  std::vector<ServeRequest> serves;
  line_.Services.ServeSite = [&](CommandLine&, const ServeRequest& request) {
    serves.push_back(request);
    return 0;
  };
  // Cleared here because the production run below expects the warning about a missing secret.
  unsetenv("WENDRIL_SECRET");
  EXPECT_EQ(Run({u"serve", u"--no-docker", u"--docs-port", u"5000"}), 0);
  // --no-docs wins over a given docs port, and the spaces around 9000 are trimmed before it is
  // read as a number.
  EXPECT_EQ(Run({u"serve", u"--no-docs", u"--docs-port", u"5000", u"-p", u" 9000 "}), 0);
  // Neither run above names a host, so both use localhost and there is nothing to warn about.
  EXPECT_EQ(Err(), u"");
  EXPECT_EQ(Run({u"serve", u"--host", u"0.0.0.0"}), 0);
  EXPECT_EQ(Err(),
            u"Warning: serving on 0.0.0.0, which other computers can reach, outside "
            u"production: visitors see each error's message, file and line. Use --env "
            u"production on a public server.\n");
  err_->Clear();
  // Production is recognised with a capital letter too. The warning about visible error details
  // gives way to the one about the secret.
  EXPECT_EQ(Run({u"serve", u"--host", u"0.0.0.0", u"--env", u"Production"}), 0);
  EXPECT_EQ(Err().substr(0, 36), u"Warning: WENDRIL_SECRET isn't set, s");
  ASSERT_EQ(serves.size(), 4u);
  EXPECT_TRUE(serves[0].Docs);
  EXPECT_EQ(serves[0].DocsPort, 5000);
  EXPECT_EQ(serves[0].Port, 8080);
  EXPECT_EQ(serves[0].Host, u"localhost");
  EXPECT_EQ(serves[0].SiteFolder, u".");
  EXPECT_FALSE(serves[1].Docs);
  EXPECT_EQ(serves[1].Port, 9000);
  EXPECT_TRUE(serves[3].Production);
  // Production also turns reloading off.
  EXPECT_FALSE(serves[3].Reload);
  // The --env run left its name in the process environment and in line_. Both are cleared, or the
  // runs below would still count as production.
  unsetenv("WENDRIL_ENV");
  line_.Environment.reset();

  // A Compose file in the folder hands serve to Docker unless told otherwise.
  File("compose.yaml");
  err_->Clear();
  // No Docker runner is set, so the 70 shows that serve chose Docker by itself.
  EXPECT_EQ(Run({u"serve"}), 70);
  EXPECT_EQ(Err(), u"   ERROR  wendril serve --docker is not available in this build.\n");
  // A local option such as --port keeps serve out of Docker despite the Compose file. Together
  // with an explicit --docker, the same option is a mistake.
  EXPECT_EQ(Run({u"serve", u"--port", u"9000"}), 0);
}

TEST_F(DispatchTest, ProjectFilesDecideSitesEntriesAndRefusals) {
  Folder("public");
  // The loader below hands out this same object on each call, so changes made to it between runs
  // apply from the next run on.
  auto project = std::make_shared<ProjectFile>();
  project->Path = Full("wendril.json");
  project->Root = line_.StartFolder;
  project->SiteRoot = Full("public");
  project->Warnings = {u"unknown setting 'x'"};
  std::vector<std::u16string> loaded;
  line_.Services.LoadProject = [&](const std::u16string& folder, bool exact) {
    // Notes whether the caller asked for an exact folder; the plain routes run didn't, as the
    // check of loaded[0] shows.
    loaded.push_back(folder + (exact ? u" exact" : u""));
    return project;
  };
  std::vector<RoutesRequest> routes;
  line_.Services.ListRoutes = [&](CommandLine&, const RoutesRequest& request) {
    routes.push_back(request);
    return 0;
  };
  std::vector<ServeRequest> serves;
  line_.Services.ServeSite = [&](CommandLine&, const ServeRequest& request) {
    serves.push_back(request);
    return 0;
  };

  // The project root, given or not, means the served folder inside it.
  EXPECT_EQ(Run({u"routes"}), 0);
  // A slash at the end doesn't stop the path from being recognised as the project root.
  EXPECT_EQ(Run({u"routes", line_.StartFolder + u"/"}), 0);
  EXPECT_EQ(Run({u"routes", u"public"}), 0);
  ASSERT_EQ(routes.size(), 3u);
  EXPECT_EQ(routes[0].SiteFolder, Full("public"));
  EXPECT_EQ(routes[1].SiteFolder, Full("public"));
  // This folder isn't the root itself, so it is passed on as typed and not as a full path.
  EXPECT_EQ(routes[2].SiteFolder, u"public");
  EXPECT_EQ(loaded[0], line_.StartFolder);

  // Paths compare exactly, as the file system does: a folder whose name
  // differs from the root's in letter case is another folder.
  Folder("site");
  Folder("Site");
  // Moves the root so that site and Site differ from each other in letter case alone while only
  // one of them is the root.
  project->Root = Full("site");
  EXPECT_EQ(Run({u"routes", u"site"}), 0);
  EXPECT_EQ(Run({u"routes", u"Site"}), 0);
  ASSERT_EQ(routes.size(), 5u);
  EXPECT_EQ(routes[3].SiteFolder, Full("public"));
  EXPECT_EQ(routes[4].SiteFolder, u"Site");
  // Puts the root back, since the serve runs below compare ProjectRoot with the start folder.
  project->Root = line_.StartFolder;
  routes.clear();

  // serve prints the project's warnings, then takes its settings.
  project->ServePort = 9000;
  project->ServeHost = u"localhost";
  err_->Clear();
  EXPECT_EQ(Run({u"serve"}), 0);
  EXPECT_EQ(Err(), Full("wendril.json") + u": unknown setting 'x'\n");
  ASSERT_EQ(serves.size(), 1u);
  EXPECT_EQ(serves[0].Port, 9000);
  EXPECT_EQ(serves[0].SiteFolder, Full("public"));
  EXPECT_EQ(serves[0].ProjectRoot, line_.StartFolder);

  // With errors serve refuses to start; a sub-folder with --docker is refused.
  project->Errors = {u"timezone: no such zone"};
  err_->Clear();
  EXPECT_EQ(Run({u"serve"}), 2);
  // Warnings come before errors, each line led by the path of the project file.
  EXPECT_EQ(Err(), Full("wendril.json") + u": unknown setting 'x'\n" + Full("wendril.json") +
                       u": timezone: no such zone\n");
  // Without this, the next run could return 2 because of the old error and not because of
  // --docker.
  project->Errors.clear();
  err_->Clear();
  EXPECT_EQ(Run({u"serve", u"public", u"--docker"}), 2);
  EXPECT_EQ(Err(), Full("wendril.json") +
                       u": unknown setting 'x'\nUse the project folder with --docker. Set "
                       u"serve.root for the site served inside Docker.\n");

  // app.main names the entry script, which must exist.
  project->AppMain = u"app.wendril";
  err_->Clear();
  EXPECT_EQ(Run({u"run"}), 2);
  // The project still carries its warning, yet run prints the error alone; serve is the command
  // that reported the warning above.
  EXPECT_EQ(Err(),
            u"   ERROR  app.main in wendril.json names app.wendril, but there is no "
            u"script at '" +
                Full("app.wendril") + u"'.\n");
  std::vector<std::u16string> scripts;
  line_.Services.RunScript = [&](CommandLine&, const std::u16string& path, const Args&) {
    scripts.push_back(path);
    return 0;
  };
  File("app.wendril");
  // The settings are the same as in the failed run; the new file is what makes the difference.
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(scripts, std::vector<std::u16string>{Full("app.wendril")});

  // A project file that can't be used stops the command with 2.
  line_.Services.LoadProject = [](const std::u16string&,
                                  bool) -> std::shared_ptr<const ProjectFile> {
    // Failing to load the project gives 2, unlike the same type of exception from a command, which
    // gives 70 by default.
    throw std::runtime_error("wendril.json (line 1): not valid JSON.");
  };
  err_->Clear();
  EXPECT_EQ(Run({u"routes"}), 2);
  EXPECT_EQ(Err(), u"   ERROR  wendril.json (line 1): not valid JSON.\n");
}

TEST_F(DispatchTest, EnvironmentIsSetForCommandsButNotForTheEditorServers) {
  // The copy of the environment is taken before the dispatch here, as any
  // start-up reader (the home folder, a secret) takes it; it must see the name.
  (void)Core::ProcessEnvironment::Get(u"HOME");
  std::optional<std::string> seen;
  std::optional<std::u16string> copied;
  auto record = [&](CommandLine&, const Args&, const Core::CancellationToken&) {
    const char* value = std::getenv("WENDRIL_ENV");
    // Copied into a string at once, because the pointer from getenv may stop being valid when the
    // environment changes. A null pointer becomes an empty optional, which tells unset from empty.
    seen = value ? std::optional<std::string>(value) : std::nullopt;
    // Reads through the copy as well, so a name set just in the process environment would be
    // noticed.
    copied = Core::ProcessEnvironment::Get(u"WENDRIL_ENV");
    return 0;
  };
  line_.Services.Commands[u"lsp"] = record;
  line_.Services.Commands[u"db"] = record;
  // This run comes first: the db run leaves the name in the environment, and lsp would then see it
  // for that reason. The lsp command gets no environment even when --env is given.
  EXPECT_EQ(Run({u"lsp", u"--env", u"x"}), 0);
  EXPECT_EQ(seen, std::nullopt);
  EXPECT_EQ(line_.Environment, std::nullopt);
  EXPECT_EQ(Run({u"--env", u"staging", u"db", u"status"}), 0);
  EXPECT_EQ(seen, "staging");
  EXPECT_EQ(copied, u"staging");
  EXPECT_EQ(line_.Environment, u"staging");
}

TEST_F(DispatchTest, FailuresEscapingACommandAreReported) {
  line_.Services.Commands[u"db"] = [](CommandLine&, const Args&,
                                      const Core::CancellationToken&) -> int {
    throw std::runtime_error("boom");
  };
  // With no IsInternal set, a failure that escapes a command counts as internal and gives 70. Once
  // the service says otherwise, the same failure gives 1.
  EXPECT_EQ(Run({u"db"}), 70);
  EXPECT_EQ(Err(), u"   ERROR  boom\n");
  line_.Services.IsInternal = [](std::exception_ptr) { return false; };
  EXPECT_EQ(Run({u"db"}), 1);

  std::vector<std::u16string> reported;
  // Takes the place of the printed error. The failure has to be thrown again to learn its type,
  // and the handlers are tried in order, so UsageError stands before the general one.
  line_.Services.WriteError = [&](Output::TextWriter& writer, std::exception_ptr failure,
                                  std::optional<bool>) {
    try {
      std::rethrow_exception(failure);
    } catch (const UsageError& error) {
      reported.push_back(error.Message());
    } catch (const std::exception& error) {
      reported.push_back(Syntax::Utf8::Decode(error.what()));
    }
  };
  // A usage mistake gives 2 whatever IsInternal answers, and goes through the same WriteError as a
  // command's failure.
  EXPECT_EQ(Run({u"--env"}), 2);
  EXPECT_EQ(Run({u"db"}), 1);
  EXPECT_EQ(reported,
            (std::vector<std::u16string>{u"--env needs a name, e.g. --env staging", u"boom"}));
}

TEST_F(DispatchTest, CancellableRunnersInstallAndRemoveTheCtrlCRule) {
  // Keeps handlers in a list so the test can play the part of Ctrl-C. An id is the position plus
  // one, so the first handler gets 1.
  struct FakeCtrlC : CtrlCHandlers {
    std::vector<std::function<bool()>> handlers;
    int Install(std::function<bool()> handler) override {
      handlers.push_back(std::move(handler));
      return static_cast<int>(handlers.size());
    }
    // Empties the slot instead of erasing it, which keeps the other ids valid and lets the test
    // see that the removal took place. The id must be one that Install returned.
    void Remove(int id) override { handlers[id - 1] = nullptr; }
  } ctrl_c;
  // line_ holds just the address, so ctrl_c has to live until the run is over.
  line_.CtrlC = &ctrl_c;
  bool cancelled_inside = false;
  line_.Services.Commands[u"worker"] = [&](CommandLine&, const Args&,
                                           const Core::CancellationToken& token) {
    EXPECT_FALSE(token.IsCancelled());
    // Calling the handler from inside the runner acts as the first press: true means the press was
    // dealt with, and the token the runner holds is now cancelled.
    EXPECT_TRUE(ctrl_c.handlers.back()());
    cancelled_inside = token.IsCancelled();
    // A second press is left to the process.
    EXPECT_FALSE(ctrl_c.handlers.back()());
    return 0;
  };
  EXPECT_EQ(Run({u"worker"}), 0);
  EXPECT_TRUE(cancelled_inside);
  ASSERT_EQ(ctrl_c.handlers.size(), 1u);
  // One handler was installed for the run and taken away when it ended, so a later press can't
  // reach a source that is gone.
  EXPECT_EQ(ctrl_c.handlers[0], nullptr);
}

}  // namespace
}  // namespace Wendril
