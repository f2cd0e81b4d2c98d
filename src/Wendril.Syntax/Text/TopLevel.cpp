/*
 * Walks a text tracking the open quote and the bracket depth, so that separators and closing
 * brackets count only outside quotes and at depth 0. Next stops at a character but applies it on
 * the following call, so callers see a bracket with the depth before it. Splitting works from the
 * separator offsets, while matching and balance checks drive the scanner themselves.
 */
#include "Wendril.Syntax/Text/TopLevel.h"

#include <algorithm>

#include "Wendril.Syntax/Text/Quotes.h"

namespace Wendril::Syntax::TopLevel {

Scanner::Scanner(std::u16string_view text, Rules rules, int32_t start)
    : text_(text), rules_(rules), at_(std::max(start, 0)) {}

bool Scanner::Opens() const {
  const char16_t c = Char();
  if (c == u'[') return true;
  if (rules_.Kinds == Brackets::Square) return false;
  return c == u'(' || c == u'{' || (c == u'<' && rules_.Kinds == Brackets::WithAngle);
}

bool Scanner::Closes() const {
  const char16_t c = Char();
  if (c == u']') return true;
  if (rules_.Kinds == Brackets::Square) return false;
  return c == u')' || c == u'}' || (c == u'>' && rules_.Kinds == Brackets::WithAngle);
}

bool Scanner::Next() {
  const auto end = static_cast<int32_t>(text_.size());
  // Applies the previous stop: in "(a" the bracket is seen at depth 0 and the letter at depth 1.
  if (pending_) {
    const char16_t c = Char();
    if (c == u'"' || c == u'\'') {
      quote_ = c;
    } else if (Opens()) {
      ++depth_;
    } else if (Closes() && (depth_ > 0 || !rules_.NeverBelowZero)) {
      --depth_;
    }
    ++at_;
    pending_ = false;
  }
  while (at_ < end) {
    if (quote_ == 0) {
      pending_ = true;
      return true;
    }
    // Both characters are passed together, so an escaped quote cannot end the run.
    if (rules_.Escapes && Quotes::IsEscape(text_, at_, end, quote_)) {
      at_ += 2;
    } else {
      if (text_[at_] == quote_) quote_ = 0;
      ++at_;
    }
  }
  at_ = end;
  return false;
}

std::vector<int32_t> Separators(std::u16string_view text, char16_t separator, int32_t start,
                                Rules rules) {
  std::vector<int32_t> out;
  Scanner scan(text, rules, start);
  while (scan.Next()) {
    if (scan.Char() == separator && scan.Depth() == 0) out.push_back(scan.At());
  }
  return out;
}

std::vector<Part> Parts(std::u16string_view text, char16_t separator, Rules rules) {
  std::vector<Part> parts;
  int32_t from = 0;
  for (int32_t at : Separators(text, separator, 0, rules)) {
    parts.push_back(Part{text.substr(from, at - from), from});
    from = at + 1;
  }
  // Added even after a final separator: "a," gives "a" at 0 and an empty part at 2.
  parts.push_back(Part{text.substr(from), from});
  return parts;
}

std::vector<std::u16string> Split(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> out;
  for (const Part& part : Parts(text, separator)) out.emplace_back(part.Text);
  return out;
}

int32_t MatchingClose(std::u16string_view text, int32_t open, bool stop_at_line_break) {
  if (open < 0 || static_cast<size_t>(open) >= text.size()) return -1;
  // The depth inside the bracket at `open` counts from 0.
  Scanner scan(text, {}, open + 1);
  while (scan.Next()) {
    if (stop_at_line_break && scan.Char() == u'\n') return -1;
    // In "(a(b)c)" from 0, the close at 4 is seen at depth 1 and passed; the one at 6 has depth 0.
    if (scan.Closes() && scan.Depth() == 0) return scan.At();
  }
  return -1;
}

bool Balanced(std::u16string_view text, Rules rules) {
  Scanner scan(text, rules);
  // Must run until false: a last character outside quotes enters the state only on that call.
  while (scan.Next()) {
  }
  return scan.Balanced();
}

}  // namespace Wendril::Syntax::TopLevel
