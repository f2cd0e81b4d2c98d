/*
 * Checks how a type written in terms of declared ones, such as Post.fields(only: [title]),
 * Post.tags.item or a union, is resolved to a symbol. The fixture builds the records Post and
 * Author by hand, declares them in the root scope of an analysis and sets a DerivedTypeSymbols
 * over it; the tests then ask Find or Parts about a text at position 10. A failed lookup carries a
 * message in place of a symbol, and its wording is compared too. Shapes, symbols and the resolver
 * are made through analysis_, so it has to be set first and outlive their use.
 */
#include "AnalysisFixture.h"
#include "Wendril.Language/Analysis/DerivedTypeSymbols.h"

namespace Wendril::Language::Testing {
namespace {

class DerivedTypeSymbolsTest : public AnalysisTest {
 protected:
  void SetUp() override {
    analysis_ = Code(Padded(u""));
    TypeShape* post = Record(u"Post");
    post->Fields.Add(u"title", FieldInfo(u"title", Make(u"string")));
    post->Fields.Add(u"body", FieldInfo(u"body", Make(u"string")));
    TypeShape* tags = Make(u"list");
    // This element type is what Post.tags.item is expected to give.
    tags->SetElement(Make(u"string"));
    FieldInfo tag_field(u"tags", tags);
    tag_field.WrittenType = u"string[]";
    post->Fields.Add(u"tags", tag_field);
    // The same shape serves as the type of Post's author field and as the declared Author, which
    // is why Parts can name Author as the owner of Post.author.name.
    TypeShape* author = Record(u"Author");
    author->Fields.Add(u"name", FieldInfo(u"name", Make(u"string")));
    post->Fields.Add(u"author", FieldInfo(u"author", author));
    Declare(u"Post", post);
    Declare(u"Author", author);
    derived_ = analysis_->New<DerivedTypeSymbols>(*analysis_);
  }
  TypeShape* Make(std::u16string type) { return analysis_->New<TypeShape>(std::move(type)); }
  // A record is a map shape with a name; its fields are added by the caller.
  TypeShape* Record(std::u16string name) {
    TypeShape* record = Make(u"map");
    record->Name = std::move(name);
    return record;
  }
  // A type's name is declared as a constant of shape type, with the type it stands for in
  // Instance. Derived symbols have the same layout, so the tests read a result through
  // Shape->Instance. Declaring at 0 puts the name ahead of the lookups at 10.
  void Declare(std::u16string name, TypeShape* instance) {
    Symbol* symbol = analysis_->New<Symbol>(std::move(name), SymbolKind::Constant);
    TypeShape* type = Make(u"type");
    type->Instance = instance;
    symbol->Shape = type;
    analysis_->RootScope->Declare(symbol, 0);
  }
  // For lookups that must fail. EXPECT is used because ASSERT can't return from a function that
  // gives a value; a failure without a message shows up as "(none)".
  std::string Problem(std::u16string_view text) {
    DerivedTypeSymbols::Result result = derived_->Find(text, 10);
    EXPECT_EQ(result.Found, nullptr) << N(text);
    return N(result.Problem.value_or(u"(none)"));
  }
  // Gives a marker in place of the words when nothing is found or the symbol has no word list, so
  // the comparison fails instead of a null being read.
  std::vector<std::string> Words(std::u16string_view text) {
    DerivedTypeSymbols::Result result = derived_->Find(text, 10);
    std::vector<std::string> out;
    if (!result.Found || !result.Found->EnumValues()) return {"(no words)"};
    for (const std::u16string& word : *result.Found->EnumValues()) out.push_back(N(word));
    return out;
  }
  std::unique_ptr<DocumentAnalysis> analysis_;
  DerivedTypeSymbols* derived_ = nullptr;
};

TEST_F(DerivedTypeSymbolsTest, FieldsAndTheirFilters) {
  // The words keep the order in which SetUp added the fields, and a filter leaves that order as it
  // is.
  EXPECT_EQ(Words(u"Post.fields"), (std::vector<std::string>{"title", "body", "tags", "author"}));
  EXPECT_EQ(N(*derived_->Find(u"Post.fields", 10).Found->Description()),
            "One of Post's fields: title, body, tags, author.");
  EXPECT_EQ(Words(u"Post.fields(only: [title])"), (std::vector<std::string>{"title"}));
  EXPECT_EQ(Words(u"Post.fields(except: body)"),
            (std::vector<std::string>{"title", "tags", "author"}));
  EXPECT_EQ(Problem(u"Post.fields(some: title)"),
            "Post.fields(some: title): .fields takes only:, except: or relations:, not some:.");
  EXPECT_EQ(Problem(u"Post.fields(only: titel)"), "Post has no field 'titel'. Did you mean title?");
  EXPECT_EQ(Problem(u"Post.fields(relations: maybe)"),
            "Post.fields(relations: maybe): relations: is true, false or only, not maybe.");
}

TEST_F(DerivedTypeSymbolsTest, FieldTypesAndItems) {
  Symbol* title = derived_->Find(u"Post.title", 10).Found;
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(N(title->Shape->Instance->Type()), "string");
  Symbol* item = derived_->Find(u"Post.tags.item", 10).Found;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(N(item->Shape->Instance->Type()), "string");
  EXPECT_EQ(N(derived_->Find(u"Post.author.name", 10).Found->Shape->Instance->Type()), "string");
  EXPECT_EQ(Problem(u"Post.title.item"),
            "Post.title.item: .item is one item of a list field, and Post.title isn't a list.");
  EXPECT_EQ(Problem(u"Post.nope"),
            "Post has no field 'nope'. Its fields are: title, body, tags, author.");
  EXPECT_EQ(Problem(u"Nope.fields"), "Unknown type 'Nope'.");
  EXPECT_EQ(Problem(u"Self.fields"),
            "Self is only inside a model or type. Name the type instead: Post.fields.");
  // A failure is answered again from the cache, with the same message.
  EXPECT_EQ(Problem(u"Nope.fields"), "Unknown type 'Nope'.");
  // A list of a derived type is not resolved here.
  DerivedTypeSymbols::Result list = derived_->Find(u"Post.fields[]", 10);
  // A third outcome beside a symbol and a message: both are empty, so a caller can't take a
  // missing symbol to mean that there is a message.
  EXPECT_EQ(list.Found, nullptr);
  EXPECT_FALSE(list.Problem);
}

TEST_F(DerivedTypeSymbolsTest, Unions) {
  Symbol* words = derived_->Find(u"'draft' | 'live'", 10).Found;
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(N(*words->Description()), "One of: draft, live.");
  Symbol* mixed = derived_->Find(u"'none' | Post.title", 10).Found;
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(N(mixed->Shape->Type()), "type");
  EXPECT_EQ(N(*mixed->RawTextKind()), "word");
  // The phrase keeps the quotes around a literal word, while the description of the union of plain
  // words above lists them bare.
  EXPECT_EQ(N(*mixed->Phrase()), "'none' or Post.title");
  // Through the scope, as inference asks; the analyzer installs a resolver of its own.
  ASSERT_NE(analysis_->RootScope->DerivedSymbols, nullptr);
  // Lookup must return the very symbol that Find gave earlier, so the pointers are compared and
  // the resolver has to be this fixture's own.
  analysis_->RootScope->DerivedSymbols = derived_;
  EXPECT_EQ(analysis_->RootScope->Lookup(u"'draft' | 'live'", 10, false), words);
}

// In Post.fields(only: [title, body]) the parts are Post at 0, title at 19 and body at 26; the
// word fields is no part. After $ or another name and a dot, Post doesn't refer to the type, so
// there are no parts.
TEST_F(DerivedTypeSymbolsTest, PartsWithTheirSpans) {
  struct Case {
    const char16_t* Text;
    std::vector<std::string> Parts;  // "start+length:what"
  } cases[] = {
      {u"Post.title", {"0+4:Post", "5+5:title@Post"}},
      {u"Post.fields(only: [title, body])", {"0+4:Post", "19+5:title@Post", "26+4:body@Post"}},
      {u"Post.tags.item", {"0+4:Post", "5+4:tags@Post"}},
      {u"Post.author.name", {"0+4:Post", "5+6:author@Post", "12+4:name@Author"}},
      {u"$Post.title", {}},
      {u"x.Post.title", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const DerivedTypeSymbols::Part& part : derived_->Parts(c.Text, 10)) {
      // A part is either a type, with Type set, or a field, with Field and Owner set; the test on
      // Type keeps the unset ones from being read.
      std::string what =
          part.Type ? N(part.Type->Name) : N(part.Field->Name) + "@" + N(*part.Owner);
      got.push_back(std::to_string(part.Start) + "+" + std::to_string(part.Length) + ":" + what);
    }
    EXPECT_EQ(got, c.Parts) << N(c.Text);
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
