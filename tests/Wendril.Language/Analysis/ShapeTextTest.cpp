/*
 * Checks how type text and JSON text become a TypeShape, compared through the text the shape
 * prints, and how an import symbol is found by the path it points to. Each test first analyzes
 * empty code, then hands that analysis to the parsers or has it create the symbols. A null shape
 * means the text gave none.
 */
#include "AnalysisFixture.h"
#include "Wendril.Language/Analysis/ImportAlias.h"
#include "Wendril.Language/Analysis/JsonShapes.h"
#include "Wendril.Language/Analysis/ShapeText.h"

namespace Wendril::Language::Testing {
namespace {

using ShapeTextTest = AnalysisTest;

TEST_F(ShapeTextTest, ShapeTexts) {
  auto analysis = Code(u"");
  struct Case {
    const char16_t* Text;
    const char* Display;  // null: not a shape
  } cases[] = {
      {u"string", "string"},
      {u"int", "number"},
      {u"number[][]", "number[][]"},
      {u"string?", "string"},
      {u"list<string>", "string[]"},
      {u"list", "list"},
      {u"Post", "Post"},
      {u"{ name: string, tags: string[] }", "{ name: string, tags: string[] }"},
      {u"{}", "map"},
      {u"{ a: number, }", "{ a: number }"},
      {u"list<string", nullptr},
      {u"{ name }", nullptr},
      {u"{ name: }", nullptr},
      {u"string number", nullptr},
      {u"set(of: string)", nullptr},
      {u"   ", nullptr},
  };
  for (const Case& c : cases) {
    TypeShape* shape = ShapeText::Parse(*analysis, c.Text);
    if (!c.Display) {
      // A refused text ends its turn here, as there is no shape to print.
      EXPECT_EQ(shape, nullptr) << N(c.Text);
      continue;
    }
    // ASSERT rather than EXPECT, because the next line reads through the pointer.
    ASSERT_NE(shape, nullptr) << N(c.Text);
    EXPECT_EQ(N(shape->Display(0)), c.Display) << N(c.Text);
  }
  EXPECT_EQ(ShapeText::Parse(*analysis, std::nullopt), nullptr);
  // A bare list is a shape whose element is null, unlike the mixed JSON list below, which also
  // prints as "list" but has the Unknown element.
  EXPECT_EQ(ShapeText::Parse(*analysis, u"list")->Element(), nullptr);
}

TEST_F(ShapeTextTest, JsonShapes) {
  auto analysis = Code(u"");
  struct Case {
    std::u16string Json;
    const char* Display;
  } cases[] = {
      {u"[1, \"a\"]", "list"},
      {u"[null, 1]", "number[]"},
      {u"[{\"a\": 1}, {\"b\": \"x\"}]", "{ a: number, b: string }[]"},
      {u"{\"a\": 1, \"a\": \"x\"}", "{ a: number }"},
      {u"// a comment\n{\"a\": [true,],}", "{ a: bool[] }"},
      {u"\"text\"", "string"},
  };
  for (const Case& c : cases) {
    TypeShape* shape = JsonShapes::FromText(*analysis, c.Json);
    ASSERT_NE(shape, nullptr) << N(c.Json);
    EXPECT_EQ(N(shape->Display(0)), c.Display) << N(c.Json);
  }
  TypeShape* mixed = JsonShapes::FromText(*analysis, u"[1, \"a\"]");
  EXPECT_EQ(mixed->Element(), TypeShape::Unknown());
  EXPECT_EQ(JsonShapes::FromText(*analysis, u"{"), nullptr);
  EXPECT_EQ(JsonShapes::FromText(*analysis, u"  "), nullptr);
  // The two quotes bring the text to kMaxLength + 2 units. A short quoted text gives a string
  // shape, so it is the length that is refused here.
  std::u16string huge = u"\"" + std::u16string(JsonShapes::kMaxLength, u'a') + u"\"";
  EXPECT_EQ(JsonShapes::FromText(*analysis, huge), nullptr);
  // Nine objects deep: fields down to the eighth level only.
  std::u16string deep;
  for (int i = 0; i < 9; ++i) deep += u"{\"a\": ";
  deep += u"1";
  for (int i = 0; i < 9; ++i) deep += u"}";
  TypeShape* shape = JsonShapes::FromText(*analysis, deep);
  int levels = 0;
  // Counts the shapes that have fields on the way down. The ninth object has its "a" in the text,
  // but the walk ends there, so levels stays at 8.
  while (shape && !shape->Fields.empty()) {
    shape = shape->Fields.Find(u"a")->Shape;
    ++levels;
  }
  EXPECT_EQ(levels, 8);
  // Deeper than any reader recurses: still a shape, never a crash.
  std::u16string very_deep(100000, u'[');
  EXPECT_EQ(JsonShapes::FromText(*analysis, very_deep), nullptr);
}

TEST_F(ShapeTextTest, ImportAliasMatchesAbsolutePaths) {
  auto analysis = Code(u"");
  Symbol* package = analysis->New<Symbol>(u"http", SymbolKind::Import);
  package->Edit().PackageName = u"Wendril.Http";
  package->Edit().SourcePath = u"/project/lib/tools.wendril";
  Symbol* tools = analysis->New<Symbol>(u"tools", SymbolKind::Import);
  tools->Edit().SourcePath = u"/project/lib/../lib/tools.wendril";
  std::vector<Symbol*> symbols{package, tools};
  // Both symbols point to this file and package stands first, yet the one with a PackageName is
  // passed over. The path of tools holds "lib/../lib", so paths are compared by the file they lead
  // to, not by their spelling.
  EXPECT_EQ(ImportAlias::For(symbols, u"/project/lib/tools.wendril"), tools);
  EXPECT_EQ(ImportAlias::For(symbols, u"/project/other.wendril"), nullptr);
  EXPECT_EQ(ImportAlias::For(symbols, std::nullopt), nullptr);
}

}  // namespace
}  // namespace Wendril::Language::Testing
