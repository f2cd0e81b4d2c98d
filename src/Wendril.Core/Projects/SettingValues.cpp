// The setting value readers of ProjectConfig: switches, lengths of time, byte
// sizes and absolute addresses, read the same way in every section.
#include <charconv>
#include <cmath>

#include "Wendril.Core/Projects/ProjectJson.h"
#include "Wendril.Core/Projects/ProjectServices.h"
#include "Wendril.Core/Projects/UriParts.h"
#include "Wendril.Syntax/Text/CharClass.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

// Accepts https with any host, and http only for a loopback host when the caller allows it.
// Missing text, text that doesn't parse and other schemes give false.
bool ProjectConfig::AbsoluteUri(const std::optional<std::u16string>& text,
                                bool allow_loopback_http) {
  if (!text) return false;
  std::optional<UriParts> uri = UriParts::Parse(*text);
  if (!uri) return false;
  if (uri->Scheme == u"https") return true;
  if (uri->Scheme == u"http") return allow_loopback_http && uri->IsLoopbackHost();
  return false;
}

// Reads a positive whole number, or text with an optional unit. "1.5 MB" gives number "1.5" and
// unit "MB", so 1.5 × 1048576 = 1572864. KB and KiB both mean 1024. It adds no warning, so
// reporting an empty result is up to the caller.
std::optional<int64_t> ProjectConfig::Bytes(const JsonElement& element) {
  const JsonValue& v = element.V;
  if (v.IsNumber()) {
    if (v.IsInt64() && v.GetInt64() > 0) return v.GetInt64();
    return std::nullopt;
  }
  if (!v.IsString()) return std::nullopt;
  std::u16string text = ProjectText::Trim(JsonText(v));
  size_t at = 0;
  std::string number;
  // Appends a run of digits to number and moves past it. It fails when there is none, which
  // refuses ".5" and "5.".
  auto digits = [&]() {
    size_t start = at;
    while (at < text.size() && Syntax::CharClass::IsAsciiDigit(text[at])) {
      number += static_cast<char>(text[at]);
      ++at;
    }
    return at > start;
  };
  if (!digits()) return std::nullopt;
  if (at < text.size() && text[at] == u'.') {
    number += '.';
    ++at;
    if (!digits()) return std::nullopt;
  }
  while (at < text.size() && Syntax::CharClass::IsWhiteSpace(text[at])) ++at;
  // All the remaining text counts as the unit, so "10 MB x" matches no unit and is refused.
  std::u16string unit = Syntax::TextCase::ToUpperInvariant(std::u16string_view(text).substr(at));
  double multiplier = 0;
  if (unit.empty() || unit == u"B")
    multiplier = 1;
  else if (unit == u"KB" || unit == u"KIB")
    multiplier = 1024.0;
  else if (unit == u"MB" || unit == u"MIB")
    multiplier = 1048576.0;
  else if (unit == u"GB" || unit == u"GIB")
    multiplier = 1073741824.0;
  else
    return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  // The range is checked before the cast, because converting a double that doesn't fit in int64_t
  // is undefined. Fractions of a byte are cut off: "1.0005 KB" is 1024.512 and gives 1024.
  double product = value * multiplier;
  // 2^63: the first value a 64-bit count can't hold.
  if (!(product >= 1) || !(product < 9223372036854775808.0)) return std::nullopt;
  return static_cast<int64_t>(product);
}

// The current ProjectServices parses the text; this only filters out zero, negative and non-finite
// results.
std::optional<double> ProjectConfig::Seconds(std::u16string_view text) {
  std::optional<double> seconds = ProjectServices::Current().TrySeconds(text);
  if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
  return seconds;
}

// Numbers and text follow the same rule: finite and above zero. Anything else adds one warning
// under the given name and returns nothing, so callers can keep their default.
std::optional<double> ProjectConfig::Duration(const JsonElement& element, std::u16string_view name,
                                              ProjectConfig& config) {
  const JsonValue& v = element.V;
  if (v.IsNumber() && std::isfinite(v.GetDouble()) && v.GetDouble() > 0) return v.GetDouble();
  if (v.IsString()) {
    if (auto seconds = Seconds(JsonText(v))) return seconds;
  }
  config.Warnings.push_back(std::u16string(name) +
                            u" should be a number of seconds, or text such as \"15m\", \"2h\" or "
                            u"\"30d\".");
  return std::nullopt;
}

std::optional<bool> ProjectConfig::Bool(const JsonElement& element, std::u16string_view name,
                                        ProjectConfig& config) {
  if (element.V.IsBool()) return element.V.GetBool();
  config.Warnings.push_back(std::u16string(name) + u" should be true or false.");
  return std::nullopt;
}

}  // namespace Wendril::Core
