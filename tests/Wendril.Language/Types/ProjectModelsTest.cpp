// The project's models a model names as field types are known without an import, from
// their files in the models folder; other names stay unknown.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TypesFixture.h"

namespace Wendril::Language::Testing {
namespace {

// Writes a small project into a temporary folder and checks which models a script there can name
// as field types without importing them. The constructor creates the files and the destructor
// removes the folder. Check analyses its text under the path models/Post.wendril, which isn't
// written to disk, and lists the declarations that have a source path before the unknown-type
// messages, so the expected list keeps that order.
class ProjectModelsTest : public TypesTest {
 protected:
  ProjectModelsTest()
      : folder_(std::filesystem::temp_directory_path() / ("models-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_ / "models");
    std::ofstream(folder_ / "wendril.json") << "{}";
    std::ofstream(folder_ / "models" / "User.wendril")
        << "import Wendril.Data\n\n/// Someone who signs in.\nmodel User {\n  name: string\n}\n";
    // The file is called Tag but declares Label. A field of type Tag therefore finds a file with
    // the right name and no model of that name, and the test expects it to stay unknown.
    std::ofstream(folder_ / "models" / "Tag.wendril")
        << "import Wendril.Data\n\nmodel Label {\n  text: string\n}\n";
    std::ofstream(folder_ / "models" / "Team.wendril")
        << "import Wendril.Data\n\nmodel Team {\n  name: string\n}\n";
  }
  ~ProjectModelsTest() override { std::filesystem::remove_all(folder_); }

  // The unknown-type reports and the project models declared, of a script in the folder.
  std::vector<std::string> Check(const std::u16string& text) {
    const std::u16string path =
        Syntax::Utf8::Decode((folder_ / "models" / "Post.wendril").string());
    auto analysis = Analyzer::Analyze(text, path, nullptr, nullptr);
    std::vector<std::string> out;
    for (const Symbol* symbol : analysis->Symbols) {
      if (symbol->SourcePath() && symbol->IsTypeDeclaration) {
        out.push_back(N(symbol->Name) + ": " + N(symbol->Description().value_or(u"")));
      }
    }
    for (const Syntax::Diagnostic& d : analysis->Diagnostics) {
      // Only the message up to its first full stop is kept, so "Unknown type 'Tag'" is compared
      // without any advice after it.
      if (d.Code == u"WD3006") out.push_back(N(d.Message.substr(0, d.Message.find(u'.'))));
    }
    return out;
  }

  std::filesystem::path folder_;
};

TEST_F(ProjectModelsTest, FieldTypesNamingModelsDeclareThem) {
  EXPECT_EQ(Check(u"import Wendril.Data\n\nmodel Post {\n  author?: User\n  readers: Team[]\n  "
                  u"tags: Tag[]\n  notes: string[]\n}\n"),
            (std::vector<std::string>{"User: Someone who signs in.",
                                      "Team: A model of this project, from models/Team.wendril",
                                      "Unknown type 'Tag'"}));
}

}  // namespace
}  // namespace Wendril::Language::Testing
