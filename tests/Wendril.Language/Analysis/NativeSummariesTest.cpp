// The summaries of a project's native-type files are shared by the analyses of the process:
// a second analysis reuses the first one's (its shapes copied, so what one analysis changes
// never reaches another), a changed native-type file is summarised again, and two analyses on
// two threads at once both read the types. A project's native-type and model files are listed
// and read through the analysis' file system, as an editor's unsaved files are.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AnalysisFixture.h"

namespace Wendril::Language::Testing {
namespace {

class NativeSummariesTest : public ::testing::Test {
 protected:
  NativeSummariesTest()
      : folder_(std::filesystem::temp_directory_path() /
                ("native-summaries-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_ / "natives");
    std::ofstream(folder_ / "wendril.json") << R"({ "natives": ["natives/points.wd.xml"] })";
    WriteNatives("x: number, y: number");
  }
  ~NativeSummariesTest() override { std::filesystem::remove_all(folder_); }

  void WriteNatives(const std::string& fields) {
    std::ofstream(folder_ / "natives" / "points.wd.xml")
        << "<wendril>\n  <type name=\"Point\" fields=\"" << fields
        << "\" />\n  <type name=\"Points\" with=\"[Point]\" />\n</wendril>\n";
  }

  std::unique_ptr<DocumentAnalysis> Analyze() {
    return Analyzer::Analyze(u"type Path with Points\nlet p = Point(x: 1, y: 2)\necho p.x\n",
                             Syntax::Utf8::Decode((folder_ / "main.wendril").string()), nullptr,
                             nullptr);
  }

  // The value shape of the native type `name` as the analysis sees it.
  static TypeShape* Native(const DocumentAnalysis& analysis, std::u16string_view name) {
    for (const Symbol* symbol : analysis.Symbols) {
      if (symbol->SourcePath() && symbol->Name == name) return symbol->Shape->Instance;
    }
    return nullptr;
  }

  // The element a field of a native type was written in: the shared summary's tree.
  static const Syntax::MarkupElement* FieldElement(const DocumentAnalysis& analysis) {
    TypeShape* point = Native(analysis, u"Point");
    const FieldInfo* x = point ? point->Fields.Find(u"x") : nullptr;
    return x && x->Symbol ? x->Symbol->Element : nullptr;
  }

  static std::string Fields(const DocumentAnalysis& analysis) {
    TypeShape* point = Native(analysis, u"Point");
    if (!point) return "none";
    std::string fields;
    for (const auto& field : point->Fields) {
      fields += N(field.Name) + ": " + N(field.Value.Shape->Display(0)) + "; ";
    }
    return fields;
  }

  std::filesystem::path folder_;
};

TEST_F(NativeSummariesTest, ReusedCopiedAndRenewed) {
  std::unique_ptr<DocumentAnalysis> first = Analyze();
  std::unique_ptr<DocumentAnalysis> second = Analyze();
  ASSERT_NE(FieldElement(*first), nullptr);
  EXPECT_EQ(Fields(*first), Fields(*second));
  EXPECT_NE(Fields(*first).find("x: number"), std::string::npos) << Fields(*first);
  // One summary: the same native tree behind both, each with shapes of its own.
  EXPECT_EQ(FieldElement(*first), FieldElement(*second));
  EXPECT_NE(Native(*first, u"Point"), Native(*second, u"Point"));
  // What an analysis changes in its copy stays there.
  Native(*second, u"Point")->Fields.Set(u"added", FieldInfo(u"added", TypeShape::Unknown()));
  second.reset();
  std::unique_ptr<DocumentAnalysis> third = Analyze();
  EXPECT_EQ(Fields(*third), Fields(*first));
  // The script's refinement of the native Points leaves the native type as it was.
  ASSERT_NE(Native(*third, u"Points"), nullptr);
  EXPECT_EQ(N(Native(*third, u"Points")->Display(0)), N(Native(*first, u"Points")->Display(0)));
  EXPECT_EQ(FieldElement(*third), FieldElement(*first));
  // A changed native-type file is read again.
  WriteNatives("x: number, y: number, z: string");
  std::unique_ptr<DocumentAnalysis> changed = Analyze();
  EXPECT_NE(Fields(*changed).find("z: string"), std::string::npos) << Fields(*changed);
  EXPECT_NE(FieldElement(*changed), FieldElement(*first));
}

TEST_F(NativeSummariesTest, TwoThreadsAtOnce) {
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = Fields(*Analyze()); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& fields : seen) {
    EXPECT_NE(fields.find("y: number"), std::string::npos) << fields;
  }
}

// Nothing of this project is on the disk: only the analysis' file system has it.
class ProjectFilesTest : public AnalysisTest {};

TEST_F(ProjectFilesTest, NativesAndModelsListedThroughTheAnalysisFiles) {
  files_.AddFile(u"/project/wendril.json", u"{ \"natives\": [\"natives/points.wd.xml\"] }");
  files_.AddFile(u"/project/natives/points.wd.xml",
                 u"<wendril><type name=\"Point\" fields=\"x: number\" /></wendril>");
  files_.AddFile(u"/project/models/Tag.wendril",
                 u"import Wendril.Data\n\nmodel Tag {\n  name: string\n}\n");
  auto analysis = Code(
      u"import Wendril.Data\n\nmodel Post {\n  tags: Tag[]\n}\n"
      u"let p = Point(x: 1)\necho p.x\n");
  std::vector<std::string> found;
  for (const Symbol* symbol : analysis->Symbols) {
    if (symbol->SourcePath() && (symbol->Name == u"Point" || symbol->Name == u"Tag")) {
      found.push_back(N(symbol->Name) + " from " + N(*symbol->SourcePath()));
    }
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Point from /project/natives/points.wd.xml",
                                             "Tag from /project/models/Tag.wendril"}));
}

}  // namespace
}  // namespace Wendril::Language::Testing
