// The checker's per-thread native-type answers against the table itself. A binary of its own:
// the cases empty the process-wide table and register types whose names are the checker's
// own type words, which no other analysis test may see.
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/NativeTypeCache.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {
namespace {

using Syntax::NativeTypes;

class NativeCache : public ::testing::Test {
 protected:
  void SetUp() override { NativeTypes::ResetForTests(); }
  void TearDown() override { NativeTypes::ResetForTests(); }
  static void Add(std::u16string name) {
    Syntax::NativeTypeInfo info;
    info.Name = std::move(name);
    info.Package = u"Wendril.Test";
    NativeTypes::Register(std::move(info));
  }
  // Every answer the same as the table's: the checker's own words, native names, misses.
  static void ExpectSameAnswers() {
    for (std::u16string_view name : {u"any", u"map", u"bool", u"date", u"list", u"null", u"number",
                                     u"string", u"ip", u"dates", u"nul", u"Date", u""}) {
      EXPECT_EQ(NativeTypeCache::Get(name), NativeTypes::Get(name)) << Syntax::Utf8::Encode(name);
    }
  }
};

// A registration is seen at the next question, for a native name and for one of the
// checker's own words alike.
TEST_F(NativeCache, FollowsEachRegistration) {
  ExpectSameAnswers();
  EXPECT_FALSE(NativeTypeCache::Has(u"ip"));
  Add(u"ip");
  ExpectSameAnswers();
  EXPECT_TRUE(NativeTypeCache::Has(u"ip"));
  EXPECT_FALSE(NativeTypeCache::Has(u"date"));
  EXPECT_TRUE(NativeTypeCache::NoneBearsOwnWords());
  Add(u"date");
  ExpectSameAnswers();
  EXPECT_FALSE(NativeTypeCache::NoneBearsOwnWords());
  EXPECT_TRUE(NativeTypeCache::Has(u"date"));
  EXPECT_FALSE(NativeTypeCache::Has(u"list"));
  Add(u"string");
  ExpectSameAnswers();
  EXPECT_TRUE(NativeTypeCache::Has(u"string"));
  EXPECT_FALSE(NativeTypeCache::Has(u"number"));
}

// The answers are emptied past a few hundred names read from texts, and stay the table's
// after it, the registrations between included.
TEST_F(NativeCache, StaysTheTablesPastManyNames) {
  Add(u"ip");
  for (int i = 0; i < 1200; ++i) {
    const std::u16string name = u"t" + Syntax::Utf8::Decode(std::to_string(i));
    EXPECT_FALSE(NativeTypeCache::Has(name));
    if (i == 700) Add(u"t700");
  }
  EXPECT_TRUE(NativeTypeCache::Has(u"t700"));
  ExpectSameAnswers();
}

}  // namespace
}  // namespace Wendril::Language
