// One problem found by a parser, the analyzer, the linter or the project
// rules reader: a place, a severity, a stable code, a message already in the
// wording of the reported script's form, and quick fixes. A value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Wendril.Syntax/Text/DiagnosticSeverity.h"
#include "Wendril.Syntax/Text/QuickFix.h"
#include "Wendril.Syntax/Text/SmallList.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

struct Diagnostic {
  TextSpan Span{};
  DiagnosticSeverity Severity = DiagnosticSeverity::Error;
  std::u16string Code;
  std::u16string Message;
  // Most reports offer one fix: it is kept in place.
  SmallList<QuickFix> Fixes;
  // Set on the warnings a strict file turns into errors: lint settings never
  // change such a diagnostic's severity.
  bool Strict = false;

  Diagnostic() = default;
  Diagnostic(TextSpan span, DiagnosticSeverity severity, std::u16string code,
             std::u16string message, SmallList<QuickFix> fixes = {})
      : Span(span),
        Severity(severity),
        Code(std::move(code)),
        Message(std::move(message)),
        Fixes(std::move(fixes)) {}
  // One fix, moved in: a braced list of one would copy it.
  Diagnostic(TextSpan span, DiagnosticSeverity severity, std::u16string code,
             std::u16string message, QuickFix fix)
      : Span(span),
        Severity(severity),
        Code(std::move(code)),
        Message(std::move(message)),
        Fixes(std::move(fix)) {}

  bool operator==(const Diagnostic&) const = default;

  // "Severity CODE [start..end): message".
  std::u16string ToString() const;

  // A document lists at most this many problems. One typo can start
  // thousands (every block after it left open); past the first thousand they
  // tell a person nothing more and only cost the editor and the checker.
  static constexpr std::size_t kLimit = 1000;
  // Adds the diagnostic to a document's list while the list has room. The
  // first one past the limit becomes one closing note, at its place and with
  // its code and severity, saying that more were left out; later ones are
  // dropped. Cutting the list back (a parser's retry) cuts the note too.
  static void AddCapped(std::vector<Diagnostic>& list, Diagnostic diagnostic);
};

}  // namespace Wendril::Syntax
