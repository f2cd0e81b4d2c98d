/*
 * Exercises UUID reading and making through three entry points of UuidValue: TryParse for
 * spellings and error texts, New for versions 4, 7 and 8, and Timestamp for reading a time back.
 * Made UUIDs are fed to the validator as well, so generator and reader have to agree on the
 * format. The tests share no state apart from the constant kExample.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/UuidValue.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

constexpr std::u16string_view kExample = u"3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f";

TEST(UuidParse, AcceptedSpellings) {
  const std::u16string spellings[] = {
      u"3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f",
      u"urn:uuid:3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f",
      u"{3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f}",
      u"3F2A8C1E-9B7D-4C2A-8E1F-0A9B8C7D6E5F",
      u"URN:UUID:{3F2A8C1E-9B7D-4C2A-8E1F-0A9B8C7D6E5F}",
      u"3f2a8c1e9b7d4c2a8e1f0a9b8c7d6e5f",
      u"  3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f\n",
  };
  for (const auto& s : spellings) {
    Ref<UuidValue> uuid;
    std::u16string problem;
    ASSERT_TRUE(UuidValue::TryParse(s, uuid, problem)) << Encode(s) << ": " << Encode(problem);
    EXPECT_EQ(uuid->Text(), kExample);
  }
}

// The fourth row has 33 digits but three hyphens, so it is 36 characters long like a proper UUID,
// and length alone can't reject it. The all-zero and all-F rows are valid although their version
// digits, 0 and F, lie outside 1 to 8.
TEST(UuidParse, Problems) {
  const std::u16string shape =
      u"a UUID is 32 hex digits in groups of 8-4-4-4-12, such as "
      u"3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5f";
  struct Case {
    std::u16string text;
    std::u16string problem;  // empty: valid
  } cases[] = {
      {u"", u"it is empty"},
      {u"   ", u"it is empty"},
      {u"3f2a8c1e-9b7d-4c2a-8e1f", shape},
      {u"3f2a8c1e9b7d-4c2a-8e1f-0a9b8c7d6e5f0", shape},
      {u"3f2a8c1e-9b7d-4c2a-8e1f-0a9b8c7d6e5g", u"a UUID only has the hex digits 0-9 and a-f"},
      {u"3f2a8c1e-9b7d-0c2a-8e1f-0a9b8c7d6e5f",
       u"its version digit is 0, but UUIDs have versions 1 to 8"},
      {u"3f2a8c1e-9b7d-9c2a-8e1f-0a9b8c7d6e5f",
       u"its version digit is 9, but UUIDs have versions 1 to 8"},
      {u"3f2a8c1e-9b7d-4c2a-7e1f-0a9b8c7d6e5f",
       u"its variant digit (the first of the fourth group) must be 8, 9, a or b"},
      {u"00000000-0000-0000-0000-000000000000", u""},
      {u"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", u""},
  };
  for (const Case& c : cases) {
    Ref<UuidValue> uuid;
    std::u16string problem;
    bool ok = UuidValue::TryParse(c.text, uuid, problem);
    EXPECT_EQ(ok, c.problem.empty()) << Encode(c.text);
    if (!ok) {
      EXPECT_EQ(problem, c.problem) << Encode(c.text);
    }
  }
}

TEST(UuidNew, Versions) {
  for (int version : {4, 7, 8}) {
    std::set<std::u16string> seen;
    // The set drops duplicates, so a size of 20 means that no two calls gave the same UUID. This
    // holds for version 8 too when it gets no name.
    for (int i = 0; i < 20; ++i) {
      Ref<UuidValue> uuid = UuidValue::New(version, std::nullopt, std::nullopt, Value());
      EXPECT_EQ(uuid->Version(), version);
      EXPECT_FALSE(UuidValue::Problem(uuid->Text())) << Encode(uuid->Text());
      seen.insert(uuid->Text());
    }
    EXPECT_EQ(seen.size(), 20u) << version;
  }
  try {
    UuidValue::New(5, std::nullopt, std::nullopt, Value());
    FAIL();
  } catch (const WendrilException& e) {
    EXPECT_EQ(e.Type(), u"Value");
    EXPECT_EQ(e.Message(),
              u"@uuid() makes version 4 (random), 7 (time-ordered) or 8 (custom) UUIDs, not "
              u"version 5.");
  }
}

TEST(UuidNew, NameBasedVersion8IsStable) {
  auto make = [](std::u16string name, std::optional<std::u16string> ns) {
    return UuidValue::New(8, name, ns, Value())->Text();
  };
  EXPECT_EQ(make(u"tea", u"shop"), make(u"tea", u"shop"));
  EXPECT_NE(make(u"tea", u"shop"), make(u"tea", u"cafe"));
  // Joined without a boundary, both namespace and name pairs would read "abc", so the split
  // between them has to count.
  EXPECT_NE(make(u"bc", u"a"), make(u"c", u"ab"));
  EXPECT_EQ(make(u"tea", std::nullopt), make(u"tea", u""));
  // Index 14 is the first digit of the third group (8 digits, hyphen, 4 digits, hyphen), which
  // holds the version.
  EXPECT_EQ(make(u"tea", u"shop")[14], u'8');
}

TEST(UuidNew, Version7CarriesItsTime) {
  auto when = DateTicks::FromParts({2026, 11, 22, 16, 30, 0, 1230000});
  ASSERT_TRUE(when);
  Ref<UuidValue> uuid =
      UuidValue::New(7, std::nullopt, std::nullopt, Value::Date(*when, DateKind::Utc));
  Value time = uuid->Timestamp();
  ASSERT_TRUE(time.IsDate());
  EXPECT_EQ(time.GetDateKind(), DateKind::Utc);
  EXPECT_EQ(time.Ticks(), *when);  // millisecond precision kept
  auto later = DateTicks::FromParts({2026, 11, 22, 16, 30, 0, 1240000});
  Ref<UuidValue> next =
      UuidValue::New(7, std::nullopt, std::nullopt, Value::Date(*later, DateKind::Utc));
  // The first 13 characters are 12 hex digits and a hyphen, the 48-bit millisecond time of version
  // 7. Fixed-width lower-case hex sorts as text in the same order as the numbers.
  EXPECT_LT(uuid->Text().substr(0, 13), next->Text().substr(0, 13));
  EXPECT_TRUE(UuidValue::New(4, std::nullopt, std::nullopt, Value())->Timestamp().IsNull());
}

}  // namespace
}  // namespace Wendril::Core
