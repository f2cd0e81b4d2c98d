/*
 * Exercises type shapes built by hand, without analysing a document: how they are printed in full,
 * over several lines and cut to a width, which of them refuse changes, and what a field's type
 * reads as. The fixture's helpers build shapes in an arena, and the tests nest those to reach the
 * limits on fields and depth. The shared shapes come from static calls instead; they are compared
 * by pointer and throw std::logic_error when something tries to edit them.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/AnalysisArena.h"
#include "Wendril.Language/Analysis/TypeShape.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {
namespace {

// Turns the UTF-16 text into UTF-8, so expected values can be ordinary strings and a failed
// comparison prints legibly.
std::string N(const std::u16string& text) { return Syntax::Utf8::Encode(text); }

class TypeShapeTest : public ::testing::Test {
 protected:
  TypeShape* Make(std::u16string type) { return arena_.New<TypeShape>(std::move(type)); }
  TypeShape* List(TypeShape* element) {
    TypeShape* list = Make(u"list");
    list->SetElement(element);
    return list;
  }
  // Builds fields f0, f1 and so on. A given value is one shape shared by all the fields; without
  // it each field gets a number shape of its own.
  TypeShape* Map(int fields, TypeShape* value = nullptr) {
    TypeShape* map = Make(u"map");
    for (int i = 0; i < fields; ++i) {
      std::u16string name = u"f";
      // Adds a single digit character, so the helper is good for at most ten fields. Seven is the
      // most that is asked for here.
      name += static_cast<char16_t>(u'0' + i);
      map->Fields.Add(name, FieldInfo(name, value ? value : Make(u"number")));
    }
    return map;
  }
  // Shapes made by the helpers come from here as plain pointers, and no test deletes them.
  AnalysisArena arena_;
};

// Two limits show in the table. A map prints six fields and then an ellipsis, as Map(7) does, and
// maps nested three deep print the innermost as an ellipsis. A set inside a list is put in
// brackets so that the [] clearly belongs to the whole of it. Keyword replaces the word "type" in
// front of the name, and DisplayText replaces the whole text.
TEST_F(TypeShapeTest, DisplayTable) {
  TypeShape* set = Make(u"set");
  set->SetElement(Make(u"string"));
  TypeShape* named_type = Make(u"type");
  named_type->Name = u"Post";
  TypeShape* model = Make(u"type");
  model->Name = u"User";
  model->Edit().Keyword = u"model";
  TypeShape* query = Make(u"query");
  query->Name = u"Post";
  TypeShape* enum_member = Make(u"string");
  enum_member->Edit().DisplayText = u"Color";
  struct Case {
    TypeShape* Shape;
    const char* Display;
  } cases[] = {
      {Make(u"list"), "list"},
      {List(TypeShape::Unknown()), "list"},
      {List(Make(u"number")), "number[]"},
      {List(set), "(set(of: string))[]"},
      {List(Map(1)), "{ f0: number }[]"},
      {set, "set(of: string)"},
      {Make(u"map"), "map"},
      {Map(2), "{ f0: number, f1: number }"},
      {Map(7),
       "{ f0: number, f1: number, f2: number, f3: number, f4: number, f5: number, \xE2\x80\xA6 }"},
      {Map(1, Map(1, Map(1))), "{ f0: { f0: { \xE2\x80\xA6 } } }"},
      {named_type, "type Post"},
      {model, "model User"},
      {query, "query of Post"},
      {enum_member, "Color"},
  };
  for (const Case& c : cases) EXPECT_EQ(N(c.Shape->Display(0)), c.Display);
}

// A name that is a word stays bare. Others, including the empty name and one that starts with a
// digit, go in single quotes, with a backslash put before a quote or a backslash inside.
TEST_F(TypeShapeTest, KeyTextQuotesNamesThatAreNotWords) {
  struct Case {
    const char16_t* Name;
    const char* Text;
  } cases[] = {
      {u"name", "name"},     {u"_id", "_id"},       {u"first name", "'first name'"},
      {u"it's", "'it\\'s'"}, {u"a\\b", "'a\\\\b'"}, {u"9lives", "'9lives'"},
      {u"", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(N(TypeShape::KeyText(c.Name)), c.Text) << N(c.Name);
}

TEST_F(TypeShapeTest, PrettyAndBrief) {
  // Short enough for one line: Pretty gives the line itself.
  TypeShape* small = Map(2);
  EXPECT_EQ(small->Pretty(u"", 0), small->Display(0));
  // On one line this map takes 74 characters, against 26 for the small one, and that is enough for
  // Pretty to put one field on a line.
  TypeShape* wide = Map(6);
  EXPECT_EQ(N(wide->Pretty(u"", 0)),
            "{\n  f0: number,\n  f1: number,\n  f2: number,\n  f3: number,\n  f4: number,\n  f5: "
            "number\n}");
  // A width too small for even the first key still lists it.
  EXPECT_EQ(N(wide->Brief(3)), "{ f0, \xE2\x80\xA6 }");
  // Brief drops the value types and keeps as many keys as the width allows. The width is not a
  // hard limit on the result: the text for 16 is itself 17 characters long.
  EXPECT_EQ(N(wide->Brief(14)), "{ f0, f1, \xE2\x80\xA6 }");
  EXPECT_EQ(N(wide->Brief(16)), "{ f0, f1, f2, \xE2\x80\xA6 }");
  // The [] of a list is added after the cut map, so the element is shortened and the list mark is
  // kept.
  EXPECT_EQ(N(List(wide)->Brief(10)), "{ f0, \xE2\x80\xA6 }[]");
  // With room for everything, the value types come back and the text equals Display.
  EXPECT_EQ(N(wide->Brief(200)), N(wide->Display(0)));
}

// First come the edits a shared shape must refuse, since a change would show up wherever that
// shape is used. After them, ReadAs is tried on an ordinary shape, which it changes in place.
TEST_F(TypeShapeTest, ReadAsAndFrozenShapes) {
  EXPECT_THROW(TypeShape::Unknown()->ReadAs(nullptr, nullptr), std::logic_error);
  EXPECT_THROW(TypeShape::DeclaredAny()->SetElement(nullptr), std::logic_error);
  EXPECT_THROW(TypeShape::Unknown()->Fields.Add(u"x", FieldInfo(u"x", nullptr)), std::logic_error);
  EXPECT_THROW(TypeShape::DeclaredAny()->Methods.Add(u"m", nullptr), std::logic_error);
  EXPECT_NE(TypeShape::Unknown(), TypeShape::DeclaredAny());
  TypeShape* shape = Make(u"number");
  shape->Declared = true;
  TypeShape* source = Make(u"string");
  // Reading as nothing turns the shape into any and clears Declared, but the source is still
  // remembered.
  shape->ReadAs(nullptr, source);
  EXPECT_EQ(N(shape->Type()), "any");
  EXPECT_FALSE(shape->Declared);
  EXPECT_EQ(shape->ReadFrom(), source);
  TypeShape* other = List(Make(u"number"));
  shape->ReadAs(other, source);
  EXPECT_EQ(N(shape->Display(0)), "number[]");
  // Declared is true again although the call before cleared it and nothing here sets it on
  // `other`, so ReadAs must not simply copy the flag it finds.
  EXPECT_TRUE(shape->Declared);
}

// The shared shapes of plain values are frozen like Unknown, and each kind is one shape.
TEST_F(TypeShapeTest, SharedPlainShapesAreFrozen) {
  using Plain = TypeShape::Plain;
  const struct {
    Plain Kind;
    const char* Display;
    bool PlainText;
  } cases[] = {{Plain::Number, "number", false},
               {Plain::Bool, "bool", false},
               {Plain::Null, "null", false},
               {Plain::String, "string", false},
               {Plain::PlainText, "string", true}};
  for (const auto& c : cases) {
    TypeShape* shape = TypeShape::Shared(c.Kind);
    // Two calls must give the same pointer, because callers compare shared shapes by identity.
    EXPECT_EQ(shape, TypeShape::Shared(c.Kind)) << c.Display;
    EXPECT_NE(shape, TypeShape::Unknown()) << c.Display;
    EXPECT_EQ(N(shape->Display(0)), c.Display);
    EXPECT_EQ(shape->PlainText, c.PlainText) << c.Display;
    EXPECT_FALSE(shape->Declared) << c.Display;
    EXPECT_TRUE(shape->IsFrozen()) << c.Display;
    EXPECT_THROW(shape->SetElement(nullptr), std::logic_error) << c.Display;
    EXPECT_THROW(shape->ReadAs(nullptr, nullptr), std::logic_error) << c.Display;
    EXPECT_THROW(shape->Fields.Add(u"x", FieldInfo(u"x", nullptr)), std::logic_error);
  }
  // Both print as "string", so the pointer and the PlainText flag are what tells them apart.
  EXPECT_NE(TypeShape::Shared(Plain::String), TypeShape::Shared(Plain::PlainText));
}

// A vague shape, null or any, has no inferred type to show. A list of unknown items is still worth
// showing and reads as "list".
TEST_F(TypeShapeTest, VaguenessAndInferredTypes) {
  EXPECT_TRUE(Make(u"null")->IsVague());
  EXPECT_TRUE(Make(u"any")->IsVague());
  EXPECT_FALSE(Make(u"string")->IsVague());
  EXPECT_FALSE(FieldInfo::InferredType(Make(u"null")));
  EXPECT_FALSE(FieldInfo::InferredType(TypeShape::Unknown()));
  EXPECT_EQ(N(*FieldInfo::InferredType(List(Make(u"string")))), "string[]");
  EXPECT_EQ(N(*FieldInfo::InferredType(List(TypeShape::Unknown()))), "list");
  FieldInfo field(u"tags", List(Make(u"string")));
  field.Optional = true;
  EXPECT_EQ(N(*field.ValueType()), "string[]?");
  // Once a type is written it is shown exactly as written. The field is still Optional, yet no
  // second ? is added to "Tag[]?".
  field.WrittenType = u"Tag[]?";
  EXPECT_EQ(N(*field.ValueType()), "Tag[]?");
}

// Text whose content isn't known might hold digits, so it counts as readable as a number until
// PlainText rules that out.
TEST_F(TypeShapeTest, FactsReadAsNumberOnlyForUnknownText) {
  TypeShape* text = Make(u"string");
  EXPECT_TRUE(text->Facts().ReadsAsNumber);
  text->PlainText = true;
  EXPECT_FALSE(text->Facts().ReadsAsNumber);
  TypeShape* record = Make(u"map");
  record->Edit().Keyword = u"record";
  EXPECT_EQ(N(*record->Facts().DeclaredType), "record");
}

TEST_F(TypeShapeTest, SelfReferringShapesStopAtTheDepthLimit) {
  TypeShape* list = Make(u"list");
  // The list is its own element, a loop that an unlimited walk would never leave. The checks after
  // it only ask that the printing ends, with text that is short or at least not empty, and leave
  // the exact depth open.
  list->SetElement(list);
  const std::u16string text = list->Display(0);
  EXPECT_TRUE(text.starts_with(u"list[]"));
  EXPECT_LT(text.size(), 100u);
  EXPECT_TRUE(FieldInfo::InferredType(list).has_value());
  EXPECT_FALSE(list->Brief(4).empty());
  EXPECT_FALSE(list->Pretty(u"", 0).empty());
}

}  // namespace
}  // namespace Wendril::Language
