/*
 * Drives project-wide type defaults and strict mode through a real wendril.json on disk. The
 * fixture writes that file in a temporary root while its modules sit in the app folder below, so a
 * lookup has to climb from the module's directory to find it. Tests then rewrite the file and ask
 * again with the same module, which shows whether cached answers follow the edit. The strict cases
 * also install a checker that counts its runs, and that count tells a cached problem list from a
 * fresh one. The checker captures locals by reference, so each test that installs one removes it
 * before it returns.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/StrictTypes.h"
#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeDefaults.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

namespace fs = std::filesystem;

std::string U8(const std::u16string& text) { return Syntax::Utf8::Encode(text); }

// Answers each ITypeModule question from a public field, so a test sets a module's state directly.
// The document pointer is borrowed: the document has to outlive the calls that use the module.
class FakeModule : public ITypeModule {
 public:
  std::optional<std::u16string> Path() const override { return path; }
  std::u16string Directory() const override { return directory; }
  std::optional<std::u16string> Text() const override { return text; }
  const Syntax::MarkupDocument* Document() const override { return document; }

  std::optional<std::u16string> path;
  std::u16string directory;
  std::optional<std::u16string> text;
  const Syntax::MarkupDocument* document = nullptr;
};

// A fresh folder with a project file; each test gets its own so the
// process-wide caches never answer for another test's folder.
class ProjectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("wendril-types-" + std::to_string(random()));
    // Creates the root as well, since app lies below it.
    fs::create_directories(root_ / "app");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the project file and moves its write time on, as an editor save does.
  void WriteProject(const std::string& json) {
    const fs::path file = root_ / "wendril.json";
    const bool existed = fs::exists(file);
    // Read before the stream opens, because opening truncates the file and already changes its
    // time.
    const auto before = existed ? fs::last_write_time(file) : fs::file_time_type();
    std::ofstream(file) << json;
    // Two saves in one test can fall into the same tick of the file clock. Setting the old time
    // plus two seconds makes each rewrite look newer. The temporary stream is closed by now, so no
    // late flush can replace this time.
    if (existed) fs::last_write_time(file, before + std::chrono::seconds(2));
  }
  std::u16string Folder() const { return Syntax::Utf8::Decode((root_ / "app").string()); }
  // The script itself is never written to disk; the module just claims a path and a text. Only the
  // project file is real.
  void Fill(FakeModule& module) const {
    module.directory = Folder();
    module.path = Folder() + u"/main.wendril";
    module.text = u"print 1";
  }

  fs::path root_;
};

// The project reader keeps entries only for types it knows, so the cases use
// basic types (native ones such as uuid need the native type registry).
TEST_F(ProjectFolder, TypeDefaultsFollowTheProjectFile) {
  WriteProject(R"({ "types": { "int": { "min": 1 }, "string": { "pattern": "[" } } })");
  FakeModule module;
  Fill(module);
  // NoneNow can say yes only after a For call has read the project. Until then it answers false,
  // meaning that defaults may exist.
  EXPECT_FALSE(TypeDefaults::NoneNow(&module)) << "open until For has been asked";
  TypeRulesPtr whole = TypeDefaults::For(&module, u"int");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Options->Get(u"min").AsNumber(), 1);
  EXPECT_FALSE(TypeDefaults::For(&module, u"map"));
  // The pattern "[" does not compile, so the string entry yields no rules, while int from the same
  // file keeps its own.
  EXPECT_FALSE(TypeDefaults::For(&module, u"string")) << "options that did not build";
  EXPECT_FALSE(TypeDefaults::NoneNow(&module));

  WriteProject(R"({ "types": { "list": { "one_of": "a, b" } } })");
  EXPECT_FALSE(TypeDefaults::For(&module, u"int")) << "the edited file is read again";
  TypeRulesPtr list = TypeDefaults::For(&module, u"list");
  ASSERT_TRUE(list);
  // The text "a, b" is split at the comma into a list of two.
  EXPECT_EQ(Values::ListCount(list->Options->Get(u"one_of")), 2u);

  // The JSON ends after the colon. The list defaults from the previous save must go too, not
  // linger as the last good answer.
  WriteProject(R"({ "types": )");
  EXPECT_FALSE(TypeDefaults::For(&module, u"list")) << "broken JSON sets no defaults";
  EXPECT_TRUE(TypeDefaults::NoneNow(&module));
}

TEST_F(ProjectFolder, RefinedOptionsLieOverTheProjectDefaults) {
  WriteProject(R"({ "types": { "string": { "min": 12, "max": 40 } } })");
  FakeModule module;
  Fill(module);
  // Options merge key by key: min 4 from the reference replaces the project's 12, while max is not
  // named there and stays 40.
  Ref<RefinedType> type = TypeRef::Parse(u"string(min: 4)")->Refined(nullptr, &module);
  EXPECT_EQ(type->Rules->Options->Get(u"min").AsNumber(), 4);
  EXPECT_EQ(type->Rules->Options->Get(u"max").AsNumber(), 40);
}

TEST(TypeDefaultsTest, NoModuleOrNoProjectFile) {
  EXPECT_FALSE(TypeDefaults::For(nullptr, u"uuid"));
  EXPECT_FALSE(TypeDefaults::NoneNow(nullptr));
  FakeModule module;
  // The file system root has no folder above it, so the search ends there without a project file.
  // Once For has looked, NoneNow turns true; with no module at all it stays false.
  module.directory = u"/";
  EXPECT_FALSE(TypeDefaults::For(&module, u"uuid"));
  EXPECT_TRUE(TypeDefaults::NoneNow(&module));
}

TEST_F(ProjectFolder, StrictModeFollowsTheProjectFile) {
  WriteProject(R"({ "strict": true })");
  FakeModule module;
  Fill(module);
  EXPECT_TRUE(StrictTypes::IsStrict(module));
  WriteProject(R"({ })");
  EXPECT_FALSE(StrictTypes::IsStrict(module)) << "the setting removed and the file saved";
  // The closing brace is missing. The setting could be made out in the text, yet a file that does
  // not parse as a whole counts for nothing.
  WriteProject(R"({ "strict": true )");
  EXPECT_FALSE(StrictTypes::IsStrict(module)) << "broken JSON is not strict by project";

  // Path and text stay unset here. The folder alone does not tie the module to the project, even
  // though the project file is strict.
  FakeModule from_text;
  from_text.directory = Folder();
  WriteProject(R"({ "strict": true })");
  EXPECT_FALSE(StrictTypes::IsStrict(from_text)) << "a module made from text";
  EXPECT_FALSE(StrictTypes::ProjectIsStrict(std::nullopt));
}

TEST_F(ProjectFolder, StrictStatementAndProblems) {
  // Broken on purpose: the project cannot make the module strict, so the strict answer below has
  // to come from the document's own statement.
  WriteProject(R"({ "strict": true )");
  auto Parse = [](const char16_t* text) {
    return Syntax::MarkupParser::Parse(std::make_shared<const Syntax::SourceText>(text),
                                       Syntax::DocumentKind::Script);
  };
  Syntax::MarkupDocument document = Parse(u"<strict /><print>1</print>");
  FakeModule module;
  Fill(module);
  module.document = &document;
  EXPECT_TRUE(StrictTypes::Declares(&document));
  // The statement is also found one level down, inside a wendril root element.
  Syntax::MarkupDocument wrapped = Parse(u"<wendril><strict /><print>1</print></wendril>");
  EXPECT_TRUE(StrictTypes::Declares(&wrapped));
  Syntax::MarkupDocument plain = Parse(u"<print>1</print>");
  EXPECT_FALSE(StrictTypes::Declares(&plain));
  EXPECT_FALSE(StrictTypes::Declares(nullptr));
  EXPECT_TRUE(StrictTypes::IsStrict(module)) << "its own statement suffices";

  EXPECT_TRUE(StrictTypes::Problems(module).empty()) << "no checker installed";
  int checks = 0;
  StrictTypes::InstallChecker([&](std::u16string_view, std::u16string_view) {
    ++checks;
    return std::vector<StrictProblem>{{7, u"WD2001", u"Not a number."}};
  });
  EXPECT_EQ(StrictTypes::Problems(module).size(), 1u);
  EXPECT_EQ(StrictTypes::Problems(module).size(), 1u);
  EXPECT_EQ(checks, 1) << "the same text is checked once";
  // The path is unchanged, so the new text alone must cause a second check.
  module.text = u"strict\nprint 2\n";
  StrictTypes::Problems(module);
  EXPECT_EQ(checks, 2);
  // The checker refers to the local counter, so it has to go before this scope ends.
  StrictTypes::InstallChecker(nullptr);
}

// A server loads every version of every file: the problem table stays
// bounded, and a file asked for again and again keeps its answer while a
// thousand other texts pass through.
TEST_F(ProjectFolder, StrictProblemListsStayBoundedAndKeepTheOnesInUse) {
  Syntax::MarkupDocument document = Syntax::MarkupParser::Parse(
      std::make_shared<const Syntax::SourceText>(u"<strict />"), Syntax::DocumentKind::Script);
  FakeModule module;
  Fill(module);
  module.document = &document;
  module.text = u"strict\nprint 1\n";
  int checks = 0;
  // The message repeats the checked text, so an answer handed out for the wrong text shows up as a
  // wrong message, not just as a wrong count.
  StrictTypes::InstallChecker([&](std::u16string_view, std::u16string_view text) {
    ++checks;
    return std::vector<StrictProblem>{{0, u"WD2001", std::u16string(text)}};
  });
  EXPECT_EQ(U8(StrictTypes::Problems(module).at(0).Message), "strict\nprint 1\n");
  FakeModule other;
  Fill(other);
  other.document = &document;
  for (int i = 0; i < 1000; ++i) {
    // Numbers run from 2 to 1001, so no text here equals the "print 1" of the module in use.
    other.text = u"strict\nprint " + Values::FormatNumber(i + 2) + u"\n";
    EXPECT_EQ(StrictTypes::Problems(other).at(0).Message, *other.text);
    // Asking in each round keeps this entry recently used while newer ones push others out.
    StrictTypes::Problems(module);
  }
  // One check for the module in use plus 1000 for the passing texts. A higher count would mean
  // that its entry was dropped and checked again.
  EXPECT_EQ(checks, 1001) << "the file in use was checked once";
  EXPECT_LE(StrictTypes::CachedProblemLists(), 256u);
  // The same text under another path is another entry.
  other.path = u"elsewhere.wendril";
  other.text = module.text;
  StrictTypes::Problems(other);
  EXPECT_EQ(checks, 1002);
  StrictTypes::InstallChecker(nullptr);
}

TEST(StrictTypesTest, DescribeCountsTheRest) {
  // Describe words the first problem in full and counts the others: two problems give "1 more type
  // error", five give "4 more type errors".
  const StrictProblem p{3, u"WD2010", u"Can't add text to a number."};
  const std::string head =
      "This script is strict, so it doesn't run with a type error. Can't add text to a number. "
      "(WD2010)";
  EXPECT_EQ(U8(StrictTypes::Describe({p})), head);
  EXPECT_EQ(U8(StrictTypes::Describe({p, p})),
            head + " There is 1 more type error; wendril check lists them all.");
  EXPECT_EQ(U8(StrictTypes::Describe({p, p, p, p, p})),
            head + " There are 4 more type errors; wendril check lists them all.");
  WendrilException error = StrictTypes::Error({p, p});
  EXPECT_EQ(U8(error.Type()), "Type");
  // The error points at the first problem's offset.
  EXPECT_EQ(error.Offset(), std::optional<std::int32_t>(3));
  EXPECT_EQ(U8(p.ToString()),
            "StrictProblem { Offset = 3, Code = WD2010, Message = Can't add text to a number. }");
}

}  // namespace
}  // namespace Wendril::Core
