// Number text: the invariant form of a value's text, with no exponent and no
// group separator, built in a stack buffer from the shortest round-trip
// digits (std::to_chars), rounded to 15 significant digits below 10^15.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Wendril.Core/Runtime/Values/NumberCast.h"
#include "Wendril.Core/Runtime/Values/NumberWriting.h"
#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core::Values {

namespace {

// Plain over narrow or wide text.
template <class Char>
std::basic_string<Char> PlainOf(std::basic_string_view<Char> text) {
  std::size_t e = text.find(Char('E'));
  if (e == std::basic_string_view<Char>::npos) e = text.find(Char('e'));
  if (e == std::basic_string_view<Char>::npos) return std::basic_string<Char>(text);
  long exponent = 0;
  {
    std::size_t at = e + 1;
    bool negative = false;
    if (at < text.size() && (text[at] == Char('+') || text[at] == Char('-'))) {
      negative = text[at] == Char('-');
      ++at;
    }
    for (; at < text.size() && text[at] >= Char('0') && text[at] <= Char('9'); ++at) {
      if (exponent < 100000) exponent = exponent * 10 + (text[at] - Char('0'));
    }
    if (negative) exponent = -exponent;
  }
  std::size_t start = 0;
  const bool negative = !text.empty() && text[0] == Char('-');
  if (negative) start = 1;
  const std::basic_string_view<Char> mantissa = text.substr(start, e - start);
  std::basic_string<Char> digits;
  long point = static_cast<long>(mantissa.size());
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == Char('.')) {
      point = static_cast<long>(i);
    } else {
      digits.push_back(mantissa[i]);
    }
  }
  const long position = point + exponent;
  std::basic_string<Char> out;
  if (negative) out.push_back(Char('-'));
  if (position < 1) {
    out.push_back(Char('0'));
    out.push_back(Char('.'));
    out.append(static_cast<std::size_t>(-position), Char('0'));
    out += digits;
  } else if (position < static_cast<long>(digits.size())) {
    out.append(digits, 0, static_cast<std::size_t>(position));
    out.push_back(Char('.'));
    out.append(digits, static_cast<std::size_t>(position));
  } else {
    out += digits;
    out.append(static_cast<std::size_t>(position) - digits.size(), Char('0'));
  }
  return out;
}

// Digits and a decimal exponent (the value is 0.d1d2... times 10^point) to
// plain text.
std::size_t PlaceDigits(bool negative, const char* digits, int count, int point, char* out) {
  char* p = out;
  if (negative) *p++ = '-';
  if (point < 1) {
    *p++ = '0';
    *p++ = '.';
    for (int i = point; i < 0; ++i) *p++ = '0';
    std::memcpy(p, digits, static_cast<std::size_t>(count));
    p += count;
  } else if (point < count) {
    std::memcpy(p, digits, static_cast<std::size_t>(point));
    p += point;
    *p++ = '.';
    std::memcpy(p, digits + point, static_cast<std::size_t>(count - point));
    p += count - point;
  } else {
    std::memcpy(p, digits, static_cast<std::size_t>(count));
    p += count;
    for (int i = count; i < point; ++i) *p++ = '0';
  }
  return static_cast<std::size_t>(p - out);
}

// The precise path: the exact value rounded to 15 digits by the library.
std::size_t Precise15(double number, char* out) {
  char buf[64];
  char* end = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 15).ptr;
  const std::string plain = PlainOf(std::string_view(buf, static_cast<std::size_t>(end - buf)));
  std::copy_n(plain.data(), plain.size(), out);
  return plain.size();
}

}  // namespace

std::size_t FormatNumberAscii(double number, char* out) {
  if (std::isnan(number)) {
    std::copy_n("NaN", 3, out);
    return 3;
  }
  if (std::isinf(number)) {
    if (number > 0) {
      std::copy_n("Infinity", 8, out);
      return 8;
    }
    std::copy_n("-Infinity", 9, out);
    return 9;
  }
  if (number == std::floor(number) && std::fabs(number) < 9007199254740992.0) {
    // Whole and below 2^53: plain integer digits (-0 prints as 0).
    return static_cast<std::size_t>(
        std::to_chars(out, out + 24, ClampTruncate<std::int64_t>(number)).ptr - out);
  }
  // Subnormal numbers carry fewer than 15 digits of precision, so their
  // shortest digits ("5" for 5e-324) are not their 15-digit rounding.
  if (std::fabs(number) < std::numeric_limits<double>::min()) return Precise15(number, out);
  // Shortest round-trip digits: d[.ddd]e[+-]xx.
  char sci[40];
  const char* end = std::to_chars(sci, sci + sizeof sci, number, std::chars_format::scientific).ptr;
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[24];
  int count = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  int point = exponent + 1;
  if (count > 15 && std::fabs(number) < 1e15) {
    // Round the shortest digits to 15. That equals rounding the exact value,
    // except when the dropped digits are exactly a half: then ask the library.
    if (count == 16 && digits[15] == '5') return Precise15(number, out);
    const bool up = digits[15] >= '5';
    count = 15;
    if (up) {
      int i = 14;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // 999...9 rounded up: one digit more in front.
        digits[0] = '1';
        count = 1;
        ++point;
      }
    }
    while (count > 1 && digits[count - 1] == '0') --count;
  }
  return PlaceDigits(negative, digits, count, point, out);
}

std::size_t WriteNumber(double number, char16_t* out) {
  std::int64_t whole;
  if (WholeBelow53(number, whole)) return WriteWhole(whole, out);
  char buf[kMaxNumberText];
  const std::size_t n = FormatNumberAscii(number, buf);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(buf[i]);
  return n;
}

void AppendNumber(double number, std::u16string& out) {
  // Whole numbers (most of what scripts print) need no more than a short buffer.
  std::int64_t whole;
  if (WholeBelow53(number, whole)) {
    char16_t digits[kMaxWholeText];
    out.append(digits, WriteWhole(whole, digits));
    return;
  }
  char16_t units[kMaxNumberText];
  out.append(units, WriteNumber(number, units));
}

std::u16string FormatNumber(double number) {
  std::u16string out;
  AppendNumber(number, out);
  return out;
}

std::u16string Plain(std::u16string_view text) { return PlainOf(text); }

}  // namespace Wendril::Core::Values
