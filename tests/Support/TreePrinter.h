// Prints a markup document as one line per node, so that test tables can
// state whole trees and diagnostics as text.
#pragma once

#include <string>

#include "Wendril.Syntax/Markup/MarkupDocument.h"

namespace Wendril::Syntax::Testing {

// Elements: "<name> start..end" then "tag a..b", "content a..b", "end a..b" (when
//   present), "/>" for self-closing, "open" for an unclosed start tag, "wrap" for
//   a directive wrapper. Attributes on their own line: "@name" with "=", the
//   quote and the value, then the span; "short" and "live" flags.
// Text: "text" or "verbatim", the value in double quotes, the span.
// Comments: "comment" and the text in double quotes, the span.
std::string PrintTree(const MarkupDocument& document);
// One line per diagnostic: "CODE start..end message".
std::string PrintDiagnostics(const MarkupDocument& document);
std::string Narrow(std::u16string_view text);

}  // namespace Wendril::Syntax::Testing
