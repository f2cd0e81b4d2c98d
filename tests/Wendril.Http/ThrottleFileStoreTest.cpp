// Throttle counts in files: two stores on one folder (two server processes) count together,
// keys count apart, and a window that has ended starts again.
#include <filesystem>

#include <gtest/gtest.h>

#include "Wendril.Http/ThrottleFileStore.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Http {
namespace {

std::u16string FreshFolder() {
  auto folder =
      std::filesystem::temp_directory_path() /
      ("wendril-throttle-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  return Syntax::Utf8::Decode(folder.string());
}

TEST(ThrottleFileStore, StoresOnOneFolderShareTheirCounts) {
  std::u16string folder = FreshFolder();
  ThrottleFileStore first(folder), second(folder);
  EXPECT_EQ(first.Count(u"throttle:a /x", 1000, 60).Count, 1);
  ThrottleFileStore::Hit hit = second.Count(u"throttle:a /x", 1010, 60);
  EXPECT_EQ(hit.Count, 2);
  EXPECT_DOUBLE_EQ(hit.Expiry, 1060);
  EXPECT_EQ(first.Count(u"throttle:b /x", 1010, 60).Count, 1);
  std::filesystem::remove_all(Syntax::Utf8::Encode(folder));
}

TEST(ThrottleFileStore, AnEndedWindowStartsAgain) {
  std::u16string folder = FreshFolder();
  ThrottleFileStore store(folder);
  store.Count(u"k", 1000, 10);
  store.Count(u"k", 1005, 10);
  ThrottleFileStore::Hit hit = store.Count(u"k", 1010, 10);
  EXPECT_EQ(hit.Count, 1);
  EXPECT_DOUBLE_EQ(hit.Expiry, 1020);
  std::filesystem::remove_all(Syntax::Utf8::Encode(folder));
}

}  // namespace
}  // namespace Wendril::Http
