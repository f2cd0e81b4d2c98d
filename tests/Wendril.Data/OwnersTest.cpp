// Owned models through a package that ships an owner mixin, as the sign-in package does: the
// owner of a new record (given, or the current one from the hook), the guest row it needs, the
// owner never changing afterwards, a guest's rows moving to a user, and the hook before scopes.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/DataPackage.h"
#include "Wendril.Data/ModelInfo.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

namespace fs = std::filesystem;
using Core::CallContext;
using Core::Value;

// Runs small scripts in a complete interpreter and compares what they print, to check who owns a
// record. Run writes a script into the test's folder, installs the core, data and owner packages
// and executes it against an SQLite file there. The hooks set by the fixture answer with g_current
// and count their calls in g_scopes, while the adopt command hands g_adopted_tables to the data
// package. This state belongs to the whole process, so the fixture resets it before each test and
// the tests can't overlap within one process.
std::optional<Owner> g_current;
int g_scopes = 0;
std::vector<std::u16string> g_adopted_tables;

// What the sign-in package does for owners, and nothing more.
class OwnerPackage final : public Core::WendrilPackage {
 public:
  OwnerPackage() : WendrilPackage(u"Wendril.Owners", u"Ships an owner mixin for the tests.") {}

 protected:
  void Register(Core::PackageBuilder& builder) override {
    // Guest is keyed by token and User by its default id. That is why the mixin's two relations
    // are stored as guest_token and user_id, the column names the scripts use.
    builder.Source(u"models/ownable.wendril",
                   u"import Wendril.Data\n"
                   u"model User(auto_create) {\n  name: string\n}\n"
                   u"model Guest(auto_create, key: token) {\n  token: string\n}\n"
                   u"model Ownable(mixin) {\n  user?: User\n  guest?: Guest\n}\n",
                   true);
    // Makes adoption callable from a script. The declared parameters guest and user arrive as
    // Positional[0] and Positional[1], and the result is the number of rows moved.
    builder.CommandWith(
        u"adopt",
        [](CallContext& call) {
          return Value::Number(ModelInfo::AdoptOwner(call, call.Positional[0], call.Positional[1],
                                                     g_adopted_tables));
        },
        u"guest, user");
    // Lets a script print the hook counter, so the check is part of the compared output.
    builder.CommandWith(
        u"scopes_seen", [](CallContext&) { return Value::Number(g_scopes); }, u"");
    // The mixin is registered together with its package, so the name Ownable alone doesn't make a
    // model owned. The last test depends on this.
    ModelInfo::AddOwnerMixin(u"Ownable", u"Wendril.Owners");
  }
};

void InstallPackages() {
  // The registry is given the address of this list. As a static it outlives the call and is built
  // only once, however many scripts run.
  static const std::vector<Core::PackageRegistry::Entry> packages = [] {
    std::vector<Core::PackageRegistry::Entry> list = Core::CorePackage::Factories();
    list.push_back({u"Wendril.Data", &DataPackage::Make});
    list.push_back({u"Wendril.Owners",
                    [] { return std::unique_ptr<Core::WendrilPackage>(new OwnerPackage); }});
    return list;
  }();
  Core::PackageRegistry::InstallFactories(&packages);
}

class OwnersTest : public ::testing::Test {
 protected:
  OwnersTest()
      : root_(fs::temp_directory_path() /
              ("wendril-owners-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Values left by an earlier test would otherwise decide who owns this test's records.
    g_current.reset();
    g_scopes = 0;
    g_adopted_tables.clear();
    // The hook reads g_current when it is called, not when it is set, so a test can still choose
    // the owner after the fixture is built.
    ModelInfo::SetOwnerHooks([](CallContext&, ModelInfo&) { return g_current; },
                             [](CallContext&) { ++g_scopes; });
  }
  ~OwnersTest() override {
    // Hooks and package factories are shared by the whole process. Putting them back keeps later
    // tests in the same program from seeing this owner mixin or calling these hooks.
    ModelInfo::SetOwnerHooks(nullptr, nullptr);
    Core::PackageRegistry::InstallFactories(&Core::CorePackage::Factories());
    fs::remove_all(root_);
  }

  // Runs the script after the owned model's declaration; its output, then the error if any.
  std::string Run(const std::string& body) {
    InstallPackages();
    const fs::path file = root_ / "main.wendril";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the interpreter loads it. The prelude declares Note with a scope that returns its
    // query unchanged, and a helper that prints an error as "type: message" so the script can
    // carry on after a refusal.
    std::ofstream(file)
        << "import Wendril.Data\nimport Wendril.Owners\n"
        << "model Note(auto_create) extends Ownable, SoftDeletes {\n  title: string\n"
        << "  fn mine(query) => $query\n}\n"
        << "fn tried(f) {\n  try {\n    echo $f()\n  } catch err {\n"
        << "    echo \"{$err.type}: {$err.message}\"\n  }\n}\n"
        << body;
    Core::PackageRegistry registry;
    auto host = Core::WendrilHost::Text();
    host->EnvironmentOverrides =
        std::vector<std::pair<std::u16string, std::optional<std::u16string>>>{
            {u"DATABASE_URL", u"sqlite:" + Syntax::Utf8::Decode((root_ / "app.sqlite").string())}};
    // The interpreter is given a pointer to the registry, which is declared first so that it is
    // destroyed last.
    Core::Interpreter interpreter(host, &registry);
    std::u16string out;
    try {
      interpreter.Run(interpreter.Load(Syntax::Utf8::Decode(file.string())));
      out = host->OutText();
    } catch (const Core::WendrilException& error) {
      // Output printed before the error is kept, so a mismatch shows how far the script got.
      out = host->OutText() + u"error: " + error.Type() + u": " + error.Message();
    }
    return Syntax::Utf8::Encode(out);
  }

  fs::path root_;
};

// With g_current empty, the script has to name an owner itself. Naming guest g1 also makes the
// Guest row that the reference needs, which is why the count is 1 although no line creates a
// Guest. Naming no owner and naming both kinds are separate errors, Unauthorized and Argument.
TEST_F(OwnersTest, OutsideARequestTheOwnerIsNamed) {
  EXPECT_EQ(Run("$ann = User->create(name: 'ann')\n"
                "$n = Note->create(title: 'a', user: $ann)\n"
                "echo \"{$n.user_id} {$n.guest_token ?? 'none'}\"\n"
                "echo Note->create(title: 'b', guest: 'g1').guest_token\n"
                "echo Guest->count()\n"
                "@tried(fn() => Note->create(title: 'c'))\n"
                "@tried(fn() => Note->create(title: 'd', user: $ann, guest_token: 'g1'))\n"),
            "1 none\n"
            "g1\n"
            "1\n"
            "Unauthorized: A new Note needs an owner, and there is no one signed in and no guest "
            "here. Outside a request, name one: Note->create(user: $user, ...).\n"
            "Argument: A Note belongs to a user or a guest, not both. Give user: or guest:.\n");
}

TEST_F(OwnersTest, TheCurrentOwnerMakesTheRecord) {
  // With a current owner, the record takes it without being told. Naming the same guest again is
  // accepted and reuses its row, so the count stays 1, while naming g8 or a user is Forbidden.
  g_current = Owner{u"guest", Value::Text(u"g7")};
  EXPECT_EQ(Run("echo Note->create(title: 'a').guest_token\n"
                "echo Note->create(title: 'b', guest: 'g7').guest_token\n"
                "echo Guest->count()\n"
                "@tried(fn() => Note->create(title: 'c', guest: 'g8'))\n"
                "@tried(fn() => Note->create(title: 'd', user_id: 1))\n"),
            "g7\n"
            "g7\n"
            "1\n"
            "Forbidden: A Note gets its owner from who is making it, so it can't be made for "
            "someone else. Leave user and guest out.\n"
            "Forbidden: A Note gets its owner from who is making it, so it can't be made for "
            "someone else. Leave user and guest out.\n");
}

TEST_F(OwnersTest, TheOwnerNeverChanges) {
  // Giving the owner the record already has is allowed, so the first update passes. A different
  // user, a guest or an update through a query is refused, which means the rule can't be avoided
  // by skipping the single record. The final 1 is the number of rows changed by an update that
  // leaves the owner out.
  EXPECT_EQ(Run("$ann = User->create(name: 'ann')\n"
                "$bo = User->create(name: 'bo')\n"
                "$n = Note->create(title: 'a', user: $ann)\n"
                "echo $n->update(title: 'b', user: $ann).title\n"
                "@tried(fn() => $n->update(user: $bo))\n"
                "@tried(fn() => $n->update(guest_token: 'g1'))\n"
                "@tried(fn() => Note->where(title: 'b')->update(user_id: 2))\n"
                "echo Note->where(title: 'b')->update(title: 'c')\n"),
            "b\n"
            "Forbidden: Whose a Note is (user or guest) is set when the record is made and can't "
            "be changed.\n"
            "Forbidden: Whose a Note is (user or guest) is set when the record is made and can't "
            "be changed.\n"
            "Forbidden: Whose a Note is (user or guest) is set when the record is made and can't "
            "be changed.\n"
            "1\n");
}

TEST_F(OwnersTest, AGuestsRowsMoveToTheUserOnce) {
  // The first adoption moves two rows because the soft-deleted one goes along; with_trashed is
  // needed to count it afterwards. The row of g2 stays where it is, and the second adoption
  // reports 0 although that row still exists.
  EXPECT_EQ(Run("$ann = User->create(name: 'ann')\n"
                "Note->create(title: 'a', guest: 'g1')\n"
                "Note->create(title: 'b', guest: 'g1')->delete()\n"
                "Note->create(title: 'c', guest: 'g2')\n"
                "echo @adopt('g1', $ann.id)\n"
                "echo Note->with_trashed()->where(user_id: 1)->count()\n"
                "echo Note->where(guest_token: 'g2')->count()\n"
                "echo @adopt('g2', $ann.id)\n"),
            "2\n2\n1\n0\n");
  // The first call records notes in this list, and the second is handed the list with notes
  // already in it. The table must still appear only once.
  EXPECT_EQ(g_adopted_tables, std::vector<std::u16string>{u"notes"});
}

TEST_F(OwnersTest, ScopesOfOwnedModelsWaitForTheHook) {
  // Calling mine must trigger the scope hook, which the final 1 confirms. The 0 shows that making
  // a record for a guest creates no User.
  EXPECT_EQ(Run("Note->create(title: 'a', guest: 'g1')\n"
                "echo Note->mine()->count()\n"
                "echo User->count()\n"
                "echo @scopes_seen()\n"),
            "1\n0\n1\n");
}

TEST_F(OwnersTest, AProjectMixinOfTheSameNameOwnsNothing) {
  // The script's own Ownable takes the place of the package's mixin for Memo. No owner is set in
  // this test, so the create would fail as Unauthorized if the name alone decided ownership.
  EXPECT_EQ(Run("model Ownable(mixin) {\n  tag?: string\n}\n"
                "model Memo(auto_create) extends Ownable {\n  title: string\n}\n"
                "echo Memo->create(title: 'free').title\n"),
            "free\n");
}

}  // namespace
}  // namespace Wendril::Data
