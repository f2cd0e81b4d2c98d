// One problem found by a parser, the analyzer, the linter or the project
// rules reader: a place, a severity, a stable code, a message already in the
// wording of the reported script's form, and quick fixes. A value.
#pragma once

#include <string>
#include <vector>

#include "Wendril.Syntax/Text/DiagnosticSeverity.h"
#include "Wendril.Syntax/Text/QuickFix.h"
#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

struct Diagnostic {
  TextSpan Span{};
  DiagnosticSeverity Severity = DiagnosticSeverity::Error;
  std::u16string Code;
  std::u16string Message;
  std::vector<QuickFix> Fixes;

  Diagnostic() = default;
  Diagnostic(TextSpan span, DiagnosticSeverity severity, std::u16string code,
             std::u16string message, std::vector<QuickFix> fixes = {})
      : Span(span),
        Severity(severity),
        Code(std::move(code)),
        Message(std::move(message)),
        Fixes(std::move(fixes)) {}

  bool operator==(const Diagnostic&) const = default;

  // "Severity CODE [start..end): message".
  std::u16string ToString() const;
};

}  // namespace Wendril::Syntax
