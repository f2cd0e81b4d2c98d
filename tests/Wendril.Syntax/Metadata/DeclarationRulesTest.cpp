/*
 * Checks the rules for declarations: what each block may hold, which fields of a type are inputs,
 * whether a fn block gives a value, what counts as a mask type, and how attributes judge their
 * values. The tests that need markup parse a small XML-form script through Parsed and hand its
 * elements to the rule under test. The others call the rules with plain text or build an
 * ElementInfo by hand. Many expectations compare whole messages, so a change of wording in the
 * rules must be made here too.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Metadata/BlockValues.h"
#include "Wendril.Syntax/Metadata/DeclarationBlocks.h"
#include "Wendril.Syntax/Metadata/ElementInfo.h"
#include "Wendril.Syntax/Metadata/MaskContract.h"
#include "Wendril.Syntax/Metadata/RetiredInfo.h"
#include "Wendril.Syntax/Metadata/TypeBody.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Syntax {
namespace {

std::string U8(std::u16string_view text) { return Utf8::Encode(text); }

// The first element named `name` in an XML-form script.
class Parsed {
 public:
  // The elements handed out by First belong to document_, so a Parsed has to outlive the pointers
  // taken from it.
  explicit Parsed(std::u16string text)
      : document_(MarkupParser::Parse(std::make_shared<SourceText>(std::move(text)),
                                      DocumentKind::Script)) {}
  // Names are compared exactly and the first match wins. Null means no such element, which callers
  // either assert on or use to try another name.
  const MarkupElement* First(std::u16string_view name) const {
    for (const MarkupElement* e : document_.DescendantElements())
      if (e->Name == name) return e;
    return nullptr;
  }

 private:
  MarkupDocument document_;
};

// Joins the names without a separator, which stays readable because the fields have one-letter
// names. A field without a name attribute can't be passed, as the value is dereferenced unchecked.
std::string Names(const std::vector<const MarkupElement*>& fields) {
  std::string out;
  for (const MarkupElement* f : fields) out += U8(*f->GetAttributeValue(u"name"));
  return out;
}

TEST(DeclarationBlocks, RowsAndMessages) {
  // Lookup is case-sensitive: Type finds no row although type has one. An unknown keyword gives
  // null too, so the result needs a check before use.
  EXPECT_EQ(DeclarationBlocks::Of(u"Type", false), nullptr);
  EXPECT_EQ(DeclarationBlocks::Of(u"widget", false), nullptr);
  // The second argument picks the wording for a refined type, whose block is described by rules
  // such as min: rather than by fields.
  const DeclarationBlocks::Block* refined = DeclarationBlocks::Of(u"type", true);
  ASSERT_NE(refined, nullptr);
  EXPECT_TRUE(U8(refined->Holds).starts_with("its rules (min:"));
  const DeclarationBlocks::Block* model = DeclarationBlocks::Of(u"model", false);
  EXPECT_EQ(U8(DeclarationBlocks::StatementInside(*model, u"echo")),
            "echo is a statement, and a model's block holds only its fields (title: string), "
            "validate: rules and fn methods. Put code inside a fn.");
  EXPECT_EQ(U8(DeclarationBlocks::NotAMember(*DeclarationBlocks::Of(u"enum", false))),
            "A enum's block holds only its values (small, medium, large), one per line.");
  EXPECT_EQ(DeclarationBlocks::Keywords().size(), 6u);
}

TEST(TypeBody, FieldsInputsAndPrivacy) {
  Parsed p(
      u"<wendril><type name=\"T\"><field name=\"a\" /><construct><field name=\"b\" />"
      u"<field name=\"v\" value=\"1\" /></construct><field name=\"c\" private=\"yes\" />"
      u"</type><type name=\"U\"><field name=\"x\" /><field name=\"y\" value=\"2\" /></type>"
      u"</wendril>");
  const MarkupElement* t = p.First(u"type");
  ASSERT_NE(t, nullptr);
  EXPECT_NE(TypeBody::Constructor(t), nullptr);
  // Fields of the construct block are listed in place, between a and c, so the order is a, b, v, c
  // and index 3 below is the private c.
  EXPECT_EQ(Names(TypeBody::Fields(t)), "abvc");
  // With a construct block, its own fields without a value are the inputs. That leaves b: v has a
  // value, and a and c stand outside the block.
  EXPECT_EQ(Names(TypeBody::Inputs(t)), "b");
  EXPECT_TRUE(TypeBody::IsPrivate(TypeBody::Fields(t)[3]));
  EXPECT_FALSE(TypeBody::IsPrivate(TypeBody::Fields(t)[0]));
  EXPECT_EQ(TypeBody::Constructor(nullptr), nullptr);
  // Without a construct block every field without a value is an input.
  const MarkupElement* u = nullptr;
  // First would return T again, so U is found among the root's children by skipping t. AsElement
  // gives null for a child that isn't an element, hence the check on c.
  for (const MarkupElement* e : {p.First(u"wendril")})
    for (const auto& child : e->Children)
      if (const MarkupElement* c = AsElement(child.get()); c && c != t) u = c;
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(Names(TypeBody::Inputs(u)), "x");
  EXPECT_EQ(U8(TypeBody::PrivateMessage(u"secret", u"Vault")),
            "'secret' is private to Vault. Only Vault's own methods can use it.");
}

TEST(TypeBody, ValueAt) {
  struct Case {
    std::u16string text;
    int32_t offset;
    bool value;
  };
  // A value must be complete at the offset: -1 counts but -a doesn't, and true counts but trueish
  // doesn't. What follows a word matters as well, so "true story" fails while "false }" and a
  // trailing comment pass. An offset at the end of the text, as with "abc" at 3, holds no value.
  const Case cases[] = {
      {u"x = -1", 4, true},        {u"\"a\"", 0, true},   {u"true", 0, true},
      {u"null  // none", 0, true}, {u"-a", 0, false},     {u"trueish", 0, false},
      {u"true story", 0, false},   {u"false }", 0, true}, {u"5", 0, true},
      {u"abc", 3, false},          {u"name", 0, false},   {u"[1]", 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TypeBody::ValueAt(c.text, c.offset), c.value) << U8(c.text) << " @" << c.offset;
}

TEST(BlockValues, GivesValue) {
  struct Case {
    std::u16string body;
    bool gives;
    std::string message;  // the start of NoValue
  };
  // A return inside an if is enough, even though the path around it gives nothing, and a throw
  // counts as well. A return with a blank value doesn't count, nor does one in an inner fn, which
  // belongs to that fn.
  const Case cases[] = {
      {u"", false, "This fn block is empty"},
      {u"<echo>hi</echo>", false, "This fn block never returns a value"},
      {u"<if test=\"$x\"><return value=\"1\" /></if>", true, ""},
      {u"<return value=\" \" />", false, "This fn block never returns a value"},
      {u"<fn name=\"inner\"><return value=\"1\" /></fn>", false,
       "This fn block never returns a value"},
      {u"<throw message=\"no\" />", true, ""},
  };
  for (const Case& c : cases) {
    Parsed p(u"<wendril><block>" + c.body + u"</block></wendril>");
    const MarkupElement* block = p.First(u"block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockValues::GivesValue(*block), c.gives) << U8(c.body);
    if (!c.gives) {
      // The table holds only the part that differs between an empty block and one without a
      // return; the ending is shared. The 'by' in it is the name passed to NoValue below.
      std::string expected = c.message;
      expected +=
          ", so it gives null each time it is called, and 'by' uses what it gives. Return a "
          "value: fn(item) { return ... }, or write fn(item) => value.";
      EXPECT_EQ(U8(BlockValues::NoValue(u"by", *block)), expected);
    }
  }
}

TEST(MaskContract, TestAndMessages) {
  struct Case {
    std::u16string script;
    bool mask;
  };
  // Spaces around the base name are ignored, but its case and full spelling count. The model row
  // shows that the right base isn't enough: the element must be a type.
  const Case cases[] = {
      {u"<type name=\"Tree\" extends=\" Mask \" />", true},
      {u"<type name=\"Tree\" extends=\"Masks\" />", false},
      {u"<type name=\"Tree\" extends=\"mask\" />", false},
      {u"<model name=\"Tree\" extends=\"Mask\" />", false},
  };
  for (const Case& c : cases) {
    Parsed p(u"<wendril>" + c.script + u"</wendril>");
    const MarkupElement* e = p.First(u"type");
    // The model row has no type element, so the first lookup gives null and the model is fetched
    // instead.
    if (!e) e = p.First(u"model");
    EXPECT_EQ(MaskContract::IsMaskType(e), c.mask) << U8(c.script);
  }
  EXPECT_FALSE(MaskContract::IsMaskType(nullptr));
  // The numbers are the layer, its row count and the row count of layer 1. One row takes the
  // singular.
  EXPECT_EQ(U8(MaskContract::LayerRows(2, 1, 3)),
            "Layer 2 has 1 row and layer 1 has 3. Every layer of a mask has the same number of "
            "rows.");
  EXPECT_EQ(U8(MaskContract::TooManyDimensions(u"Cube", 2, 2, 4)),
            "Cube has 2 layers, and this is one grid.");
  // Here the third number is the one reported, as 3 rows against a single row; in the Cube call
  // above, the 4 goes unmentioned.
  EXPECT_EQ(U8(MaskContract::TooManyDimensions(u"Bar", 1, 1, 3)),
            "Bar has 3 rows, and this is one row.");
  EXPECT_EQ(U8(MaskContract::MaskNotRegex(u"find", u"Tree")),
            "->find() takes a regex. To look for a mask, write ->shapes(Tree).");
}

TEST(ElementInfo, AttributesAndNames) {
  ElementInfo info;
  info.Name = u"let";
  info.Attributes.emplace_back(u"name", AttributeKind::DeclareVariable, u"");
  info.Attributes.emplace_back(u"mode", AttributeKind::Enum, u"");
  info.Attributes.emplace_back(u"methods", AttributeKind::String, u"", false,
                               std::vector<std::u16string>{u"x", u"y"});
  // The references are taken after the last emplace_back, because adding an attribute may move the
  // ones already stored.
  AttributeInfo& mode = info.Attributes[1];
  mode.Type = u"a";
  AttributeInfo& methods = info.Attributes[2];
  methods.NameList = true;

  // Attribute lookup ignores case, unlike the element lookup in Parsed.
  EXPECT_EQ(info.GetAttribute(u"NAME"), &info.Attributes[0]);
  EXPECT_EQ(info.GetAttribute(u"nope"), nullptr);
  // A single word in Type is a type name and not a union, so it offers no options.
  EXPECT_TRUE(mode.Options().empty());
  mode.Type = u"fast|slow";
  EXPECT_EQ(mode.Options(), (std::vector<std::u16string>{u"fast", u"slow"}));
  EXPECT_EQ(methods.Options(), (std::vector<std::u16string>{u"x", u"y"}));
  EXPECT_TRUE(methods.IsNameList());
  // A union in Type takes precedence over the x and y given to the constructor, and its
  // parentheses and list brackets are dropped.
  methods.Type = u"(get|post)[]";
  EXPECT_EQ(methods.Options(), (std::vector<std::u16string>{u"get", u"post"}));
  EXPECT_TRUE(info.Planned());

  // The prefix is removed only together with its dot: "Wendril." leaves an empty name, while
  // "Wendril" alone is kept whole.
  EXPECT_EQ(U8(ElementInfo::BareName(u"Wendril.")), "");
  EXPECT_EQ(U8(ElementInfo::BareName(u"Wendril.Window")), "Window");
  EXPECT_EQ(U8(ElementInfo::BareName(u"Wendril")), "Wendril");
  EXPECT_EQ(U8(ElementInfo::BareName(u"Window")), "Window");

  // Kind rules: words of the union, flags, and templates pass.
  EXPECT_TRUE(mode.Admits(u" fast "));
  EXPECT_FALSE(mode.Admits(u"Fast"));
  EXPECT_TRUE(mode.Admits(u"{$speed}"));
  // Without a union in its Type an Enum has no words to check against, so it admits any text.
  AttributeInfo open_enum(u"any", AttributeKind::Enum, u"");
  EXPECT_TRUE(open_enum.Admits(u"whatever"));
  AttributeInfo flag(u"quiet", AttributeKind::Bool, u"");
  // A flag's words are matched without regard to case, though IsBoolWord refuses Yes and the words
  // of an Enum are matched exactly.
  EXPECT_TRUE(flag.Admits(u"Yes"));
  EXPECT_FALSE(flag.Admits(u"maybe"));
  EXPECT_TRUE(flag.Admits(u"{$q}"));
  AttributeInfo text(u"title", AttributeKind::String, u"");
  EXPECT_TRUE(text.ReadsAsTemplate(u"Hi {$name}"));
  EXPECT_FALSE(text.ReadsAsTemplate(u"Hi"));
  // Literal overrides the kind, so the same braces that made a template above are now plain text.
  text.Literal = true;
  EXPECT_FALSE(text.ReadsAsTemplate(u"Hi {$name}"));

  // An Enum given a list of options is refused at construction. Setting its Type afterwards, as
  // done for mode above, is the accepted way.
  try {
    AttributeInfo bad(u"order", AttributeKind::Enum, u"", false, {u"asc", u"desc"});
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(),
                 "options: order: an Enum attribute takes its words from its type, written as a "
                 "word union (Type = \"asc|desc\"), not from a list of options.");
  }
  EXPECT_EQ(U8(AttributeKinds::DocumentationLabel(AttributeKind::BaseTypes)),
            "a <code>string</code>");
  EXPECT_EQ(U8(AttributeKinds::EditorLabel(AttributeKind::Statements)), "string");
  EXPECT_EQ(U8(AttributeKinds::Name(AttributeKind::ErrorTypeName)), "ErrorTypeName");

  // A renamed entry's text follows straight after the name, while a removed one gets a fixed
  // sentence in between and its text comes last as advice.
  RetiredInfo renamed{u"x", u"is now y.", u"y", true};
  EXPECT_EQ(U8(renamed.Message(u"x")), "x is now y.");
  RetiredInfo removed{u"x", u"Use z.", std::nullopt, false};
  EXPECT_EQ(U8(removed.Message(u"x")), "x was removed in Wendril 2. Use z.");
}

}  // namespace
}  // namespace Wendril::Syntax
