/*
 * Holds the process-wide services pointer with its fallback, and the base behaviour for durations
 * and package names. Readers call Current, which gives the installed object or a shared base one.
 * TrySeconds hands over to the native duration type once that is registered; before that it reads
 * ISO 8601 lengths through IsoSeconds and unit text in its own loop, both built on ReadNumber. The
 * package lookups normalise the name first and accept any name when PackageNames gives null.
 */
#include "Wendril.Core/Projects/ProjectServices.h"

#include <atomic>
#include <charconv>
#include <cmath>

#include "Wendril.Core/Projects/ProjectText.h"
#include "Wendril.Core/Runtime/Values/Duration.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

namespace {

// Not owned. The release store in Install pairs with the acquire load in Current, so a thread that
// sees the pointer also sees the object fully built.
std::atomic<const ProjectServices*> installed{nullptr};

const ProjectServices& Base() {
  static const ProjectServices base;
  return base;
}

// Moves at past the digits and dots, even when it then fails. Signs and exponents are not read,
// and ".5" and "5." are refused.
bool ReadNumber(std::u16string_view text, size_t& at, double& out) {
  std::string digits;
  while (at < text.size() && (Syntax::CharClass::IsAsciiDigit(text[at]) || text[at] == u'.')) {
    digits += static_cast<char>(text[at]);
    ++at;
  }
  if (digits.empty() || digits.front() == '.' || digits.back() == '.') return false;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  // from_chars stops at a second dot, so the end test is what refuses "1.2.3".
  return ec == std::errc() && end == digits.data() + digits.size();
}

// ISO 8601 lengths of time without months or years: P[nW][nD][T[nH][nM][nS]].
std::optional<double> IsoSeconds(std::u16string_view text) {
  // Starts after the P, which the caller has already checked. "PT1H30M" gives 3600 + 1800 = 5400.
  size_t at = 1;
  bool in_time = false;
  bool any = false;
  double total = 0;
  while (at < text.size()) {
    if (text[at] == u'T' || text[at] == u't') {
      if (in_time) return std::nullopt;
      in_time = true;
      ++at;
      continue;
    }
    double number = 0;
    // A number needs a unit after it, so "PT5" is refused; the test also guards the read of
    // text[at] below.
    if (!ReadNumber(text, at, number) || at >= text.size()) return std::nullopt;
    const char16_t unit = Syntax::TextCase::UpperAscii(text[at]);
    ++at;
    any = true;
    // The side of the T decides what a letter means: "PT1M" is 60 seconds, while "P1M" would be a
    // month and falls through to none.
    if (!in_time && unit == u'W') {
      total += number * 604800;
    } else if (!in_time && unit == u'D') {
      total += number * 86400;
    } else if (in_time && unit == u'H') {
      total += number * 3600;
    } else if (in_time && unit == u'M') {
      total += number * 60;
    } else if (in_time && unit == u'S') {
      total += number;
    } else {
      return std::nullopt;
    }
  }
  // "P" and "PT" hold no number and are not a length of zero.
  if (!any) return std::nullopt;
  return total;
}

}  // namespace

// Until the native `duration` type is registered, the reader's own rule: a
// plain number of seconds, unit text
// ("90s", "15m", "2h", "30d", "1w", "1h30m", "500ms") or an ISO 8601 length;
// months and years have no fixed length and are refused.
std::optional<double> ProjectServices::TrySeconds(std::u16string_view raw) const {
  // Once the native `duration` type is registered, its reading is the rule.
  const NativeHooks& hooks = NativeHooks::Get();
  // Asked on each call, so a type registered later takes over at once. A text it refuses gives
  // none and is not tried with the rules below.
  if (hooks.FindType && hooks.FindType(u"duration")) {
    double seconds = 0;
    if (Duration::TrySeconds(Value::Text(raw), seconds)) return seconds;
    return std::nullopt;
  }
  std::u16string text = ProjectText::Trim(raw);
  if (text.empty()) return std::nullopt;
  if (text[0] == u'P' || text[0] == u'p') return IsoSeconds(text);
  size_t at = 0;
  double total = 0;
  double number = 0;
  if (!ReadNumber(text, at, number)) return std::nullopt;
  if (at == text.size())
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
  // Each round starts with a number already read, takes its unit, then reads the next number if
  // text is left. "1h30m" adds 1 * 3600 and 30 * 60 to give 5400. A number without a unit, as in
  // "1h30", leaves unit empty and is refused.
  for (;;) {
    while (at < text.size() && text[at] == u' ') ++at;
    size_t unit_start = at;
    while (at < text.size() && Syntax::CharClass::IsAsciiLetter(text[at])) ++at;
    std::u16string unit = Syntax::TextCase::ToLowerInvariant(
        std::u16string_view(text).substr(unit_start, at - unit_start));
    double scale = 0;
    if (unit == u"ms")
      scale = 0.001;
    else if (unit == u"s" || unit == u"sec" || unit == u"secs" || unit == u"second" ||
             unit == u"seconds")
      scale = 1;
    else if (unit == u"m" || unit == u"min" || unit == u"mins" || unit == u"minute" ||
             unit == u"minutes")
      scale = 60;
    else if (unit == u"h" || unit == u"hr" || unit == u"hrs" || unit == u"hour" || unit == u"hours")
      scale = 3600;
    else if (unit == u"d" || unit == u"day" || unit == u"days")
      scale = 86400;
    else if (unit == u"w" || unit == u"week" || unit == u"weeks")
      scale = 604800;
    else
      return std::nullopt;
    total += number * scale;
    while (at < text.size() && text[at] == u' ') ++at;
    if (at == text.size()) break;
    if (!ReadNumber(text, at, number)) return std::nullopt;
  }
  if (!std::isfinite(total)) return std::nullopt;
  return total;
}

const ProjectServices& ProjectServices::Current() {
  const ProjectServices* services = installed.load(std::memory_order_acquire);
  return services ? *services : Base();
}

void ProjectServices::Install(const ProjectServices* services) {
  installed.store(services, std::memory_order_release);
}

// Only the prefix gets a fixed spelling; the rest keeps its case. "mail" and "wendril.mail" both
// give "Wendril.mail".
std::u16string ProjectServices::NormalisePackage(std::u16string_view name) {
  std::u16string trimmed = ProjectText::Trim(name);
  constexpr std::u16string_view prefix = u"Wendril.";
  if (Syntax::TextCase::StartsWithIgnoringCase(trimmed, prefix)) {
    return std::u16string(prefix) + trimmed.substr(prefix.size());
  }
  return std::u16string(prefix) + trimmed;
}

// Matches ignoring case and returns the registry's own spelling.
std::optional<std::u16string> ProjectServices::CanonicalPackage(std::u16string_view name) const {
  std::u16string normalised = NormalisePackage(name);
  const std::vector<std::u16string>* names = PackageNames();
  if (!names) return normalised;
  for (const std::u16string& known : *names) {
    if (Syntax::TextCase::EqualsIgnoringCase(known, normalised)) return known;
  }
  return std::nullopt;
}

// Only the prefix is forgiving here: the rest must match the registry's case exactly, unlike in
// CanonicalPackage.
bool ProjectServices::IsKnownPackage(std::u16string_view name) const {
  const std::vector<std::u16string>* names = PackageNames();
  if (!names) return true;
  std::u16string normalised = NormalisePackage(name);
  for (const std::u16string& known : *names) {
    if (known == normalised) return true;
  }
  return false;
}

}  // namespace Wendril::Core
