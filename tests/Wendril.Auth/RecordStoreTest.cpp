// Record stores: the key rule, files that don't hold a record, a take that only one caller
// wins, and the default lookups over memory and file stores alike.
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "Wendril.Auth/RecordStore.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Auth {
namespace {

using Core::MapObject;
using Core::Value;
namespace fs = std::filesystem;

// Gives a path of the test's own and clears it, but doesn't create the folder: the stores start
// without one. Each test removes it at its end.
fs::path FreshFolder() {
  auto folder =
      fs::temp_directory_path() / ("wendril-records-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(folder);
  return folder;
}

Value Record(std::u16string_view email) {
  auto map = MapObject::Make();
  map->Set(u"email", Value::Text(email));
  return Value::Object(map);
}

TEST(RecordStore, KeysFollowOneRule) {
  // A key has 1 to 128 characters, here lowercase letters, digits and hyphens, and doesn't start
  // with a hyphen. The two long keys sit on either side of the limit.
  const struct {
    std::u16string Key;
    bool Fits;
  } cases[] = {
      {u"abc-123", true},
      {u"7", true},
      {std::u16string(128, u'a'), true},
      {std::u16string(129, u'a'), false},
      {u"Abc", false},
      {u"-a", false},
      {u"", false},
      {u"a_b", false},
  };
  MemoryRecordStore store;
  for (const auto& c : cases) {
    EXPECT_EQ(RecordStore::Fits(c.Key), c.Fits) << Syntax::Utf8::Encode(c.Key);
    // The rest is for keys that don't fit: Get must throw for them, not answer null as it does for
    // a missing record.
    if (c.Fits) continue;
    try {
      store.Get(c.Key);
      ADD_FAILURE() << "accepted " << Syntax::Utf8::Encode(c.Key);
    } catch (const Core::WendrilException& error) {
      EXPECT_EQ(error.Type(), u"Argument");
      EXPECT_EQ(error.Message(), u"'" + c.Key + u"' isn't a record key.");
    }
  }
}

TEST(RecordStore, AFileStoreReadsOnlyWholeRecords) {
  fs::path folder = FreshFolder();
  FileRecordStore store(Syntax::Utf8::Decode(folder.string()));
  // The folder doesn't exist yet. Reading gives nothing and deleting gives false, without an
  // error; after the first Put the folder is there.
  EXPECT_TRUE(store.All().empty());
  EXPECT_TRUE(store.Get(u"a").IsNull());
  EXPECT_FALSE(store.Delete(u"a"));
  store.Put(u"a", Record(u"a@example.com"));
  EXPECT_TRUE(fs::is_directory(folder));
  // Valid JSON but not a map, and below it a map that is cut short. Both names are proper keys, so
  // only the contents can rule them out.
  std::ofstream(folder / "list.json") << "[1,2]";
  std::ofstream(folder / "broken.json") << "{\"email\":";
  auto all = store.All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].first, u"a");
  EXPECT_TRUE(store.Get(u"list").IsNull());
  EXPECT_TRUE(store.Get(u"broken").IsNull());
  EXPECT_TRUE(store.Delete(u"a"));
  fs::remove_all(folder);
}

TEST(RecordStore, OnlyOneOfTwoTakersGetsTheRecord) {
  fs::path folder = FreshFolder();
  FileRecordStore files(Syntax::Utf8::Decode(folder.string()));
  MemoryRecordStore memory;
  for (RecordStore* store :
       {static_cast<RecordStore*>(&files), static_cast<RecordStore*>(&memory)}) {
    // Repeated because one round may not make the threads overlap. The record is put back each
    // time, since the last take removed it.
    for (int round = 0; round < 20; ++round) {
      store->Put(u"code", Record(u"x@example.com"));
      Value first, second;
      std::thread a([&] { first = store->Take(u"code"); });
      std::thread b([&] { second = store->Take(u"code"); });
      a.join();
      b.join();
      // Both threads have been joined, so the values can be read. The two answers must differ:
      // exactly one taker has null.
      EXPECT_NE(first.IsNull(), second.IsNull());
      EXPECT_TRUE(store->Get(u"code").IsNull());
    }
  }
  // Every record was taken, so any file still here was left over by a take or a put.
  for (const auto& entry : fs::directory_iterator(folder)) {
    ADD_FAILURE() << "left behind: " << entry.path().filename();
  }
  fs::remove_all(folder);
}

TEST(RecordStore, AddAndFindByWorkOnEveryStore) {
  fs::path folder = FreshFolder();
  FileRecordStore files(Syntax::Utf8::Decode(folder.string()));
  MemoryRecordStore memory;
  for (RecordStore* store :
       {static_cast<RecordStore*>(&files), static_cast<RecordStore*>(&memory)}) {
    Value record = Record(u"ann@example.com");
    // Add must overwrite this id: the stored record carries the new 36-character one that Add
    // returns.
    record.As<MapObject>()->Set(u"id", Value::Text(u"old"));
    std::u16string id = store->Add(record);
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(Core::Values::ToStr(store->Get(id).As<MapObject>()->Get(u"id")), id);
    Value found = store->FindBy(u"email", Value::Text(u"ANN@Example.com"));
    ASSERT_TRUE(found.IsMap());
    EXPECT_EQ(Core::Values::ToStr(found.As<MapObject>()->Get(u"id")), id);
    EXPECT_TRUE(store->FindBy(u"email", Value::Text(u"bob@example.com")).IsNull());
    EXPECT_EQ(store->Count(), 1u);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace Wendril::Auth
