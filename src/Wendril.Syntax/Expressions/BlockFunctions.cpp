/*
 * Judges what a brace opens from the raw characters around it, with no tokens or syntax tree. The
 * body and arm tests walk back from the brace, while the map test walks forward past it and also
 * serves the arm test, so that a map after an arrow is not taken for a block. The match test reads
 * forward from the expression's start, and its scan object carries position, depth and open quote
 * from one question to the next.
 */
#include "Wendril.Syntax/Expressions/BlockFunctions.h"

#include <algorithm>

#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Syntax {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool IsWordChar(char16_t c) { return CharClass::IsLetter(c) || CharClass::IsDigit(c) || c == u'_'; }

}  // namespace

bool BlockFunctions::OpensBody(std::u16string_view text, int32_t offset) {
  if (offset <= 0 || offset > static_cast<int32_t>(text.size())) return false;
  int32_t i = offset - 1;
  while (i >= 0 && IsBlank(text[i])) --i;
  if (i < 0 || text[i] != u')') return false;
  int depth = 0;
  // Walks back to the "(" that pairs with the last ")". For "fn(item) {" asked at 9, depth becomes
  // 1 at index 7 and 0 at index 2, leaving "fn" to be found just before. A line break or quote on
  // the way gives false.
  for (; i >= 0; --i) {
    char16_t c = text[i];
    if (c == u'\n' || c == u'\r' || c == u'"' || c == u'\'') return false;
    if (c == u')') ++depth;
    if (c == u'(' && --depth == 0) break;
  }
  if (i < 0) return false;
  --i;
  while (i >= 0 && IsBlank(text[i])) --i;
  if (i < 1 || text[i] != u'n' || text[i - 1] != u'f') return false;
  const int32_t start = i - 1;
  if (start == 0) return true;
  char16_t before = text[start - 1];
  if (IsWordChar(before) || before == u'$' || before == u'.' || before == u'@') return false;
  // A lone ">" may precede fn, as in "=>fn(x) {", but "->fn(x) {" names a member.
  return !(before == u'>' && start >= 2 && text[start - 2] == u'-');
}

bool BlockFunctions::OpensMatchArms(std::u16string_view text, int32_t start, int32_t offset) {
  return MatchArmsScan(text, start).OpensAt(offset);
}

MatchArmsScan::MatchArmsScan(std::u16string_view text, int32_t start)
    : text_(text), at_(start < 0 ? 0 : start) {}

// Stops before the offset, so the brace asked about enters depth_ only on the next call. "match x
// {" asked at 8 gives true; in "match x, {" the comma has cleared seen_.
bool MatchArmsScan::OpensAt(int32_t offset) {
  const auto size = static_cast<int32_t>(text_.size());
  const int32_t end = std::min(offset, size);
  const int32_t from = at_;
  int32_t i = at_;
  while (i < end) {
    char16_t c = text_[i];
    if (quote_) {
      // Inside a string: a backslash skips the next character.
      if (c == quote_) {
        quote_ = 0;
        ++i;
      } else {
        i += c == u'\\' ? 2 : 1;
      }
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote_ = c;
      ++i;
      continue;
    }
    if (c == u'(' || c == u'[' || c == u'{') {
      ++depth_;
      seen_ = false;
    } else if (c == u')' || c == u']' || c == u'}') {
      --depth_;
      seen_ = false;
    } else if (depth_ == 0) {
      // The arrow's ">" is cut off by the end of a question; the scan of an
      // expression asks only at braces, where no ">" stands.
      if (c == u'\n' || c == u',' || c == u';' ||
          (c == u'=' && i + 1 < end && text_[i + 1] == u'>')) {
        seen_ = false;
      } else if (c == u'm' && text_.substr(i, 5) == u"match") {
        char16_t before = i > 0 ? text_[i - 1] : 0;
        char16_t after = i + 5 < size ? text_[i + 5] : 0;
        // Keeps "rematch", "$match" and ".match" from counting as the keyword.
        bool bad_before = i > 0 && (IsWordChar(before) || before == u'$' || before == u'.' ||
                                    before == u'>' || before == u'@');
        if (!bad_before && !IsWordChar(after)) {
          seen_ = true;
          i += 5;
          continue;
        }
      }
    }
    ++i;
  }
  if (i > from) steps_ += i - from;
  // An escape just before the end carries i past it. Keeping that position stops the next call
  // from reading an escaped quote as the closing one.
  at_ = std::max(i, at_);
  return seen_ && depth_ == 0;
}

bool BlockFunctions::OpensArmBody(std::u16string_view text, int32_t offset) {
  if (offset > static_cast<int32_t>(text.size())) return false;
  int32_t i = offset - 1;
  while (i >= 0 && IsBlank(text[i])) --i;
  if (i < 1) return false;
  if (text[i - 1] != u'=' || text[i] != u'>') return false;
  return !OpensMap(text, offset);
}

// Expects the brace at offset itself. After "{", "a: 1" makes a map, while "a::b", an empty pair
// of braces or text that ends early does not.
bool BlockFunctions::OpensMap(std::u16string_view text, int32_t offset) {
  const auto size = static_cast<int32_t>(text.size());
  int32_t i = offset + 1;
  while (i < size) {
    if (CharClass::IsWhiteSpace(text[i])) {
      ++i;
    } else if (text[i] == u'/' && i + 1 < size && text[i + 1] == u'/') {
      while (i < size && text[i] != u'\n') ++i;
    } else {
      break;
    }
  }
  if (i >= size) return false;
  char16_t c = text[i];
  if (c == u'"' || c == u'\'') {
    int32_t j = i + 1;
    while (j < size && text[j] != c) {
      if (c == u'"' && text[j] == u'\\' && j + 1 < size) ++j;
      ++j;
    }
    if (j >= size) return false;
    i = j + 1;
  } else if (IsWordChar(c)) {
    while (i < size && IsWordChar(text[i])) ++i;
  } else {
    return false;
  }
  while (i < size && IsBlank(text[i])) ++i;
  if (i >= size || text[i] != u':') return false;
  return !(i + 1 < size && text[i + 1] == u':');
}

}  // namespace Wendril::Syntax
