/*
 * Formats numbers either by a standard format, a letter with an optional precision up to 99, or by
 * a custom pattern. Integer writes the whole-number formats from the integer itself and hands the
 * rest to Real, which deals with NaN and infinities before it looks at the format. Fixed does the
 * rounding for both kinds; the later steps only trim, pad or group its text, so no digit is
 * rounded twice.
 */
#include "Wendril.Syntax/Text/NumberFormat.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Syntax::NumberFormat {

namespace {

// Makes one unit of each char, which is right only for ASCII, such as the digits and signs written
// here.
std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Fixed notation with exactly `decimals` digits after the point, rounded
// correctly from the binary value.
std::string Fixed(double number, int decimals) {
  char buffer[400];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";
  std::string text(buffer, result.ptr);
  // No "-0.00": a number that rounds to zero has no sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// Groups the whole-number digits of a fixed text by three with ",".
std::string Grouped(std::string text) {
  const size_t sign = text.front() == '-' ? 1 : 0;
  size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  // Works from the point leftwards, so an insertion never shifts a position still to come:
  // 1234567.89 becomes 1234,567.89, then 1,234,567.89. The sign is left out of the count, so -123
  // gets no comma.
  for (size_t at = point; at > sign + 3; at -= 3) text.insert(at - 3, 1, ',');
  return text;
}

// The precision digits after a standard format letter, or the fallback.
int Precision(std::u16string_view format, int fallback) {
  if (format.size() < 2) return fallback;
  int value = 0;
  for (char16_t c : format.substr(1)) {
    // -1 tells IsStandard that this is no standard format; callers that have passed IsStandard get
    // 0 to 99. Checking the limit inside the loop also keeps a long run of digits from
    // overflowing.
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
    // The largest precision a standard format takes.
    if (value > 99) return -1;
  }
  return value;
}

bool IsStandard(std::u16string_view format) {
  if (format.empty()) return false;
  const char16_t letter = TextCase::LowerAscii(format.front());
  return std::u16string_view(u"dfnpgx").find(letter) != std::u16string_view::npos &&
         Precision(format, 0) >= 0;
}

// A custom pattern of "0", "#", "." and ",", other characters written as
// they are around the number.
std::u16string Custom(double number, std::u16string_view format) {
  size_t first = format.find_first_of(u"0#.,");
  size_t last = format.find_last_of(u"0#.,");
  if (first == std::u16string_view::npos) return std::u16string(format);
  const std::u16string_view prefix = format.substr(0, first);
  const std::u16string_view body = format.substr(first, last - first + 1);
  const std::u16string_view suffix = format.substr(last + 1);
  const size_t point = body.find(u'.');
  const std::u16string_view whole = body.substr(0, point);
  const std::u16string_view fraction =
      point == std::u16string_view::npos ? std::u16string_view() : body.substr(point + 1);
  // Zeros set the fewest digits on either side of the point, and zeros and "#" together the most
  // decimals: 0.0# shows one or two.
  int min_whole = 0;
  for (char16_t c : whole) min_whole += c == u'0';
  int min_fraction = 0;
  int max_fraction = 0;
  for (char16_t c : fraction) {
    if (c == u'0') ++min_fraction;
    if (c == u'0' || c == u'#') ++max_fraction;
  }
  const bool group = whole.find(u',') != std::u16string_view::npos;
  std::string text = Fixed(number, max_fraction);
  // Rounded to the most decimals first, then the optional zeros go: with 0.##, 3.5 is written 3.50
  // and cut to 3.5, while 3 goes from 3.00 to "3." and then loses its point.
  if (max_fraction > min_fraction) {
    size_t keep = text.size();
    const size_t dot = text.find('.');
    while (keep > dot + 1 + static_cast<size_t>(min_fraction) && text[keep - 1] == '0') --keep;
    text.resize(keep);
    if (text.back() == '.') text.pop_back();
  }
  const size_t sign = text.front() == '-' ? 1 : 0;
  size_t digits = text.find('.');
  if (digits == std::string::npos) digits = text.size();
  digits -= sign;
  // A pattern without a whole-number zero drops a lone 0 before the point: 0.5 with #.## gives .5.
  // The size test keeps a plain 0, which would otherwise leave no digit.
  if (digits == 1 && text[sign] == '0' && min_whole == 0 && text.size() > sign + 1) {
    text.erase(sign, 1);
  } else if (static_cast<int>(digits) < min_whole) {
    text.insert(sign, static_cast<size_t>(min_whole) - digits, '0');
  }
  // Comes after the padding so that added zeros are grouped too: 12 with 0,000 is padded to 0012
  // and gives 0,012.
  if (group) text = Grouped(text);
  return std::u16string(prefix) + Widen(text) + std::u16string(suffix);
}

}  // namespace

std::u16string Shortest(double number) {
  if (std::isnan(number)) return u"NaN";
  if (std::isinf(number)) return number > 0 ? u"Infinity" : u"-Infinity";
  // Catches negative zero as well, which equals zero but would be written with a sign.
  if (number == 0) return u"0";
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  if (result.ec != std::errc()) return u"0";
  return Widen(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

std::u16string Integer(int64_t number, std::u16string_view format) {
  // "G" ignores its precision here. The digits come straight from the integer, since a double is
  // exact for every whole number only up to 2^53.
  if (format.empty() || (TextCase::LowerAscii(format.front()) == u'g' && IsStandard(format))) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return Widen(std::string_view(buffer, static_cast<size_t>(end - buffer)));
  }
  if (IsStandard(format)) {
    const char16_t letter = TextCase::LowerAscii(format.front());
    if (letter == u'd' || letter == u'x') {
      const int width = Precision(format, 0);
      char buffer[24];
      // Only "D" writes a sign; "X" shows the 64-bit two's complement, so -1 gives sixteen f
      // digits. Negating in unsigned arithmetic keeps the smallest int64_t, whose magnitude has no
      // signed form, from overflowing.
      const bool negative = number < 0 && letter == u'd';
      const uint64_t magnitude =
          negative ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
      auto end =
          std::to_chars(buffer, buffer + sizeof buffer, magnitude, letter == u'x' ? 16 : 10).ptr;
      std::string digits(buffer, end);
      // Reads the format again because the letter above is already folded: 255 gives FF with X and
      // ff with x.
      if (format.front() == u'X') {
        for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      // The width counts digits without the sign, which is put on afterwards: -5 with D3 gives
      // -005.
      if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
      }
      return Widen((negative ? "-" : "") + digits);
    }
  }
  return Real(static_cast<double>(number), format);
}

std::u16string Real(double number, std::u16string_view format) {
  if (std::isnan(number) || std::isinf(number)) return Shortest(number);
  if (format.empty()) return Shortest(number);
  if (!IsStandard(format)) return Custom(number, format);
  const char16_t letter = TextCase::LowerAscii(format.front());
  switch (letter) {
    case u'f':
      return Widen(Fixed(number, Precision(format, 2)));
    case u'n':
      return Widen(Grouped(Fixed(number, Precision(format, 2))));
    case u'p':
      // Scaled before rounding, so the precision counts decimals of the percentage: 0.1234 with P1
      // gives "12.3 %".
      return Widen(Grouped(Fixed(number * 100, Precision(format, 2)))) + u" %";
    default:
      break;
  }
  // "G", "D" and "X" have no fixed-point reading of a fraction.
  return Shortest(number);
}

}  // namespace Wendril::Syntax::NumberFormat
