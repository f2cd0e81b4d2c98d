// The fields the calls that make or change users name, against the project's users model
// (http.auth.users), in both forms: a field the model doesn't have, a password or relation
// it has but a call can't set, and a value its field can't hold.
#include <string>
#include <vector>

#include "TypesFixture.h"
#include "Wendril.Auth/AuthPackage.h"

namespace Wendril::Language::Testing {
namespace {

// Checks the named arguments of @register and @users()->update against the fields of the project's
// users model. The suite setup installs the package factories, then SetUp puts a catalogue built
// from them and two virtual project files in place before each test. The settings file names
// Member as the users model, and the model file declares it. Each case is then analysed as code
// and as XML, and FieldReports narrows the result to the two report codes that matter here.
class UserFieldsTest : public AnalysisTest {
 protected:
  // The factories have to be installed before SetUp first builds its catalogue, and gtest keeps
  // that order by running this once before the first test. The list is static because
  // InstallFactories is given its address, so it must outlive this function.
  static void SetUpTestSuite() {
    static const std::vector<Core::PackageRegistry::Entry> packages = [] {
      std::vector<Core::PackageRegistry::Entry> entries = Core::CorePackage::Factories();
      entries.push_back({u"Wendril.Data", &Data::DataPackage::Make});
      entries.push_back({u"Wendril.Auth", &Auth::AuthPackage::Make});
      return entries;
    }();
    Core::PackageRegistry::InstallFactories(&packages);
  }
  void SetUp() override {
    // A catalogue made after the factories above, so that it holds the sign-in package.
    static const Catalog::LanguageCatalog* with_auth = new Catalog::LanguageCatalog();
    // The catalogue is made on the first SetUp and reused by later ones; it is never deleted, so
    // the pointer stays valid until the process ends.
    catalog_ = with_auth;
    files_.AddFile(u"/project/wendril.json",
                   u"{ \"http\": { \"auth\": { \"users\": \"Member\" } } }");
    // The password field is declared here on purpose: update(password: ...) is refused although
    // the model has it, and it is left out of the listed fields.
    files_.AddFile(u"/project/models/member.wendril",
                   u"import Wendril.Data\n\nmodel Member {\n  name: string\n  age?: int\n"
                   u"  email: email\n  password: password\n}\n");
  }

  // The missing-field and field-value reports.
  std::vector<std::string> FieldReports(const std::u16string& text, const std::u16string& path) {
    std::vector<std::string> out;
    for (std::string& line : Reports(text, path)) {
      // rfind with position 0 can match only at the start of the line, so a code quoted inside
      // another report's message doesn't count. The space after the code keeps a longer code from
      // matching.
      if (line.rfind("WD5012 ", 0) == 0 || line.rfind("WD5013 ", 0) == 0)
        out.push_back(std::move(line));
    }
    return out;
  }
};

TEST_F(UserFieldsTest, FieldsOfTheUsersModel) {
  const std::vector<FormsCase> cases = {
      {"fields the model has",
       u"@register('a@b.co', 'secret-horse-9', name: 'Ann', age: 30)",
       u"<echo value=\"@register('a@b.co', 'secret-horse-9', name: 'Ann', age: 30)\"/>",
       {}},
      {"a misspelt field",
       u"@register('a@b.co', 'secret-horse-9', nam: 'Ann')",
       u"<echo value=\"@register('a@b.co', 'secret-horse-9', nam: 'Ann')\"/>",
       {"WD5013 e 'nam' Member has no field 'nam'. Did you mean name? [Change to name: name]"}},
      {"a field like none, on a method",
       u"@users()->update(1, city: 'Oslo')",
       u"<echo value=\"@users()->update(1, city: 'Oslo')\"/>",
       {"WD5013 e 'city' Member has no field 'city'. Its fields are: name, age, email."}},
      {"a password is not set this way",
       u"@users()->update(1, password: 'x')",
       u"<echo value=\"@users()->update(1, password: 'x')\"/>",
       {"WD5013 e 'password' Member has no field 'password'. Its fields are: name, age, email."}},
      {"a call's own parameters by name are not fields",
       u"@register(email: 'a@b.co', password: 'secret-horse-9', name: 'Ann')",
       u"<echo value=\"@register(email: 'a@b.co', password: 'secret-horse-9', name: 'Ann')\"/>",
       {}},
      {"a users model this file declares, with a relation",
       u"import Wendril.Data\nmodel Team {\n  title: string\n}\nmodel Member {\n  nick: string\n"
       u"  team: Team\n}\n@register('a@b.co', 'secret-horse-9', team: 1, name: 'Ann')",
       u"<import package=\"Wendril.Data\"/><model name=\"Team\"><field name=\"title\" "
       u"type=\"string\"/></model><model name=\"Member\"><field name=\"nick\" type=\"string\"/>"
       u"<field name=\"team\" type=\"Team\"/></model>"
       u"<echo value=\"@register('a@b.co', 'secret-horse-9', team: 1, name: 'Ann')\"/>",
       {"WD5013 e 'team' Member has no field 'team'. Its fields are: id, nick, team_id.",
        "WD5013 e 'name' Member has no field 'name'. Its fields are: id, nick, team_id."}},
      {"a value the field can't hold",
       u"@register('a@b.co', 'secret-horse-9', age: 'old')",
       u"<echo value=\"@register('a@b.co', 'secret-horse-9', age: 'old')\"/>",
       {"WD5012 e ''old'' This value must be an int, but got the string 'old'. Member.age is "
        "int."}},
  };
  // The vectors are compared whole, so the order of the reports counts too: in the relation case
  // team comes before name, as in the call. That case declares its own Member, and the expected
  // field list shows that it is used instead of the one in the models folder.
  for (const FormsCase& c : cases) {
    EXPECT_EQ(FieldReports(u"import Wendril.Auth\n" + c.Code + u"\n", u"/project/main.wendril"),
              c.Expected)
        << c.Name;
    // The XML cases hold only the content of the root, so the import goes inside the root element
    // and not in front of it.
    EXPECT_EQ(FieldReports(u"<wendril><import package=\"Wendril.Auth\"/>" + c.Xml + u"</wendril>",
                           u"/project/main.wd.xml"),
              c.Expected)
        << c.Name << " (XML form)";
  }
}

}  // namespace
}  // namespace Wendril::Language::Testing
