/*
 * Converts log levels to and from their names and writes a log entry as JSON or as a line of text.
 * Now stamps an entry with local wall time plus its UTC offset, and both writers take their time
 * text from that pair. ToText escapes control characters in the category, message, field names and
 * plain text values. ToJson writes the entry's own properties first and adds only those fields
 * whose names are still free.
 */
#include "Wendril.Core/Runtime/Services/LogEntry.h"

#include <unicode/uchar.h>

#include "Wendril.Core/Runtime/Values/DateTicks.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/ValuesJson.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

// The order must match the values of LogLevel: Name uses the level as an index here, and Parse
// casts an index back to a level.
constexpr std::u16string_view kNames[] = {u"trace", u"debug", u"info", u"warn",
                                          u"error", u"fatal", u"off"};

// Width is a minimum: 7 at width 3 gives "007", while 2024 at width 2 stays whole. The loop runs
// at least once, so zero gives a digit; values must not be negative.
void AppendDigits(std::u16string& out, std::int64_t value, int width) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), u'0');
  out += digits;
}

// Control characters as escapes: a line feed in a message would otherwise
// forge a line of its own, and an escape code could rewrite the terminal.
void AppendEscaped(std::u16string& out, std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  for (char16_t c : text) {
    if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\r') {
      out += u"\\r";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029) {
      out += u"\\u";
      for (int shift : {12, 8, 4, 0}) out += kHex[(c >> shift) & 15];
    } else {
      out += c;
    }
  }
}

bool HasSpace(std::u16string_view text) {
  for (char16_t c : text) {
    if (u_isUWhiteSpace(c)) return true;
  }
  return false;
}

}  // namespace

// Views a constant, so the result stays valid. The level must be one of the named values, as the
// index isn't checked.
std::u16string_view LogLevels::Name(LogLevel level) {
  return kNames[static_cast<std::size_t>(level)];
}

// Ignores surrounding white space and ASCII case: " Warning " becomes "warning", then "warn", the
// fourth name. Null reads as empty text and so fails like any unknown name. `what` opens the error
// message, which quotes the text untrimmed.
LogLevel LogLevels::Parse(const Value& value, std::u16string_view what) {
  std::u16string text = value.IsNull() ? u"" : Values::ToStr(value);
  std::u16string_view view(text);
  while (!view.empty() && u_isUWhiteSpace(view.front())) view.remove_prefix(1);
  while (!view.empty() && u_isUWhiteSpace(view.back())) view.remove_suffix(1);
  std::u16string lower = Syntax::TextCase::ToLowerAscii(view);
  if (lower == u"warning") lower = u"warn";
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (lower == kNames[i]) return static_cast<LogLevel>(i);
  }
  throw WendrilException(std::u16string(what) + u": '" + text +
                             u"' isn't a log level. Use trace, debug, info, warn, error, fatal "
                             u"or off.",
                         u"Argument");
}

// Reads the clock once and looks up the offset for that same moment, so the two agree even around
// a clock change. Time holds local wall time; subtracting Offset gives UTC back.
LogEntry LogEntry::Now(LogLevel level, std::u16string message) {
  LogEntry entry;
  std::int64_t utc = DateTicks::NowUtc();
  entry.Offset = DateTicks::LocalOffsetAtUtc(utc);
  entry.Time = utc + entry.Offset;
  entry.Level = level;
  entry.Message = std::move(message);
  return entry;
}

std::u16string LogEntry::TimeText() const {
  return DateTicks::IsoText(Time) + DateTicks::OffsetText(Offset);
}

// The pattern "o" stands for the full ISO text with offset. Otherwise runs of a known letter
// become date parts padded to the run's length, so "HH:mm" at 9:05 gives "09:05".
std::u16string LogEntry::FormatTime(std::u16string_view pattern) const {
  if (pattern == u"o" || pattern == u"O") return TimeText();
  DateParts parts = DateTicks::ToParts(Time);
  std::u16string out;
  for (std::size_t i = 0; i < pattern.size();) {
    char16_t c = pattern[i];
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    switch (c) {
      case u'y':
        // Exactly two y's give the last two digits, so 2024 is "24"; other lengths write the whole
        // year.
        AppendDigits(out, run == 2 ? parts.Year % 100 : parts.Year, static_cast<int>(run));
        break;
      case u'M':
        AppendDigits(out, parts.Month, static_cast<int>(run));
        break;
      case u'd':
        AppendDigits(out, parts.Day, static_cast<int>(run));
        break;
      case u'H':
        AppendDigits(out, parts.Hour, static_cast<int>(run));
        break;
      case u'm':
        AppendDigits(out, parts.Minute, static_cast<int>(run));
        break;
      case u's':
        AppendDigits(out, parts.Second, static_cast<int>(run));
        break;
      case u'f': {
        // Fraction counts 100 ns ticks, seven digits in all, and digits are cut rather than
        // rounded: "fff" divides 1234567 by ten four times and leaves 123. Runs longer than seven
        // still write seven.
        std::size_t digits = std::min<std::size_t>(run, 7);
        std::int64_t fraction = parts.Fraction;
        for (std::size_t k = digits; k < 7; ++k) fraction /= 10;
        AppendDigits(out, fraction, static_cast<int>(digits));
        break;
      }
      // Quoted text is copied without its quotes, and an unclosed quote runs to the end of the
      // pattern.
      case u'\'': {
        std::size_t close = pattern.find(u'\'', i + 1);
        if (close == std::u16string_view::npos) close = pattern.size();
        out += pattern.substr(i + 1, close - i - 1);
        // An unclosed quote would put the position one past the end, so it is capped. It already
        // points behind the quoted text, hence the `continue` past the usual step.
        i = std::min(close + 1, pattern.size());
        continue;
      }
      default:
        out.append(run, c);
    }
    i += run;
  }
  return out;
}

// Category, script and line appear only when set.
std::u16string LogEntry::ToJson() const {
  auto map = MapObject::Make();
  map->Set(u"time", Value::Text(TimeText()));
  map->Set(u"level", Value::Text(LogLevels::Name(Level)));
  map->Set(u"message", Value::Text(Message));
  if (Category) map->Set(u"category", Value::Text(*Category));
  if (Script) map->Set(u"script", Value::Text(*Script));
  if (Line) map->Set(u"line", Value::Number(*Line));
  if (Fields.IsMap()) {
    for (const auto& entry : Fields.As<MapObject>()->Walk()) {
      // A field can't replace a property already written: one named "level" is dropped. One named
      // "category" is kept when the entry has no category of its own.
      if (!map->Contains(entry.Key.TextView())) map->Set(entry.Key, entry.Item);
    }
  }
  return Values::ToJson(Value::Object(std::move(map)), false);
}

// Gives, for instance, "WARN  [db] slow query ms=250", after the time when a pattern is given; an
// empty pattern leaves the time out.
std::u16string LogEntry::ToText(std::u16string_view pattern) const {
  std::u16string out;
  if (!pattern.empty()) {
    out += FormatTime(pattern);
    out += u' ';
  }
  std::u16string level = Syntax::TextCase::ToUpperAscii(LogLevels::Name(Level));
  // Pads to the longest name so that what follows lines up: "INFO" gains a space, and no level
  // name is longer than five letters.
  level.resize(5, u' ');
  out += level;
  out += u' ';
  if (Category) {
    out += u'[';
    AppendEscaped(out, *Category);
    out += u"] ";
  }
  AppendEscaped(out, Message);
  if (Fields.IsMap()) {
    for (const auto& entry : Fields.As<MapObject>()->Walk()) {
      out += u' ';
      AppendEscaped(out, entry.Key.TextView());
      out += u'=';
      const Value& item = Values::Unwrap(entry.Item);
      // Empty text and text with spaces are written as JSON, so their quotes show where the value
      // begins and ends, as in city="New York". Values that aren't text take the same path.
      if (!item.IsText() || item.TextView().empty() || HasSpace(item.TextView())) {
        out += Values::ToJson(item, false);
      } else {
        AppendEscaped(out, item.TextView());
      }
    }
  }
  return out;
}

}  // namespace Wendril::Core
