// Type, model and event declarations as the checker declares them before the
// walk: their symbols, the two shapes of each type, fields from every source,
// bases, methods, and a model's implicit fields and relations.
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

class TypeDeclarationsTest : public TypesTest {
 protected:
  TypeDeclarationsTest() { left_out_ = {u"WD6007", u"WD6020"}; }

  // The value shape of the declared type of that name, or null.
  static TypeShape* ValueOf(DocumentAnalysis& analysis, std::u16string_view name) {
    for (Symbol* symbol : analysis.Symbols) {
      if (symbol->Name == name && symbol->Shape->Type() == u"type") return symbol->Shape->Instance;
    }
    return nullptr;
  }
  static std::string FieldNames(const TypeShape* shape) {
    std::string out;
    for (const auto& entry : shape->Fields) out += (out.empty() ? "" : ",") + N(entry.Name);
    return out;
  }
  static const FieldInfo& FieldOf(const TypeShape* shape, std::u16string_view name) {
    const FieldInfo* field = shape->Fields.Find(name);
    EXPECT_NE(field, nullptr) << N(name);
    static const FieldInfo none;
    return field ? *field : none;
  }
};

TEST_F(TypeDeclarationsTest, NamesThatCantBeDeclared) {
  struct Case {
    const char* Name;
    std::u16string Text;
    std::u16string Path;
    std::vector<std::string> Expected;
  };
  const std::vector<Case> cases = {
      {"a built-in name, code form",
       u"type string {\n  a: int\n}\n",
       u"/project/main.wendril",
       {"WD3006 e 'string' 'string' is a built-in type, so a type can't use it as its name."}},
      {"a built-in name, XML form",
       u"<wendril><type name=\" email \" fields=\"a\"/></wendril>",
       u"/project/main.wd.xml",
       {"WD3006 e 'email' 'email' is a built-in type, so a <type> can't use it as its name."}},
      {"a second declaration of a name",
       u"type User {\n  a: int\n}\nmodel User {\n  b: int\n}\n",
       u"/project/main.wendril",
       {"WD4004 e 'User' A type named 'User' is already declared."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> got = Reports(c.Text, c.Path);
    std::erase_if(got, [](const std::string& line) {
      return !line.starts_with("WD3006 e 'string'") && !line.starts_with("WD3006 e 'email'") &&
             !line.starts_with("WD4004");
    });
    EXPECT_EQ(got, c.Expected);
  }
  // The built-in meaning stays, and only the first of two declarations has a shape.
  auto analysis =
      Code(u"type string {\n  a: int\n}\ntype U {\n  a: int\n}\ntype U {\n  b: int\n}\n");
  EXPECT_EQ(ValueOf(*analysis, u"string"), nullptr);
  ASSERT_NE(ValueOf(*analysis, u"U"), nullptr);
  EXPECT_EQ(FieldNames(ValueOf(*analysis, u"U")), "a");
}

TEST_F(TypeDeclarationsTest, ShapesOfRecordsRefinementsAndModels) {
  const std::u16string text =
      u"$u = User(name: 'a')\n"
      u"type User(extra: keep) {\n  name: string\n}\n"
      u"type Closed {\n  name: string\n}\n"
      u"type Slug with [string] {\n  min: 1\n}\n"
      u"model Post {\n  title: string\n}\n"
      u"model Tagged(mixin: true) {\n  tag: string\n}\n";
  auto analysis = Code(text);
  TypeShape* user = ValueOf(*analysis, u"User");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(N(user->Type()), "map");
  EXPECT_FALSE(user->Closed);
  EXPECT_TRUE(ValueOf(*analysis, u"Closed")->Closed);
  // Visible from the start of the file: the line above the declaration reads it.
  Symbol* symbol = analysis->RootScope->Lookup(u"User", 0, false);
  ASSERT_NE(symbol, nullptr);
  EXPECT_TRUE(symbol->IsTypeDeclaration);
  EXPECT_EQ(symbol->Kind, SymbolKind::Constant);
  EXPECT_EQ(N(symbol->Shape->Display(0)), "type User");

  TypeShape* slug = ValueOf(*analysis, u"Slug");
  ASSERT_NE(slug, nullptr);
  EXPECT_EQ(N(slug->Type()), "string");
  ASSERT_NE(slug->Base, nullptr);
  EXPECT_EQ(N(slug->Base->Type()), "string");
  EXPECT_EQ(N(slug->Display(0)), "Slug");

  TypeShape* post = ValueOf(*analysis, u"Post");
  EXPECT_EQ(N(post->Keyword().value_or(u"")), "record");
  EXPECT_EQ(N(analysis->RootScope->Lookup(u"Post", 0, false)->Shape->Display(0)), "model Post");
  EXPECT_EQ(N(post->Table().value_or(u"")), "posts");
  TypeShape* mixin = ValueOf(*analysis, u"Tagged");
  EXPECT_FALSE(mixin->Keyword().has_value());
  EXPECT_EQ(FieldNames(mixin), "tag");
  EXPECT_EQ(analysis->DeclaredShapes.size(), 5u);
}

TEST_F(TypeDeclarationsTest, FieldsFromEverySource) {
  files_.AddFile(u"/project/sample.json", u"{\"first name\": \"a\", \"2nd\": 1}");
  const std::u16string text =
      u"<wendril><type name=\"T\" path=\"sample.json\" fields=\"plain, maybe?: int, count: int = "
      u"3\">"
      u"<field name=\"note?\" type=\"string\"/>"
      u"<field name=\"size\" type=\"int?\" default=\"1\"/>"
      u"<field name=\"guess\" default=\"[1, 2]\"/>"
      u"<field name=\"secret\" type=\"string\" private=\"true\"/>"
      u"<field name=\"both\" value=\"$this.count * 2\" description=\"Twice.\"/>"
      u"</type></wendril>";
  auto analysis = Analyzer::Analyze(text, u"/project/main.wd.xml", &files_, nullptr);
  TypeShape* type = ValueOf(*analysis, u"T");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(FieldNames(type), "first_name,_2nd,plain,maybe,count,note,size,guess,secret,both");
  EXPECT_EQ(N(*FieldOf(type, u"first_name").Description), "From the sample file.");
  const FieldInfo& plain = FieldOf(type, u"plain");
  EXPECT_EQ(plain.Shape, TypeShape::Unknown());
  EXPECT_TRUE(plain.Required);
  const FieldInfo& maybe = FieldOf(type, u"maybe");
  EXPECT_TRUE(maybe.Optional && maybe.Nullable && !maybe.Required);
  const FieldInfo& count = FieldOf(type, u"count");
  EXPECT_TRUE(count.Optional && !count.Required);
  EXPECT_EQ(N(count.Shape->Display(0)), "int");
  EXPECT_TRUE(FieldOf(type, u"note").Nullable);
  const FieldInfo& size = FieldOf(type, u"size");
  EXPECT_TRUE(size.Optional && !size.Nullable && !size.Required);
  EXPECT_EQ(N(FieldOf(type, u"guess").Shape->Display(0)), "number[]");
  EXPECT_EQ(N(FieldOf(type, u"secret").PrivateTo.value_or(u"")), "T");
  EXPECT_EQ(N(*FieldOf(type, u"both").Description), "Twice. Worked out from the other fields.");
  EXPECT_FALSE(FieldOf(type, u"both").Required);
  // Written fields get symbols with their declarations; the sample's don't.
  EXPECT_EQ(FieldOf(type, u"first_name").Symbol, nullptr);
  const Symbol* field = FieldOf(type, u"note").Symbol;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Kind, SymbolKind::Field);
  EXPECT_EQ(N(field->Owner().value_or(u"")), "T");
  EXPECT_EQ(N(text.substr(field->Span.Start, field->Span.Length)), "note?");
  EXPECT_EQ(Analyzer::FieldName(u"first name"), u"first_name");
  EXPECT_EQ(Analyzer::FieldName(u"2nd"), u"_2nd");
}

TEST_F(TypeDeclarationsTest, BasesMethodsAndDescriptions) {
  const std::u16string text =
      u"type Named {\n  name: string\n  size: int\n  fn hello() => 'hi'\n}\n"
      u"type Person with [Named] {\n  size: string\n  fn hello() => 'ho'\n  fn hello() => 'hu'\n}\n"
      u"type A with [B] {\n  a: int\n}\n"
      u"type B with [A] {\n  b: int\n}\n";
  auto analysis = Code(text);
  TypeShape* person = ValueOf(*analysis, u"Person");
  ASSERT_NE(person, nullptr);
  // An own field replaces the base's where the base had it.
  EXPECT_EQ(FieldNames(person), "name,size");
  EXPECT_EQ(N(FieldOf(person, u"size").Shape->Display(0)), "string");
  // The later of two methods of one name is the method; the base's field copy has no symbol.
  const Symbol* hello = *person->Methods.Find(u"hello");
  EXPECT_EQ(text.substr(hello->Element->Span.Start).find(u"fn hello() => 'hu'"), 0u);
  EXPECT_EQ(FieldOf(person, u"name").Symbol, nullptr);
  // A cycle of bases ends: the first gets the other's whole fields, the other only its own and
  // what the first held when it was reached.
  EXPECT_EQ(FieldNames(ValueOf(*analysis, u"A")), "b,a");
  EXPECT_EQ(FieldNames(ValueOf(*analysis, u"B")), "b");
  const Symbol* named = analysis->RootScope->Lookup(u"Named", 0, false);
  EXPECT_EQ(N(named->Description().value_or(u"")),
            "```wendril\ntype Named {\n  name: string\n  size: int\n}\n```");
}

TEST_F(TypeDeclarationsTest, ModelFieldsAndRelations) {
  const std::u16string text =
      u"model Country(key: 'code') {\n  code: string\n}\n"
      u"model Coded(key: 'iso') {\n  name: string\n}\n"
      u"model Stamped(timestamps: true) {\n  created_at: string\n  title: string\n}\n"
      u"model Owned(mixin: true) {\n  owner: Country\n  extra: Country\n}\n"
      u"model Post with [Owned] {\n  title: string\n  country: Country\n  author: Author\n"
      u"  comments: Comment[]\n  extra: Author\n  tagged: Owned\n"
      u"  fn recent(query) => $query\n}\n"
      u"model Author {\n  name: string\n  posts: Post[]\n}\n"
      u"model Comment {\n  body: string\n  post: Post\n}\n"
      u"model Child with [Post] {\n  more: int\n}\n";
  auto analysis = Code(text);
  TypeShape* stamped = ValueOf(*analysis, u"Stamped");
  EXPECT_EQ(FieldNames(stamped), "id,created_at,title,updated_at");
  EXPECT_EQ(N(FieldOf(stamped, u"created_at").Shape->Display(0)), "date");
  EXPECT_EQ(N(FieldOf(stamped, u"id").WrittenType.value_or(u"")), "int");
  EXPECT_TRUE(FieldOf(stamped, u"id").Automatic);
  // A key option naming a field that is not written gives no key field at all.
  EXPECT_EQ(FieldNames(ValueOf(*analysis, u"Coded")), "name");
  EXPECT_EQ(FieldNames(ValueOf(*analysis, u"Country")), "code");

  TypeShape* post = ValueOf(*analysis, u"Post");
  // Belongs-to relations get the key field named after the relation and the target's key;
  // a list of another model a count field; a mixin's relation yields to the model's own.
  EXPECT_EQ(FieldNames(post),
            "id,owner,extra,title,country,author,comments,tagged,country_code,author_id,"
            "comments_count,extra_id,owner_code");
  EXPECT_EQ(N(FieldOf(post, u"country_code").Shape->Display(0)), "string");
  EXPECT_EQ(N(FieldOf(post, u"author_id").Shape->Display(0)), "number");
  EXPECT_TRUE(FieldOf(post, u"comments_count").Automatic);
  const Symbol* comments = *post->Methods.Find(u"comments");
  EXPECT_EQ(N(comments->ReturnShape->Display(0)), "query of Comment");
  EXPECT_TRUE(N(*comments->Description())
                  .ends_with("->comments()->attach(...) for a many to many "
                             "relation."));
  EXPECT_FALSE(post->Methods.Contains(u"tagged"));
  // A query method goes to Scopes, without its first parameter.
  EXPECT_FALSE(post->Methods.Contains(u"recent"));
  const Symbol* const* recent = post->Scopes.Find(u"recent");
  ASSERT_NE(recent, nullptr);
  EXPECT_TRUE((*recent)->Parameters.empty());
  EXPECT_EQ(N((*recent)->ReturnShape->Display(0)), "query of Post");
  // A model on a model keeps the written fields only, and its own query methods.
  TypeShape* child = ValueOf(*analysis, u"Child");
  EXPECT_EQ(FieldNames(child), "id,owner,extra,title,country,author,comments,tagged,more");
  EXPECT_EQ(N((*child->Scopes.Find(u"recent"))->ReturnShape->Display(0)), "query of Child");
}

TEST_F(TypeDeclarationsTest, ModelsTakeTheSettingsTheirBasesPassOn) {
  // A mixin's key and timestamps are the model's, a base's bracket settings
  // win over the base's own, and the model's own win over both.
  const std::u16string text =
      u"model Keyed(mixin: true, key: 'code') {\n  code: string\n}\n"
      u"model Stamped(mixin: true, timestamps: true) {\n  note: string\n}\n"
      u"model Post with [Keyed, Stamped] {\n  title: string\n}\n"
      u"model Quiet with [Stamped(timestamps: false)] {\n  title: string\n}\n"
      u"model Own(timestamps: false) with [Stamped] {\n  title: string\n}\n"
      u"model Author {\n  name: string\n}\n"
      u"model Book {\n  writer: Post\n}\n";
  auto analysis = Code(text);
  EXPECT_EQ(FieldNames(ValueOf(*analysis, u"Post")), "code,note,title,created_at,updated_at");
  EXPECT_EQ(FieldNames(ValueOf(*analysis, u"Quiet")), "id,note,title");
  EXPECT_EQ(FieldNames(ValueOf(*analysis, u"Own")), "id,note,title");
  // The relation's key field is named after the key the target inherits.
  EXPECT_EQ(FieldNames(ValueOf(*analysis, u"Book")), "id,writer,writer_code");
}

}  // namespace
}  // namespace Wendril::Language::Testing
