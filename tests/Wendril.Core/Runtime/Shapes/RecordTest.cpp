/*
 * Tests records as values: reading and storing declared fields, leaving private fields out of
 * written text, and copying graphs of records, maps and lists. Two further tests call
 * FieldDefinition directly, for parsing paths and for telling literal defaults from computed ones.
 * Most record tests start from the same small Repo record and then change it through SetField,
 * which converts to the field's type, or through Set, which they also use for values no declared
 * field describes.
 */
#include <gtest/gtest.h>

#include "ShapesTestSupport.h"
#include "Wendril.Core/Runtime/Shapes/FieldDefinition.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Testing::Declarations;

std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// Declares Repo in the given declarations and converts a JSON map to it, so the record starts with
// the name "a" and 3 stars.
Value MakeRepo(Declarations& d) {
  d.Run(uR"(<type name="Repo" fields="name: string, stars: int" />)");
  return Shapes::Convert(&d.Evaluator, Values::ParseJson(u"{\"name\": \"a\", \"stars\": 3}"),
                         u"Repo", u"The data", &d.Scope, &d.Module);
}

TEST(Record, MissingFieldsAreNamedWithANearOne) {
  Declarations d;
  Value repo = MakeRepo(d);
  Record* record = AsRecord(repo);
  ASSERT_NE(record, nullptr);
  struct Case {
    const char16_t* Name;
    const char* Message;
  } cases[] = {
      {u"nmae", "Repo has no field 'nmae'. Did you mean name?"},
      {u"owner", "Repo has no field 'owner'. Its fields are: name, stars."},
  };
  for (const Case& c : cases) {
    try {
      record->GetField(c.Name);
      // Reached only when the read didn't throw. It records the failure and lets the next case
      // run.
      ADD_FAILURE() << U8(c.Name);
    } catch (const WendrilException& error) {
      EXPECT_EQ(U8(error.Type()), "Name");
      EXPECT_EQ(U8(error.Message()), c.Message);
    }
  }
  // A declared field still reads normally after the failed reads.
  EXPECT_EQ(U8(Values::ToStr(record->GetField(u"name"))), "a");
}

TEST(Record, SetConvertsToTheFieldType) {
  Declarations d;
  Value repo = MakeRepo(d);
  Record* record = AsRecord(repo);
  // Text that reads as a number is converted, so the field holds the number 12 and not the text.
  record->SetField(&d.Evaluator, u"stars", Value::Text(u"12"));
  EXPECT_TRUE(record->GetField(u"stars").IsNumber());
  try {
    record->SetField(&d.Evaluator, u"stars", Value::Text(u"many"));
    FAIL();
  } catch (const WendrilException& error) {
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // message begins with the type and field name. The rest of the wording is left open.
    EXPECT_EQ(U8(error.Message()).rfind("Repo.stars", 0), 0u) << U8(error.Message());
  }
  // The refused store must leave the 12 from the earlier one in place.
  EXPECT_EQ(record->GetField(u"stars").AsNumber(), 12);
}

TEST(Record, PrivateFieldsStayOutOfJsonAndTextForm) {
  Declarations d;
  d.Run(
      uR"(<type name="Account" extra="keep">
  <field name="name" type="string" />
  <field name="secret" type="string" private="yes" default="'s3cret'" />
</type>)");
  Value account = Shapes::Convert(&d.Evaluator, Values::ParseJson(u"{\"name\": \"a\"}"), u"Account",
                                  u"The data", &d.Scope, &d.Module);
  ASSERT_NE(AsRecord(account), nullptr);
  // Shows that the secret is present and filled from its default. Without this, its absence from
  // the JSON below could simply mean it was never set.
  ASSERT_EQ(U8(Values::ToStr(AsRecord(account)->Get(u"secret"))), "s3cret");
  EXPECT_EQ(U8(Values::ToJson(account, false)), R"({"name":"a"})");
  EXPECT_EQ(U8(Values::ToJson(account, true)), "{\n  \"name\": \"a\"\n}");
  EXPECT_EQ(U8(Values::ToStr(account)), R"({"name":"a"})");
  // A plain map with the same keys is written whole.
  Value plain = Values::ParseJson(u"{\"name\": \"a\", \"secret\": \"s\"}");
  EXPECT_EQ(U8(Values::ToJson(plain, false)), R"({"name":"a","secret":"s"})");
}

TEST(Record, CopyKeepsSharingAndCycles) {
  Declarations d;
  Value repo = MakeRepo(d);
  Record* record = AsRecord(repo);
  auto shared = ListObject::Make();
  // self isn't a declared field; Set puts it in the record anyway. The record now refers to
  // itself, which gives the copy a cycle to follow.
  record->Set(u"self", repo);
  auto holder = MapObject::Make();
  // One list under two keys: the copy must hold one new list under both, not two separate ones.
  holder->Set(u"a", Value::Object(shared));
  holder->Set(u"b", Value::Object(shared));
  holder->Set(u"r", repo);
  Value copy = Record::Copy(Value::Object(holder));
  auto* map = copy.As<MapObject>();
  EXPECT_NE(map, holder.Get());
  EXPECT_TRUE(map->Get(u"a").SameAs(map->Get(u"b")));
  // Sharing is kept inside the copy, but the list itself must be new.
  EXPECT_FALSE(map->Get(u"a").SameAs(Value::Object(shared)));
  Record* copied = AsRecord(map->Get(u"r"));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, record);
  // The copied record's self leads to the copy, not back to the original.
  EXPECT_TRUE(copied->GetField(u"self").SameAs(map->Get(u"r")));
  // Undoes both cycles before the test ends, since a record that holds a reference to itself would
  // otherwise keep itself alive.
  record->Remove(u"self");
  copied->Remove(u"self");
}

TEST(Record, CopyOfDeepNestingNeedsNoDeepStack) {
  Declarations d;
  Value repo = MakeRepo(d);
  // Records, maps, lists and typed lists by turns, 200,000 levels deep.
  Value deep = Value::Text(u"bottom");
  for (int i = 0; i < 200000; ++i) {
    if (i % 4 == 0) {
      // Made straight from the type and filled with Set, so the string field name can hold a
      // nested value without conversion.
      auto record = Record::Make(AsRecord(repo)->TypeRef());
      record->Set(u"name", deep);
      deep = Value::Object(record);
    } else if (i % 4 == 1) {
      auto map = MapObject::Make();
      map->Set(u"next", deep);
      deep = Value::Object(map);
    } else if (i % 4 == 2) {
      // The nested value goes at index 1, behind a number, so the copy must also get past a plain
      // item.
      deep = Value::Object(ListObject::Make({Value::Number(i), deep}));
    } else {
      deep = Value::Object(MakeRef<TypedList>(u"any", std::vector<Value>{deep}));
    }
  }
  Value copy = Record::Copy(deep);
  Value from = deep;
  Value to = copy;
  // Counts down because the last level built is the outermost: 199,999 leaves 3 when divided by 4,
  // so the walk starts at a typed list.
  for (int i = 199999; i >= 0; --i) {
    ASSERT_EQ(to.Kind(), from.Kind()) << i;
    // Asserted at every level, because a copy that shared any container with the original would
    // not be a full copy.
    ASSERT_FALSE(to.SameAs(from)) << i;
    if (i % 4 == 0) {
      // A record is read through its map form here, and typed lists through ListObject below.
      from = from.As<MapObject>()->Get(u"name");
      to = to.As<MapObject>()->Get(u"name");
    } else if (i % 4 == 1) {
      from = from.As<MapObject>()->Get(u"next");
      to = to.As<MapObject>()->Get(u"next");
    } else {
      // Index 1 for the plain lists that start with a number, 0 for the typed lists with a single
      // item.
      const std::size_t at = i % 4 == 2 ? 1 : 0;
      from = from.As<ListObject>()->At(at);
      to = to.As<ListObject>()->At(at);
    }
  }
  EXPECT_EQ(U8(Values::ToStr(to)), "bottom");
}

TEST(FieldDefinition, FromPathsReadKeysAndIndexes) {
  // Writes a parsed path in a form that keeps keys and indexes apart: items[0].name becomes
  // /items[0]/name. A path that doesn't parse becomes none.
  auto text = [](std::optional<FromPath> path) {
    if (!path) return std::string("none");
    std::string out;
    for (const PathSegment& s : *path) {
      if (s.IsIndex) {
        out += '[';
        out += std::to_string(s.Index);
        out += ']';
      } else {
        out += '/';
        out += U8(s.Key);
      }
    }
    return out;
  };
  EXPECT_EQ(text(FieldDefinition::ParsePath(u"items[0].name")), "/items[0]/name");
  EXPECT_EQ(text(FieldDefinition::ParsePath(u"owner.login")), "/owner/login");
  EXPECT_EQ(text(FieldDefinition::ParsePath(u"items[0]")), "/items[0]");
  // From here on the paths are refused: a dot at the end, an index with no key before it, an empty
  // key between dots, and a negative index.
  EXPECT_EQ(text(FieldDefinition::ParsePath(u"owner.")), "none");
  EXPECT_EQ(text(FieldDefinition::ParsePath(u"[0].x")), "none");
  EXPECT_EQ(text(FieldDefinition::ParsePath(u"a..b")), "none");
  EXPECT_EQ(text(FieldDefinition::ParsePath(u"a[-1]")), "none");
}

TEST(FieldDefinition, WrittenOutDefaults) {
  struct Case {
    const char16_t* Default;
    // True for literals, including lists, maps and names such as Size.large; false for defaults
    // that need evaluating, here an operator, a call and a variable.
    bool WrittenOut;
  } cases[] = {{u"-1", true},  {u"[1, 2]", true}, {u"{ a: .red }", true}, {u"Size.large", true},
               {u"'x'", true}, {u"1 + 2", false}, {u"now()", false},      {u"$name", false}};
  for (const Case& c : cases) {
    FieldDefinition field(u"f", TypeRef::Named(u"any"), std::nullopt, std::nullopt,
                          std::u16string(c.Default), std::nullopt, std::nullopt, false);
    EXPECT_EQ(field.DefaultIsWrittenOut(), c.WrittenOut) << U8(c.Default);
  }
}

}  // namespace
}  // namespace Wendril::Core
