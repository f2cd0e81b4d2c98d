// Saving a model form: a project with a Note model, a stand-in session user (the sign-in
// package is what gives real ones), and the answers of a table of submissions, in both the
// plain form-post mode and the browser runtime's save mode.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/CorePackage/CorePackage.h"
#include "Wendril.Core/Runtime/Interpreter/CallContext.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Data/DataPackage.h"
#include "Wendril.Data/ModelStore.h"
#include "Wendril.Http/HttpApp.h"
#include "Wendril.Http/HttpPackage.h"
#include "Wendril.Http/ModelFormBinding.h"
#include "Wendril.Http/RequestContext.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Http {
namespace {

namespace fs = std::filesystem;
using Core::MapObject;
using Core::Value;

// Calls ModelFormBinding::Submit directly with hand-built request maps, against a temporary
// project whose Note model is read from disk. The fixture writes that project, registers the
// packages and installs a callback that hands back user_, so the loop picks the current user by
// assigning user_ before each submission. Two notes owned by users 5 and 6 are created first, and
// the rows then run in order against the same data. The closing reads depend on that order,
// because they check what the successful rows left behind and that the refused ones changed
// nothing.
void InstallPackages() {
  // Static because InstallFactories is handed a pointer to the list; the lambda builds it once,
  // however often the fixture is constructed.
  static const std::vector<Core::PackageRegistry::Entry> packages = [] {
    std::vector<Core::PackageRegistry::Entry> list = Core::CorePackage::Factories();
    list.push_back({u"Wendril.Http", &HttpPackage::Make});
    list.push_back({u"Wendril.Data", &Data::DataPackage::Make});
    return list;
  }();
  Core::PackageRegistry::InstallFactories(&packages);
}

Value Map(std::initializer_list<std::pair<std::u16string, Value>> entries) {
  auto map = MapObject::Make();
  for (const auto& [key, value] : entries) map->Set(key, value);
  return Value::Object(map);
}

Value Text(std::u16string text) { return Value::Text(std::move(text)); }

// One submission and its expected answer. An empty Body or Location means that part isn't
// compared, not that it must be empty.
struct Case {
  const char* What;
  Value Form;
  bool Save;
  bool SignedIn;
  int Status;
  std::u16string Body;
  std::u16string Location;
};

// The folder name carries the process id, so test processes running side by side don't write into
// each other's project.
class ModelFormBindingTest : public ::testing::Test {
 protected:
  ModelFormBindingTest()
      : root_(fs::temp_directory_path() / ("wendril-model-form-" + std::to_string(::getpid()))) {
    // Clears what an earlier run with the same process id may have left, so the keys can start
    // from 1 again.
    fs::remove_all(root_);
    fs::create_directories(root_ / "models");
    // Both streams are temporaries, so each file is flushed and closed at the end of its
    // statement, before any model is loaded.
    std::ofstream(root_ / "wendril.json") << "{}";
    // title and user_id have no default, so every Create below has to give both. views being an
    // int is what makes the text 'many' a value that doesn't fit.
    std::ofstream(root_ / "models" / "note.wendril") << R"(import Wendril.Data

model Note(auto_create) {
  title: string
  body: string = ''
  views: int = 0
  user_id: int
}
)";
    InstallPackages();
    // The callback captures this and reads user_ when it is called, so a later assignment to user_
    // takes effect without installing again.
    ModelFormBinding::Install({[this](RequestContext&, const Value&) { return user_; }, nullptr});
  }
  ~ModelFormBindingTest() override {
    // Replaces the callback that points at this fixture before the fixture is gone.
    ModelFormBinding::Install({});
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::u16string Root() const { return Syntax::Utf8::Decode(root_.generic_string()); }

  fs::path root_;
  Value user_;
};

TEST_F(ModelFormBindingTest, SubmissionsAnswerAsTheyShould) {
  HttpApp app(Root(), nullptr, nullptr);
  auto notes = Data::ModelStore::Load(
      std::make_shared<Core::WendrilHost>(nullptr, nullptr, nullptr), Root(), u"Note", u"test");
  // Creation order fixes the keys used below: 'Mine' becomes record 1, owned by user 5, and
  // 'Theirs' record 2, owned by user 6.
  notes->Create({{u"title", Text(u"Mine")}, {u"user_id", Value::Number(5)}});
  notes->Create({{u"title", Text(u"Theirs")}, {u"user_id", Value::Number(6)}});
  // body is a real field of the model but isn't listed here, so a form that sends it is refused as
  // unexpected.
  const ModelFormBinding binding{u"Note", u"user_id", {u"title", u"views"}};
  const std::u16string unexpected = u"The form contained missing or unexpected fields.";
  // Row order matters: 'saved' sets views to 3, and the later posts send only a title. In the last
  // row the return address starts with two slashes, which a browser would read as another host, so
  // the redirect goes to / instead.
  const std::vector<Case> cases = {
      {"no key", Map({{u"title", Text(u"x")}}), true, true, 422, u"The form needs a record key.",
       u""},
      {"empty key", Map({{u"_key", Text(u"")}}), true, true, 422, u"The form needs a record key.",
       u""},
      {"a guest", Map({{u"_key", Text(u"1")}, {u"title", Text(u"x")}}), true, false, 401,
       u"Sign in to save this form.", u""},
      {"a field outside the list", Map({{u"_key", Text(u"1")}, {u"body", Text(u"x")}}), true, true,
       422, unexpected, u""},
      {"no fields", Map({{u"_key", Text(u"1")}, {u"_token", Text(u"t")}}), true, true, 422,
       unexpected, u""},
      {"a value that doesn't fit", Map({{u"_key", Text(u"1")}, {u"views", Text(u"many")}}), true,
       true, 422, u"", u""},
      {"someone else's record", Map({{u"_key", Text(u"2")}, {u"title", Text(u"x")}}), true, true,
       404, u"No editable record matches this form.", u""},
      {"no such record", Map({{u"_key", Text(u"9")}, {u"title", Text(u"x")}}), true, true, 404,
       u"No editable record matches this form.", u""},
      {"saved", Map({{u"_key", Text(u"1")}, {u"title", Text(u"Saved")}, {u"views", Text(u"3")}}),
       true, true, 204, u"", u""},
      {"posted back",
       Map({{u"_key", Text(u"1")}, {u"title", Text(u"Posted")}, {u"_return", Text(u"/notes/1")}}),
       false, true, 303, u"", u"/notes/1"},
      {"posted back elsewhere",
       Map({{u"_key", Text(u"1")},
            {u"title", Text(u"Posted")},
            {u"_return", Text(u"//elsewhere.example/x")}}),
       false, true, 303, u"", u"/"},
  };
  for (const Case& c : cases) {
    // The signed-in user has id 5, the owner of record 1; a guest is a null value.
    user_ = c.SignedIn ? Map({{u"id", Value::Number(5)}}) : Value();
    // This header alone separates the two modes: with it the answer is a status and text, without
    // it a redirect.
    Value headers = c.Save ? Map({{u"x-wendril-model-form", Text(u"save")}}) : Map({});
    Value request = Map({{u"headers", headers}, {u"form", c.Form}});
    auto context = std::make_shared<RequestContext>(app, request);
    auto interpreter = app.NewInterpreter(context);
    const Value given[] = {request};
    Core::CallContext call(*interpreter, u"edit_note", given, nullptr, nullptr, nullptr);
    Core::Ref<HttpResponse> answer = ModelFormBinding::Submit(binding, *context, call);
    EXPECT_EQ(answer->Status, c.Status) << c.What;
    if (c.Save) {
      if (!c.Body.empty()) {
        EXPECT_EQ(answer->Body, c.Body) << c.What;
      }
      // An absent content type is compared as 'none', which is what a 204 must have since it
      // carries no body.
      EXPECT_EQ(answer->ContentType.value_or(u"none"),
                c.Status == 204 ? u"none" : u"text/plain; charset=utf-8")
          << c.What;
    }
    if (!c.Location.empty()) {
      EXPECT_EQ(answer->Header(u"Location").value_or(u"none"), c.Location) << c.What;
    }
  }
  // Record 1 was titled 'Saved' and then 'Posted', so the later write is the one read back.
  Value mine;
  Core::AsRecord(notes->Find(u"1"))->TryGet(u"title", mine);
  EXPECT_EQ(Core::Values::ToStr(mine), u"Posted");
  // Still 3 from the 'saved' row: the posts after it didn't send views, and a field left out of
  // the form keeps its value.
  Value views;
  Core::AsRecord(notes->Find(u"1"))->TryGet(u"views", views);
  EXPECT_EQ(Core::Values::ToStr(views), u"3");
  // User 5 tried to retitle this record and got a 404; the old title shows nothing was written.
  Value theirs;
  Core::AsRecord(notes->Find(u"2"))->TryGet(u"title", theirs);
  EXPECT_EQ(Core::Values::ToStr(theirs), u"Theirs");
}

}  // namespace
}  // namespace Wendril::Http
