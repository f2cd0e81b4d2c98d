// The readers the statement readers share: names, name lists, types,
// strings, text blocks, regular expressions and small word tests.
#include "Wendril.Syntax/Code/CodeReader.h"
#include "Wendril.Syntax/Grammar/StringBlock.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/DiagnosticCodes.h"
#include "Wendril.Syntax/Text/LineJoins.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/TypeText.h"

namespace Wendril::Syntax {

// Reads the small pieces that larger constructs are made of, straight from the source text t_. The
// Read methods start at pos_, leave it after what they took and hand back spans or decoded text,
// while the const tests and searches take offsets or look from pos_ without moving it, which makes
// them usable for lookahead. NameEnd decides where a name stops for the name readers. A type,
// regular expression or string that isn't closed is reported through Error and still yields a
// span, so that the caller can go on.
int32_t CodeReader::NameEnd(int32_t at, bool dotted) const {
  if (!NameStartAt(at)) return at;
  int32_t i = at + 1;
  while (i < n_) {
    if (IsNameChar(t_[i])) {
      ++i;
    } else if (dotted && (t_[i] == u'.' || t_[i] == u'-') && NameCharAt(i + 1)) {
      // The separator counts when a name character follows it: "a.b-2" is one dotted name, "a."
      // stops before the dot and "a->b" before the arrow.
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

std::u16string_view CodeReader::ReadName(bool dotted) {
  const int32_t start = pos_;
  pos_ = NameEnd(pos_, dotted);
  return Text(start, pos_);
}

// Without a name at pos_ the span has length 0 and pos_ stays put; callers test the length to
// report a missing name.
TextSpan CodeReader::ReadNameSpan(bool dotted) {
  const int32_t start = pos_;
  pos_ = NameEnd(pos_, dotted);
  return TextSpan::FromBounds(start, pos_);
}

std::vector<TextSpan> CodeReader::ReadNameList(bool dotted) {
  std::vector<TextSpan> names;
  TextSpan first = ReadNameSpan(dotted);
  if (first.Length == 0) return names;
  names.push_back(first);
  for (;;) {
    const int32_t comma = AfterBlanks(pos_);
    if (At(comma) != u',') break;
    const int32_t next = AfterBlanks(comma + 1);
    // A comma with no name after it is left unread: "a, b, 3" gives a and b, with pos_ right after
    // b.
    if (!NameStartAt(next)) break;
    pos_ = next;
    names.push_back(ReadNameSpan(dotted));
  }
  return names;
}

TextSpan CodeReader::ReadTypeSpan() {
  const int32_t start = pos_;
  const int32_t end = TypeText::End(t_, start, n_);
  if (end >= 0) {
    pos_ = end;
    return TextSpan::FromBounds(start, end);
  }
  // A negative end is treated as an unclosed "(": the error marks the first one found from the
  // start, and the rest of the line is taken as the type.
  int32_t paren = start;
  while (paren < n_ && t_[paren] != u'(') ++paren;
  Error(TextSpan(paren, paren < n_ ? 1 : 0), DiagnosticCodes::UnclosedElement,
        u"This ( is missing its closing ).");
  int32_t e = start;
  while (e < n_ && t_[e] != u'\n' && t_[e] != u'\r') ++e;
  pos_ = e;
  return TextSpan::FromBounds(start, e);
}

// Expects pos_ on the opening "/" and doesn't check it. The span holds both slashes and the flag
// letters after the second.
TextSpan CodeReader::ReadRegexSpan() {
  const int32_t start = pos_;
  int32_t i = start + 1;
  bool in_class = false;
  bool closed = false;
  while (i < n_ && t_[i] != u'\n') {
    const char16_t c = t_[i];
    if (c == u'\\') {
      // The escaped character is passed too, so that \/ doesn't close. A backslash at the very end
      // takes i to n_ + 1, which is why i is clamped later.
      i += 2;
      continue;
    }
    if (c == u'[') in_class = true;
    if (c == u']') in_class = false;
    // Inside [ ] a slash is an ordinary character: /[/]/ ends at its last slash.
    if (c == u'/' && !in_class) {
      closed = true;
      ++i;
      break;
    }
    ++i;
  }
  if (!closed) {
    Error(TextSpan(start, 1), DiagnosticCodes::MarkupSyntax,
          u"This regular expression is missing its closing /.");
    if (i > n_) i = n_;
    while (i > start && i <= n_ && At(i - 1) == u'\r') --i;
  } else {
    while (i < n_ && CharClass::IsAsciiLetter(t_[i])) ++i;
  }
  pos_ = std::min(i, n_);
  return TextSpan::FromBounds(start, pos_);
}

// Returns false when the string isn't closed, but text and span are filled either way.
bool CodeReader::ReadString(DecodedText& text, TextSpan& span) {
  const int32_t open = pos_;
  // A string without a backslash (nearly every one) is its own text: read in
  // one piece, its offsets follow from where it starts.
  int32_t plain_end = open + 1;
  while (plain_end < n_ && t_[plain_end] != u'"' && t_[plain_end] != u'\\') ++plain_end;
  if (plain_end < n_ && t_[plain_end] == u'"' && !ClosesAnotherString(open, plain_end)) {
    text = DecodedText::View(t_.substr(open + 1, plain_end - open - 1), open + 1);
    pos_ = plain_end + 1;
    span = TextSpan::FromBounds(open, pos_);
    return true;
  }
  // The slow path keeps value and offsets in step: offsets[k] is where value[k] starts in the
  // source, and one last entry marks the end. For "a\"b" opened at 0 the value is a"b and the
  // offsets are 1, 2, 4 and 5.
  std::u16string value;
  std::vector<int32_t> offsets;
  int32_t i = open + 1;
  int32_t close = -1;
  while (i < n_) {
    const char16_t c = t_[i];
    if (c == u'\\' && (At(i + 1) == u'"' || At(i + 1) == u'\\')) {
      value += t_[i + 1];
      offsets.push_back(i);
      i += 2;
      continue;
    }
    int32_t after = 0;
    // A line join adds nothing to the value, so the offsets jump over it.
    if (c == u'\\' && LineJoins::At(t_, i, n_, after)) {
      i = after;
      continue;
    }
    if (c == u'"') {
      close = i;
      break;
    }
    value += c;
    offsets.push_back(i);
    ++i;
  }
  if (close < 0 || ClosesAnotherString(open, close)) {
    Error(TextSpan(open, 1), DiagnosticCodes::MarkupSyntax,
          u"This text is missing its closing \".");
    int32_t line_end = ToLineBreak(open + 1);
    if (line_end > open + 1 && At(line_end - 1) == u'\r') --line_end;
    // Offsets rise, so the characters before the line's end form a prefix; value and offsets are
    // cut there together and the line's end becomes the last offset.
    size_t keep = 0;
    while (keep < offsets.size() && offsets[keep] < line_end) ++keep;
    value.resize(keep);
    offsets.resize(keep);
    offsets.push_back(line_end);
    pos_ = line_end;
    text = DecodedText(std::move(value), std::move(offsets));
    span = TextSpan::FromBounds(open, pos_);
    return false;
  }
  offsets.push_back(close);
  pos_ = close + 1;
  text = DecodedText(std::move(value), std::move(offsets));
  span = TextSpan::FromBounds(open, pos_);
  return true;
}

bool CodeReader::ReadText(DecodedText& text, TextSpan& span) {
  if (At(pos_) == u'"') return ReadString(text, span);
  auto block = StringBlock::Read(t_, pos_);
  if (!block) return false;
  // A block with a problem is still used as text; false means that there is no block here, and
  // then pos_ and both outputs are untouched.
  if (block->Problem) {
    Error(block->ProblemSpan, DiagnosticCodes::MarkupSyntax, *block->Problem);
  }
  text = DecodedText(block->Text, block->Offsets);
  span = TextSpan::FromBounds(block->Start, block->End);
  pos_ = block->End;
  return true;
}

bool CodeReader::AtText() const {
  if (At(pos_) == u'"') return true;
  if (At(pos_) != u'`' || !StringBlock::StartsAt(t_, pos_)) return false;
  auto block = StringBlock::Read(t_, pos_);
  return block && !block->TypeName();
}

// Matches whole words: "for" isn't found in "format". The clamp is needed because substr throws
// when its start lies past the end.
bool CodeReader::WordAt(int32_t at, std::u16string_view word) const {
  return t_.substr(std::min(at, n_)).starts_with(word) &&
         !NameCharAt(at + static_cast<int32_t>(word.size()));
}

bool CodeReader::TryWord(std::u16string_view word) {
  if (!WordAt(pos_, word)) return false;
  pos_ += static_cast<int32_t>(word.size());
  return true;
}

bool CodeReader::Lookahead(std::u16string_view text) const {
  return t_.substr(pos_).starts_with(text);
}

bool CodeReader::PeekAfterSpaces(char16_t c) const { return At(AfterBlanks(pos_)) == c; }

// Finds the first whole-word match in [start, end) outside quotes and brackets, or returns -1.
int32_t CodeReader::FindWord(int32_t start, int32_t end, std::u16string_view word) const {
  int32_t depth = 0;
  int32_t i = start;
  while (i < end) {
    const char16_t c = t_[i];
    if (c == u'"' || c == u'\'') {
      int32_t k = i + 1;
      while (k < end && t_[k] != c) {
        if (Quotes::IsEscape(t_, k, end, c)) ++k;
        ++k;
      }
      i = k + 1;
      continue;
    }
    if (c == u'(' || c == u'[' || c == u'{') {
      ++depth;
    } else if (c == u')' || c == u']' || c == u'}') {
      --depth;
    } else if (IsNameStart(c)) {
      int32_t e = i + 1;
      while (e < end && IsNameChar(t_[e])) ++e;
      if (depth == 0 && Text(i, e) == word) {
        // A neighbour can make the name something else: $as, x.as, >as, @as, as( and as: are not
        // the word, nor is the "as" in 1as.
        const char16_t before = i > start ? t_[i - 1] : u' ';
        const bool before_ok = i == start || !(IsNameChar(before) || before == u'$' ||
                                               before == u'.' || before == u'>' || before == u'@');
        const bool after_ok = e >= end || !(IsNameChar(t_[e]) || t_[e] == u'(' || t_[e] == u':');
        if (before_ok && after_ok) return i;
      }
      // Jumping over the whole name keeps "as" from matching inside "alias".
      i = e;
      continue;
    }
    ++i;
  }
  return -1;
}

// A stretch of nothing but white space comes back empty, with both ends at `end`.
Extent CodeReader::Trimmed(int32_t start, int32_t end) const {
  while (start < end && IsWs(t_[start])) ++start;
  while (end > start && IsWs(t_[end - 1])) --end;
  return Extent{start, end};
}

}  // namespace Wendril::Syntax
