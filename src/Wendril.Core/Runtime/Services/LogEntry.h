// One log entry and its levels: what everything that logs builds and hands to
// a host's `LogHub`, and the text and JSON lines providers write of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

// The value is the index of the level's name; `Off` is only a threshold.
enum class LogLevel : std::uint8_t { Trace, Debug, Info, Warn, Error, Fatal, Off };

namespace LogLevels {
std::u16string_view Name(LogLevel level);
// A level name (trimmed, any case, "warning" for warn), or an `Argument`
// error naming `what`.
LogLevel Parse(const Value& value, std::u16string_view what);
}  // namespace LogLevels

struct LogEntry {
  // Local wall-clock ticks and the zone's offset from UTC, in ticks.
  std::int64_t Time = 0;
  std::int64_t Offset = 0;
  LogLevel Level = LogLevel::Info;
  std::optional<std::u16string> Category;
  std::u16string Message;
  // A map with exact keys, or null for none.
  Value Fields;
  std::optional<std::u16string> Script;
  std::optional<std::int32_t> Line;

  // An entry made now, on the local clock.
  static LogEntry Now(LogLevel level, std::u16string message);

  // The round-trip time: 2026-11-20T13:26:41.8635774+01:00.
  std::u16string TimeText() const;
  // One line of compact JSON: time, level, message, then category, script and
  // line when present, then the fields whose keys are not taken.
  std::u16string ToJson() const;
  // One line of text: the time by `pattern` (left out when empty), the padded
  // level, "[category]", the message and key=value fields. Control characters
  // are escaped, so a message can never start a line of its own.
  std::u16string ToText(std::u16string_view pattern) const;
  // The time by a date and time pattern (yyyy MM dd HH mm ss f..fffffff, 'literal', or "o").
  std::u16string FormatTime(std::u16string_view pattern) const;
};

}  // namespace Wendril::Core
