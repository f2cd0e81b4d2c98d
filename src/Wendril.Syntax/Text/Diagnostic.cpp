/*
 * Turns diagnostics and file changes into one-line texts and keeps a document's problem list
 * bounded. The two ToString methods start with the word their name function gives for the enum
 * value. AddCapped relies on the list's size alone to know whether the closing note has been
 * added.
 */
#include "Wendril.Syntax/Text/Diagnostic.h"

namespace Wendril::Syntax {

std::u16string_view SeverityName(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Error:
      return u"Error";
    case DiagnosticSeverity::Warning:
      return u"Warning";
    case DiagnosticSeverity::Information:
      return u"Information";
    case DiagnosticSeverity::Hint:
      return u"Hint";
  }
  // Reached only by a number cast to the enum that matches no member.
  return u"Error";
}

std::u16string_view FileChangeKindName(FileChangeKind kind) {
  switch (kind) {
    case FileChangeKind::Create:
      return u"Create";
    case FileChangeKind::Edit:
      return u"Edit";
    case FileChangeKind::Rename:
      return u"Rename";
  }
  return u"Edit";
}

std::u16string FileChange::ToString() const {
  std::u16string out(FileChangeKindName(Kind));
  out += u' ';
  out += Path;
  if (Kind == FileChangeKind::Rename) out += u" -> " + NewPath;
  return out;
}

std::u16string Diagnostic::ToString() const {
  std::u16string out(SeverityName(Severity));
  out += u' ';
  out += Code;
  out += u' ';
  out += Span.ToU16String();
  out += u": ";
  out += Message;
  return out;
}

void Diagnostic::AddCapped(std::vector<Diagnostic>& list, Diagnostic diagnostic) {
  if (list.size() < kLimit) {
    // At 1,000 entries the next call adds the note, making 1,001; from then on neither branch
    // runs.
    list.push_back(std::move(diagnostic));
  } else if (list.size() == kLimit) {
    static_assert(kLimit == 1000, "the note names the limit");
    diagnostic.Message =
        u"There are more problems from here on; only the first 1,000 are listed. Fix these and "
        u"check again.";
    // The fixes belong to the problem whose message was just replaced.
    diagnostic.Fixes.clear();
    list.push_back(std::move(diagnostic));
  }
}

}  // namespace Wendril::Syntax
