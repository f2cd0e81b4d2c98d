// CSV in and out: sniffing the separator, splitting text into rows (quoted delimited text, or
// space-separated columns of numbers), guessing a header, and reading rows into script values
// or writing them with every cell quoted. Conversions, `read_csv` and the analyzer use it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class CallContext;
class WendrilException;

// One row as read: its cell texts and the 1-based line it began on.
struct CsvRow {
  std::vector<std::u16string> Cells;
  int Line = 1;
};

namespace Csv {

// ",", "\t", ";" or " ".
std::u16string Separator(std::u16string_view text);
// The rows of a text; raises the `Format` error "Malformed CSV near line N." on a bad quote.
std::vector<CsvRow> Lines(const CallContext* context, std::u16string_view text);
// Whether the first row is a header: not when all its cells are numbers.
bool HasHeader(std::u16string_view text);
// -?(0|[1-9][0-9]*)(\.[0-9]+)?
bool IsNumber(std::u16string_view text);
// The cell's text, or its number when numbers are wanted and it is one.
Value Cell(std::u16string_view text, bool numbers);
// Why the text is not valid CSV (with the line), or none.
std::optional<std::u16string> Problem(std::u16string_view text, int& line);
// A `Format` error with the message, not raised.
WendrilException Fail(const CallContext* context, std::u16string message);
// The rows as a list of maps (with a header) or of lists.
Value Read(const CallContext* context, std::istream& reader, bool header, bool numbers);
Value ReadText(const CallContext* context, std::u16string_view text, bool header, bool numbers);
// CSV text of a list of rows (maps or lists); `headers` is a list of texts or null.
std::u16string Write(const CallContext* context, const Value& rows, const Value& headers);

}  // namespace Csv

}  // namespace Wendril::Core
