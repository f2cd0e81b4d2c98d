/*
 * Checks how a type declaration is moved out of a code-form script into a new file, by comparing
 * both resulting texts. MoveOf parses a script, finds the declaration by name and asks
 * DeclarationMove::Fix for a quick fix; Apply then turns that fix into the new file's contents and
 * what is left of the script. The remaining tests call Fix directly, for edits carried as a file
 * change and for inputs that give no fix, and then try the small text helpers behind it.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wendril.Language/Analysis/DeclarationMove.h"
#include "Wendril.Syntax/Code/CodeParser.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {
namespace {

using Syntax::FileChangeKind;
using Syntax::MarkupDocument;
using Syntax::MarkupElement;
using Syntax::QuickFix;

// Encodes as UTF-8, so that results compare with the narrow strings of the tables and can be
// streamed into a failure message.
std::string N(std::u16string_view text) { return Syntax::Utf8::Encode(text); }

struct Moved {
  std::string Contents;  // the new file
  std::string Rest;      // the script once its edits are applied
};

// Returns the first type element whose name attribute equals name, or null if there is none. It
// serves both forms, since the code parser also yields elements with a name attribute. The result
// points to an element of document, so the document has to stay alive while it is used.
const MarkupElement* Declared(const MarkupDocument& document, std::u16string_view name) {
  for (const MarkupElement* element : document.DescendantElements()) {
    const std::u16string_view* written = element->GetAttributeValue(u"name");
    if (element->Name == u"type" && written && *written == name) return element;
  }
  return nullptr;
}

// The default paths lie in sibling folders, /p/app and /p/types, so an import from one to the
// other has to climb a level, as in ../types/task.wendril. The result is empty when the type isn't
// found as well as when Fix gives nothing.
std::optional<QuickFix> MoveOf(const std::u16string& text, std::u16string_view name,
                               const std::u16string& path = u"/p/app/main.wendril",
                               const std::u16string& target = u"/p/types/task.wendril") {
  auto source = std::make_shared<const Syntax::SourceText>(text);
  MarkupDocument document = Syntax::CodeParser::Parse(source);
  const MarkupElement* element = Declared(document, name);
  if (!element) return std::nullopt;
  // With true here the script's own edits come back in Changes, where Apply reads them; with false
  // they come as a second file change.
  return DeclarationMove::Fix(u"Move", path, *source, document, *element, target, true);
}

// Works on the UTF-16 text, because the spans index into it, and encodes at the end. The fix must
// hold at least one file change, or at(0) throws.
Moved Apply(const std::u16string& text, const QuickFix& fix) {
  std::u16string rest = text;
  std::vector<Syntax::TextChange> changes = fix.Changes;
  // Last first, so that earlier spans stay where they were.
  std::sort(changes.begin(), changes.end(),
            [](const auto& a, const auto& b) { return a.Span.Start > b.Span.Start; });
  for (const Syntax::TextChange& change : changes) {
    rest.replace(static_cast<std::size_t>(change.Span.Start),
                 static_cast<std::size_t>(change.Span.Length), change.NewText);
  }
  return {N(fix.FileChanges.at(0).Contents), N(rest)};
}

TEST(DeclarationMoveTest, MovesADeclarationIntoAFileOfItsOwn) {
  struct Case {
    const char* Name;
    std::u16string Text;
    std::string Contents;
    std::string Rest;
  };
  // Texts are compared whole, so blank lines and line ends count. In the import case
  // lib/util.wendril, seen from /p/app, is /p/app/lib/util.wendril, which from /p/types becomes
  // ../app/lib/util.wendril; Wendril.Data is no path and goes along unchanged.
  const std::vector<Case> cases = {
      {"doc comments move with it, a plain comment stays",
       u"// about the file\n/// A task.\n/// Done or not.\ntype Task {\n  title: string\n}\n"
       u"echo 1\n",
       "/// A task.\n/// Done or not.\ntype Task {\n  title: string\n}\n",
       "// about the file\necho 1\n"},
      {"one blank line stays between the neighbours",
       u"type A {\n  a: int\n}\n\ntype Task {\n  t: int\n}\n\ntype B {\n  b: int\n}\n",
       "type Task {\n  t: int\n}\n", "type A {\n  a: int\n}\n\ntype B {\n  b: int\n}\n"},
      {"the last declaration takes the blank lines above it",
       u"type A {\n  a: int\n}\n\n\ntype Task {\n  t: int\n}\n\n", "type Task {\n  t: int\n}\n",
       "type A {\n  a: int\n}\n"},
      {"imports go along, seen from the new folder, and the script imports the new file",
       u"import \"lib/util.wendril\"\nimport Wendril.Data\ntype Task {\n  t: int\n}\n"
       u"$t: Task = { t: 1 }\n",
       "import \"../app/lib/util.wendril\"\nimport Wendril.Data\n\ntype Task {\n  t: int\n}\n",
       "import \"lib/util.wendril\"\nimport Wendril.Data\nimport \"../types/task.wendril\"\n"
       "$t: Task = { t: 1 }\n"},
      {"a script that names it only as $Task or .Task imports nothing",
       u"type Task {\n  t: int\n}\n$Task = 1\necho $x.Task\n", "type Task {\n  t: int\n}\n",
       "$Task = 1\necho $x.Task\n"},
      {"a script with no import gets one at the start", u"type Task {\n  t: int\n}\necho Task\n",
       "type Task {\n  t: int\n}\n", "import \"../types/task.wendril\"\n\necho Task\n"},
      {"an indented declaration is dedented", u"if true {\n  type Task {\n    t: int\n  }\n}\n",
       "type Task {\n  t: int\n}\n", "if true {\n}\n"},
  };
  for (const Case& c : cases) {
    std::optional<QuickFix> fix = MoveOf(c.Text, u"Task");
    ASSERT_TRUE(fix) << c.Name;
    EXPECT_EQ(fix->MovedName, u"Task") << c.Name;
    // Checked with ASSERT because the lines below and Apply read the first file change. A failure
    // here ends the test, so later cases don't run.
    ASSERT_EQ(fix->FileChanges.size(), 1u) << c.Name;
    EXPECT_EQ(fix->FileChanges[0].Kind, FileChangeKind::Create) << c.Name;
    EXPECT_EQ(fix->FileChanges[0].Path, u"/p/types/task.wendril") << c.Name;
    const Moved moved = Apply(c.Text, *fix);
    EXPECT_EQ(moved.Contents, c.Contents) << c.Name;
    EXPECT_EQ(moved.Rest, c.Rest) << c.Name;
  }
}

TEST(DeclarationMoveTest, TheDocumentsEditsCanTravelAsAFileChange) {
  const std::u16string text = u"type Task {\n  t: int\n}\necho 1\n";
  auto source = std::make_shared<const Syntax::SourceText>(text);
  MarkupDocument document = Syntax::CodeParser::Parse(source);
  // The false keeps the script's edits out of Changes, which then holds just the extra change
  // passed last: a zero-length span at 0, so an insertion of x at the start.
  std::optional<QuickFix> fix = DeclarationMove::Fix(
      u"Move Task", u"/p/a.wendril", *source, document, *Declared(document, u"Task"),
      u"/p/types/task.wendril", false, {Syntax::TextChange{{0, 0}, u"x"}});
  ASSERT_TRUE(fix);
  ASSERT_EQ(fix->FileChanges.size(), 2u);
  EXPECT_EQ(fix->FileChanges[1].Kind, FileChangeKind::Edit);
  EXPECT_EQ(fix->FileChanges[1].Path, u"/p/a.wendril");
  ASSERT_EQ(fix->Changes.size(), 1u);
  EXPECT_EQ(fix->Changes[0].NewText, u"x");
}

// A script in markup form gives no fix and no import change. The code-form script below could be
// moved, so there the absent path, first the script's and then the target's, is what rules the fix
// out.
TEST(DeclarationMoveTest, NoFixWithoutACodeFormPathOrName) {
  const std::u16string xml = u"<wendril><type name=\"Task\" fields=\"t: int\"/></wendril>";
  auto source = std::make_shared<const Syntax::SourceText>(xml);
  MarkupDocument document = Syntax::MarkupParser::Parse(source, Syntax::DocumentKind::Script);
  EXPECT_FALSE(DeclarationMove::Fix(u"Move", u"/p/a.wd.xml", *source, document,
                                    *Declared(document, u"Task"), u"/p/types/task.wd.xml", true));
  EXPECT_FALSE(DeclarationMove::ImportChange(document, u"types/task.wd.xml"));

  const std::u16string code = u"type Task {\n  t: int\n}\n";
  auto code_source = std::make_shared<const Syntax::SourceText>(code);
  MarkupDocument parsed = Syntax::CodeParser::Parse(code_source);
  const MarkupElement& task = *Declared(parsed, u"Task");
  EXPECT_FALSE(DeclarationMove::Fix(u"Move", std::nullopt, *code_source, parsed, task,
                                    u"/p/types/task.wendril", true));
  EXPECT_FALSE(DeclarationMove::Fix(u"Move", u"/p/a.wendril", *code_source, parsed, task,
                                    std::nullopt, true));
}

TEST(DeclarationMoveTest, FolderByKindAndDedent) {
  MarkupElement element;
  for (const auto& [name, folder] :
       std::vector<std::pair<std::u16string, std::u16string>>{{u"model", u"models"},
                                                              {u"Wendril.Model", u"models"},
                                                              {u"error", u"errors"},
                                                              {u"enum", u"types"},
                                                              {u"type", u"types"}}) {
    // Only the name is set, so the folder follows from that alone; the short and the qualified
    // model names lead to the same one.
    element.Name = name;
    EXPECT_EQ(DeclarationMove::Folder(element), folder) << N(name);
  }
  // A line loses at most the given indent: with two spaces, the four before b become two, and the
  // single one before c goes.
  EXPECT_EQ(DeclarationMove::Dedent(u"  a\n    b\n c", u"  "), u"a\n  b\nc");
  EXPECT_EQ(DeclarationMove::Dedent(u"  a", u""), u"  a");
  EXPECT_TRUE(DeclarationMove::IsBlankLineBefore(u"x", 0));
  // Offset 4 is b, and the line above it holds a single space, which counts as blank. The start of
  // the text counts as well, as the check above shows.
  EXPECT_TRUE(DeclarationMove::IsBlankLineBefore(u"a\n \nb", 4));
  EXPECT_FALSE(DeclarationMove::IsBlankLineBefore(u"a\nb", 2));
  // An offset past the end is taken as the end: the text has 5 characters, and its last line
  // starts at 3, after the line break at 2.
  EXPECT_EQ(DeclarationMove::LineStart(u"ab\ncd", 99), 3);
}

}  // namespace
}  // namespace Wendril::Language
