// The literal scanners of the lexer: file and slash paths, regexes, uuids,
// urls, e-mail addresses and durations. Each answers the end of what it found
// or -1; the code parser and the formatter call them on their own too.
#include <string>
#include <vector>

#include "Wendril.Syntax/Grammar/Lexer.h"
#include "Wendril.Syntax/Grammar/Lexicon.h"
#include "Wendril.Syntax/Grammar/ScanChars.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax {

namespace {

using ScanChars::IsDigit;
using ScanChars::IsIdentifierChar;
using ScanChars::IsIdentifierStart;
using ScanChars::IsLetter;

int32_t Clamp(std::u16string_view text, int32_t end) {
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  return end < 0 || end > length ? length : end;
}

bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

bool IsPathChar(char16_t c) {
  return IsLetter(c) || IsDigit(c) || c == u'%' || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

bool IsVariableAt(std::u16string_view text, int32_t i, int32_t end) {
  return text[i] == u'$' && i + 1 < end && IsIdentifierStart(text[i + 1]);
}

bool IsArrowAt(std::u16string_view text, int32_t i, int32_t end) {
  return text[i] == u'-' && i + 1 < end && text[i + 1] == u'>';
}

// What brace scans already found, from `Base`: for each "{" one of them
// passed outside quotes, its close (0: not known, -1: none on its line). A
// scan from that "{" would go the same way, so it answers at once.
struct BraceMemory {
  std::vector<int32_t>* Closes = nullptr;
  int32_t Base = 0;
  int32_t Known(int32_t open) const {
    const auto at = static_cast<size_t>(open - Base);
    return Closes && open >= Base && at < Closes->size() ? (*Closes)[at] : 0;
  }
  void Remember(int32_t open, int32_t close) const {
    if (!Closes || open < Base) return;
    const auto at = static_cast<size_t>(open - Base);
    if (at >= Closes->size()) Closes->resize(at + 1);
    (*Closes)[at] = close;
  }
};

// The "}" that closes the "{" at `open`, counting nested braces and skipping
// quoted parts; -1 at a line break or when it never closes. With a memory,
// every brace the scan passes learns its close too.
int32_t MatchingBrace(std::u16string_view text, int32_t open, int32_t end,
                      const BraceMemory& memory = {}, int64_t* steps = nullptr) {
  if (const int32_t known = memory.Known(open)) return known;
  std::vector<int32_t> opened;
  auto fail = [&] {
    for (int32_t at : opened) memory.Remember(at, -1);
    return -1;
  };
  for (int32_t i = open; i < end; ++i) {
    if (steps) ++*steps;
    const char16_t c = text[i];
    if (IsLineBreak(c)) return fail();
    if (c == u'"' || c == u'\'') {
      for (++i; i < end && text[i] != c; ++i) {
        if (steps) ++*steps;
        if (IsLineBreak(text[i])) return fail();
        if (c == u'"' && text[i] == u'\\' && i + 1 < end &&
            (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
          ++i;
        }
      }
      if (i >= end) return fail();
    } else if (c == u'{') {
      if (memory.Closes) {
        // A brace inside whose close is known: the scan goes on after it.
        if (const int32_t known = i > open ? memory.Known(i) : 0; known > 0) {
          i = known;
          continue;
        } else if (known < 0) {
          opened.push_back(i);
          return fail();
        }
      }
      opened.push_back(i);
    } else if (c == u'}' && !opened.empty()) {
      memory.Remember(opened.back(), i);
      opened.pop_back();
      if (opened.empty()) return i;
    }
  }
  return fail();
}

int32_t SlashPathEndWith(std::u16string_view text, int32_t start, int32_t end,
                         const BraceMemory& braces, int64_t* steps);

struct RegexScan {
  // The closing "/" and the end after the flags; -1 when there is none.
  int32_t Close = -1;
  int32_t End = -1;
};

// The misses of earlier scans (see Lexer::regex_misses_): bit 0 for a
// position reached outside a class, bit 1 inside one.
// The bytes count from `Base`, the lexer's start, and grow as far as scans reached.
struct RegexMemory {
  std::vector<std::uint8_t>* Misses = nullptr;
  int64_t* Steps = nullptr;
  int32_t Base = 0;
  std::vector<int32_t>* Braces = nullptr;
};

bool Missed(const RegexMemory& memory, int32_t i, bool in_class) {
  const std::vector<std::uint8_t>* misses = memory.Misses;
  const auto at = static_cast<size_t>(i - memory.Base);
  return misses && i >= memory.Base && at < misses->size() &&
         ((*misses)[at] & (in_class ? 2 : 1)) != 0;
}

RegexScan ScanRegex(std::u16string_view text, int32_t start, int32_t end,
                    const RegexMemory& memory = {});

// A regex character other than the closing "/": an escape takes the next
// one with it, and brackets open and close a class.
void StepOver(char16_t c, int32_t& i, bool& in_class) {
  if (c == u'\\') {
    ++i;
  } else if (c == u'[') {
    in_class = true;
  } else if (c == u']') {
    in_class = false;
  }
}

// After a scan from `start` found no close: its states become misses, up to
// the first that already was one.
void RememberMiss(std::u16string_view text, int32_t start, int32_t end, const RegexMemory& memory) {
  if (!memory.Misses) return;
  std::vector<std::uint8_t>& misses = *memory.Misses;
  bool in_class = false;
  for (int32_t i = start + 1; i < end && i >= memory.Base; ++i) {
    if (Missed(memory, i, in_class)) return;
    const auto at = static_cast<size_t>(i - memory.Base);
    if (at >= misses.size()) misses.resize(at + 1);
    misses[at] |= in_class ? 2 : 1;
    if (IsLineBreak(text[i])) return;
    StepOver(text[i], i, in_class);
  }
}

RegexScan ScanRegex(std::u16string_view text, int32_t start, int32_t end,
                    const RegexMemory& memory) {
  bool in_class = false;
  for (int32_t i = start + 1; i < end; ++i) {
    if (memory.Steps) ++*memory.Steps;
    // The rest of this scan is a state an earlier one failed from.
    if (Missed(memory, i, in_class)) {
      RememberMiss(text, start, end, memory);
      return {};
    }
    const char16_t c = text[i];
    if (IsLineBreak(c)) {
      RememberMiss(text, start, end, memory);
      return {};
    }
    if (c == u'/' && !in_class) {
      // An empty regex fails from its own start only: no miss to remember.
      if (i == start + 1) return {};
      int32_t flags_end = i + 1;
      while (flags_end < end && text[flags_end] >= u'a' && text[flags_end] <= u'z') ++flags_end;
      return {i, flags_end};
    }
    StepOver(c, i, in_class);
  }
  RememberMiss(text, start, end, memory);
  return {};
}

// Whether the regex reading of a "/" would close inside a string that starts
// after `path_end` on the same line, as in "(/a, '/i')".
bool RegexClosesInLaterString(std::u16string_view text, int32_t path_end, int32_t regex_close,
                              int32_t end) {
  for (int32_t i = path_end; i < end && i < regex_close && !IsLineBreak(text[i]); ++i) {
    const char16_t c = text[i];
    if (c != u'"' && c != u'\'') continue;
    int32_t before = i - 1;
    while (before >= path_end && ScanChars::IsWhiteSpace(text[before])) --before;
    if (before < path_end) return false;
    const std::u16string_view openers = u"(,:=[{";
    if (openers.find(text[before]) == std::u16string_view::npos) return false;
    int32_t close = i + 1;
    while (close < end && text[close] != c) close += text[close] == u'\\' ? 2 : 1;
    if (close >= end) return false;
    if (close > regex_close) return true;
    i = close;
  }
  return false;
}

bool IsUrlChar(char16_t c) {
  if (ScanChars::IsWhiteSpace(c)) return false;
  switch (c) {
    case u'"':
    case u'\'':
    case u'`':
    case u'(':
    case u')':
    case u',':
    case u';':
    case u'<':
    case u'>':
    case u'[':
    case u']':
    case u'{':
    case u'}':
      return false;
    default:
      return true;
  }
}

}  // namespace

int32_t Lexer::FilePathEnd(std::u16string_view text, int32_t start, int32_t end) {
  end = Clamp(text, end);
  if (start < 0 || start >= end) return -1;
  int32_t slash = start + 1;
  if (text[start] == u'.') {
    if (slash < end && text[slash] == u'.') ++slash;
  } else if (text[start] != u'~') {
    return -1;
  }
  if (slash >= end || text[slash] != u'/') return -1;
  if (slash + 1 < end && text[slash + 1] == u'/') return -1;
  const int32_t path_end = SlashPathEnd(text, slash, end);
  return path_end < 0 ? slash + 1 : path_end;
}

int32_t Lexer::SlashPathEnd(std::u16string_view text, int32_t start, int32_t end) {
  return SlashPathEndWith(text, start, Clamp(text, end), {}, nullptr);
}

namespace {

int32_t SlashPathEndWith(std::u16string_view text, int32_t start, int32_t end,
                         const BraceMemory& braces, int64_t* steps) {
  if (start < 0 || start >= end || text[start] != u'/') return -1;
  const int32_t first = start + 1;
  if (first >= end) return first;
  const char16_t c = text[first];
  if (ScanChars::IsWhiteSpace(c) || c == u')' || c == u',' || c == u';' || c == u']' || c == u'}') {
    return first;
  }
  if (!IsPathChar(c) && c != u'{' && !IsVariableAt(text, first, end)) return -1;

  for (int32_t slash = start;;) {
    int32_t i = slash + 1;
    while (i < end) {
      if (IsArrowAt(text, i, end)) break;
      if (IsPathChar(text[i])) {
        ++i;
      } else if (IsVariableAt(text, i, end)) {
        i += 2;
      } else if (text[i] == u'{') {
        const int32_t close = MatchingBrace(text, i, end, braces, steps);
        if (close < 0) break;
        i = close + 1;
      } else {
        break;
      }
    }
    if (i == slash + 1) {
      if (slash == start) return -1;
      if (i >= end) return i;
      // "//" or "/*" after a path starts a comment.
      if (text[i] == u'*' || text[i] == u'/') return slash;
      return i;
    }
    if (i < end && text[i] == u'/') {
      slash = i;
      continue;
    }
    return i;
  }
}

}  // namespace

namespace {

int32_t SlashPathLiteralEndWith(std::u16string_view text, int32_t start, int32_t end,
                                const RegexMemory& memory) {
  const int32_t path_end =
      SlashPathEndWith(text, start, end, {memory.Braces, memory.Base}, memory.Steps);
  if (path_end < 0) return -1;
  const RegexScan regex = ScanRegex(text, start, end, memory);
  if (regex.End < 0 || regex.End < path_end) return path_end;
  for (int32_t i = regex.Close + 1; i < regex.End; ++i) {
    const char16_t flag = text[i];
    if (flag != u'i' && flag != u'm' && flag != u's' && flag != u'x') return path_end;
  }
  if (path_end < end) {
    const char16_t c = text[path_end];
    if ((c == u')' || c == u',' || c == u']' || c == u'}') &&
        RegexClosesInLaterString(text, path_end, regex.Close, end)) {
      return path_end;
    }
  }
  return -1;
}

}  // namespace

int32_t Lexer::SlashPathLiteralEnd(std::u16string_view text, int32_t start, int32_t end) {
  return SlashPathLiteralEndWith(text, start, Clamp(text, end), {});
}

int32_t Lexer::SlashPathLiteralEnd(std::u16string_view text, int32_t start, int32_t end,
                                   RegexMisses& misses, int64_t& steps) {
  return SlashPathLiteralEndWith(text, start, Clamp(text, end),
                                 {&misses.States, &steps, misses.Base, &misses.BraceCloses});
}

int32_t Lexer::SlashPathLiteralEndHere(int32_t start) {
  return SlashPathLiteralEnd(Text, start, End, regex_misses_, scan_steps_);
}

int32_t Lexer::RegexEnd(std::u16string_view text, int32_t start, int32_t end) {
  end = Clamp(text, end);
  if (start < 0 || start >= end) return -1;
  return ScanRegex(text, start, end).End;
}

int32_t Lexer::RegexEnd(std::u16string_view text, int32_t start, int32_t end, RegexMisses& misses,
                        int64_t& steps) {
  end = Clamp(text, end);
  if (start < 0 || start >= end) return -1;
  return ScanRegex(text, start, end, {&misses.States, &steps, misses.Base, &misses.BraceCloses})
      .End;
}

int32_t Lexer::RegexEndHere(int32_t start) {
  return RegexEnd(Text, start, End, regex_misses_, scan_steps_);
}

int32_t Lexer::UuidEnd(int32_t start) const {
  static constexpr int kGroups[] = {8, 4, 4, 4, 12};
  // Most words and numbers fail here, before any digit is looked at.
  if (start + 36 > End || Text[start + 8] != u'-') return -1;
  int32_t i = start;
  for (int group = 0; group < 5; ++group) {
    if (group > 0) {
      if (i >= End || Text[i] != u'-') return -1;
      ++i;
    }
    for (int k = 0; k < kGroups[group]; ++k, ++i) {
      if (i >= End || !CharClass::IsHexDigit(Text[i])) return -1;
    }
  }
  if (i >= End) return i;
  if (IsIdentifierChar(Text[i])) return -1;
  if (Text[i] == u'-' && !IsArrowAt(Text, i, End)) return -1;
  return i;
}

namespace {

// Where a url's body starts when one starts at `start` (the scheme, "://" and
// a url character that is not "/"), or -1. Once it starts the url always has
// an end, so this alone decides whether UrlEnd answers.
int32_t UrlBodyStart(std::u16string_view text, int32_t start, int32_t end) {
  if (start < 0 || start >= end) return -1;
  // Every scheme starts with one of these letters, and only their ASCII
  // capitals map to them.
  const char16_t first = TextCase::LowerAscii(text[start]);
  if (first != u'h' && first != u'w' && first != u'f') return -1;
  if (start > 0) {
    const char16_t before = text[start - 1];
    if (IsIdentifierChar(before) || before == u'$' || before == u'.' || before == u'@') return -1;
  }
  for (auto scheme : Lexer::UrlSchemes()) {
    const auto scheme_end = start + static_cast<int32_t>(scheme.size());
    // The scheme, "://" and one character that is not "/".
    if (scheme_end + 4 > end || !TextCase::StartsWithIgnoringCase(text.substr(start), scheme) ||
        text.substr(scheme_end, 3) != u"://") {
      continue;
    }
    const int32_t body = scheme_end + 3;
    if (!IsUrlChar(text[body]) || text[body] == u'/') continue;
    return body;
  }
  return -1;
}

}  // namespace

int32_t Lexer::UrlEnd(std::u16string_view text, int32_t start, int32_t end) {
  end = Clamp(text, end);
  const int32_t body = UrlBodyStart(text, start, end);
  if (body < 0) return -1;
  int32_t i = body;
  while (i < end && IsUrlChar(text[i]) && !IsArrowAt(text, i, end)) ++i;
  while (i > body) {
    const char16_t last = text[i - 1];
    if (last != u'!' && last != u'.' && last != u':' && last != u'?') break;
    --i;
  }
  return i;
}

bool Lexer::AfterUrlScheme(std::u16string_view text, int32_t slash) {
  if (slash < 1 || static_cast<size_t>(slash) >= text.size() || text[slash - 1] != u':') {
    return false;
  }
  for (auto scheme : UrlSchemes()) {
    const int32_t at = slash - 1 - static_cast<int32_t>(scheme.size());
    if (at >= 0 && UrlBodyStart(text, at, Clamp(text, -1)) > 0) return true;
  }
  return false;
}

int32_t Lexer::EmailEnd(int32_t start) const {
  auto is_local = [](char16_t c) {
    return IsLetter(c) || IsDigit(c) || c == u'%' || c == u'+' || c == u'-' || c == u'.' ||
           c == u'_';
  };
  auto is_label = [](char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'-'; };
  if (start >= email_miss_start_ && start < email_miss_end_ && email_miss_end_ <= End) return -1;
  int32_t i = start;
  while (i < End && is_local(Text[i])) ++i;
  scan_steps_ += i - start;
  // Past the first local character nothing below depends on `start`.
  auto miss = [&](int32_t run_end) {
    if (run_end > start) {
      email_miss_start_ = start;
      email_miss_end_ = run_end;
    }
    return -1;
  };
  const int32_t run_end = i;
  if (i == start || Text[i - 1] == u'.' || i >= End || Text[i] != u'@') return miss(run_end);
  ++i;
  int labels = 0;
  for (;;) {
    const int32_t label_start = i;
    while (i < End && is_label(Text[i]) && !IsArrowAt(Text, i, End)) ++i;
    scan_steps_ += i - label_start;
    if (i == label_start || Text[i - 1] == u'-') return miss(run_end);
    ++labels;
    if (i + 1 < End && Text[i] == u'.' && (IsLetter(Text[i + 1]) || IsDigit(Text[i + 1]))) {
      ++i;
      continue;
    }
    break;
  }
  if (labels < 2) return miss(run_end);
  if (i < End && Text[i] == u'(') return miss(run_end);
  return i;
}

namespace {

// DurationEnd, also giving where the scan stopped: the start of the group
// that failed, or the end of the last group.
int32_t ScanDuration(std::u16string_view text, int32_t start, int32_t end, int32_t& stop) {
  stop = start;
  if (start < 0) return -1;
  int32_t i = start;
  int groups = 0;
  while (i < end && IsDigit(text[i])) {
    int32_t j = i;
    while (j < end && IsDigit(text[j])) ++j;
    if (j + 1 < end && text[j] == u'.' && IsDigit(text[j + 1])) {
      j += 2;
      while (j < end && IsDigit(text[j])) ++j;
    }
    int32_t unit_end = j;
    while (unit_end < end && text[unit_end] >= u'a' && text[unit_end] <= u'z') ++unit_end;
    if (unit_end == j || !Lexer::DurationUnits().Contains(text.substr(j, unit_end - j))) break;
    i = unit_end;
    ++groups;
  }
  stop = i;
  if (groups == 0) return -1;
  if (i < end && IsIdentifierChar(text[i])) return -1;
  return i;
}

}  // namespace

int32_t Lexer::TryDuration(int32_t start) {
  // A digit inside a failed run of groups starts a scan that falls in step
  // with the first one at the next unit and fails on the same group.
  if (start >= duration_miss_start_ && start <= duration_miss_end_) return -1;
  int32_t stop = start;
  const int32_t found = ScanDuration(Text, start, End, stop);
  scan_steps_ += stop - start + 1;
  if (found < 0) {
    duration_miss_start_ = start;
    duration_miss_end_ = stop;
  }
  return found;
}

int32_t Lexer::DurationEnd(std::u16string_view text, int32_t start, int32_t end) {
  int32_t stop = start;
  return ScanDuration(text, start, Clamp(text, end), stop);
}

bool Lexer::RegexCanStart(std::u16string_view text, int32_t slash, int32_t line_start) {
  int32_t i = std::min<int32_t>(slash, static_cast<int32_t>(text.size())) - 1;
  line_start = std::max(line_start, 0);
  while (i >= line_start && (text[i] == u' ' || text[i] == u'\t')) --i;
  if (i < line_start) return true;
  if (!IsIdentifierChar(text[i])) return Lexicon::RegexCanFollow(text[i]);
  int32_t word_start = i;
  while (word_start > line_start && IsIdentifierChar(text[word_start - 1])) --word_start;
  return Lexicon::ValueStartWords().Contains(text.substr(word_start, i + 1 - word_start));
}

bool Lexer::SlashPathFillsIn(std::u16string_view path) {
  const auto end = static_cast<int32_t>(path.size());
  for (int32_t i = 0; i < end; ++i) {
    if (IsVariableAt(path, i, end)) return true;
    if (path[i] != u'{') continue;
    const int32_t close = MatchingBrace(path, i, end);
    if (close < 0) continue;
    if (!IsRouteParameter(path.substr(i, close + 1 - i))) return true;
    i = close;
  }
  return false;
}

bool Lexer::IsRouteParameter(std::u16string_view text) {
  const auto n = static_cast<int32_t>(text.size());
  return RouteParameterEnd(text, 0, n) == n;
}

int32_t Lexer::RouteParameterEnd(std::u16string_view text, int32_t open, int32_t end) {
  end = Clamp(text, end);
  if (open < 0 || open + 2 >= end || text[open] != u'{' || !IsIdentifierStart(text[open + 1])) {
    return -1;
  }
  int32_t i = open + 2;
  while (i < end && IsIdentifierChar(text[i])) ++i;
  if (i < end && (text[i] == u'*' || text[i] == u'?')) ++i;
  return i < end && text[i] == u'}' ? i + 1 : -1;
}

}  // namespace Wendril::Syntax
