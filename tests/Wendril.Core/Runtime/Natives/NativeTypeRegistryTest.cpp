#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Natives/NativeOperators.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Syntax::Utf8::Encode;

TEST(NativeTypeRegistryTest, LooksUpByExactName) {
  // Names are case-sensitive: duration is found and Duration isn't. A missing name gives null too,
  // rather than an error.
  EXPECT_NE(NativeTypeRegistry::Get(u"duration"), nullptr);
  EXPECT_EQ(NativeTypeRegistry::Get(u"Duration"), nullptr);
  EXPECT_EQ(NativeTypeRegistry::Get(std::nullopt), nullptr);
  // Compares pointers: the hooks have to hand out the very object the registry holds, not an equal
  // copy.
  EXPECT_EQ(NativeHooks::Get().FindType(u"duration"), NativeTypeRegistry::Get(u"duration"));
  auto info = Syntax::NativeTypes::Get(u"duration");
  // ASSERT rather than EXPECT, because the lines below read through the pointer.
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Encode(info->Ordering), "value");
  EXPECT_EQ(Encode(info->Falsy.value_or(u"")), "0s is false; every other length is true.");
  EXPECT_GT(Syntax::NativeTypes::Version(), 0);
}

// The editor reads a type's members, list members and list filters from the metadata table,
// in declaration order, with the texts the type registers.
TEST(NativeTypeRegistryTest, MetadataListsMembersAndFilters) {
  // Nothing else in this test touches the registry, so the start is explicit and the metadata
  // lookup doesn't depend on another test having run first.
  NativeTypeRegistry::Start();
  auto semver = Syntax::NativeTypes::Get(u"semver");
  ASSERT_NE(semver, nullptr);
  std::string members;
  for (const auto& member : semver->Members) {
    // A property is written as "major.:number" and a method as "compare(other: semver):number",
    // each with a blank after it. One string therefore checks name, kind, parameters, result and
    // order together.
    members += Encode(member.Name) +
               (member.Property ? "." : "(" + Encode(member.Parameters) + ")") + ":" +
               Encode(member.Result) + " ";
  }
  EXPECT_EQ(members,
            "major.:number minor.:number patch.:number prerelease.:string "
            "compare(other: semver):number satisfies(range: string):bool "
            "bump(part: string):semver ");
  ASSERT_EQ(semver->ListMembers.size(), 1u);
  EXPECT_EQ(Encode(semver->ListMembers[0].Name), "latest");
  EXPECT_EQ(Encode(semver->ListMembers[0].Summary),
            "The highest release, leaving out prereleases (null when there is none). ->max() "
            "includes prereleases.");
  std::string filters;
  for (const auto& filter : semver->ListFilters) filters += Encode(filter.Name) + " ";
  // The order is part of the check, and index 0 below relies on releases coming first.
  EXPECT_EQ(filters, "releases prereleases release_candidates betas alphas ");
  EXPECT_EQ(Encode(semver->ListFilters[0].Summary),
            "Versions without a prerelease: 1.0.0 but not 1.1.0-rc.1.");

  // A type without list members or filters has empty lists but still has its metadata entry.
  auto uuid = Syntax::NativeTypes::Get(u"uuid");
  ASSERT_NE(uuid, nullptr);
  EXPECT_TRUE(uuid->ListFilters.empty());
  EXPECT_TRUE(uuid->ListMembers.empty());
}

// A default-constructed Value counts as null, and a native value answers with the name of its own
// type rather than a general word for objects.
TEST(NativeTypeRegistryTest, TypeOfNamesOperands) {
  const NativeType* duration = NativeTypeRegistry::Get(u"duration");
  Value d = duration->Coerce(Value::Text(u"1h"));
  struct Case {
    Value value;
    std::string name;
  } cases[] = {{Value(), "null"},
               {Value::Number(3), "number"},
               {Value::Text(u"x"), "string"},
               {Value::Boolean(true), "bool"},
               {d, "duration"}};
  for (const auto& c : cases) EXPECT_EQ(Encode(NativeTypeRegistry::TypeOf(c.value)), c.name);
}

// Coerce converts, while As just picks: Coerce reads the text 90m or the number 90 into a
// duration, but As gives unset for the text 3 asked for as a number.
TEST(NativeTypeRegistryTest, AsAndCoerce) {
  const NativeType* duration = NativeTypeRegistry::Get(u"duration");
  Value d = duration->Coerce(Value::Text(u"90m"));
  // A value that already has the type comes back as the same object, so coercing twice makes no
  // second one.
  EXPECT_EQ(duration->Coerce(d).Object(), d.Object());
  // A bare number is taken as seconds: 90 is 60 + 30, shown as 1m30s.
  EXPECT_EQ(Encode(Values::ToStr(duration->Coerce(Value::Number(90)))), "1m30s");
  // Text that can't be read gives unset and doesn't throw.
  EXPECT_TRUE(duration->Coerce(Value::Text(u"soon")).IsUnset());
  EXPECT_EQ(NativeTypeRegistry::As(Value::Number(3), u"number").AsNumber(), 3);
  EXPECT_TRUE(NativeTypeRegistry::As(Value::Text(u"3"), u"number").IsUnset());
  // A duration has a text form, but As doesn't use it to pass the value off as a string.
  EXPECT_TRUE(NativeTypeRegistry::As(d, u"string").IsUnset());
  EXPECT_EQ(Encode(duration->WithArticle()), "a duration");
  EXPECT_EQ(Encode(NativeTypeRegistry::Plural(*duration)), "Duration values");
}

// A native type with just enough behind it to declare operators. Parsing fails for any text, so no
// value of it is ever made, and the operator functions passed in are there to be declared, not
// run.
class FakeType final : public NativeType {
 public:
  explicit FakeType(std::function<void(NativeOperators&)> declare, std::u16string name = u"money")
      : declare_(std::move(declare)), name_(std::move(name)) {}
  std::u16string Name() const override { return name_; }
  std::u16string Description() const override { return u"Test."; }
  std::u16string Example() const override { return u"1"; }
  bool Parse(std::u16string_view, Value&, std::optional<std::u16string>& problem) const override {
    problem = u"never";
    return false;
  }
  const Equality& GetEquality() const override { return Equality::Text(); }
  const Ordering& GetOrdering() const override { return Ordering::None(); }
  // Reached through Operators(), not the constructor, so building a FakeType with a faulty lambda
  // is harmless until its operators are asked for.
  void DeclareOperators(NativeOperators& ops) const override { declare_(ops); }

 private:
  std::function<void(NativeOperators&)> declare_;
  std::u16string name_;
};

// Each row breaks one rule, and the exception text has to match in full.
TEST(NativeTypeRegistryTest, DeclarationFaults) {
  // The lambdas below capture this by reference, so it has to outlive the loop that runs them.
  auto none = [](const Value&, const Value&) { return Value(); };
  struct Case {
    std::function<void(NativeOperators&)> declare;
    std::string message;
  } cases[] = {
      {[&](NativeOperators& o) { o.Binary(u"==", u"money", u"money", u"bool", u"S.", none); },
       "Native type money declares operator '==': a native type declares +, -, *, /, %, %%, ~/, "
       "**, in, unary - (Negate), ranges (Range) and Falsy. == comes from Equality and < > from "
       "Ordering."},
      {[&](NativeOperators& o) { o.Binary(u"+", u"number", u"string", u"money", u"S.", none); },
       "Native type money declares number + string: one side of an operator a type declares is "
       "that type."},
      {[&](NativeOperators& o) { o.Binary(u"+", u"money", u"Number", u"money", u"S.", none); },
       "Native type money declares money + Number with type 'Number': a side is number, string, "
       "bool, date, list, map or a native type's name."},
      {[&](NativeOperators& o) { o.Binary(u"+", u"money", u"", u"money", u"S.", none); },
       "Native type money declares money +  without a type."},
      {[&](NativeOperators& o) { o.Binary(u"+", u"money", u"money", u"money", u"  ", none); },
       "Native type money declares money + money without a summary: the editor shows it on "
       "hover."},
      {[&](NativeOperators& o) {
         // Either declaration is fine alone; the fault is the repeated operator with the same
         // operands.
         o.Binary(u"+", u"money", u"money", u"money", u"S.", none)
             .Binary(u"+", u"money", u"money", u"money", u"S.", none);
       },
       "Native type money declares money + money twice."},
      {[&](NativeOperators& o) {
         auto neg = [](const Value& v) { return v; };
         o.Negate(u"money", u"S.", neg).Negate(u"money", u"S.", neg);
       },
       "Native type money declares unary - twice."},
      {[&](NativeOperators& o) { o.Range(u"date", u"number", u"S.", nullptr); },
       "Native type money declares a range of date by number: either the values or the step is "
       "that type."},
      {[&](NativeOperators& o) {
         // The steps differ, number and money, yet it is still a fault: a type gets one range for
         // a given type of values, whatever the step.
         o.Range(u"money", u"number", u"S.", nullptr).Range(u"money", u"money", u"S.", nullptr);
       },
       "Native type money declares ranges of money twice."},
      {[&](NativeOperators& o) { o.Range(u"money", u"number", u"", nullptr); },
       "Native type money declares a range without a summary: the editor shows it on hover."},
      {[&](NativeOperators& o) {
         auto t = [](const Value&) { return false; };
         o.Falsy(u"S.", t).Falsy(u"S.", t);
       },
       "Native type money declares Falsy twice."},
  };
  for (const auto& c : cases) {
    // Built outside the try block, so an exception from the constructor wouldn't be taken for the
    // expected fault.
    FakeType type(c.declare);
    try {
      type.Operators();
      // Reached when nothing was thrown; without it a rule that stopped working would pass
      // unnoticed.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // List types such as number[] are allowed as a side and as a result, as long as the other side
  // is the type itself.
  FakeType fine(
      [&](NativeOperators& o) { o.Binary(u"*", u"money", u"number[]", u"money[]", u"S.", none); });
  EXPECT_EQ(fine.Operators().Binaries().size(), 1u);
  EXPECT_EQ(Encode(fine.Operators().Infos()[0].Display()), "money * number[]");
}

// Two types may not give one operator on the same operands a meaning; the built-in types don't.
TEST(NativeTypeRegistryTest, OperatorClashes) {
  // Runs over the real types, so a new built-in type that repeats another's operator fails here.
  EXPECT_EQ(NativeTypeRegistry::OperatorClash(NativeTypeRegistry::All()), std::nullopt);
  auto none = [](const Value&, const Value&) { return Value(); };
  FakeType money(
      [&](NativeOperators& o) { o.Binary(u"+", u"money", u"duration", u"money", u"S.", none); });
  FakeType color(
      [&](NativeOperators& o) { o.Binary(u"*", u"color", u"number", u"color", u"S.", none); },
      u"color");
  // Shares its name with the built-in duration, but OperatorClash looks just at the list it is
  // given, so the two don't meet.
  FakeType duration(
      [&](NativeOperators& o) {
        // The first operator is harmless. The second has the operands of money's own money +
        // duration and differs in its result type, which isn't enough to tell them apart.
        o.Binary(u"*", u"duration", u"number", u"duration", u"S.", none)
            .Binary(u"+", u"money", u"duration", u"duration", u"S.", none);
      },
      u"duration");
  EXPECT_EQ(NativeTypeRegistry::OperatorClash({&money, &color}), std::nullopt);
  // List order decides the wording: money comes first and counts as the owner, and the later
  // duration is named as the one repeating it.
  const auto clash = NativeTypeRegistry::OperatorClash({&money, &color, &duration});
  ASSERT_TRUE(clash.has_value());
  EXPECT_EQ(Encode(*clash),
            "Native type duration declares money + duration, which money already declares: each "
            "operator has one meaning.");
}

}  // namespace
}  // namespace Wendril::Core
