/*
 * Builds the quick fix that moves a declaration out of a code document into a new file. Fix cuts
 * the declaration and the doc comment above it from the text, writes both with the document's
 * imports into the contents of the new file, and adds an import to the old document when the name
 * is still mentioned there. Everything is worked out on text and paths alone: the result is a list
 * of changes, and no file is read or written. All edits of the document use offsets into its text
 * as it was before the fix, so none is shifted by another.
 */
#include "Wendril.Language/Analysis/DeclarationMove.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "Wendril.Syntax/Markup/MarkupDocument.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/SourceText.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Trimming.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Language {

using Syntax::FileChange;
using Syntax::FileChangeKind;
using Syntax::MarkupDocument;
using Syntax::MarkupElement;
using Syntax::QuickFix;
using Syntax::TextChange;
using Syntax::TextSpan;

namespace {

bool IsSpaceOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

// The first element among the top nodes; imports are looked for among its direct children. Null
// when the document has no element.
const MarkupElement* RootOf(const MarkupDocument& markup) {
  for (const auto& node : markup.Nodes) {
    if (const MarkupElement* root = Syntax::AsElement(node.get())) return root;
  }
  return nullptr;
}

std::filesystem::path PathOf(std::u16string_view text) {
  return std::filesystem::path(Syntax::Utf8::Encode(text));
}

// The line [start, its line feed) holds only spaces, tabs and carriage returns.
bool IsBlankLineAt(std::u16string_view text, std::size_t start) {
  // A last line without a line feed is not blank by this test, so a caller that gets true can
  // count on finding the feed.
  std::size_t at = start;
  while (at < text.size() && (IsSpaceOrTab(text[at]) || text[at] == u'\r')) ++at;
  return at < text.size() && text[at] == u'\n';
}

// Whether `name` stands on its own somewhere in the text: not after a word
// character, "$", "@" or ".", and not running on into a word.
bool MentionsName(std::u16string_view text, std::u16string_view name) {
  using Syntax::CharClass::IsIdentifierChar;
  // Searches the plain text, so a mention in a comment or a string counts too. For the name User,
  // "User[]" is a mention, while "MyUser", "x.User" and "Users" are not. The name must not be
  // empty, as its last character is read below.
  for (std::size_t at = text.find(name); at != std::u16string_view::npos;
       at = text.find(name, at + 1)) {
    if (at > 0) {
      const char16_t before = text[at - 1];
      if (IsIdentifierChar(before) || before == u'$' || before == u'@' || before == u'.') continue;
    }
    const std::size_t end = at + name.size();
    if (IsIdentifierChar(name.back()) && end < text.size() && IsIdentifierChar(text[end])) continue;
    return true;
  }
  return false;
}

// The lines the new file starts with: the script's imports, their paths seen
// from the new file's folder, without the new file itself and without repeats.
std::vector<std::u16string> MovedImports(std::u16string_view text, const MarkupDocument& markup,
                                         std::u16string_view document_folder,
                                         std::u16string_view target_path) {
  std::vector<std::u16string> lines;
  const MarkupElement* root = RootOf(markup);
  if (!root) return lines;
  const std::u16string target_folder = DeclarationMove::FolderOf(target_path);
  const std::filesystem::path target = PathOf(target_path).lexically_normal();
  std::unordered_set<std::u16string> seen;
  for (const MarkupElement* child : root->ChildElements()) {
    if (child->Name != u"import") continue;
    std::u16string line;
    // A package import doesn't depend on the folder, so it is written anew from the package name
    // alone.
    if (const std::u16string_view* package = child->GetAttributeValue(u"package")) {
      line = u"import " + std::u16string(Syntax::Trimming::Trim(*package));
    } else if (const std::u16string_view* written = child->GetAttributeValue(u"path")) {
      const std::u16string path(Syntax::Trimming::Trim(*written));
      // A path with a brace in it is left out, as it can't be resolved as a plain path.
      if (path.find(u'{') != std::u16string::npos) continue;
      const std::filesystem::path full =
          (PathOf(document_folder) / PathOf(path)).lexically_normal();
      // The old document may already import the target path; carried over, that line would make
      // the new file import itself.
      if (full == target) continue;
      // The import's own source text is kept and only its path is swapped, so whatever else the
      // line says moves along. For a document in app and a target in app/types, "lib/a" becomes
      // "../lib/a".
      line = std::u16string(
          Syntax::Trimming::Trim(text.substr(static_cast<std::size_t>(child->Span.Start),
                                             static_cast<std::size_t>(child->Span.Length))));
      const std::u16string moved =
          u"\"" + DeclarationMove::Relative(Syntax::Utf8::Decode(full.string()), target_folder) +
          u"\"";
      bool replaced = false;
      // The path may stand in either kind of quote, and the new one gets double quotes. If it is
      // found in neither, the import is dropped, as its old path would be read from the wrong
      // folder.
      for (const char16_t quote : {u'"', u'\''}) {
        const std::u16string quoted = quote + std::u16string(*written) + quote;
        if (const std::size_t at = line.find(quoted); at != std::u16string::npos) {
          line.replace(at, quoted.size(), moved);
          replaced = true;
          break;
        }
      }
      if (!replaced) continue;
    } else {
      continue;
    }
    // Compared after the rewrite, so "lib/a" and "./lib/a" from the same folder come out as one
    // line.
    if (seen.insert(line).second) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

// Gives none when the document isn't in code form, either path is missing or the declaration has
// no name. The moved text and the removed range are kept apart: the range also takes in line ends
// and blank lines that the new file shouldn't get.
std::optional<QuickFix> DeclarationMove::Fix(
    std::u16string title, std::optional<std::u16string_view> document_path,
    const Syntax::SourceText& source, const MarkupDocument& markup, const MarkupElement& element,
    std::optional<std::u16string_view> target_path, bool edits_in_changes,
    std::vector<TextChange> extra_changes) {
  if (markup.Syntax != Syntax::SourceSyntax::Code || !document_path || !target_path) {
    return std::nullopt;
  }
  const std::u16string_view* written = element.GetAttributeValue(u"name");
  std::u16string_view name = written ? Syntax::Trimming::Trim(*written) : std::u16string_view();
  if (name.starts_with(u'$')) name.remove_prefix(1);
  // Without a name there is nothing to search the remaining text for, and MentionsName needs at
  // least one character.
  if (name.empty()) return std::nullopt;

  const std::u16string_view text = source.Text();
  const int32_t length = static_cast<int32_t>(text.size());
  const int32_t element_end = std::min(element.Span.End(), length);
  // A doc comment moves with its declaration.
  int32_t block_start = LineStart(text, element.Span.Start);
  // Climbs line by line for as long as the line above starts with three slashes. Any other line
  // ends the comment, a blank one included.
  while (block_start > 0) {
    const int32_t above = LineStart(text, block_start - 1);
    const std::u16string_view line = Syntax::Trimming::TrimStart(text.substr(
        static_cast<std::size_t>(above), static_cast<std::size_t>(block_start - above)));
    if (!line.starts_with(u"///")) break;
    block_start = above;
  }
  int32_t removal_start = block_start;
  // Takes the spaces after the declaration and one line end, LF or CRLF, so that no empty line is
  // left in its place. Other text on the same line stops it and stays.
  int32_t removal_end = element_end;
  while (removal_end < length && IsSpaceOrTab(text[removal_end])) ++removal_end;
  if (removal_end < length && text[removal_end] == u'\r') ++removal_end;
  if (removal_end < length && text[removal_end] == u'\n') ++removal_end;
  // One blank line stays between the neighbours.
  if (IsBlankLineAt(text, static_cast<std::size_t>(removal_end)) &&
      (block_start == 0 || IsBlankLineBefore(text, block_start))) {
    // Blank lines on both sides would leave two in a row after the cut, so the one below goes as
    // well. The search can't fail, since the test above has just seen the line feed.
    removal_end = static_cast<int32_t>(text.find(u'\n', static_cast<std::size_t>(removal_end))) + 1;
  }
  // When only white space follows, the declaration was the last thing in the file, and the blank
  // lines above it go too: "a", a blank line and the declaration leave just "a" and its line feed.
  if (Syntax::Trimming::Trim(text.substr(static_cast<std::size_t>(removal_end))).empty()) {
    removal_end = length;
    while (removal_start > 0 && IsBlankLineBefore(text, removal_start)) {
      removal_start = LineStart(text, removal_start - 1);
    }
  }

  // The indentation is that of the block's first line, which is the doc comment's when there is
  // one.
  const std::u16string moved =
      Dedent(text.substr(static_cast<std::size_t>(block_start),
                         static_cast<std::size_t>(std::max(0, element_end - block_start))),
             Indentation(text, block_start));
  const std::u16string document_folder = FolderOf(*document_path);
  std::u16string contents;
  for (const std::u16string& line : MovedImports(text, markup, document_folder, *target_path)) {
    contents += line + u"\n";
  }
  // A blank line parts the imports from the declaration; without imports the file starts with the
  // declaration itself.
  if (!contents.empty()) contents += u"\n";
  contents += std::u16string(Syntax::Trimming::TrimEnd(moved)) + u"\n";

  std::vector<TextChange> edits{
      TextChange{TextSpan(removal_start, removal_end - removal_start), std::u16string()}};
  // The text as it will be after the cut. Searching the full text would find the name in the
  // declaration itself and add an import each time.
  const std::u16string rest =
      std::u16string(text.substr(0, static_cast<std::size_t>(removal_start))) +
      std::u16string(text.substr(static_cast<std::size_t>(removal_end)));
  if (MentionsName(rest, name)) {
    if (std::optional<TextChange> import =
            ImportChange(markup, Relative(*target_path, document_folder))) {
      edits.push_back(std::move(*import));
    }
  }

  QuickFix fix;
  fix.Title = std::move(title);
  fix.MovedName = std::u16string(name);
  // The new file comes first in the list, ahead of any edit that imports from it.
  fix.FileChanges.push_back(FileChange{
      FileChangeKind::Create, std::u16string(*target_path), {}, std::move(contents), {}});
  // Changes holds bare text edits without a path, while a FileChange names the document they
  // belong to. The caller picks the form; the extra changes go to Changes in both cases.
  if (edits_in_changes) {
    fix.Changes = std::move(edits);
  } else {
    fix.FileChanges.push_back(
        FileChange{FileChangeKind::Edit, std::u16string(*document_path), {}, {}, std::move(edits)});
  }
  for (TextChange& change : extra_changes) fix.Changes.push_back(std::move(change));
  return fix;
}

// The change has an empty span, so it inserts text and replaces none. None is returned for a
// document that isn't in code form.
std::optional<TextChange> DeclarationMove::ImportChange(const MarkupDocument& markup,
                                                        std::u16string_view relative_path) {
  if (markup.Syntax != Syntax::SourceSyntax::Code) return std::nullopt;
  const std::u16string line = u"import \"" + std::u16string(relative_path) + u"\"";
  const MarkupElement* last_import = nullptr;
  if (const MarkupElement* root = RootOf(markup)) {
    for (const MarkupElement* child : root->ChildElements()) {
      if (child->Name == u"import") last_import = child;
    }
  }
  // Goes right after the last import and brings its own line feed in front; the one that ended
  // that import's line now ends the new one.
  if (last_import) return TextChange{TextSpan(last_import->Span.End(), 0), u"\n" + line};
  // Without imports the line goes to the very start, with a blank line between it and what
  // follows.
  return TextChange{TextSpan(0, 0), line + u"\n\n"};
}

// The folder depends on the element's name alone; whatever is neither a model nor an error goes
// with the types.
std::u16string_view DeclarationMove::Folder(const MarkupElement& element) {
  if (element.Name == u"model" || element.Name == u"Model" || element.Name == u"Wendril.Model") {
    return u"models";
  }
  if (element.Name == u"error") return u"errors";
  return u"types";
}

std::u16string DeclarationMove::Relative(std::u16string_view path, std::u16string_view folder) {
  // Compares the paths as text, without touching the disk: app/types/user seen from app/pages is
  // ../types/user. When no relative form exists, as between an absolute and a relative path, the
  // path itself is used.
  const std::filesystem::path relative =
      PathOf(path).lexically_normal().lexically_relative(PathOf(folder).lexically_normal());
  std::u16string out = Syntax::Utf8::Decode(relative.empty() ? PathOf(path).generic_string()
                                                             : relative.generic_string());
  // Where a backslash is an ordinary character in file names, the generic form leaves it in place,
  // so it is turned into a slash here.
  std::replace(out.begin(), out.end(), u'\\', u'/');
  return out;
}

// A bare file name has no folder part and gives an empty text.
std::u16string DeclarationMove::FolderOf(std::u16string_view path) {
  return Syntax::Utf8::Decode(PathOf(path).parent_path().string());
}

// A line feed belongs to the line it ends: in "a\nb\n", positions 2 and 3 both give 2. Positions
// outside the text are brought to its nearest end, and 0 returns early because the search starts
// one character before the position.
int32_t DeclarationMove::LineStart(std::u16string_view text, int32_t position) {
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(0, position)), text.size());
  if (at == 0) return 0;
  const std::size_t feed = text.rfind(u'\n', at - 1);
  return feed == std::u16string_view::npos ? 0 : static_cast<int32_t>(feed + 1);
}

// Expects the start of a line and looks at the line above. The start of the text counts as having
// a blank line before it, so a loop that climbs with this must test for 0 itself, as Fix does.
bool DeclarationMove::IsBlankLineBefore(std::u16string_view text, int32_t position) {
  if (position <= 0) return true;
  const int32_t start = LineStart(text, position - 1);
  return Syntax::Trimming::Trim(text.substr(static_cast<std::size_t>(start),
                                            static_cast<std::size_t>(position - start)))
      .empty();
}

// The result is a view into the text and lives only as long as the text does.
std::u16string_view DeclarationMove::Indentation(std::u16string_view text, int32_t start) {
  std::size_t end = static_cast<std::size_t>(std::max(0, start));
  while (end < text.size() && IsSpaceOrTab(text[end])) ++end;
  return text.substr(static_cast<std::size_t>(std::max(0, start)),
                     end - static_cast<std::size_t>(std::max(0, start)));
}

std::u16string DeclarationMove::Dedent(std::u16string_view text, std::u16string_view indentation) {
  if (indentation.empty()) return std::u16string(text);
  std::u16string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find(u'\n', start);
    std::u16string_view line = text.substr(
        start, feed == std::u16string_view::npos ? std::u16string_view::npos : feed - start);
    // A line indented deeper keeps the difference: with two spaces to remove, four become two. A
    // line that doesn't start with the exact indentation, such as one using tabs instead, loses
    // all its leading white space.
    if (line.starts_with(indentation)) {
      line.remove_prefix(indentation.size());
    } else {
      line = Syntax::Trimming::TrimStart(line);
    }
    out += line;
    // A line feed is written only where the text had one, so text without one at its end doesn't
    // gain it.
    if (feed == std::u16string_view::npos) break;
    out += u'\n';
    start = feed + 1;
  }
  return out;
}

}  // namespace Wendril::Language
