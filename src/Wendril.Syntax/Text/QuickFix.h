// A fix offered with a diagnostic: the editor's action title and the edits
// that carry it out, in the reported text and in other files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Wendril.Syntax/Text/FileChange.h"

namespace Wendril::Syntax {

struct QuickFix {
  std::u16string Title;
  std::vector<TextChange> Changes;
  std::vector<FileChange> FileChanges;
  // The declaration's name, for a fix that moves one into a file of its own.
  std::optional<std::u16string> MovedName;

  QuickFix() = default;
  QuickFix(std::u16string title, std::vector<TextChange> changes,
           std::vector<FileChange> file_changes = {})
      : Title(std::move(title)),
        Changes(std::move(changes)),
        FileChanges(std::move(file_changes)) {}

  // The common fix: replace one span of the reported text.
  static QuickFix Replace(std::u16string title, TextSpan span, std::u16string new_text) {
    return QuickFix(std::move(title), {TextChange{span, std::move(new_text)}});
  }

  bool operator==(const QuickFix&) const = default;
};

}  // namespace Wendril::Syntax
