/*
 * Lays out a command's terminal output and sends it to one TextWriter. The constructor settles
 * what the layout depends on: whether styling is on and how many columns there are. With styling
 * off, text also isn't wrapped, bracketed names aren't highlighted and the screen isn't cleared.
 * Labels and tables are built as one string with plain line feeds and leave through WriteBlock,
 * which puts in the writer's own line ending; single lines go through WriteLine.
 */
#include "Wendril.Core/Output/CliOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Output {
namespace {

constexpr int kMinWidth = 40;
// Below this a wrapped line would hold hardly a word, so text stays whole.
constexpr int kMinWrapWidth = 20;
constexpr std::u16string_view kDim = u"90";

// COLUMNS as a whole number: blanks around it and a sign allowed.
std::optional<int> ParseColumns(const std::string& text) {
  size_t start = 0, end = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  // from_chars accepts a minus sign but not a plus, so the plus is skipped by hand.
  if (start < end && text[start] == '+') ++start;
  int value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + end;
  if (first == last) return std::nullopt;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The whole text must be used up: 80x stops at the x and gives none, as does a number too large
  // for an int.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

std::u16string Repeat(std::u16string_view piece, int times) {
  std::u16string out;
  for (int i = 0; i < times; ++i) out.append(piece);
  return out;
}

std::u16string TrimEnd(std::u16string text) {
  while (!text.empty() && Syntax::CharClass::IsWhiteSpace(text.back())) text.pop_back();
  return text;
}

// Widens byte by byte without decoding, so it is right only for ASCII text such as the formatted
// times.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// A null writer is replaced by the shared NullWriter, so the other methods use writer_ without
// checking. Colour is settled before width because DetectWidth asks for the window's width only
// when colour is on. A width passed in wins over detection, but the minimum holds for it too: 30
// becomes 40.
CliOutput::CliOutput(TextWriter* writer, std::optional<bool> colour, std::optional<int> width)
    : writer_(writer != nullptr ? writer : &NullWriter::Instance()) {
  bool enabled = colour ? *colour : CliStyle::Supports(writer);
  style_ = CliStyle(enabled);
  int chosen = width ? *width : DetectWidth(enabled);
  width_ = std::max(chosen, kMinWidth);
}

int CliOutput::DetectWidth(bool colour) {
  return DetectWidth(colour, Console::Environment(), colour ? Console::WindowWidth() : 0);
}

// A positive COLUMNS wins, even with colour off. COLUMNS set to 0, or to something that isn't a
// number, is passed over in favour of the window width and then 80.
int CliOutput::DetectWidth(bool colour, const EnvLookup& env, int window_width) {
  if (auto columns = env("COLUMNS")) {
    if (auto value = ParseColumns(*columns); value && *value > 0) return *value;
  }
  if (colour && window_width > 0) return window_width;
  return 80;
}

bool CliOutput::ClearScreen() {
  if (!style_.Enabled) return false;
  // Clears the screen, then the scrollback, and moves the cursor to the top left.
  writer_->Write(u"\x1b[2J\x1b[3J\x1b[H");
  writer_->Flush();
  return true;
}

void CliOutput::NewLine() { writer_->WriteLine(); }

void CliOutput::Heading(std::u16string_view text) {
  writer_->WriteLine(style_.Apply(text, u"1;33"));
}

void CliOutput::Comment(std::u16string_view text) { writer_->WriteLine(style_.Apply(text, kDim)); }

void CliOutput::Label(std::u16string_view label, std::u16string_view code, std::u16string_view text,
                      bool wrap) {
  std::u16string styled_label = u" ";
  styled_label.append(label).append(u" ");
  std::u16string prefix = u"  " + style_.Apply(styled_label, code) + u" ";
  // The 5 is two leading spaces, the blank on each side of the label and the space after it. For a
  // label of 4 characters, later lines start after 9 columns, under the first line's text.
  std::u16string indent(label.size() + 5, u' ');

  std::u16string normalised;
  normalised.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops the carriage return of a CRLF pair so that lines split on the line feed alone; a lone
    // carriage return stays.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    normalised.push_back(text[i]);
  }

  std::u16string block;
  bool written = false;
  size_t start = 0;
  for (size_t line_no = 0;; ++line_no) {
    size_t end = normalised.find(u'\n', start);
    std::u16string_view line = std::u16string_view(normalised)
                                   .substr(start, end == std::u16string::npos ? end : end - start);
    // Later blank lines get no indent, so no trailing spaces are written. An empty first line
    // takes the other branch, because the label must still appear.
    if (line_no > 0 && line.empty()) {
      block.push_back(u'\n');
    } else {
      std::vector<std::u16string> pieces;
      if (wrap) {
        pieces = Wrap(line, width_ - static_cast<int>(indent.size()));
      } else {
        pieces.emplace_back(line);
      }
      for (const auto& piece : pieces) {
        block.append(written ? indent : prefix);
        written = true;
        // Highlighting follows wrapping and sees one piece at a time, so a bracketed name split
        // over two lines stays plain.
        block.append(wrap ? Highlight(piece) : piece);
        block.push_back(u'\n');
      }
    }
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  WriteBlock(block);
  writer_->Flush();
}

// Makes [name] bold, brackets included. A bracket that is followed by white space or another
// bracket, or never closed before the next opening one, is copied as it is: in [[a]] only the
// inner [a] is bold.
std::u16string CliOutput::Highlight(std::u16string_view text) const {
  if (!style_.Enabled || text.find(u'[') == std::u16string_view::npos) return std::u16string(text);
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'[' && i + 1 < text.size()) {
      char16_t first = text[i + 1];
      if (first != u'[' && first != u']' && !Syntax::CharClass::IsWhiteSpace(first)) {
        size_t j = i + 2;
        while (j < text.size() && text[j] != u'[' && text[j] != u']') ++j;
        if (j < text.size() && text[j] == u']') {
          out.append(style_.Apply(text.substr(i, j + 1 - i), u"1"));
          i = j + 1;
          continue;
        }
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

void CliOutput::TwoColumn(std::u16string_view left, std::u16string_view right) {
  // The 4 and the 1 cover the spaces around the columns and leave the last column free. At width
  // 80, with 10 and 5 visible characters, there are 60 dots and the line is 79 wide. Text too long
  // for the width still gets 2 dots, and the line runs over.
  int dots = width_ - CliStyle::VisibleWidth(left) - CliStyle::VisibleWidth(right) -
             (right.empty() ? 0 : 1) - 4;
  std::u16string line = u"  ";
  line.append(left).append(u" ").append(
      style_.Apply(std::u16string(std::max(dots, 2), u'.'), kDim));
  if (!right.empty()) line.append(u" ").append(right);
  writer_->WriteLine(line);
}

// Rounds milliseconds down, so 999.9 ms reads 999ms and never 1000ms. From one second on it shows
// seconds with one decimal, as in 1.5s, however long the task took. A negative time reads 0ms.
std::u16string CliOutput::TaskTime(std::chrono::nanoseconds elapsed) {
  double ms = std::chrono::duration<double, std::milli>(elapsed).count();
  if (ms < 1000) {
    auto whole = static_cast<long long>(std::max(0.0, std::floor(ms)));
    return Ascii(fmt::format("{}ms", whole));
  }
  return Ascii(fmt::format("{:.1f}s", ms / 1000));
}

void CliOutput::FinishTask(std::u16string_view name, bool ok, std::chrono::nanoseconds elapsed) {
  std::u16string time = TaskTime(elapsed);
  std::u16string status = ok ? style_.Apply(u"DONE", u"1;32") : style_.Apply(u"FAIL", u"1;31");
  // The 10 is the indent, the spaces between the parts, the four letters of the status and one
  // free column at the end, so lines that fit stop at the same column as TwoColumn's.
  int dots = width_ - 10 - CliStyle::VisibleWidth(name) - static_cast<int>(time.size());
  std::u16string line = u"  ";
  line.append(name).append(u" ");
  line.append(style_.Apply(std::u16string(std::max(dots, 2), u'.'), kDim));
  line.append(u" ").append(style_.Apply(time, kDim)).append(u" ").append(status);
  writer_->WriteLine(line);
}

void CliOutput::Bullets(const std::vector<std::u16string>& items) {
  for (const auto& item : items) {
    writer_->WriteLine(u"  " + style_.Apply(u"\u21C2", kDim) + u" " + item);
  }
}

void CliOutput::Definitions(const std::vector<std::pair<std::u16string, std::u16string>>& pairs,
                            int indent, std::optional<int> term_width) {
  if (pairs.empty()) return;
  int width = 0;
  if (term_width) {
    width = *term_width;
  } else {
    for (const auto& [term, _] : pairs) width = std::max(width, CliStyle::VisibleWidth(term));
  }
  // Wrapped description lines start under the first one: with an indent of 2 and terms 10 wide
  // that is after 14 columns, which leaves 66 of 80 for the text.
  std::u16string continuation(std::max(0, indent + width + 2), u' ');
  for (const auto& [term, description] : pairs) {
    auto pieces = Wrap(description, width_ - static_cast<int>(continuation.size()));
    std::u16string first(std::max(0, indent), u' ');
    first.append(CliStyle::Pad(style_.Apply(term, u"32"), width)).append(u"  ");
    first.append(pieces.empty() ? u"" : pieces[0]);
    // With an empty description the padding after the term would be left at the end of the line,
    // so it is trimmed.
    writer_->WriteLine(TrimEnd(std::move(first)));
    for (size_t i = 1; i < pieces.size(); ++i) writer_->WriteLine(continuation + pieces[i]);
  }
}

// Breaks text at spaces into lines of at most width visible columns. It returns the text whole, as
// one line, when styling is off, the width is under the minimum or the text already fits. There is
// at least one line in the result, even for empty text. A word longer than the width is not cut
// but gets a line of its own.
std::vector<std::u16string> CliOutput::Wrap(std::u16string_view text, int width) const {
  std::vector<std::u16string> lines;
  if (!style_.Enabled || width < kMinWrapWidth || CliStyle::VisibleWidth(text) <= width) {
    lines.emplace_back(text);
    return lines;
  }
  std::u16string current;
  int current_width = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find(u' ', start);
    std::u16string_view word = text.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    int word_width = CliStyle::VisibleWidth(word);
    if (current.empty()) {
      // Leading empty pieces add nothing, so a new line never starts with spaces.
      current.append(word);
      current_width = word_width;
    } else if (width < current_width + word_width + 1) {
      lines.push_back(std::move(current));
      current.assign(word);
      current_width = word_width;
    } else {
      current.push_back(u' ');
      current.append(word);
      current_width += word_width + 1;
    }
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  lines.push_back(std::move(current));
  return lines;
}

// Returns the table as text with plain line feeds, so the caller must still convert line endings,
// as Table does through WriteBlock. The longest row or the headers set the number of columns, and
// shorter rows get blank cells. Null headers leave out the header row and the rule under it.
std::u16string CliOutput::RenderTable(const std::vector<std::u16string>* headers,
                                      const std::vector<std::vector<std::u16string>>& rows,
                                      const std::vector<CliAlign>* aligns) const {
  size_t columns = headers ? headers->size() : 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  // Keeps a cell on one line: a CRLF pair, a lone carriage return and a line feed each become one
  // space. Measuring and drawing both go through here, so the widths match what is drawn.
  auto cell = [](const std::vector<std::u16string>& row, size_t i) {
    std::u16string text = i < row.size() ? row[i] : std::u16string();
    std::u16string out;
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') continue;
      out.push_back(text[k] == u'\r' || text[k] == u'\n' ? u' ' : text[k]);
    }
    return out;
  };
  std::vector<int> widths(columns, 0);
  auto measure = [&](const std::vector<std::u16string>& row) {
    for (size_t i = 0; i < columns; ++i)
      widths[i] = std::max(widths[i], CliStyle::VisibleWidth(cell(row, i)));
  };
  if (headers) measure(*headers);
  for (const auto& row : rows) measure(row);

  auto border = [&](std::u16string_view left, std::u16string_view mid, std::u16string_view right) {
    std::u16string line(left);
    for (size_t i = 0; i < columns; ++i) {
      if (i > 0) line.append(mid);
      // The 2 extra dashes match the space row_line puts on each side of a cell; change both
      // together or the corners drift from the bars.
      line.append(Repeat(u"\u2500", widths[i] + 2));
    }
    line.append(right);
    return u"  " + style_.Apply(line, kDim) + u"\n";
  };
  std::u16string bar = style_.Apply(u"\u2502", kDim);
  auto row_line = [&](const std::vector<std::u16string>& row, bool header) {
    std::u16string line = u"  " + bar;
    for (size_t i = 0; i < columns; ++i) {
      std::u16string text = cell(row, i);
      std::u16string padded;
      // Headers are padded like left-aligned cells whatever aligns says.
      if (header) {
        padded = CliStyle::Pad(style_.Apply(text, u"1;32"), widths[i]);
      } else {
        // A null or too short aligns leaves the remaining columns left-aligned.
        CliAlign align = aligns && i < aligns->size() ? (*aligns)[i] : CliAlign::Left;
        switch (align) {
          case CliAlign::Left:
            padded = CliStyle::Pad(text, widths[i]);
            break;
          case CliAlign::Right:
            padded = CliStyle::PadLeft(text, widths[i]);
            break;
          case CliAlign::Center:
            padded = CliStyle::PadBoth(text, widths[i]);
            break;
        }
      }
      line.append(u" ").append(padded).append(u" ").append(bar);
    }
    return line + u"\n";
  };

  std::u16string out = border(u"\u250C", u"\u252C", u"\u2510");
  if (headers) {
    out.append(row_line(*headers, true));
    out.append(border(u"\u251C", u"\u253C", u"\u2524"));
  }
  for (const auto& row : rows) out.append(row_line(row, false));
  out.append(border(u"\u2514", u"\u2534", u"\u2518"));
  return out;
}

void CliOutput::Table(const std::vector<std::u16string>* headers,
                      const std::vector<std::vector<std::u16string>>& rows,
                      const std::vector<CliAlign>* aligns) {
  WriteBlock(RenderTable(headers, rows, aligns));
}

// Expects line feeds alone as line ends. A writer that uses them too gets the text as it is; for
// others each one is replaced first, so the block still goes out in a single write.
void CliOutput::WriteBlock(std::u16string_view text) {
  std::u16string_view line_end = writer_->NewLine();
  if (line_end == u"\n") {
    writer_->Write(text);
    return;
  }
  std::u16string converted;
  converted.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\n') {
      converted.append(line_end);
    } else {
      converted.push_back(c);
    }
  }
  writer_->Write(converted);
}

// Prints the message as an error and returns the value of ExitCodes::Usage, so a command can
// report and end in one return statement. Keep the two numbers equal.
int CliFail::Usage(TextWriter& writer, std::u16string_view message) {
  CliOutput output(&writer);
  output.Error(message);
  return 2;
}

}  // namespace Wendril::Output
