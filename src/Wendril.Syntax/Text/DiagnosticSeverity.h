// How serious a diagnostic is. The values are exchanged with editors as they
// are, so they never change.
#pragma once

#include <string_view>

namespace Wendril::Syntax {

enum class DiagnosticSeverity { Error = 1, Warning = 2, Information = 3, Hint = 4 };

// "Error", "Warning", "Information" or "Hint".
std::u16string_view SeverityName(DiagnosticSeverity severity);

}  // namespace Wendril::Syntax
