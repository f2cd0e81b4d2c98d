#include "Wendril.Syntax/Text/TextCase.h"

#include <algorithm>
#include <cstring>
#include <random>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace Wendril::Syntax::TextCase {

namespace {

// Reads the code point at `at` (a lone surrogate stands for itself) and
// moves past it.
char32_t Next(std::u16string_view text, size_t& at) {
  char32_t c = text[at++];
  if (U16_IS_LEAD(c) && at < text.size() && U16_IS_TRAIL(text[at])) {
    c = U16_GET_SUPPLEMENTARY(c, text[at]);
    ++at;
  }
  return c;
}

// The first and second UTF-16 unit of a code point (0 for a second one of a
// BMP code point, which sorts first as the shorter text does).
char16_t Lead(char32_t c) { return static_cast<char16_t>(c <= 0xFFFF ? c : U16_LEAD(c)); }
char16_t Trail(char32_t c) { return static_cast<char16_t>(c <= 0xFFFF ? 0 : U16_TRAIL(c)); }

void Append(std::u16string& out, char32_t c) {
  if (c <= 0xFFFF) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(static_cast<char16_t>(U16_LEAD(c)));
    out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
  }
}

template <char32_t (*Map)(char32_t)>
std::u16string Mapped(std::u16string_view text) {
  // The ASCII run at the start (mostly the whole text) is mapped in place, one unit to one.
  std::u16string out(text);
  size_t at = 0;
  for (; at < out.size() && out[at] < 0x80; ++at) out[at] = static_cast<char16_t>(Map(out[at]));
  if (at == out.size()) return out;
  out.resize(at);
  while (at < text.size()) {
    const char16_t unit = text[at];
    if (unit < 0x80) {
      out.push_back(static_cast<char16_t>(Map(unit)));
      ++at;
    } else {
      Append(out, Map(Next(text, at)));
    }
  }
  return out;
}

// Eight UTF-16 units in one vector register (the compiler's portable vector types).
using Units = int16_t __attribute__((vector_size(16)));
constexpr size_t kStep = 8;

// Maps eight units at once when all are ASCII (the case letters' bit flips); false, writing
// nothing, when any is not.
template <bool kUpper>
bool AsciiInto(const char16_t* in, char16_t* out) {
  Units units;
  std::memcpy(&units, in, sizeof units);
  // Any bit above the lowest seven.
  const Units high = units & static_cast<int16_t>(~0x7F);
  uint64_t any[2];
  std::memcpy(any, &high, sizeof any);
  if ((any[0] | any[1]) != 0) return false;
  const int16_t first = kUpper ? int16_t{0x61} : int16_t{0x41};  // 'a' or 'A'
  // Lanes of the letters to change are all ones; their case bit flips.
  const Units letters = (units >= first) & (units <= static_cast<int16_t>(first + 25));
  units ^= letters & static_cast<int16_t>(0x20);
  std::memcpy(out, &units, sizeof units);
  return true;
}

template <char32_t (*Map)(char32_t), bool kUpper>
bool MappedInto(std::u16string_view text, char16_t* out) {
  for (size_t at = 0; at < text.size();) {
    if (text.size() - at >= kStep && AsciiInto<kUpper>(text.data() + at, out + at)) {
      at += kStep;
      continue;
    }
    // Unit by unit up to the next block (a pair may run one past it).
    for (const size_t stop = std::min(text.size(), at + kStep); at < stop;) {
      const char16_t unit = text[at];
      if (unit < 0x80) {
        out[at++] = static_cast<char16_t>(Map(unit));
        continue;
      }
      const size_t from = at;
      const char32_t c = Map(Next(text, at));
      if (c <= 0xFFFF) {
        if (at - from != 1) return false;
        out[from] = static_cast<char16_t>(c);
      } else {
        if (at - from != 2) return false;
        out[from] = static_cast<char16_t>(U16_LEAD(c));
        out[from + 1] = static_cast<char16_t>(U16_TRAIL(c));
      }
    }
  }
  return true;
}

// Equality of two code points ignoring case, ASCII without a table.
bool SameIgnoringCase(char32_t x, char32_t y) {
  if (x == y) return true;
  if (x < 0x80 && y < 0x80)
    return UpperAscii(static_cast<char16_t>(x)) == y || UpperAscii(static_cast<char16_t>(y)) == x;
  return UpperOf(x) == UpperOf(y);
}

}  // namespace

bool EqualsAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithAscii(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsAscii(text.substr(0, prefix.size()), prefix);
}

bool EndsWithAscii(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsAscii(text.substr(text.size() - suffix.size()), suffix);
}

std::u16string ToLowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = LowerAscii(c);
  return out;
}

std::u16string ToUpperAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperAscii(c);
  return out;
}

char32_t UpperOf(char32_t code_point) {
  if (code_point < 0x80) return UpperAscii(static_cast<char16_t>(code_point));
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(code_point)));
}

char32_t LowerOf(char32_t code_point) {
  if (code_point < 0x80) return LowerAscii(static_cast<char16_t>(code_point));
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(code_point)));
}

char32_t FoldOf(char32_t code_point) {
  if (code_point < 0x80) return LowerAscii(static_cast<char16_t>(code_point));
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(code_point), U_FOLD_CASE_DEFAULT));
}

bool SameLengthEqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // Most names are compared with themselves as written: the equal start is
  // passed at once, and folding starts where the two differ (at the start of
  // a surrogate pair, so none is read from its middle).
  size_t same = 0;
  const size_t shorter = std::min(a.size(), b.size());
  while (same < shorter && a[same] == b[same]) ++same;
  if (same == a.size() && same == b.size()) return true;
  if (same > 0 && a[same - 1] >= 0xD800 && a[same - 1] <= 0xDBFF) --same;
  size_t i = same;
  size_t j = same;
  while (i < a.size() && j < b.size()) {
    if (a[i] < 0x80 && b[j] < 0x80) {
      // ASCII folds to ASCII only: no decoding, no table.
      if (a[i] != b[j] && LowerAscii(a[i]) != LowerAscii(b[j])) return false;
      ++i;
      ++j;
      continue;
    }
    if (!SameIgnoringCase(Next(a, i), Next(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

size_t FindIgnoringCase(std::u16string_view text, std::u16string_view what, size_t from) {
  if (what.size() > text.size()) return std::u16string_view::npos;
  const size_t last = text.size() - what.size();
  for (size_t at = from; at <= last; ++at) {
    if (EqualsIgnoringCase(text.substr(at, what.size()), what)) return at;
  }
  return std::u16string_view::npos;
}

int CompareIgnoringCase(std::u16string_view a, std::u16string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = UpperOf(Next(a, i));
    const char32_t y = UpperOf(Next(b, j));
    if (x != y) {
      // Ordinal order of the UTF-16 units, as texts compare everywhere.
      const std::u16string_view::value_type left[2] = {Lead(x), Trail(x)};
      const std::u16string_view::value_type right[2] = {Lead(y), Trail(y)};
      return std::u16string_view(left, 2) < std::u16string_view(right, 2) ? -1 : 1;
    }
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::u16string ToUpperInvariant(std::u16string_view text) { return Mapped<UpperOf>(text); }

std::u16string ToLowerInvariant(std::u16string_view text) { return Mapped<LowerOf>(text); }

bool UpperInto(std::u16string_view text, char16_t* out) {
  return MappedInto<UpperOf, true>(text, out);
}

bool LowerInto(std::u16string_view text, char16_t* out) {
  return MappedInto<LowerOf, false>(text, out);
}

uint64_t ProcessSeed() {
  static const uint64_t seed = [] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
  }();
  return seed;
}

uint64_t HashIgnoringCase(std::u16string_view text, uint64_t seed) {
  // FNV-1a over the upper-case mappings' units, started from the seed.
  uint64_t hash = 0xcbf29ce484222325ULL ^ seed;
  for (size_t at = 0; at < text.size();) {
    const char32_t c = UpperOf(Next(text, at));
    hash = (hash ^ static_cast<uint64_t>(c)) * 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace Wendril::Syntax::TextCase
