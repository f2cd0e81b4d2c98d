// The private databases of test files and sandboxes. A test file gets one in-memory SQLite
// database, built from the project's migrations (or its models) on first use and closed when
// the file is done; each test works in a transaction rolled back when it ends
// (Database::BeginTest), so tests of one file share the tables but never each other's rows.
// A sandbox host gets an empty one: its examples make their own tables.
#include <atomic>
#include <filesystem>
#include <random>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

std::atomic<Database::TestBuilder> test_builder{nullptr};

// The test database of one host: looked up by every statement of the file's tests, built once.
struct TestDatabaseItem final : Core::HostItem {
  // Held while the database is found or built; the migrator asks for the database again on
  // the building thread while it builds.
  std::recursive_mutex Lock;
  // Set once the project's choice is known: a database of its own, or the configured one.
  bool Decided = false;
  Ref<Database> Db;
  // Every file read while building, counted as reached by each test that uses the database.
  std::shared_ptr<Core::DependencySet> BuiltFrom;
};

// A name no other in-memory database of the process has: 32 hexadecimal digits.
std::u16string NewName() {
  static std::mutex lock;
  static std::mt19937_64 random{std::random_device{}()};
  std::lock_guard guard(lock);
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string name;
  for (int half = 0; half < 2; ++half) {
    std::uint64_t bits = random();
    for (int i = 0; i < 16; ++i, bits >>= 4) name += kDigits[bits & 0xf];
  }
  return name;
}

}  // namespace

void Database::SetTestBuilder(TestBuilder builder) noexcept {
  test_builder.store(builder, std::memory_order_release);
}

Ref<Database> Database::InMemory(Core::WendrilHost& host, std::u16string_view where) {
  DatabaseSettings settings;
  settings.Name = u"main";
  settings.Kind = Dialect::ForDriver(u"sqlite");
  settings.ConnectionString =
      u"Data Source=wendril-test-" + NewName() + u";Mode=Memory;Cache=Shared";
  settings.Where = std::u16string(where);
  settings.SharedMemory = true;
  Ref<Database> db = MakeRef<Database>(std::move(settings));
  host.FileCleanups.push_back([db] { db->Close(); });
  return db;
}

Database& Database::ForSandbox(Core::WendrilHost& host) {
  // Made under the item map's lock, so two flows of one host never make two databases.
  auto item = host.ItemOr<TestDatabaseItem>(u"Wendril.Data.TestDatabase", [&host] {
    auto made = std::make_shared<TestDatabaseItem>();
    made->Db = InMemory(host, u"memory");
    made->Decided = true;
    return made;
  });
  std::lock_guard guard(item->Lock);
  if (!item->Db) {
    // The host ran tests before it became a sandbox: the sandbox still starts empty.
    item->Db = InMemory(host, u"memory");
    item->Decided = true;
    item->BuiltFrom = nullptr;
  }
  return *item->Db;
}

Database* Database::ForTest(Core::WendrilHost& host, std::u16string_view folder) {
  auto item = host.ItemOr<TestDatabaseItem>(u"Wendril.Data.TestDatabase",
                                            [] { return std::make_shared<TestDatabaseItem>(); });
  std::lock_guard guard(item->Lock);
  if (item->Decided) {
    if (item->BuiltFrom) {
      if (Core::DependencyTrace::SetRef current = Core::DependencyTrace::Current()) {
        current->AddAll(item->BuiltFrom.get());
      }
    }
    return item->Db.Get();
  }
  std::optional<Core::ProjectConfig> project;
  if (std::optional<std::u16string> file = Core::ProjectConfig::Find(folder)) {
    project = Core::ProjectConfig::Parse(Core::ProjectConfig::DiskReadText(*file), *file);
  }
  if (project && project->Test.Database == u"config") {
    item->Decided = true;
    return nullptr;
  }
  const std::u16string file_name = Syntax::Utf8::Decode(
      std::filesystem::path(Syntax::Utf8::Encode(host.TestFile.value_or(u""))).filename().string());
  // Stored at once: the migrator asks for the default connection of this host while it builds.
  item->Db = InMemory(host, u"memory, for " + file_name);
  item->Decided = true;
  try {
    std::shared_ptr<Core::DependencySet> built = Core::DependencyTrace::Scoped([&] {
      if (TestBuilder builder = test_builder.load(std::memory_order_acquire)) {
        builder(host, project ? std::u16string_view(project->Root) : folder, project);
      }
    });
    item->BuiltFrom = std::move(built);
  } catch (...) {
    // The next use tries again.
    item->Db->Close();
    item->Db = nullptr;
    item->Decided = false;
    throw;
  }
  return item->Db.Get();
}

}  // namespace Wendril::Data
