// Feeds arbitrary text to the native types that read schedules, versions,
// colours, durations, media types, paths, encoded texts, tokens, patterns and
// date formats: no crash on any input, a refusal always comes with a problem,
// an accepted value's text reads back as the same value (or settles after one
// more reading), and a schedule's next run ends within its bounded search.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Natives/CronType.h"
#include "Wendril.Core/Runtime/Natives/DateFormatType.h"
#include "Wendril.Core/Runtime/Natives/DatePattern.h"
#include "Wendril.Core/Runtime/Natives/DurationType.h"
#include "Wendril.Core/Runtime/Natives/NativeTypeRegistry.h"
#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/Utf8.h"

using namespace Wendril::Core;

namespace {

// Every such text is short; longer inputs only repeat what these reach.
constexpr size_t kMaxInput = 4 * 1024;

std::u16string TextOf(const Value& value) {
  ISemanticText* semantic = value.Object() ? value.Object()->AsSemanticText() : nullptr;
  return semantic ? semantic->Text() : Values::ToStr(value);
}

// The parsed value, or unset; aborts on a refusal without a problem and on a
// text that does not read back as itself.
Value Check(std::u16string_view type_name, std::u16string_view text) {
  const NativeType* type = NativeTypeRegistry::Get(type_name);
  if (!type) std::abort();
  Value value;
  std::optional<std::u16string> problem;
  if (!type->Parse(text, value, problem)) {
    if (!problem || problem->empty()) std::abort();
    return Value::Unset();
  }
  // Seconds past 2^53 no longer count single seconds exactly, so their text
  // need not read back to the same count; durations have no upper limit.
  if (type_name == u"duration" && std::fabs(DurationType::Seconds(value)) > 9.0e15) return value;
  const std::u16string canonical = TextOf(value);
  Value again;
  std::optional<std::u16string> again_problem;
  if (!type->Parse(canonical, again, again_problem)) std::abort();
  // A media type parameter quoted around white space ("a \f") loses the
  // quotes and then the white space, a little more on each reading: the
  // text must shrink until it settles.
  if (TextOf(again) != canonical) {
    std::u16string text = TextOf(again);
    for (;;) {
      Value next;
      if (!type->Parse(text, next, again_problem)) std::abort();
      const std::u16string next_text = TextOf(next);
      if (next_text == text) break;
      if (next_text.size() >= text.size()) std::abort();
      text = next_text;
    }
    return value;
  }
  if (!Values::LooseEquals(value, again)) std::abort();
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::u16string text =
      Wendril::Syntax::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::u16string_view type :
       {u"duration", u"semver", u"color", u"mime", u"file_path", u"slash_path", u"base64", u"hex",
        u"json", u"jwt", u"uuid", u"slug", u"mac", u"port", u"csv"}) {
    Check(type, text);
  }
  DateParts parts;
  parts.Year = 2026, parts.Month = 3, parts.Day = 7, parts.Hour = 14, parts.Minute = 5;
  const Value sample = Value::Date(*DateTicks::FromParts(parts), DateKind::Unspecified);
  const Value cron = Check(u"cron", text);
  if (!cron.IsUnset()) {
    try {
      CronType::Next(cron, sample);
    } catch (const WendrilException& e) {
      if (e.Type() != u"Value") std::abort();
    }
  }
  const Value format = Check(u"date_format", text);
  if (!format.IsUnset()) {
    const std::u16string written = DatePattern::Format(sample, DateFormatType::HostPattern(format));
    DatePattern::ReadExact(written, DateFormatType::HostPattern(format));
  }
  // Any text read exactly against any pattern: the text's first line is the
  // pattern, the rest the text.
  const std::size_t cut = text.find(u'\n');
  if (cut != std::u16string::npos) {
    DatePattern::ReadExact(std::u16string_view(text).substr(cut + 1),
                           std::u16string_view(text).substr(0, cut));
  }
  return 0;
}
