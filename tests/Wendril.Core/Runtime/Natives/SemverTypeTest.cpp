#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Natives/SemverType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

Value V(std::u16string_view text) { return SemverType::Require(text); }

std::string Part(const Value& v, std::u16string_view name) {
  const Value* p =
      static_cast<const NativeText*>(static_cast<const HeapObject*>(v.Object()))->Part(name);
  return p ? Encode(Values::ToStr(*p)) : "<none>";
}

TEST(SemverTypeTest, Reads) {
  struct Case {
    std::u16string text;
    std::string canonical, major, minor, patch, prerelease, build;
  } cases[] = {
      {u" v1.2.3 ", "1.2.3", "1", "2", "3", "", ""},
      {u"V1.2.3", "1.2.3", "1", "2", "3", "", ""},
      {u"1.2.3-beta+exp.sha.5114f85", "1.2.3-beta+exp.sha.5114f85", "1", "2", "3", "beta",
       "exp.sha.5114f85"},
      {u"1.2.3-x-y", "1.2.3-x-y", "1", "2", "3", "x-y", ""},
      {u"10.20.30-rc.01", "10.20.30-rc.01", "10", "20", "30", "rc.01", ""},
      {u"0.0.0+build", "0.0.0+build", "0", "0", "0", "", "build"},
  };
  for (const auto& c : cases) {
    Value v = V(c.text);
    EXPECT_EQ(Encode(Values::ToStr(v)), c.canonical);
    EXPECT_EQ(Part(v, u"major"), c.major);
    EXPECT_EQ(Part(v, u"minor"), c.minor);
    EXPECT_EQ(Part(v, u"patch"), c.patch);
    EXPECT_EQ(Part(v, u"prerelease"), c.prerelease);
    EXPECT_EQ(Part(v, u"build"), c.build);
  }
}

TEST(SemverTypeTest, RefusesWithProblems) {
  struct Case {
    std::u16string text;
    std::string problem;
  } cases[] = {
      {u"1.2", "it needs three numbers, as in 1.4.2"},
      {u"1.2.3.4", "it needs three numbers, as in 1.4.2"},
      {u"", "it needs three numbers, as in 1.4.2"},
      {u"1.02.3", "'02' can't start with 0"},
      {u"1.a.3", "'a' isn't a number"},
      {u"1..3", "'' isn't a number"},
      {u"1.2.3-", "'' must be dot-separated letters, digits and -"},
      {u"1.2.3-beta..1", "'beta..1' must be dot-separated letters, digits and -"},
      {u"1.2.3+b_1", "'b_1' must be dot-separated letters, digits and -"},
  };
  for (const auto& c : cases) {
    Value v;
    std::optional<std::u16string> problem;
    EXPECT_FALSE(SemverType::Read(c.text, v, problem)) << Encode(c.text);
    EXPECT_EQ(Encode(problem.value_or(u"")), c.problem) << Encode(c.text);
  }
  try {
    SemverType::Require(u"1.2");
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Type()), "Value");
    EXPECT_EQ(Encode(e.Message()), "'1.2' isn't a semver: it needs three numbers, as in 1.4.2.");
  }
}

TEST(SemverTypeTest, Precedence) {
  std::vector<std::u16string> ascending = {u"1.0.0-alpha", u"1.0.0-alpha.1", u"1.0.0-alpha.beta",
                                           u"1.0.0-beta",  u"1.0.0-beta.2",  u"1.0.0-beta.11",
                                           u"1.0.0-rc.1",  u"1.0.0",         u"1.0.9",
                                           u"1.0.10",      u"1.1.0",         u"2.0.0"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_EQ(SemverType::Compare(V(ascending[i]), V(ascending[i + 1])), -1)
        << Encode(ascending[i]);
    EXPECT_EQ(SemverType::Compare(V(ascending[i + 1]), V(ascending[i])), 1);
  }
  EXPECT_EQ(SemverType::Compare(V(u"1.0.0+a"), V(u"1.0.0+b")), 0);
  // Through the registry: equal by precedence, ordered, and text read as a version.
  bool equal = false;
  ASSERT_TRUE(NativeTypeRegistry::TryEquals(V(u"1.0.0+a"), V(u"1.0.0+b"), equal));
  EXPECT_TRUE(equal);
  ASSERT_TRUE(NativeTypeRegistry::TryEquals(V(u"1.0.0"), Value::Text(u"v1.0.0"), equal));
  EXPECT_TRUE(equal);
  ASSERT_TRUE(NativeTypeRegistry::TryEquals(V(u"1.0.0"), Value::Text(u"soon"), equal));
  EXPECT_FALSE(equal);
  int order = 0;
  ASSERT_TRUE(NativeTypeRegistry::TryCompare(V(u"1.0.10"), Value::Text(u"1.0.9"), u"gt", order));
  EXPECT_GT(order, 0);
}

TEST(SemverTypeTest, Ranges) {
  struct Case {
    std::u16string range;
    std::vector<std::u16string> in, out;
  } cases[] = {
      {u"^1.2.0", {u"1.2.0", u"1.9.9", u"1.4.2-beta.1"}, {u"2.0.0", u"1.1.9"}},
      {u"^0.2.3", {u"0.2.3", u"0.2.9"}, {u"0.3.0", u"0.2.2"}},
      {u"^0.0.3", {u"0.0.3", u"0.0.3+b"}, {u"0.0.4", u"0.0.2"}},
      {u"^0", {u"0.9.9", u"0.0.0"}, {u"1.0.0"}},
      {u"~1.2", {u"1.2.0", u"1.2.9"}, {u"1.3.0"}},
      {u"~1", {u"1.9.0"}, {u"2.0.0"}},
      {u"~1.2.3-beta.1", {u"1.2.3-beta.2", u"1.2.3"}, {u"1.2.3-alpha", u"1.3.0"}},
      {u"1.x", {u"1.9.9", u"1.0.0-beta"}, {u"2.0.0"}},
      {u"1", {u"1.9.9", u"1.0.0-beta"}, {u"2.0.0"}},
      {u"x", {u"0.0.1", u"9.9.9"}, {}},
      {u"X", {u"9.9.9"}, {}},
      {u"*", {u"9.9.9"}, {}},
      {u"x.x.x", {u"9.9.9"}, {}},
      {u"1.2.3", {u"1.2.3", u"1.2.3+b"}, {u"1.2.4"}},
      {u"=1.2.3", {u"1.2.3"}, {u"1.2.4"}},
      {u">=1.0.0 <2.0.0", {u"1.5.0", u"2.0.0-beta"}, {u"2.0.0", u"0.9.0"}},
      {u"  >=1.0.0   <2.0.0  ", {u"1.5.0"}, {u"2.0.0"}},
      {u"<1.0.0", {u"1.0.0-rc.1"}, {u"1.0.0"}},
      {u">1.0.0", {u"1.0.1"}, {u"1.0.0"}},
      {u"<=1.0.0", {u"1.0.0"}, {u"1.0.1"}},
      {u"1.0.0 || 2.0.0", {u"1.0.0", u"2.0.0"}, {u"1.5.0"}},
      {u"1.0.0 ||", {u"5.0.0"}, {}},
      {u"", {u"5.0.0"}, {}},
      {u"v1.2.3", {u"1.2.3"}, {}},
  };
  for (const auto& c : cases) {
    for (const auto& v : c.in) {
      std::optional<std::u16string> problem;
      EXPECT_TRUE(SemverType::Satisfies(V(v), c.range, problem))
          << Encode(v) << " in " << Encode(c.range);
      EXPECT_FALSE(problem.has_value());
    }
    for (const auto& v : c.out) {
      std::optional<std::u16string> problem;
      EXPECT_FALSE(SemverType::Satisfies(V(v), c.range, problem))
          << Encode(v) << " not in " << Encode(c.range);
      EXPECT_FALSE(problem.has_value());
    }
  }
}

TEST(SemverTypeTest, MalformedRanges) {
  struct Case {
    std::u16string range;
    std::string problem;
  } cases[] = {
      {u"=>1.0.0", "'=>' isn't a version comparison (use ^, ~, >, >=, <, <= or =)"},
      {u"> 1.0.0", "'>' isn't a version range part (use ^1.2.0, ~1.2, >=1.0.0, 1.x or 1.2.3)"},
      {u"1.0.0 - 2.0.0",
       "'-' isn't a version range part (use ^1.2.0, ~1.2, >=1.0.0, 1.x or 1.2.3)"},
      {u"^a.b", "'^a.b' isn't a version range part (use ^1.2.0, ~1.2, >=1.0.0, 1.x or 1.2.3)"},
      // A later alternative is only met when no earlier one was satisfied.
      {u"2.0.0 || =>1", "'=>' isn't a version comparison (use ^, ~, >, >=, <, <= or =)"},
  };
  for (const auto& c : cases) {
    std::optional<std::u16string> problem;
    EXPECT_FALSE(SemverType::Satisfies(V(u"1.0.0"), c.range, problem)) << Encode(c.range);
    EXPECT_EQ(Encode(problem.value_or(u"")), c.problem) << Encode(c.range);
  }
  std::optional<std::u16string> problem;
  EXPECT_TRUE(SemverType::Satisfies(V(u"1.0.0"), u"1.0.0 || =>1", problem));
  EXPECT_FALSE(problem.has_value());
}

TEST(SemverTypeTest, Bumps) {
  struct Case {
    std::u16string version, part;
    std::string result;
  } cases[] = {
      {u"1.4.2-beta.1", u"patch", "1.4.2"},  {u"1.4.2", u"patch", "1.4.3"},
      {u"1.4.2-beta.1", u"minor", "1.5.0"},  {u"2.0.0-rc.1", u"major", "3.0.0"},
      {u"1.4.2+build.7", u"patch", "1.4.3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(Values::ToStr(SemverType::Bump(V(c.version), c.part))), c.result);
  }
  try {
    SemverType::Bump(V(u"1.0.0"), u"MAJOR");
    ADD_FAILURE();
  } catch (const WendrilException& e) {
    EXPECT_EQ(Encode(e.Type()), "Value");
    EXPECT_EQ(Encode(e.Message()), "bump takes major, minor or patch, not 'MAJOR'.");
  }
}

}  // namespace
}  // namespace Wendril::Core
