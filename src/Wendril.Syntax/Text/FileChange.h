// Edits a quick fix makes: a replacement inside the reported text
// (TextChange) and an action on another file (FileChange). Both are values
// built by whoever offers the fix and applied by the editor or check --fix.
#pragma once

#include <string>
#include <vector>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

struct TextChange {
  // Length 0 inserts.
  TextSpan Span{};
  std::u16string NewText;

  bool operator==(const TextChange&) const = default;
};

enum class FileChangeKind { Create = 0, Edit = 1, Rename = 2 };

std::u16string_view FileChangeKindName(FileChangeKind kind);

// Only the members the kind uses are set: Contents for Create, Changes for
// Edit, NewPath for Rename.
struct FileChange {
  FileChangeKind Kind = FileChangeKind::Edit;
  std::u16string Path;
  std::u16string NewPath;
  std::u16string Contents;
  std::vector<TextChange> Changes;

  bool operator==(const FileChange&) const = default;

  // "Kind path", and " -> new path" for a Rename only.
  std::u16string ToString() const;
};

}  // namespace Wendril::Syntax
