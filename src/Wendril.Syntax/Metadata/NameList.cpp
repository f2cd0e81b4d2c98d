/*
 * Scans name lists in UTF-16 units and reports names with their offsets in the given text. Split
 * does the main work: Names keeps only its names, and Groups cuts the text at outer commas and
 * runs Split on each part. EmptySlots makes a pass of its own, because Split drops empty slots.
 * Both step over quoted stretches with SkipQuote, so a comma or bracket inside quotes separates
 * nothing.
 */
#include "Wendril.Syntax/Metadata/NameList.h"

#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/Quotes.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax {

namespace {

bool IsQuote(char16_t c) { return c == u'\'' || c == u'"'; }

// The index past the quote that opens at `open`, or the end of the text when
// it never closes.
int32_t SkipQuote(std::u16string_view text, int32_t open) {
  char16_t quote = text[open];
  auto end = static_cast<int32_t>(text.size());
  int32_t i = open + 1;
  while (i < end) {
    // An escape takes two units, so an escaped quote doesn't end the stretch.
    if (Quotes::IsEscape(text, i, end, quote)) {
      i += 2;
      continue;
    }
    if (text[i] == quote) return i + 1;
    ++i;
  }
  return end;
}

}  // namespace

bool NameList::IsSeparator(char16_t c) {
  return CharClass::IsWhiteSpace(c) || c == u',' || c == u'[' || c == u']';
}

// Separators before a piece are skipped together, so "a,,b" gives just a and b. In [team id,
// "a,b"] the names are team id at offset 1 and a,b at offset 11, just past its quote.
std::vector<NameEntry> NameList::Split(std::u16string_view text, bool word_union) {
  std::vector<NameEntry> out;
  auto n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < n) {
    while (i < n && (IsSeparator(text[i]) || (word_union && text[i] == u'|'))) ++i;
    if (i >= n) break;
    int32_t start = i;
    while (i < n) {
      char16_t c = text[i];
      if (IsQuote(c)) {
        i = SkipQuote(text, i);
        continue;
      }
      if (c == u',' || c == u'[' || c == u']' || (word_union && c == u'|')) break;
      ++i;
    }
    // Trim the scanned piece.
    int32_t a = start, b = i;
    while (a < b && CharClass::IsWhiteSpace(text[a])) ++a;
    while (b > a && CharClass::IsWhiteSpace(text[b - 1])) --b;
    std::u16string_view piece = text.substr(a, b - a);
    int32_t offset = a;
    std::u16string name;
    // Quotes are decoded only when the opening one closes at the last character of the piece. A
    // piece such as "a" b keeps its quotes as plain text, and its offset points at the first
    // quote.
    if (!piece.empty() && IsQuote(piece[0]) &&
        Quotes::Close(piece, 0) == static_cast<int32_t>(piece.size()) - 1 && piece.size() >= 2) {
      name = Quotes::Decode(piece, 1, static_cast<int32_t>(piece.size()) - 1, piece[0]);
      offset = a + 1;
    } else {
      name = std::u16string(piece);
    }
    if (!name.empty()) out.push_back({std::move(name), offset});
  }
  return out;
}

// A blank text gives an entry with an empty name at offset text.size(), where Split gives no
// entry. A | is not looked for, so this agrees with Split only when word_union is off.
std::optional<NameEntry> NameList::Single(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c == u',' || c == u'[' || c == u']' || IsQuote(c)) return std::nullopt;
  }
  std::size_t a = 0;
  std::size_t b = text.size();
  while (a < b && CharClass::IsWhiteSpace(text[a])) ++a;
  while (b > a && CharClass::IsWhiteSpace(text[b - 1])) --b;
  return NameEntry{std::u16string(text.substr(a, b - a)), static_cast<int32_t>(a)};
}

std::vector<std::u16string> NameList::Names(std::u16string_view text, bool word_union) {
  std::vector<std::u16string> names;
  for (NameEntry& entry : Split(text, word_union)) names.push_back(std::move(entry.Name));
  return names;
}

bool NameList::IsArray(std::u16string_view text) {
  std::u16string_view t = Trimming::Trim(text);
  return !t.empty() && t.front() == u'[' && t.back() == u']';
}

std::vector<std::vector<NameEntry>> NameList::Groups(std::u16string_view text) {
  std::vector<std::vector<NameEntry>> groups;
  if (text.empty()) return groups;
  int32_t begin = 0, end = static_cast<int32_t>(text.size());
  // IsArray looks only at the two ends, so "[a], [b]" passes too: begin 1 and end 7 leave "a],
  // [b", whose comma is at depth -1 and still parts a from b.
  if (IsArray(text)) {
    begin = static_cast<int32_t>(text.find(u'[')) + 1;
    end = static_cast<int32_t>(text.rfind(u']'));
  }
  int32_t boundary = begin;
  auto close_group = [&](int32_t at) {
    std::vector<NameEntry> entries = Split(text.substr(boundary, at - boundary));
    // Split counts from the start of the part it was given, so boundary is added back: in [email,
    // [team_id, slug]] team_id ends up at offset 9.
    for (NameEntry& entry : entries) entry.Offset += boundary;
    if (!entries.empty()) groups.push_back(std::move(entries));
    boundary = at + 1;
  };
  // Only square brackets nest groups; a comma at depth 0 or below ends one,
  // and the next group counts its depth afresh.
  TopLevel::Scanner scan(text.substr(0, end),
                         {.Kinds = TopLevel::Brackets::Square, .NeverBelowZero = false}, begin);
  while (scan.Next()) {
    if (scan.Char() == u',' && scan.Depth() <= 0) {
      close_group(scan.At());
      scan.ResetDepth();
    }
  }
  close_group(end);
  return groups;
}

// A comma is reported when nothing but white space came since the last comma or opening bracket:
// "a,,b" gives 2 and "[,a]" gives 1. A closing bracket or a quoted empty name fills its slot, and
// a trailing comma, as in "a,", is not reported.
std::vector<int32_t> NameList::EmptySlots(std::u16string_view text) {
  std::vector<int32_t> out;
  bool empty = true;
  auto n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < n) {
    char16_t c = text[i];
    if (IsQuote(c)) {
      empty = false;
      i = SkipQuote(text, i);
      continue;
    }
    if (c == u',') {
      if (empty) out.push_back(i);
      empty = true;
    } else if (c == u'[') {
      empty = true;
    } else if (!CharClass::IsWhiteSpace(c)) {
      empty = false;
    }
    ++i;
  }
  return out;
}

}  // namespace Wendril::Syntax
