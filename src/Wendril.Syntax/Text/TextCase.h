// Letter case in the three meanings the system uses, each under its own name:
// ASCII letters only (file extensions, fixed ASCII words), ordinal ignoring
// case (names, keys and words a person typed), and invariant lower-casing.
// Every comparison, mapping and table that ignores case asks here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Wendril::Syntax::TextCase {

// ---- ASCII letters only: every other unit compares and maps as itself ----

inline char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}
inline char16_t UpperAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}
bool EqualsAscii(std::u16string_view a, std::u16string_view b);
bool StartsWithAscii(std::u16string_view text, std::u16string_view prefix);
bool EndsWithAscii(std::u16string_view text, std::u16string_view suffix);
std::u16string ToLowerAscii(std::u16string_view text);
std::u16string ToUpperAscii(std::u16string_view text);

// ---- Ordinal ignoring case ----
// Two texts are equal ignoring case when they are equal after each code point
// is replaced by its simple upper-case mapping (invariant, one code point to
// one; the mapping never changes a code point's UTF-16 length, so offsets and
// lengths stay those of the text as written).

// The simple upper-case mapping of one code point.
char32_t UpperOf(char32_t code_point);
// The text upper- or lower-cased (as ToUpperInvariant and ToLowerInvariant) into `out`, which
// has room for text.size() units; false, with `out` partly written, for a text whose mapping
// would change its length.
bool UpperInto(std::u16string_view text, char16_t* out);
bool LowerInto(std::u16string_view text, char16_t* out);
bool SameLengthEqualsIgnoringCase(std::u16string_view a, std::u16string_view b);
// Inline for its first tests: name look-ups compare with many names, most of
// another length (the case mapping keeps UTF-16 lengths), and a name found is
// nearly always written as it is asked for, so equal units are passed here and
// the folding starts only at the first pair that differs.
inline bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // Two ASCII units that differ other than by the case bit differ ignoring
    // case too, as most names of one length do.
    if (a[i] < 0x80 && b[i] < 0x80 && (a[i] | 0x20) != (b[i] | 0x20)) return false;
    return SameLengthEqualsIgnoringCase(a, b);
  }
  return true;
}
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);
bool EndsWithIgnoringCase(std::u16string_view text, std::u16string_view suffix);
// The first offset at or after `from` where `what` stands ignoring case, or
// npos.
size_t FindIgnoringCase(std::u16string_view text, std::u16string_view what, size_t from = 0);
// Ordinal order of the upper-case mappings: negative, zero or positive.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b);
// Each code point by its simple upper-case mapping: two texts are equal
// ignoring case exactly when these are equal, so it serves as a table key.
std::u16string ToUpperInvariant(std::u16string_view text);
// A hash under which texts equal ignoring case collide, started from `seed`.
uint64_t HashIgnoringCase(std::u16string_view text, uint64_t seed);
// The seed chosen once per process at random, so that outside text cannot be
// picked to collide in the tables below.
uint64_t ProcessSeed();

// Hash and equality for unordered containers keyed ignoring case
// (transparent, so a view looks up without building a string); seeded with
// the process seed, as tables fed by outside text must be.
struct IgnoringCaseHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view text) const {
    return static_cast<size_t>(HashIgnoringCase(text, ProcessSeed()));
  }
};
struct IgnoringCaseEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const {
    return EqualsIgnoringCase(a, b);
  }
};
// Ordering for sorted containers keyed ignoring case.
struct IgnoringCaseLess {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const {
    return CompareIgnoringCase(a, b) < 0;
  }
};

// ---- Case folding, as patterns match ignoring case ----
// The simple case folding of one code point: what a pattern matched ignoring
// case compares (globs, like case-insensitive regular expressions), so the
// Kelvin sign matches k there. Names and keys use the ordinal meaning above.

char32_t FoldOf(char32_t code_point);

// ---- Lower-casing by invariant rules ----
// Each code point by its simple lower-case mapping, the same length as the
// text: what "lower-cased (invariant)" means wherever a text is lower-cased.

char32_t LowerOf(char32_t code_point);
std::u16string ToLowerInvariant(std::u16string_view text);

}  // namespace Wendril::Syntax::TextCase
