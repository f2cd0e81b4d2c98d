/*
 * Tests the JSON Schema made from declared types and from single type references. Document asks
 * for a type's whole schema, while Of asks for the schema of one reference and collects named
 * definitions in a map the caller passes in. Most expectations compare the complete compact JSON
 * text, so the order of keys matters as well as their content. The last test covers very deep list
 * types, both built by code and read from text.
 */
#include <gtest/gtest.h>

#include "ShapesTestSupport.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

using Testing::Declarations;

std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// The schema as a document of its own, with the $schema line and its definitions inside.
std::string Document(Declarations& d, std::u16string_view name) {
  Ref<MapObject> schema = Shapes::Schema(*AsRecordType(d.Get(name)));
  return U8(Values::ToJson(Value::Object(schema), false));
}

// The prefix says where references point and also changes what is put in definitions, so tests
// pass the map in and look at it afterwards. When no schema comes back the result is the word
// null.
std::string Of(Declarations& d, std::u16string_view type, std::u16string_view prefix,
               MapObject& definitions, bool unknown_is_null = false) {
  Ref<MapObject> schema = Shapes::SchemaOf(TypeRef::Parse(type), &d.Scope, &d.Module, nullptr,
                                           definitions, prefix, unknown_is_null);
  return schema ? U8(Values::ToJson(Value::Object(schema), false)) : "null";
}

// The opening that every whole document shares. It ends in a comma, so each test goes on with the
// next key.
constexpr char kHead[] = R"({"$schema":"https://json-schema.org/draft/2020-12/schema",)";

TEST(Schema, FieldsRequiredListsAndSelfReferences) {
  Declarations d;
  d.Run(
      uR"(<type name="P" fields="name: string, age: int?, tags: string[]" />
<type name="Tree" fields="children: Tree[]" />
<type name="A" fields="b: B?" />
<type name="B" fields="a: A?" />)");
  // The optional age is described like the others but left out of required.
  EXPECT_EQ(Document(d, u"P"),
            std::string(kHead) +
                R"("type":"object","title":"P","properties":{"name":{"type":"string"},)"
                R"("age":{"type":"integer"},"tags":{"type":"array","items":{"type":"string"}}},)"
                R"("required":["name","tags"],"additionalProperties":false})");
  // A type that refers to itself points at the document's root instead of repeating itself.
  EXPECT_EQ(Document(d, u"Tree"),
            std::string(kHead) +
                R"("type":"object","title":"Tree","properties":{"children":{"type":"array",)"
                R"("items":{"$ref":"#"}}},"required":["children"],"additionalProperties":false})");
  // B goes under $defs, and its way back to A is the root again, so the cycle ends. Neither type
  // has a required list, as their only fields are optional.
  EXPECT_EQ(Document(d, u"A"),
            std::string(kHead) +
                R"("type":"object","title":"A","properties":{"b":{"$ref":"#/$defs/B"}},)"
                R"("additionalProperties":false,"$defs":{"B":{"type":"object","title":"B",)"
                R"("properties":{"a":{"$ref":"#"}},"additionalProperties":false}}})");
}

TEST(Schema, ComputedDefaultedAndPrivateFields) {
  Declarations d;
  d.Run(
      uR"(<type name="T" extra="keep">
  <field name="a" type="int" />
  <field name="b" type="int" default="1" />
  <field name="c" type="int" value="a" />
  <field name="d" type="string" private="yes" />
  <field name="p" type="password" />
  <field name="port" type="port" />
</type>)");
  // Only fields that must be given are required: b has a default and c is computed, so neither is
  // listed. c is marked readOnly, the private d is left out altogether, and extra="keep" turns
  // into additionalProperties true.
  EXPECT_EQ(Document(d, u"T"),
            std::string(kHead) +
                R"("type":"object","title":"T","properties":{"a":{"type":"integer"},)"
                R"("b":{"type":"integer"},"c":{"type":"integer","readOnly":true},)"
                R"("p":{"type":"string","format":"password","writeOnly":true},)"
                R"("port":{"type":"integer","minimum":1,"maximum":65535}},)"
                R"("required":["a","p","port"],"additionalProperties":true})");
}

TEST(Schema, PrefixDecidesEnumsAndExtraKeys) {
  Declarations d;
  d.Run(
      uR"(<type name="Drop" fields="a: int" />
<type name="Err" fields="a: int" extra="error" />)");
  auto defs = MapObject::Make();
  // With this prefix the result is only a reference, and the body is placed in defs under the
  // type's name.
  EXPECT_EQ(Of(d, u"Drop", u"#/components/schemas/", *defs),
            R"({"$ref":"#/components/schemas/Drop"})");
  // No additionalProperties here, although a whole document for a type with no extra setting says
  // false. Err below, which asks for an error on extra keys, still gets it.
  EXPECT_EQ(
      U8(Values::ToJson(defs->Get(u"Drop"), false)),
      R"({"type":"object","title":"Drop","properties":{"a":{"type":"integer"}},"required":["a"]})");
  EXPECT_EQ(Of(d, u"Err", u"#/components/schemas/", *defs),
            R"({"$ref":"#/components/schemas/Err"})");
  EXPECT_NE(U8(Values::ToJson(defs->Get(u"Err"), false)).find(R"("additionalProperties":false)"),
            std::string::npos);
  auto words = MapObject::Make();
  EXPECT_EQ(Of(d, u"asc|desc", u"#/$defs/", *words), R"({"type":"string","enum":["asc","desc"]})");
  EXPECT_EQ(Of(d, u"asc|desc", u"#/components/schemas/", *words),
            R"({"$ref":"#/components/schemas/asc|desc"})");
  // The first call wrote the enum in place and added nothing, so the single entry comes from the
  // second call.
  EXPECT_EQ(words->Count(), 1u);
}

TEST(Schema, RulesBecomeBoundsAndUnknownNames) {
  Declarations d;
  // A named type made from a list with a rule, so min becomes minItems below.
  d.Run(uR"(<type name="Names" with="string[]" min="1" />)");
  auto defs = MapObject::Make();
  struct Case {
    const char16_t* Type;
    const char* Schema;
  } cases[] = {
      {u"string(min: 3, max: 40)", R"({"type":"string","minLength":3,"maxLength":40})"},
      {u"int(min: 1)", R"({"type":"integer","minimum":1})"},
      {u"date(min: '2020-01-01')", R"({"type":"string","format":"date-time"})"},
      {u"Names", R"({"type":"array","items":{"type":"string"},"minItems":1})"},
      {u"Url", R"({"type":"string","format":"uri"})"},
      {u"Foo", R"({})"},
      {u"string(one_of: [a, b])", R"({"type":"string","enum":["a","b"]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Of(d, c.Type, u"#/$defs/", *defs), c.Schema) << U8(c.Type);
  // An unknown name gives an empty schema, which accepts anything, unless the caller asks for null
  // and can then tell that the name wasn't found.
  EXPECT_EQ(Of(d, u"Foo", u"#/$defs/", *defs, true), "null");
}

TEST(Schema, DeepListsAndTypesNestedTooDeeply) {
  // A reference made by code may be a list of any depth: its schema is built
  // without recursion (JSON writing then has its own limit).
  auto deep = std::make_shared<TypeRef>(*TypeRef::Parse(u"int"));
  // Set directly on the reference, so the limit that applies to type text doesn't come into play.
  deep->ListDepth = 50000;
  auto defs = MapObject::Make();
  Ref<MapObject> schema =
      Shapes::SchemaOf(deep, nullptr, nullptr, nullptr, *defs, u"#/$defs/", false);
  int depth = 0;
  // Steps inward one items key at a time and stops where there is none.
  for (Value at = Value::Object(schema); at.IsMap(); at = at.As<MapObject>()->Get(u"items"))
    ++depth;
  // 50,000 array levels and the int schema inside them.
  EXPECT_EQ(depth, 50001);
  // A field's type text past the parser's limit is refused with a clear error.
  std::u16string type = u"int";
  // The same depth written as text, far past the limit of 128 levels.
  for (int i = 0; i < 50000; ++i) type += u"[]";
  Declarations d;
  try {
    d.Run(u"<type name=\"Deep\"><field name=\"cells\" type=\"" + type + u"\" /></type>");
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_EQ(U8(error.Message()),
              "The type of the field 'cells' nests too deeply to read: brackets and list levels "
              "go at most 128 deep.");
  }
  try {
    // The same text given straight to Convert. No field is involved, so the message speaks of this
    // type instead of naming one.
    Shapes::Convert(&d.Evaluator, Value::Number(1), type, u"The value", &d.Scope, &d.Module);
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_EQ(U8(error.Message()),
              "This type nests too deeply to read: brackets and list levels go at most 128 deep.");
  }
}

}  // namespace
}  // namespace Wendril::Core
