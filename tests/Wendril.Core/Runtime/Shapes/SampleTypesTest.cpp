/*
 * Tests declaring types from sample JSON files, where the fields and nested types come from the
 * data instead of being written out. A fixture builds a temporary project folder for each test
 * with one JSON file outside it and a link to that file inside. The tests write their samples
 * under data, declare a type whose path points there, and check the fields that result or the
 * error raised. A last test needs no files and checks how keys become field names.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ShapesTestSupport.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/SampleTypes.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace fs = std::filesystem;
using Testing::Declarations;

std::string U8(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

// Writes a type's fields as one line so a test can compare them all at once, order included. A
// question mark follows an optional name, and "from" shows the original key, as in "user_id:
// number from user id".
std::string Fields(const RecordType& type) {
  std::string out;
  for (const FieldPtr& field : type.Fields()) {
    out += (out.empty() ? "" : ", ") + U8(field->Name) + (field->Optional ? "?" : "") + ": " +
           U8(field->Type->ToString());
    if (field->From) out += " from " + U8(*field->From);
  }
  return out;
}

// A project folder with a sample file and a file outside it.
class SampleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name and the run's seed go into the folder name, so the tests of this fixture
    // don't share files.
    root_ =
        fs::temp_directory_path() /
        ("wendril-samples-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left under the same name.
    fs::remove_all(root_);
    fs::create_directories(root_ / "project" / "data");
    Write(root_ / "project" / "wendril.json", "{}");
    // Holds a valid JSON object, so when it is refused the reason must be where it lies, not what
    // it contains.
    Write(root_ / "outside.json", "{\"a\": 1}");
    // The link's own path is inside the project and its target is not, so a check on the written
    // path alone would let it through.
    fs::create_symlink(root_ / "outside.json", root_ / "project" / "data" / "link.json");
  }
  void TearDown() override { fs::remove_all(root_); }
  static void Write(const fs::path& file, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a test reads it.
    std::ofstream(file, std::ios::binary) << text;
  }
  std::u16string Project() const { return Syntax::Utf8::Decode((root_ / "project").string()); }
  fs::path root_;
};

TEST_F(SampleFiles, ListsOfObjectsGiveNestedTypesAndOptionalKeys) {
  // The two objects are merged into one type. size is null in the first and 2 in the second, and
  // stars is only in the second, so both become optional numbers. tags is empty in one and mixed
  // in the other, which gives any[].
  Write(root_ / "project" / "data" / "repo.json",
        R"([{"name": "a", "user id": 1, "owner": {"login": "x"}, "tags": [], "size": null},
            {"name": "b", "stars": 3, "user id": 2, "owner": {"login": "y"}, "tags": [1, "a"], "size": 2}])");
  Declarations d(Project());
  // The field written here replaces the one the sample would give, so name keeps its min rule.
  d.Run(
      uR"x(<type name="Repo" path="data/repo.json"><field name="name" type="string(min: 1)" /></type>)x");
  const RecordType& repo = *AsRecordType(d.Get(u"Repo"));
  EXPECT_EQ(Fields(repo),
            "name: string(min: 1), user_id: number from user id, owner: Repo.owner, tags: any[], "
            "size?: number, stars?: number");
  // The nested object became a type of its own, reached through the field's type.
  const RecordType* owner = AsRecordType(repo.Field(u"owner")->Type->Declared);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(Fields(*owner), "login: string");
}

TEST_F(SampleFiles, RefusedSamples) {
  Write(root_ / "project" / "data" / "text.json", "\"just text\"");
  Write(root_ / "project" / "data" / "broken.json", "{");
  struct Case {
    const char16_t* Path;
    const char* Error;
  } cases[] = {
      {u"data/text.json",
       "Syntax: The sample file 'data/text.json' must hold a JSON object, or a list of objects."},
      {u"data/none.json", "FileNotFound: The sample file 'data/none.json' doesn't exist."},
      {u"../outside.json",
       "Access: The sample file '../outside.json' is outside the project folder."},
      {u"data/link.json",
       "Access: The sample file 'data/link.json' is outside the project folder."},
  };
  for (const Case& c : cases) {
    // Fresh declarations for each case, as each one declares a type named T.
    Declarations d(Project());
    try {
      d.Run(u"<type name=\"T\" path=\"" + std::u16string(c.Path) + u"\" />");
      ADD_FAILURE() << U8(c.Path);
    } catch (const WendrilException& error) {
      EXPECT_EQ(U8(error.Type()) + ": " + U8(error.Message()), c.Error);
    }
  }
  Declarations d(Project());
  try {
    d.Run(u"<type name=\"T\" path=\"data/broken.json\" />");
    FAIL();
  } catch (const WendrilException& error) {
    EXPECT_EQ(U8(error.Type()), "Json");
    // Only the start of the message is compared, because what follows the colon describes the JSON
    // error itself. That is why this file is not a row in the table.
    EXPECT_EQ(U8(error.Message()).rfind("The sample file 'data/broken.json' isn't JSON: ", 0), 0u);
  }
}

TEST(SampleTypes, FieldNamesFromKeys) {
  struct Case {
    const char16_t* Key;
    // Empty when the key gives no field name.
    const char* Name;
  } cases[] = {
      {u"first-name", "first_name"}, {u"2nd place", "_2nd_place"}, {u"123", ""}, {u"ok", "ok"}};
  for (const Case& c : cases) {
    EXPECT_EQ(U8(SampleTypes::FieldName(c.Key).value_or(u"")), c.Name) << U8(c.Key);
  }
}

}  // namespace
}  // namespace Wendril::Core
