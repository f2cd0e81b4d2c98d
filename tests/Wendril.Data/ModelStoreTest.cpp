// The model store host code keeps over a project's model: loading it from the project's model
// files, reading and writing records, and the owned-record update of model forms.
#include <gtest/gtest.h>

#include "Migrations/ProjectFolder.h"
#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Data/ModelStore.h"
#include "Wendril.Data/PasswordHash.h"

namespace Wendril::Data {
namespace {

using Core::Value;

// Exercises ModelStore against a real project folder and SQLite file. The fixture writes the model
// files, and each Load builds a new host whose DATABASE_URL names app.sqlite in that folder, so
// stores loaded in one test work on the same database. The tests then go through loading, record
// access, password storage and the form update that checks ownership. Errors are compared as their
// type followed by their message. Note and Account are declared with guarded, hidden, optional,
// defaulted and relation fields so that each rule has a field to act on.
constexpr const char* kModels = R"(import Wendril.Data

model Note(auto_create, guarded: [role], hidden: [secret]) extends SoftDeletes, Timestamps {
  title: string
  body: string = ''
  role: string = 'plain'
  views?: int
  secret?: string
  user_id: int
  account?: Account
}

model Account(auto_create) {
  name: string
  email: email
  password: password
  verified_at?: date
}
)";

class ModelStoreTest : public ::testing::Test {
 protected:
  // A folder per test: the process keeps each database file's handle open.
  ModelStoreTest()
      : project_(std::string("wendril-model-store-") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    project_.Write("models/note.wendril", kModels);
    // Account is declared in note.wendril, and this file only imports it. Loading Account
    // therefore also covers a model that reaches its own file through an import.
    project_.Write("models/account.wendril", "import Note, Account from \"note.wendril\"\n");
  }
  std::shared_ptr<Core::WendrilHost> Host() const {
    auto host = Core::WendrilHost::Text();
    // The override ties the database to this test's folder, whatever DATABASE_URL the environment
    // holds.
    host->EnvironmentOverrides =
        std::vector<std::pair<std::u16string, std::optional<std::u16string>>>{
            {u"DATABASE_URL", u"sqlite:" + project_.Path("app.sqlite")}};
    return host;
  }
  std::shared_ptr<ModelStore> Load(std::u16string_view model) {
    // The last argument is the name of the setting that chose the model. It turns up in errors, as
    // in "test.model is Comment".
    return ModelStore::Load(Host(), project_.Path(), model, u"test.model");
  }
  static std::u16string Field(const Value& record, std::u16string_view name) {
    Value value;
    // The result of TryGet is ignored, so a field that isn't there comes back as the text of a
    // default Value and doesn't stop the test by itself.
    Core::AsRecord(record)->TryGet(std::u16string(name), value);
    return Core::Values::ToStr(value);
  }
  static std::u16string ErrorOf(const std::function<void()>& work) {
    try {
      work();
    } catch (const Core::WendrilException& error) {
      return error.Type() + u": " + error.Message();
    }
    return u"no error";
  }

  // A test's local stores are destroyed before the fixture's members, so the folder outlasts them.
  Fixtures::ProjectFolder project_;
};

TEST_F(ModelStoreTest, LoadNamesWhatIsMissing) {
  EXPECT_EQ(ErrorOf([&] { Load(u"Comment"); }),
            u"Config: test.model is Comment, but there is no Comment model in models. Make one "
            u"with wendril make model Comment, or publish one a package ships with wendril "
            u"publish.");
  // The file now exists but declares Remark, which moves the failure from the missing file to the
  // missing declaration.
  project_.Write("models/comment.wendril", "import Wendril.Data\nmodel Remark {\n  a: string\n}\n");
  EXPECT_EQ(ErrorOf([&] { Load(u"Comment"); }),
            u"Config: test.model is Comment, but comment.wendril doesn't declare a model called "
            u"Comment.");
}

TEST_F(ModelStoreTest, FieldsKeysAndPasswords) {
  auto notes = Load(u"Note");
  EXPECT_EQ(notes->Name(), u"Note");
  EXPECT_EQ(notes->Key(), u"id");
  // Fields lists what a new record must be given. The columns body and role have defaults, and
  // views, secret and account are optional, which leaves title and user_id.
  EXPECT_EQ(notes->Fields(), (std::vector<std::u16string>{u"title", u"user_id"}));
  EXPECT_FALSE(notes->PasswordField());
  auto accounts = Load(u"Account");
  EXPECT_EQ(accounts->Fields(), (std::vector<std::u16string>{u"name", u"email", u"password"}));
  // The password field is recognised by its type. A model without one, such as Note, gives no
  // value.
  EXPECT_EQ(accounts->PasswordField().value_or(u"none"), u"password");
}

TEST_F(ModelStoreTest, RecordsAreFoundMadeChangedAndDeleted) {
  auto notes = Load(u"Note");
  EXPECT_TRUE(notes->All().empty());
  EXPECT_EQ(notes->Count(), 0);
  Value first = notes->Create({{u"title", Value::Text(u"One")}, {u"user_id", Value::Number(5)}});
  notes->Create({{u"title", Value::Text(u"Two")}, {u"user_id", Value::Number(6)}});
  EXPECT_EQ(Field(first, u"id"), u"1");
  EXPECT_EQ(Field(notes->Find(u"1"), u"title"), u"One");
  // Only plain decimal digits name an integer key.
  for (std::u16string_view key : {u"+1", u" 1", u"one", u"", u"99999999999999999999"}) {
    // A key that can't be an integer finds nothing and raises no error. That includes the
    // twenty-digit one, which is too large for a 64-bit integer.
    EXPECT_TRUE(notes->Find(key).IsNull()) << Syntax::Utf8::Encode(key);
  }
  EXPECT_EQ(Field(notes->FindBy(u"title", Value::Text(u"Two")), u"id"), u"2");
  EXPECT_TRUE(notes->FindBy(u"title", Value::Text(u"None")).IsNull());
  notes->Update(*Core::AsRecord(first), {{u"title", Value::Text(u"Uno")}});
  EXPECT_EQ(Field(notes->Find(u"1"), u"title"), u"Uno");
  std::vector<Value> all = notes->All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(Field(all[1], u"title"), u"Two");
  // Deleting removes the row even though the model soft-deletes.
  notes->Delete(*Core::AsRecord(first));
  EXPECT_EQ(notes->Count(), 1);
  EXPECT_TRUE(notes->Find(u"1").IsNull());
}

TEST_F(ModelStoreTest, PasswordHashesAreKeptAndPlainPasswordsHashed) {
  auto accounts = Load(u"Account");
  Value ann = accounts->Create({{u"name", Value::Text(u"Ann")},
                                {u"email", Value::Text(u"ann@example.com")},
                                {u"password", Value::Text(u"correct horse battery")}});
  Value hash;
  Core::AsRecord(accounts->Find(u"1"))->TryGet(u"password", hash);
  // The plain text given to Create must come back from the database as a hash value;
  // AsPasswordHash returns null for anything else.
  const PasswordHash* stored = AsPasswordHash(hash);
  ASSERT_NE(stored, nullptr);
  // Passing an existing hash to Create must store it unchanged. Hashing it a second time would
  // give a different value, and the original password would no longer match.
  Value copy = accounts->Create({{u"name", Value::Text(u"Bo")},
                                 {u"email", Value::Text(u"bo@example.com")},
                                 {u"password", hash}});
  Value copied;
  Core::AsRecord(accounts->Find(Field(copy, u"id")))->TryGet(u"password", copied);
  ASSERT_NE(AsPasswordHash(copied), nullptr);
  EXPECT_EQ(AsPasswordHash(copied)->Hash(), stored->Hash());
  (void)ann;
}

TEST_F(ModelStoreTest, FormFieldsAreChecked) {
  auto notes = Load(u"Note");
  // Each entry pairs an owner field with the fields a form wants to expose, and entry i belongs to
  // message i below, so the two lists must be changed together. The refused fields cover different
  // reasons: role is guarded, secret is hidden, id is the key, user_id is the owner itself,
  // created_at comes from Timestamps, account_id belongs to the account relation and nothing isn't
  // declared.
  const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> refused = {
      {u"account", {u"title"}},  {u"title", {u"role"}},         {u"user_id", {u"id"}},
      {u"user_id", {u"role"}},   {u"user_id", {u"user_id"}},    {u"user_id", {u"created_at"}},
      {u"user_id", {u"secret"}}, {u"user_id", {u"account_id"}}, {u"user_id", {u"nothing"}},
  };
  const std::vector<std::u16string> messages = {
      u"Config: Note.account must be a stored user ID field for a model form.",
      u"Config: Note.role cannot be exposed through a model form.",
      u"Config: Note.id cannot be exposed through a model form.",
      u"Config: Note.role cannot be exposed through a model form.",
      u"Config: Note.user_id cannot be exposed through a model form.",
      u"Config: Note.created_at cannot be exposed through a model form.",
      u"Config: Note.secret cannot be exposed through a model form.",
      u"Config: Note.account_id cannot be exposed through a model form.",
      u"Config: Note.nothing cannot be exposed through a model form.",
  };
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(ErrorOf([&] { notes->CheckFormFields(refused[i].first, refused[i].second); }),
              messages[i]);
  }
  EXPECT_EQ(ErrorOf([&] {
              // A default or an optional mark doesn't keep a field out of a form: body and views
              // pass together with title.
              notes->CheckFormFields(u"user_id", {u"title", u"body", u"views"});
            }),
            u"no error");
  auto accounts = Load(u"Account");
  // The password is refused because of its type, as Account lists no guarded or hidden fields.
  EXPECT_EQ(ErrorOf([&] { accounts->CheckFormFields(u"name", {u"password"}); }),
            u"Config: Account.password cannot be exposed through a model form.");
}

TEST_F(ModelStoreTest, OwnedRecordsAloneAreUpdated) {
  auto notes = Load(u"Note");
  notes->Create({{u"title", Value::Text(u"Mine")}, {u"user_id", Value::Number(5)}});
  notes->Create({{u"title", Value::Text(u"Theirs")}, {u"user_id", Value::Number(6)}});
  // A form may submit these fields and no others. A subset is enough: further down, views on its
  // own gets as far as the type check.
  const std::vector<std::u16string> allowed = {u"title", u"views"};
  const std::u16string unexpected = u"Validation: The form contained missing or unexpected fields.";
  // An empty submission is an error, not an update that changes nothing.
  EXPECT_EQ(ErrorOf([&] { notes->UpdateOwned(u"1", u"user_id", u"5", allowed, {}); }), unexpected);
  EXPECT_EQ(ErrorOf([&] {
              // One field outside the list refuses the whole submission, even though title is
              // allowed.
              notes->UpdateOwned(u"1", u"user_id", u"5", allowed,
                                 {{u"title", Value::Text(u"x")}, {u"body", Value::Text(u"y")}});
            }),
            unexpected);
  const ModelStore::Values title = {{u"title", Value::Text(u"Changed")}};
  // These four return false without throwing: an empty key, no current owner, a record owned by 6,
  // and a key with no record. The caller gets the same answer for each and can't tell a foreign
  // record from an absent one.
  EXPECT_FALSE(notes->UpdateOwned(u"", u"user_id", u"5", allowed, title));
  EXPECT_FALSE(notes->UpdateOwned(u"1", u"user_id", std::nullopt, allowed, title));
  EXPECT_FALSE(notes->UpdateOwned(u"2", u"user_id", u"5", allowed, title));
  EXPECT_FALSE(notes->UpdateOwned(u"3", u"user_id", u"5", allowed, title));
  // Returning false isn't enough; the other owner's row must also be unchanged.
  EXPECT_EQ(Field(notes->Find(u"2"), u"title"), u"Theirs");
  // Submitted text is read as request input: "12" is the number 12.
  EXPECT_TRUE(
      notes->UpdateOwned(u"1", u"user_id", u"5", allowed,
                         {{u"title", Value::Text(u"Changed")}, {u"views", Value::Text(u"12")}}));
  Value mine = notes->Find(u"1");
  EXPECT_EQ(Field(mine, u"title"), u"Changed");
  EXPECT_EQ(Field(mine, u"views"), u"12");
  EXPECT_EQ(Field(mine, u"body"), u"");
  EXPECT_EQ(
      ErrorOf([&] {
        // The text "many" can't be read as an int. Only the first five characters of the error are
        // compared, so the test fixes its type and leaves the wording open.
        notes->UpdateOwned(u"1", u"user_id", u"5", allowed, {{u"views", Value::Text(u"many")}});
      }).substr(0, 5),
      u"Shape");
  // The refused value must not have replaced the 12 stored before.
  EXPECT_EQ(Field(notes->Find(u"1"), u"views"), u"12");
}

}  // namespace
}  // namespace Wendril::Data
