// The quick fix that moves one top-level declaration (a type, model, enum,
// error type...) out of a code-form script into a file of its own: the new
// file gets the script's imports it can still reach, and the script imports
// the new file when it still uses the name. Stateless; every call builds a
// new fix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/QuickFix.h"

namespace Wendril::Syntax {
class MarkupDocument;
class MarkupElement;
class SourceText;
}  // namespace Wendril::Syntax

namespace Wendril::Language {

class DeclarationMove {
 public:
  // None for an XML-form document, a missing path or a declaration without a
  // name. With `edits_in_changes` the document's own edits lead `Changes`;
  // otherwise they travel as an Edit of the document among the file changes.
  static std::optional<Syntax::QuickFix> Fix(
      std::u16string title, std::optional<std::u16string_view> document_path,
      const Syntax::SourceText& source, const Syntax::MarkupDocument& markup,
      const Syntax::MarkupElement& element, std::optional<std::u16string_view> target_path,
      bool edits_in_changes, std::vector<Syntax::TextChange> extra_changes = {});
  // The edit that adds `import "relative_path"` to a code-form script: after
  // its last top-level import, else at the start before a blank line.
  static std::optional<Syntax::TextChange> ImportChange(const Syntax::MarkupDocument& markup,
                                                        std::u16string_view relative_path);
  // The project folder a declaration of that element kind goes in.
  static std::u16string_view Folder(const Syntax::MarkupElement& element);

  // The path of `path` seen from `folder`, with "/" separators.
  static std::u16string Relative(std::u16string_view path, std::u16string_view folder);
  // The folder part of a path.
  static std::u16string FolderOf(std::u16string_view path);

  static int32_t LineStart(std::u16string_view text, int32_t position);
  // Whether the line that ends just before `position` is blank; true at 0.
  static bool IsBlankLineBefore(std::u16string_view text, int32_t position);
  static std::u16string_view Indentation(std::u16string_view text, int32_t start);
  static std::u16string Dedent(std::u16string_view text, std::u16string_view indentation);
};

}  // namespace Wendril::Language
