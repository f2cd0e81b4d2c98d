// The key/value table on every database there is to test: SQLite always, PostgreSQL and
// MariaDB when scripts/test-servers has set their URLs (skipped with a message otherwise).
#include <cstdlib>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Services/AppFolders.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/Database.h"
#include "Wendril.Data/Dialect.h"
#include "Wendril.Data/KeyValueTable.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data {
namespace {

// Runs the same key/value checks on each database named by the test parameter, over a table named
// after the current test. SetUp picks the URL, hands it to a text host as DATABASE_URL, opens the
// database through that host and drops the test's table. The test bodies then get their
// KeyValueTable from Table(), which needs the table_ and host_ that SetUp filled. Times are plain
// numbers passed in by the tests, so expiry is checked without waiting. The last test stands
// outside the fixture and covers the choice of database when a table has no host.
class KeyValueTableTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::u16string url = u"sqlite::memory:";
    if (std::string(GetParam()) != "sqlite") {
      const char* variable = std::string(GetParam()) == "postgres" ? "WENDRIL_TEST_POSTGRES_URL"
                                                                   : "WENDRIL_TEST_MARIADB_URL";
      const char* found = std::getenv(variable);
      // A variable set to an empty string counts as unset. Both FAIL and GTEST_SKIP return from
      // SetUp and keep the test body from running, so db_ is not used while it is null.
      if (!found || !*found) {
        if (const char* required = std::getenv("WENDRIL_TEST_SERVERS_REQUIRED");
            required && std::string(required) == "1") {
          FAIL() << variable << " is not set, and the test servers are required";
        }
        GTEST_SKIP() << variable << " is not set (scripts/test-servers start sets it)";
      }
      url = Syntax::Utf8::Decode(found);
    }
    host_ = Core::WendrilHost::Text();
    host_->EnvironmentOverrides =
        std::vector<std::pair<std::u16string, std::optional<std::u16string>>>{
            {u"DATABASE_URL", url}};
    db_ = &Database::For(host_.get(), u"/nonexistent-kv-project", std::nullopt);
    // A table per test: the table remembers for the whole process that it made its table.
    table_ = u"kv_" +
             Syntax::Utf8::Decode(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A parameterized test's name ends in a slash and an index, so EntriesLiveUntilTheirExpiry/0
    // is cut to EntriesLiveUntilTheirExpiry. The slash has to be there: erase throws when find
    // gives npos.
    table_.erase(table_.find(u'/'));
    // A server keeps its tables between runs, so one left by an earlier run would bring old
    // entries into this test.
    db_->Execute(nullptr, SqlStatement::Plain(u"DROP TABLE IF EXISTS " + db_->Kind().Quote(table_)),
                 std::nullopt);
  }
  KeyValueTable Table(bool create = true) {
    return KeyValueTable(u"/nonexistent-kv-project", table_, create, std::nullopt, host_.get());
  }
  std::u16string table_;
  std::shared_ptr<Core::WendrilHost> host_;
  // Points at the object that Database::For returns by reference; the fixture doesn't own it.
  Database* db_ = nullptr;
};

TEST_P(KeyValueTableTest, EntriesLiveUntilTheirExpiry) {
  KeyValueTable kv = Table();
  kv.Put(u"s", u"a", u"1", 1000);
  // The expiry is exclusive: an entry put with 1000 is found at 999 and gone at 1000. The "none"
  // entry makes a missing row fail the comparison instead of reading an empty optional.
  EXPECT_EQ(kv.Get(u"s", u"a", 999).value_or(KeyValueTable::Entry{u"none", {}}).Value, u"1");
  EXPECT_FALSE(kv.Get(u"s", u"a", 1000));
  // Put replaces the entry and its expiry. Without an expiry the new value is still there at 5000.
  kv.Put(u"s", u"a", u"2", std::nullopt);
  EXPECT_EQ(kv.Get(u"s", u"a", 5000)->Value, u"2");
  EXPECT_FALSE(kv.PutIfAbsent(u"s", u"a", u"3", std::nullopt, 5000));
  // An expired entry counts as absent: b ends at 10, so PutIfAbsent at 10 may write over it.
  kv.Put(u"s", u"b", u"old", 10);
  EXPECT_TRUE(kv.PutIfAbsent(u"s", u"b", u"new", std::nullopt, 10));
  EXPECT_EQ(kv.Get(u"s", u"b", 20)->Value, u"new");
}

TEST_P(KeyValueTableTest, UpdateTakeDeleteAndScopes) {
  KeyValueTable kv = Table();
  // The callback gets the present entry or nothing, and Update returns what the callback made. The
  // first call therefore gives "first" and the second, seeing that value, "first+".
  const auto made = kv.Update(u"s", u"n", 0, [](const std::optional<KeyValueTable::Entry>& e) {
    return KeyValueTable::Entry{e ? e->Value + u"+" : u"first", std::nullopt};
  });
  EXPECT_EQ(made.Value, u"first");
  EXPECT_EQ(kv.Update(u"s", u"n", 0,
                      [](const auto& e) {
                        return KeyValueTable::Entry{e ? e->Value + u"+" : u"first", std::nullopt};
                      })
                .Value,
            u"first+");
  // At 5 the entry has expired, so Take gives nothing. Get then asks at time 0, when the entry
  // would still be live, so only its removal can explain the empty answer.
  kv.Put(u"s", u"gone", u"x", 5);
  EXPECT_FALSE(kv.Take(u"s", u"gone", 5));
  EXPECT_FALSE(kv.Get(u"s", u"gone", 0)) << "taking an expired entry removes it";
  EXPECT_EQ(kv.Take(u"s", u"n", 0).value_or(u""), u"first+");
  EXPECT_FALSE(kv.Take(u"s", u"n", 0));
  kv.Put(u"s", u"k", u"v", std::nullopt);
  EXPECT_FALSE(kv.DeleteIf(u"s", u"k", u"other"));
  EXPECT_TRUE(kv.DeleteIf(u"s", u"k", u"v"));
  EXPECT_FALSE(kv.Delete(u"s", u"k"));
  // At time 50, z has expired and is left out, and a comes before b although b was put first. The
  // scope c:d must not be taken for a part of c.
  kv.Put(u"c", u"b", u"2", std::nullopt);
  kv.Put(u"c", u"a", u"1", 100);
  kv.Put(u"c", u"z", u"late", 10);
  kv.Put(u"c:d", u"a", u"elsewhere", std::nullopt);
  const auto all = kv.All(u"c", 50);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Key, u"a");
  EXPECT_EQ(all[1].Key, u"b");
  // Clear counts the two live entries but removes z as well: All at time 0 would still show z if
  // its row were there.
  EXPECT_EQ(kv.Clear(u"c", 50), 2);
  EXPECT_TRUE(kv.All(u"c", 0).empty());
  EXPECT_EQ(kv.Get(u"c:d", u"a", 0)->Value, u"elsewhere");
  // Joined with a plain colon, both pairs would read a:b:c and share one row.
  EXPECT_NE(KeyValueTable::Id(u"a", u"b:c"), KeyValueTable::Id(u"a:b", u"c"));
  EXPECT_EQ(KeyValueTable::Id(u"a", u"b").size(), 64u);
}

TEST_P(KeyValueTableTest, WithoutCreateTheTableMustExist) {
  KeyValueTable kv = Table(false);
  try {
    kv.Get(u"s", u"a", 0);
    ADD_FAILURE() << "no table";
  } catch (const Core::WendrilException& e) {
    EXPECT_EQ(e.Type(), u"Config");
    EXPECT_EQ(e.Message(),
              u"The table " + table_ + u" isn't in the database yet. Run wendril db migrate.");
  }
  // Another object makes the table, and the kv that failed before now works, so its failure wasn't
  // remembered.
  Table(true).Ensure();
  EXPECT_FALSE(kv.Get(u"s", u"a", 0));
}

INSTANTIATE_TEST_SUITE_P(Databases, KeyValueTableTest,
                         ::testing::Values("sqlite", "postgres", "mariadb"));

// Made without a host while a test runs, a table keeps its entries in the test file's database,
// and each test file's database starts without them.
TEST(KeyValueTableInTests, ATableWithoutAHostUsesTheTestFilesDatabase) {
  const std::u16string folder = u"/nonexistent-kv-project";
  auto plain = Core::WendrilHost::Text();
  plain->EnvironmentOverrides =
      std::vector<std::pair<std::u16string, std::optional<std::u16string>>>{
          {u"DATABASE_URL", u"sqlite::memory:"}};
  // Two rounds play two test files of the same name. The second must not find the entry that the
  // first one put.
  for (int file = 0; file < 2; ++file) {
    auto test_host = Core::WendrilHost::Text();
    test_host->TestFile = u"/nonexistent-kv-project/tests/store.test.wendril";
    {
      // While the scope lives, a table given a null host finds its database through test_host. The
      // inner block ends kv and the scope before the cleanups run.
      Core::AppFolders::TestHostScope scope(test_host.get());
      KeyValueTable kv(folder, u"kv_in_tests", true, std::nullopt, nullptr);
      EXPECT_EQ(kv.Db().ToText(), u"sqlite database 'main' (memory, for store.test.wendril)");
      EXPECT_FALSE(kv.Get(u"s", u"a", 0)) << "file " << file;
      kv.Put(u"s", u"a", u"1", std::nullopt);
      EXPECT_EQ(kv.Get(u"s", u"a", 0)->Value, u"1");
    }
    for (auto& cleanup : test_host->FileCleanups) cleanup();
  }
  // Outside a test the same call reaches a plain host's database.
  KeyValueTable kv(folder, u"kv_in_tests", true, std::nullopt, plain.get());
  EXPECT_NE(kv.Db().ToText(), u"sqlite database 'main' (memory, for store.test.wendril)");
}

}  // namespace
}  // namespace Wendril::Data
