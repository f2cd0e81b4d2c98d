/*
 * Converts text both ways between UTF-8 and UTF-16, one code point at a time, with a vector path
 * for ASCII. Decode first tries DecodeValidTo, which stops at the first bad byte, and only then
 * runs its own slower loop that puts replacements in. Encode fills a string through AppendEncoded,
 * and EncodeTo does the same work into a raw buffer. The strict and the lenient decoder must
 * accept the same sequences, and the two encoders must give the same bytes, so a change to one
 * belongs in its twin as well.
 */
#include "Wendril.Syntax/Text/Utf8.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Wendril::Syntax::Utf8 {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code points from 0x10000 up need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
// ten bits (0x3D) give 0xD83D and lower ten (0x200) give 0xDE00.
void AppendCodePoint(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Continuation bytes carry 10 in their top two bits, which covers 0x80 to 0xBF.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Moves the caller's pointer on by one or two units and checks no bound, so the caller must have
// made room.
void AppendCodePointTo(char32_t c, char16_t*& out) {
  if (c < 0x10000) {
    *out++ = static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::u16string Decode(std::string_view bytes) {
  // One unit per byte is enough room: sequences of one to three bytes give one unit, and four
  // bytes give two.
  std::u16string out;
  // Valid bytes, by far the common case, are decoded sixteen ASCII bytes at a time.
  out.resize(bytes.size());
  if (char16_t* end = DecodeValidTo(bytes, out.data())) {
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
  }
  // The failed attempt may have written a valid beginning, so the buffer is emptied and decoding
  // starts again from the first byte.
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    // Plain ASCII runs are the common case in scripts.
    while (i < n && p[i] < 0x80) out.push_back(static_cast<char16_t>(p[i++]));
    if (i >= n) break;
    unsigned char b = p[i];
    size_t need;
    char32_t c;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, c = b & 0x07, min = 0x10000;
    } else {
      // Bytes that cannot start a sequence land here, each replaced alone: stray continuations,
      // 0xC0 and 0xC1 (overlong forms only), and 0xF5 and up (past U+10FFFF).
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Each maximal valid prefix of a broken sequence becomes one U+FFFD, as
    // the Unicode standard recommends.
    size_t j = 1;
    bool ok = true;
    for (; j <= need; ++j) {
      if (i + j >= n || !IsContinuation(p[i + j])) {
        ok = false;
        break;
      }
      unsigned char cb = p[i + j];
      if (j == 1) {
        // The second byte is checked along with the lead so that a bad one ends the prefix at
        // once: 0xED 0xA0 0x80, an encoded surrogate, becomes three replacements, one per byte.
        if ((b == 0xE0 && cb < 0xA0) || (b == 0xED && cb > 0x9F) || (b == 0xF0 && cb < 0x90) ||
            (b == 0xF4 && cb > 0x8F)) {
          ok = false;
          break;
        }
      }
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok || c < min) {
      out.push_back(kReplacement);
      // `j` counts the lead and the good bytes after it, so the byte that broke the sequence is
      // read again as a new start. For 0xE2 0x82 0x41 it is 2: one replacement, then "A". It is at
      // least 1, so the loop always advances.
      i += j;
      continue;
    }
    AppendCodePoint(c, out);
    i += need + 1;
  }
  return out;
}

void AppendEncoded(std::u16string_view text, std::string& out) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // A high surrogate joins only a low one right after it: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. The bound is tested before the next unit is read.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    // The size of the code point picks two, three or four bytes: 0xE9 becomes 0xC3 0xA9, 0x20AC
    // becomes 0xE2 0x82 0xAC, and 0x1F600 becomes 0xF0 0x9F 0x98 0x80.
    if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// Nothing is checked against the buffer's size. Three bytes per unit suffice because a four-byte
// form uses up two units. No terminator is written, so the length is the returned pointer less
// `out`.
char* EncodeTo(std::u16string_view text, char* out) noexcept {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

char16_t* DecodeValidTo(std::string_view bytes, char16_t* out) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // Sixteen ASCII bytes at a time, widened to units.
    while (i + 16 <= n) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      // A set top bit means some byte is not ASCII. The code below then handles one character
      // before the outer loop tries a block again.
      if (_mm_movemask_epi8(bytes) != 0) break;
      const __m128i zero = _mm_setzero_si128();
      // Interleaving with zero puts each byte in the low half of a unit, so 0x41 becomes 0x0041.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
      out += 16;
      i += 16;
    }
    // The block loop may have used up the input exactly, and `p[i]` would then lie past the end.
    if (i >= n) break;
#endif
    const unsigned char b = p[i];
    if (b < 0x80) {
      *out++ = b;
      ++i;
      continue;
    }
    size_t need;
    char32_t c;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, c = b & 0x07;
    } else {
      return nullptr;
    }
    // Rejects a sequence cut off by the end of the input, which also makes the reads of the
    // following bytes stay in range.
    if (i + need >= n) return nullptr;
    const unsigned char second = p[i + 1];
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F) ||
        (b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F))
      return nullptr;
    for (size_t j = 1; j <= need; ++j) {
      if (!IsContinuation(p[i + j])) return nullptr;
      c = (c << 6) | (p[i + j] & 0x3F);
    }
    AppendCodePointTo(c, out);
    i += need + 1;
  }
  return out;
}

std::string Encode(std::u16string_view text) {
  std::string out;
  // Exact for ASCII; other text takes more bytes than units, and the string grows as needed.
  out.reserve(text.size());
  AppendEncoded(text, out);
  return out;
}

}  // namespace Wendril::Syntax::Utf8
