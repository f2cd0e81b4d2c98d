/*
 * Exercises how declared types check values, combine and inherit: word lists, unions written with
 * `|`, refinements of a parent type, and the rules read from `<type>` markup. Types that are
 * looked up by name go through a FakeScope whose `names` the tests fill as they go, so the order
 * of those entries matters. Expected failures run through ErrorOf, which turns a WendrilException
 * into plain text to compare with the expected wording. The markup tests parse a snippet into a
 * SnippetRun and hand it, with its child elements, to TypeRules.
 */
#include <map>

#include <gtest/gtest.h>

#include "Support/FakeScope.h"
#include "Wendril.Core/Runtime/Types/DerivedTypes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/UnionType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Markup/MarkupElement.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

std::string U8(const std::u16string& text) { return Syntax::Utf8::Encode(text); }

// Only a WendrilException is caught; another exception escapes and fails the test. When nothing is
// thrown, `type` stays as it was and the fixed text makes the comparison fail readably.
std::string ErrorOf(const std::function<void()>& run, std::string* type = nullptr) {
  try {
    run();
  } catch (const WendrilException& error) {
    if (type) *type = U8(error.Type());
    return U8(error.Message());
  }
  return "(no error)";
}

using Testing::FakeScope;

TEST(EnumTypeTest, CheckMatchesIgnoringCaseAndSpaces) {
  // Four words go in, but the repeated "medium" is dropped, so the counts below are 3.
  EnumType size(u"Size", {u"small", u"medium", u"large", u"medium"});
  EXPECT_EQ(size.Members().size(), 3u);
  EXPECT_EQ(size.Count(), 3u);
  EXPECT_EQ(U8(Values::ToStr(size.Get(u"medium"))), "medium");
  // Check gives back the declared spelling, not the input: "  LARGE " is trimmed, matched without
  // case, and comes back as "large".
  EXPECT_EQ(U8(size.Check(Value::Text(u"  LARGE "), u"The value")), "large");
  EXPECT_EQ(U8(size.Noun()), "a Size");

  // Beyond ASCII too, a surrogate pair included (U+10428, small long i).
  EnumType stufe(u"Stufe", {u"\u00DCber", u"unter", u"\U00010428x"});
  // Text is what a user writes, Member the declared spelling it must lead to. In the last row
  // U+10400 (D801 DC00) is the capital of U+10428 (D801 DC28), so case has to be folded by whole
  // code point; folding single char16_t units would miss the match.
  struct Case {
    const char16_t* Text;
    const char16_t* Member;
  } cases[] = {
      {u"\u00FCber", u"\u00DCber"},
      {u" \u00DCBER ", u"\u00DCber"},
      {u"UNTER", u"unter"},
      {u"\U00010400X", u"\U00010428x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stufe.Check(Value::Text(c.Text), u"x"), c.Member) << U8(c.Text);
  // Ignoring case does not mean ignoring accents: "uber" is refused, and its nearness to the first
  // member only earns a suggestion.
  EXPECT_EQ(ErrorOf([&] { stufe.Check(Value::Text(u"uber"), u"x"); }),
            "x must be a Stufe: \u00DCber, unter, \U00010428x. It was the string 'uber'. Did you "
            "mean \u00DCber?");

  // Duplicates are dropped by exact spelling, while matching ignores case. Both twins therefore
  // stay, and "AB" could mean either one.
  EnumType twins(u"Twins", {u"Ab", u"aB"});
  EXPECT_EQ(twins.Count(), 2u);
  EXPECT_EQ(U8(twins.Check(Value::Text(u"AB"), u"x")), "Ab") << "the first in declared order";

  std::string type;
  // A number is no word, so it gets the list of members but no suggestion. The ending is built
  // with Describe so that this test does not fix how values are described.
  EXPECT_EQ(ErrorOf([&] { size.Check(Value::Number(1), u"The value"); }, &type),
            "The value must be a Size: small, medium, large. It was " +
                U8(Values::Describe(Value::Number(1))) + ".");
  EXPECT_EQ(type, "Type");
  // The second argument of Check is the subject that opens the message, here "size".
  EXPECT_EQ(ErrorOf([&] { size.Check(Value::Text(u"larg"), u"size"); }),
            "size must be a Size: small, medium, large. It was " +
                U8(Values::Describe(Value::Text(u"larg"))) + ". Did you mean large?");

  EnumType fields(u"Post.fields", {u"title", u"body"});
  // The noun replaces the default "a Post.fields" after "must be"; the member list that follows is
  // unaffected.
  fields.SetNoun(u"one of Post's fields");
  EXPECT_EQ(ErrorOf([&] { fields.Check(Value(), u"The value"); }),
            "The value must be one of Post's fields: title, body. It was " +
                U8(Values::Describe(Value())) + ".");
  // NoMember gets the name and the members as arguments, so it can word the error without an
  // EnumType at hand.
  EXPECT_EQ(U8(EnumType::NoMember(u"Size", u"huge", size.Members())),
            "Size has no 'huge'. Use one of: small, medium, large.");
}

TEST(DerivedTypesTest, CanonicalTexts) {
  struct Case {
    const char16_t* Text;
    const char* Canonical;  // null for none
  };
  // Spaces around the bar go and both kinds of quotes become single ones. STRING is lowered to the
  // built-in name, while Post keeps its capital. A leading digit, an empty part between or after
  // dots, and empty text give no result.
  const Case cases[] = {
      {u"Post.fields", "Post.fields"},
      {u" STRING ", "string"},
      {u"draft | live", "draft|live"},
      {u"'a' | \"b\"", "'a'|'b'"},
      {u"int[] | uuid", "int[]|uuid"},
      {u"1x", nullptr},
      {u"Post..fields", nullptr},
      {u"Post.", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    auto canonical = DerivedTypes::Canonical(c.Text);
    if (c.Canonical) {
      // ASSERT rather than EXPECT, because the next line reads the optional and must not run when
      // it is empty.
      ASSERT_TRUE(canonical) << U8(c.Text);
      EXPECT_EQ(U8(*canonical), c.Canonical);
    } else {
      EXPECT_FALSE(canonical) << U8(c.Text);
    }
  }
  // The last item is joined with "or" and no comma before it; a single item stands alone and an
  // empty list gives empty text.
  EXPECT_EQ(U8(DerivedTypes::Or({u"int", u"uuid", u"string"})), "int, uuid or string");
  EXPECT_EQ(U8(DerivedTypes::Or({u"int"})), "int");
  EXPECT_EQ(U8(DerivedTypes::Or({})), "");
}

TEST(DerivedTypesTest, UnionsOfWordsAndTypes) {
  FakeScope scope;
  Value words = TypeRef::Parse(u"asc|desc")->Derived(&scope, nullptr);
  // The pointer is borrowed from `words`, which has to keep the object for as long as asc_desc is
  // used. Neither word names a type in the scope, so the result is a word list and not a
  // UnionType.
  auto* asc_desc = dynamic_cast<EnumType*>(words.Object());
  ASSERT_TRUE(asc_desc);
  EXPECT_EQ(asc_desc->Members().size(), 2u);
  EXPECT_EQ(U8(asc_desc->Noun()), "one of these words");

  // A quoted part is a word, but a bare one such as card may be a type or a word, depending on
  // what the scope holds at that moment.
  Value mixed = DerivedTypes::Union(u"card|'email'", &scope, nullptr);
  EXPECT_TRUE(dynamic_cast<EnumType*>(mixed.Object())) << "card is no type in the scope";
  scope.names[u"card"] = Value::Object(MakeRef<RefinedType>(
      u"card", TypeRef::Parse(u"string"), nullptr, std::nullopt, &scope, nullptr, nullptr));
  // The same text gives a different result now that card is in the scope, so a union must not be
  // remembered by its text alone. Now card counts as a type and only email remains a word.
  mixed = DerivedTypes::Union(u"card|'email'", &scope, nullptr);
  auto* union_type = dynamic_cast<UnionType*>(mixed.Object());
  ASSERT_TRUE(union_type);
  EXPECT_EQ(union_type->Types.size(), 1u);
  ASSERT_EQ(union_type->Words.size(), 1u);
  EXPECT_EQ(U8(union_type->Words[0]), "email");

  Value two = TypeRef::Parse(u"int|string")->Derived(&scope, nullptr);
  ASSERT_TRUE(dynamic_cast<UnionType*>(two.Object()));
  EXPECT_EQ(dynamic_cast<UnionType*>(two.Object())->Types.size(), 2u);

  // The hint shows the repair on the given text: min: 1 moves from the brackets onto the first
  // member, int.
  EXPECT_EQ(ErrorOf([&] { TypeRef::Parse(u"(int|uuid)(min: 1)")->Derived(&scope, nullptr); }),
            "(int|uuid)(min: 1): a union takes no arguments. Put them on its members: "
            "int(min: 1)|uuid.");
}

TEST(RefinedTypeTest, ChainsOwnersAndKeptTypes) {
  FakeScope scope;
  std::u16string problem;
  auto value_rules = std::make_shared<TypeRules>();
  value_rules->ValueRule = Syntax::DecodedText::Plain(u"$value->to_int()", 0);
  auto entry = MakeRef<RefinedType>(u"Entry", TypeRef::Parse(u"string"), value_rules, std::nullopt,
                                    &scope, nullptr, nullptr);
  // Small names its parent as text, so Entry has to be in the scope before that name is looked up.
  scope.names[u"Entry"] = Value::Object(entry);
  auto child = MakeRef<RefinedType>(u"Small", TypeRef::Parse(u"Entry"),
                                    TypeRules::FromOptions({{u"max", Value::Number(3)}}, problem),
                                    std::nullopt, &scope, nullptr, nullptr);
  EXPECT_EQ(child->Parent.Get(), entry.Get());
  // Small brings only a max, so the owner of the value rule is found one level up, in Entry.
  EXPECT_EQ(child->ValueOwner(), entry.Get()) << "the parent's value rule";
  // LongSlug below also adds just a limit and does not keep its type. The difference is the value
  // rule that Small inherits.
  EXPECT_TRUE(child->KeepsType());
  // IsA holds for the type itself and upwards to its parents, never from parent to child.
  EXPECT_TRUE(child->IsA(*entry));
  EXPECT_TRUE(child->IsA(*child));
  EXPECT_FALSE(entry->IsA(*child));
  EXPECT_EQ(U8(child->Root()), "string");

  Ref<MapObject> methods = MapObject::Make();
  // Plain text is enough as the method here, since the test looks it up but does not call it.
  methods->Set(u"shout", Value::Text(u"fn"));
  auto with_methods = MakeRef<RefinedType>(u"Loud", TypeRef::Parse(u"string"), nullptr,
                                           std::nullopt, &scope, nullptr, methods);
  scope.names[u"Loud"] = Value::Object(with_methods);
  auto below = MakeRef<RefinedType>(u"Louder", TypeRef::Parse(u"Loud"), nullptr, std::nullopt,
                                    &scope, nullptr, nullptr);
  EXPECT_TRUE(below->KeepsType()) << "a parent with methods";
  auto found = below->TryFindMethod(u"shout");
  ASSERT_TRUE(found);
  // The pair's first part is the type that declares the method, Loud, not Louder where the search
  // began.
  EXPECT_EQ(found->first, with_methods.Get());

  auto plain = MakeRef<RefinedType>(u"Slug", TypeRef::Parse(u"string"),
                                    TypeRules::FromOptions({{u"min", Value::Number(1)}}, problem),
                                    std::nullopt, &scope, nullptr, nullptr);
  scope.names[u"Slug"] = Value::Object(plain);
  // TypeRef::To points straight at the type object instead of giving only a name to look up.
  auto longer = MakeRef<RefinedType>(u"LongSlug", TypeRef::To(Value::Object(plain), u"Slug"),
                                     TypeRules::FromOptions({{u"min", Value::Number(5)}}, problem),
                                     std::nullopt, &scope, nullptr, nullptr);
  EXPECT_FALSE(longer->KeepsType()) << "only adds min to a plain string refinement";
  // The static root is the topmost refinement above plain string, so Slug and LongSlug share Slug.
  // Entry has none, because its value rule has to run as an expression.
  EXPECT_EQ(plain->StaticTextRoot(), plain.Get());
  EXPECT_EQ(longer->StaticTextRoot(), plain.Get());
  EXPECT_EQ(entry->StaticTextRoot(), nullptr);
}

TEST(RefinedTypeTest, MembersAndRetiredFrom) {
  auto type = MakeRef<RefinedType>(u"Age", TypeRef::Parse(u"int"), nullptr,
                                   std::u16string(u"Years."), nullptr, nullptr, nullptr);
  Value member;
  ASSERT_TRUE(type->TryGetMember(u"name", member));
  EXPECT_EQ(U8(Values::ToStr(member)), "Age");
  ASSERT_TRUE(type->TryGetMember(u"base", member));
  EXPECT_EQ(U8(Values::ToStr(member)), "int");
  ASSERT_TRUE(type->TryGetMember(u"description", member));
  EXPECT_EQ(U8(Values::ToStr(member)), "Years.");
  // An unknown member is reported by returning false, not by throwing.
  EXPECT_FALSE(type->TryGetMember(u"rules", member));
  std::string error_type;
  EXPECT_EQ(ErrorOf(
                [&] {
                  Value result;
                  // `from` never reads its call context.
                  alignas(64) unsigned char context[256] = {};
                  type->TryCallMethod(*reinterpret_cast<CallContext*>(context), u"from", result);
                },
                &error_type),
            "->from() is gone: call the type to make a value of it, Age($value).");
  // A retired method has an error type of its own, and its advice is built from the type's name,
  // here Age.
  EXPECT_EQ(error_type, "Retired");
  // Age is itself a value, and the type of that value is "type".
  EXPECT_EQ(U8(type->TypeName()), "type");
}

// A run of the first element of an XML-form snippet.
class SnippetRun : public ITypeElementRun {
 public:
  // The parsed document is kept for the run's whole life, because Element() and Child() return
  // references into its nodes.
  explicit SnippetRun(const char16_t* xml)
      : document_(Syntax::MarkupParser::Parse(std::make_shared<const Syntax::SourceText>(xml),
                                              Syntax::DocumentKind::Script)) {}
  const Syntax::MarkupElement& Element() const override {
    // The first node has to be an element, so a snippet must begin directly with its tag.
    return *Syntax::AsElement(document_.Nodes.front().get());
  }
  const ITypeModule* Module() const override { return nullptr; }
  WendrilException Error(const Syntax::MarkupElement& element, const Syntax::Wording& message,
                         std::optional<std::u16string_view> attribute,
                         std::u16string_view type) const override {
    WendrilException error(message, type);
    // The error points at the attribute when one is named and present, otherwise at the start of
    // the element.
    const Syntax::MarkupAttribute* at = attribute ? element.GetAttribute(*attribute) : nullptr;
    error.SetOffset(at ? at->Span.Start : element.Span.Start);
    return error;
  }
  WendrilException Located(const WendrilException& error, std::int32_t offset) const override {
    // The offset is set on a copy, so the caller's error keeps its own.
    WendrilException located = error;
    located.SetOffset(offset);
    return located;
  }
  const Syntax::MarkupElement& Child(std::size_t i) const {
    // at() throws std::out_of_range when the snippet has too few child elements, instead of
    // reading past the end.
    return *Element().ChildElements().at(i);
  }

 private:
  Syntax::MarkupDocument document_;
};

TEST(TypeRulesXmlTest, AttributesAndChildren) {
  SnippetRun run(
      u"<type name=\"Slug\" with=\"string\" min=\"3\" one_of=\"a, b\">"
      u"<validate test=\"$value != 'x'\" message=\"must not be x\" />"
      u"<normalize value=\"$value->lower()\" />"
      u"<value value=\"fn(a, b) => $a\" />"
      u"<other />"
      u"</type>");
  TypeRulesPtr read = TypeRules::Read(run);
  EXPECT_EQ(U8(Values::ToStr(read->Options->Get(u"min"))), "3");
  // The attribute text "a, b" becomes a list of two values without needing brackets.
  EXPECT_EQ(Values::ListCount(read->Options->Get(u"one_of")), 2u);
  TypeRules rules;
  // The last argument says whether the type refines one other type; the call with false at the end
  // shows what it forbids.
  EXPECT_TRUE(TypeRules::TryAddChild(rules, run.Child(0), run, true));
  ASSERT_EQ(rules.Validators.size(), 1u);
  EXPECT_EQ(U8(*rules.Validators[0].Message), "must not be x");
  EXPECT_TRUE(TypeRules::TryAddChild(rules, run.Child(1), run, true));
  // This is the same `rules` object, already holding a normalize from the call before, and a
  // second one is refused rather than replacing it.
  EXPECT_EQ(ErrorOf([&] { TypeRules::TryAddChild(rules, run.Child(1), run, true); }),
            "A type can only have one <normalize>.");
  EXPECT_EQ(ErrorOf([&] { TypeRules::TryAddChild(rules, run.Child(2), run, true); }),
            "A value: callback takes exactly one parameter, the checked value.");
  // An element that is no rule returns false without an error, which leaves the decision to the
  // caller.
  EXPECT_FALSE(TypeRules::TryAddChild(rules, run.Child(3), run, true));
  // New rules are needed here: the earlier ones already have a <normalize> and could fail for that
  // reason instead.
  TypeRules fresh;
  EXPECT_EQ(ErrorOf([&] { TypeRules::TryAddChild(fresh, run.Child(1), run, false); }),
            "<normalize> only goes in a type made with with=\"...\" from one other type, such as "
            "<type name=\"Slug\" with=\"string\">.");
}

TEST(TypeRulesXmlTest, AttributeProblems) {
  // The brackets make a valid list, but $x would need a running scope, and these options must be
  // plain values when they are read.
  SnippetRun lists(u"<type name=\"P\" with=\"string\" one_of=\"[$x]\" />");
  std::string type;
  EXPECT_EQ(ErrorOf([&] { TypeRules::Read(lists); }, &type),
            "one_of must list plain values (numbers, text and words), not variables or calls, "
            "such as one_of: [a, b].");
  EXPECT_EQ(type, "Syntax");
  SnippetRun pattern(u"<type name=\"P\" with=\"string\" pattern=\"[\" />");
  // rfind with position 0 tests for a prefix. What follows the colon describes the fault inside
  // the expression and is deliberately not compared.
  EXPECT_EQ(
      ErrorOf([&] { TypeRules::Read(pattern); }).rfind("pattern [ isn't a regular expression: ", 0),
      0u);
  SnippetRun validate(u"<type name=\"P\" with=\"string\"><validate /></type>");
  TypeRules rules;
  EXPECT_EQ(ErrorOf([&] { TypeRules::TryAddChild(rules, validate.Child(0), validate, true); }),
            "<validate> needs a test: test=\"$value > 0\".");
}

}  // namespace
}  // namespace Wendril::Core
