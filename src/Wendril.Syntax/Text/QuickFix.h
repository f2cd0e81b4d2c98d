// A fix offered with a diagnostic: the editor's action title and the edits
// that carry it out, in the reported text and in other files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Wendril.Syntax/Text/FileChange.h"
#include "Wendril.Syntax/Text/SmallList.h"

namespace Wendril::Syntax {

struct QuickFix {
  std::u16string Title;
  // Most fixes make one change: it is kept in place.
  SmallList<TextChange> Changes;
  std::vector<FileChange> FileChanges;
  // The declaration's name, for a fix that moves one into a file of its own.
  std::optional<std::u16string> MovedName;

  QuickFix() = default;
  QuickFix(std::u16string title, std::vector<TextChange> changes,
           std::vector<FileChange> file_changes = {})
      : Title(std::move(title)),
        Changes(std::move(changes)),
        FileChanges(std::move(file_changes)) {}

  // The common fix, one change moved in: a braced list of one change would be
  // copied out of it, its text allocated and freed once more.
  QuickFix(std::u16string title, TextChange change) : Title(std::move(title)) {
    Changes.emplace_back(std::move(change));
  }

  // The common fix: replace one span of the reported text.
  static QuickFix Replace(std::u16string title, TextSpan span, std::u16string new_text) {
    return QuickFix(std::move(title), TextChange{span, std::move(new_text)});
  }

  bool operator==(const QuickFix&) const = default;
};

// A list of one fix, moved in (a braced list would copy the fix, its texts and changes).
inline std::vector<QuickFix> OneFix(QuickFix&& fix) {
  std::vector<QuickFix> fixes;
  fixes.push_back(std::move(fix));
  return fixes;
}

}  // namespace Wendril::Syntax
