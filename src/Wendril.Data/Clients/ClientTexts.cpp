/*
 * Converts between tick counts, numbers and the text that database servers send and accept, and
 * opens a client library on behalf of a client. DateText drops the seventh fraction digit, so
 * ParseDate gives back its ticks rounded down to a whole microsecond. The parsers go by fixed
 * positions and std::from_chars, so the locale plays no part. LoadLibrary yields the handle that
 * Symbol then searches, and neither of them closes it.
 */
#include "Wendril.Data/Clients/ClientTexts.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdio>

#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Data::ClientTexts {

std::string DateText(std::int64_t ticks) {
  const Core::DateParts parts = Core::DateTicks::ToParts(ticks);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%06lld", parts.Year,
                parts.Month, parts.Day, parts.Hour, parts.Minute, parts.Second,
                static_cast<long long>(parts.Fraction / 10));
  return buffer;
}

namespace {

// Reads exactly `count` digits, so "7-" fails where "07" gives 7. The length is checked first,
// which lets callers pass positions beyond the end.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool ParseDate(std::string_view text, std::int64_t& ticks) {
  Core::DateParts parts;
  if (!Digits(text, 0, 4, parts.Year) || text.size() < 10 || text[4] != '-' ||
      !Digits(text, 5, 2, parts.Month) || text[7] != '-' || !Digits(text, 8, 2, parts.Day)) {
    return false;
  }
  // Shorter texts, or another separator, count as a date alone and the rest is ignored.
  if (text.size() >= 19 && (text[10] == ' ' || text[10] == 'T')) {
    if (!Digits(text, 11, 2, parts.Hour) || !Digits(text, 14, 2, parts.Minute) ||
        !Digits(text, 17, 2, parts.Second)) {
      return false;
    }
    std::size_t i = 19;
    if (i < text.size() && text[i] == '.') {
      std::int64_t fraction = 0;
      int places = 0;
      // Scales the fraction to seven places, the 100 ns ticks: ".5" becomes 5000000, and digits
      // past the seventh are skipped.
      for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (places < 7) {
          fraction = fraction * 10 + (text[i] - '0');
          ++places;
        }
      }
      while (places++ < 7) fraction *= 10;
      parts.Fraction = fraction;
    }
  }
  auto made = Core::DateTicks::FromParts(parts);
  if (!made) return false;
  ticks = *made;
  return true;
}

std::string DoubleText(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

// Tries signed, then unsigned: "18446744073709551615" overflows the first and fits the second.
// Both must consume the whole text, so "1.5" isn't taken as 1.
DbValue WholeOr(std::string_view text, DbValue::Kind otherwise) {
  std::int64_t whole = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
  if (ec == std::errc() && end == text.data() + text.size()) return DbValue::Integer(whole);
  if (!text.empty() && text[0] != '-') {
    std::uint64_t big = 0;
    auto [uend, uec] = std::from_chars(text.data(), text.data() + text.size(), big);
    if (uec == std::errc() && uend == text.data() + text.size()) return DbValue::Unsigned(big);
  }
  if (otherwise == DbValue::Kind::Decimal) return DbValue::Decimal(Syntax::Utf8::Decode(text));
  double real = 0;
  std::from_chars(text.data(), text.data() + text.size(), real);
  return DbValue::Double(real);
}

// `names` ends with a null and needs at least one entry, since the error quotes the first.
void* LoadLibrary(const char* const* names, std::u16string& error) {
  for (const char* const* name = names; *name; ++name) {
    if (void* library = dlopen(*name, RTLD_NOW | RTLD_LOCAL)) return library;
  }
  error = u"the client library " + Syntax::Utf8::Decode(names[0]) + u" isn't installed";
  return nullptr;
}

void* Symbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace Wendril::Data::ClientTexts
