/*
 * Turns delimited or space-separated text into rows of cells, builds script lists and maps from
 * them, and writes such rows back as quoted CSV. Reading runs in one direction: a separator is
 * sniffed from the whole text, that choice picks the splitter, and the rows then become lists, or
 * maps keyed by the first row. The splitters count source lines as they go, so that errors can
 * name one. The header guess and the problem check run the same sniffing and splitting but answer
 * without throwing on malformed quotes. Nothing is shared between calls; the state lives in
 * locals.
 */
#include "Wendril.Core/Runtime/Values/Csv.h"

#include <charconv>
#include <istream>
#include <iterator>

#include "Wendril.Core/Runtime/Values/ListObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Core/Runtime/Values/WholeNumbers.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core::Csv {

namespace {

std::u16string Number(long n) { return Syntax::Utf8::Decode(std::to_string(n)); }

bool IsBlankOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

// Space-separated pieces of each line (at line feeds, a carriage return before one dropped).
std::vector<std::vector<std::u16string>> SpacePieces(std::u16string_view text,
                                                     std::vector<int>* lines) {
  std::vector<std::vector<std::u16string>> result;
  size_t start = 0;
  int line = 0;
  // Equality is let in so that empty text, or text ending in a line feed, gets one last empty row,
  // which yields no pieces and is dropped.
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view row = text.substr(start, end - start);
    if (!row.empty() && row.back() == u'\r') row.remove_suffix(1);
    ++line;
    std::vector<std::u16string> pieces;
    size_t i = 0;
    while (i < row.size()) {
      while (i < row.size() && IsBlankOrTab(row[i])) ++i;
      size_t j = i;
      while (j < row.size() && !IsBlankOrTab(row[j])) ++j;
      if (j > i) pieces.emplace_back(row.substr(i, j - i));
      i = j;
    }
    // Blank lines are counted but not stored, so `lines` has to grow in step with `result`: "1
    // 2\n\n3 4" gives two rows with line numbers 1 and 3.
    if (!pieces.empty()) {
      result.push_back(std::move(pieces));
      if (lines) lines->push_back(line);
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return result;
}

// Quoted delimited text. Returns false with the malformed line's number.
bool Delimited(std::u16string_view text, char16_t sep, std::vector<CsvRow>& rows, int& bad_line) {
  // With a tab as separator a tab is not white space, so a line of tabs alone is a row of empty
  // cells and not a blank line.
  auto is_space = [sep](char16_t c) { return c != sep && (c == u' ' || c == u'\t'); };
  auto is_break = [](char16_t c) { return c == u'\n' || c == u'\r'; };
  size_t i = 0;
  int line = 1;
  const size_t n = text.size();
  // Steps over one line break at i (CR LF counts as one).
  auto take_break = [&] {
    if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    ++i;
    ++line;
  };
  while (i < n) {
    // Lines that are empty or hold only white space are skipped.
    size_t k = i;
    while (k < n && is_space(text[k])) ++k;
    if (k >= n) break;
    if (is_break(text[k])) {
      i = k;
      take_break();
      continue;
    }
    CsvRow row;
    // Taken before the cells are read, because a quoted cell may span lines and move `line` on.
    row.Line = line;
    while (true) {
      size_t f = i;
      while (f < n && is_space(text[f])) ++f;
      // A quote opens a quoted cell only as the first thing after white space; further into a cell
      // it is an ordinary character, so ab"c is read as it stands.
      if (f < n && text[f] == u'"') {
        // An unclosed quote runs to the end of the text, so the line where it opened is kept for
        // the error.
        int quote_line = line;
        std::u16string cell;
        i = f + 1;
        bool closed = false;
        while (i < n) {
          char16_t c = text[i];
          if (c == u'"') {
            // A doubled quote stands for one quote and leaves the cell open: "a""b" in the text
            // becomes a"b.
            if (i + 1 < n && text[i + 1] == u'"') {
              cell.push_back(u'"');
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          if (is_break(c)) {
            // Line breaks inside quotes stay in the cell unchanged. For CR LF the carriage return
            // is stored here and the line feed below, so the pair counts as one line.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
              cell.push_back(u'\r');
              ++i;
            }
            cell.push_back(text[i]);
            ++i;
            ++line;
            continue;
          }
          cell.push_back(c);
          ++i;
        }
        if (!closed) {
          bad_line = quote_line;
          return false;
        }
        while (i < n && is_space(text[i])) ++i;
        // After the closing quote and any white space only a separator, a line break or the end
        // may follow; "a"b is malformed.
        if (i < n && text[i] != sep && !is_break(text[i])) {
          bad_line = line;
          return false;
        }
        row.Cells.push_back(std::move(cell));
      } else {
        // Starts at `i`, not `f`: an unquoted cell keeps its leading and trailing white space.
        size_t j = i;
        while (j < n && text[j] != sep && !is_break(text[j])) ++j;
        row.Cells.emplace_back(text.substr(i, j - i));
        i = j;
      }
      // Going round again after a separator, even at the end of the text, is what gives "a," its
      // second, empty cell.
      if (i < n && text[i] == sep) {
        ++i;
        continue;
      }
      break;
    }
    rows.push_back(std::move(row));
    if (i < n) take_break();
  }
  return true;
}

std::u16string Trim(std::u16string_view t) {
  size_t b = 0;
  size_t e = t.size();
  while (b < e && Syntax::CharClass::IsWhiteSpace(t[b])) ++b;
  while (e > b && Syntax::CharClass::IsWhiteSpace(t[e - 1])) --e;
  return std::u16string(t.substr(b, e - b));
}

bool IsBlank(std::u16string_view t) { return Trim(t).empty(); }

std::u16string Quoted(std::u16string_view cell) {
  std::u16string out = u"\"";
  for (char16_t c : cell) {
    if (c == u'"') out.push_back(u'"');
    out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

// Compares each pair, which suits short header rows. An empty list passes, so a caller that needs
// at least one header has to check that itself.
bool Unique(const std::vector<std::u16string>& headers) {
  for (size_t i = 0; i < headers.size(); ++i) {
    if (headers[i].empty()) return false;
    for (size_t j = i + 1; j < headers.size(); ++j)
      if (headers[i] == headers[j]) return false;
  }
  return true;
}

}  // namespace

// The first of comma, tab and semicolon found anywhere wins, even inside quotes. Space is chosen
// only for columns of numbers: pieces after the first line must all be numbers, while the first
// line may hold names. So "x y\n1 2" gives a space, but "x y\nfoo 2" gives a comma.
std::u16string Separator(std::u16string_view text) {
  if (text.empty() || text.find(u',') != std::u16string_view::npos) return u",";
  if (text.find(u'\t') != std::u16string_view::npos) return u"\t";
  if (text.find(u';') != std::u16string_view::npos) return u";";
  auto lines = SpacePieces(text, nullptr);
  for (size_t l = 1; l < lines.size(); ++l)
    for (const auto& piece : lines[l])
      if (!IsNumber(piece)) return u",";
  // A lone line has no numbers below it to confirm the layout, so it must itself be two or more
  // numbers: "1 2" splits at the space, "hello world" stays one cell.
  if (lines.size() <= 1) {
    if (lines.empty()) return u",";
    for (const auto& piece : lines[0])
      if (!IsNumber(piece)) return u",";
    return lines[0].size() > 1 ? u" " : u",";
  }
  // One piece on every line is a single column, which needs no space splitting.
  for (const auto& pieces : lines)
    if (pieces.size() > 1) return u" ";
  return u",";
}

std::vector<CsvRow> Lines(const CallContext* context, std::u16string_view text) {
  std::u16string sep = Separator(text);
  std::vector<CsvRow> rows;
  if (sep == u" ") {
    std::vector<int> lines;
    auto pieces = SpacePieces(text, &lines);
    for (size_t i = 0; i < pieces.size(); ++i)
      rows.push_back(CsvRow{std::move(pieces[i]), lines[i]});
    return rows;
  }
  int bad = 1;
  if (!Delimited(text, sep[0], rows, bad))
    throw Fail(context, u"Malformed CSV near line " + Number(bad) + u".");
  return rows;
}

// Malformed text counts as having a header and text without rows does not. Cells are trimmed
// before the test, and an empty cell is not a number, so "1,,3" is taken for a header.
bool HasHeader(std::u16string_view text) {
  std::vector<CsvRow> rows;
  try {
    rows = Lines(nullptr, text);
  } catch (const WendrilException&) {
    return true;
  }
  if (rows.empty()) return false;
  for (const auto& cell : rows[0].Cells)
    if (!IsNumber(Trim(cell))) return true;
  return false;
}

// A leading zero must stand alone before the point or the end, so codes such as "007" are not
// numbers and keep their zeros as text. "-0" and "0.50" pass; "1." and ".5" do not.
bool IsNumber(std::u16string_view t) {
  size_t i = 0;
  if (i < t.size() && t[i] == u'-') ++i;
  if (i >= t.size() || !Syntax::CharClass::IsAsciiDigit(t[i])) return false;
  if (t[i] == u'0') {
    ++i;
  } else {
    while (i < t.size() && Syntax::CharClass::IsAsciiDigit(t[i])) ++i;
  }
  if (i == t.size()) return true;
  if (t[i] != u'.') return false;
  ++i;
  if (i >= t.size()) return false;
  while (i < t.size() && Syntax::CharClass::IsAsciiDigit(t[i])) ++i;
  return i == t.size();
}

Value Cell(std::u16string_view text, bool numbers) {
  if (!numbers || !IsNumber(text)) return Value::Text(text);
  // Digits without a point go to the whole-number parser first; what it declines is read as a
  // double like the rest.
  if (text.find(u'.') == std::u16string_view::npos) {
    Value big;
    if (WholeNumbers::TryParseBig(text, big)) return big;
  }
  // Narrowing each unit to a char loses nothing, since `IsNumber` let through only digits, a minus
  // and a point.
  std::string ascii(text.begin(), text.end());
  double d = 0;
  std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
  return Value::Number(d);
}

// Sets `line` to 1 even when there is no problem. Space-separated text has no quoting to break, so
// it passes without being split.
std::optional<std::u16string> Problem(std::u16string_view text, int& line) {
  line = 1;
  if (IsBlank(text)) return u"it has no lines";
  std::u16string sep = Separator(text);
  if (sep == u" ") return std::nullopt;
  std::vector<CsvRow> rows;
  int bad = 1;
  if (Delimited(text, sep[0], rows, bad)) return std::nullopt;
  line = bad < 1 ? 1 : bad;
  return u"it is malformed CSV near line " + Number(line);
}

WendrilException Fail(const CallContext* context, std::u16string message) {
  (void)context;
  return WendrilException(std::move(message), u"Format");
}

Value Read(const CallContext* context, std::istream& reader, bool header, bool numbers) {
  // The whole stream is read before decoding, so no multi-byte sequence is cut in two.
  std::string bytes((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  return ReadText(context, Syntax::Utf8::Decode(bytes), header, numbers);
}

Value ReadText(const CallContext* context, std::u16string_view text, bool header, bool numbers) {
  std::vector<CsvRow> rows = Lines(context, text);
  auto result = ListObject::Make();
  size_t first = 0;
  if (header && !rows.empty()) {
    const std::vector<std::u16string>& headers = rows[0].Cells;
    if (!Unique(headers)) throw Fail(context, u"CSV headers must be nonempty and unique.");
    first = 1;
    // Key values are made once and used for the maps of all rows.
    std::vector<Value> keys;
    keys.reserve(headers.size());
    for (const auto& h : headers) keys.push_back(Value::Text(h));
    for (size_t r = 1; r < rows.size(); ++r) {
      const CsvRow& row = rows[r];
      // Short and long rows are both refused, which also keeps the cell index below within range.
      if (row.Cells.size() != headers.size())
        throw Fail(context, u"CSV row on line " + Number(row.Line) + u" has " +
                                Number(static_cast<long>(row.Cells.size())) +
                                u" fields and the header has " +
                                Number(static_cast<long>(headers.size())) + u".");
      auto map = MapObject::Make();
      for (size_t c = 0; c < headers.size(); ++c) map->Set(keys[c], Cell(row.Cells[c], numbers));
      result->Append(Value::Object(std::move(map)));
    }
    return Value::Object(std::move(result));
  }
  for (size_t r = first; r < rows.size(); ++r) {
    std::vector<Value> cells;
    for (const auto& c : rows[r].Cells) cells.push_back(Cell(c, numbers));
    result->Append(Value::Object(ListObject::Make(std::move(cells))));
  }
  return Value::Object(std::move(result));
}

std::u16string Write(const CallContext* context, const Value& rows_value,
                     const Value& headers_value) {
  (void)context;
  const Value& rows = Values::Unwrap(rows_value);
  // A value that is not a list counts as no rows, so at most a header line is written.
  size_t count = rows.IsList() ? Values::ListCount(rows) : 0;
  std::optional<std::vector<std::u16string>> headers;
  const Value& given = Values::Unwrap(headers_value);
  if (given.IsList()) {
    headers.emplace();
    for (size_t i = 0; i < Values::ListCount(given); ++i)
      headers->push_back(Values::ToStr(Values::ListAt(given, i)));
  } else if (count > 0) {
    // Kept in a local because `row` is only a reference and may point into it.
    Value first = Values::ListAt(rows, 0);
    const Value& row = Values::Unwrap(first);
    if (row.IsMap()) {
      headers.emplace();
      for (const Value& key : row.As<MapObject>()->Keys())
        headers->push_back(std::u16string(key.TextView()));
    }
  }
  // This also refuses an empty header list, which `Unique` accepts, such as the one a first row
  // without keys gives.
  if (headers && (headers->empty() || !Unique(*headers)))
    throw WendrilException(u"CSV headers must be nonempty and unique.", u"Argument");
  std::u16string out;
  auto write_line = [&out](const std::vector<std::u16string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out.push_back(u',');
      out += Quoted(cells[i]);
    }
    out += u"\r\n";
  };
  if (headers) write_line(*headers);
  for (size_t r = 0; r < count; ++r) {
    Value item = Values::ListAt(rows, r);
    const Value& row = Values::Unwrap(item);
    std::vector<std::u16string> cells;
    // Cells follow the header's order, not the map's. A missing key gives an empty cell, and keys
    // outside the header are left out.
    if (row.IsMap() && headers) {
      auto* map = row.As<MapObject>();
      for (const auto& h : *headers) {
        Value cell;
        cells.push_back(map->TryGet(h, cell) ? Values::ToStr(cell) : std::u16string());
      }
    } else if (row.IsList() && (!headers || Values::ListCount(row) == headers->size())) {
      for (size_t i = 0; i < Values::ListCount(row); ++i)
        cells.push_back(Values::ToStr(Values::ListAt(row, i)));
    } else {
      // Reached by a list whose width differs from the header, by a value that is neither map nor
      // list, and by a map when there is no header, as when the first row was a list.
      throw WendrilException(u"Each CSV row must match the header or be a list of cells.",
                             u"Argument");
    }
    write_line(cells);
  }
  return out;
}

}  // namespace Wendril::Core::Csv
