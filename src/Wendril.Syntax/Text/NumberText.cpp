#include "Wendril.Syntax/Text/NumberText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Syntax::NumberText {

namespace {

// A number too small for a double reads as zero, as it does in every other
// reader; only one too large fails.
bool Underflows(const std::string& digits) {
  const size_t e = digits.find_first_of("eE");
  if (e != std::string::npos) return e + 1 < digits.size() && digits[e + 1] == '-';
  return digits.find_first_of("123456789") > digits.find('.');
}

}  // namespace

bool TryRead(std::optional<std::u16string_view> text, double& number) {
  if (!text) return false;
  // Most texts compared or tested are no number, which their first character says before any
  // trimming.
  if (OpensNoNumber(*text)) return false;
  const std::u16string_view t = Trimming::Trim(*text);
  if (t.empty()) return false;
  // The units as ASCII: on the stack for any length a number is written in, as every comparison
  // of two texts that may be numbers reads them.
  char small[64];
  std::string large;
  char* ascii = small;
  const size_t size = t.size();
  if (size > sizeof small) {
    large.resize(size);
    ascii = large.data();
  }
  for (size_t i = 0; i < size; ++i) {
    if (!IsNumberChar(t[i])) return false;
    ascii[i] = static_cast<char>(t[i]);
  }
  size_t at = 0;
  bool negative = false;
  if (ascii[0] == '+' || ascii[0] == '-') {
    negative = ascii[0] == '-';
    at = 1;
  }
  // from_chars takes no sign of its own for "+", and none twice.
  if (at >= size || ascii[at] == '+' || ascii[at] == '-') return false;
  double value = 0;
  const char* first = ascii + at;
  const char* last = ascii + size;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ptr != last) return false;
  if (result.ec == std::errc::result_out_of_range) {
    if (!Underflows(std::string(first, last))) return false;
    value = 0;
  } else if (result.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(value)) return false;
  number = negative ? -value : value;
  return true;
}

std::optional<double> TryRead(std::optional<std::u16string_view> text) {
  double number = 0;
  if (!TryRead(text, number)) return std::nullopt;
  return number;
}

std::optional<int32_t> TryReadInt32(std::u16string_view text) {
  text = Trimming::Trim(text);
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0x7f) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  // from_chars takes "-" but not "+", and a sign only once.
  if (!ascii.empty() && ascii.front() == '+') {
    ascii.erase(0, 1);
    if (!ascii.empty() && ascii.front() == '-') return std::nullopt;
  }
  int32_t value = 0;
  const char* last = ascii.data() + ascii.size();
  const auto [at, error] = std::from_chars(ascii.data(), last, value);
  if (ascii.empty() || error != std::errc() || at != last) return std::nullopt;
  return value;
}

}  // namespace Wendril::Syntax::NumberText
