// Calendar arithmetic on date-time ticks (100 ns since 0001-01-01 00:00, proleptic Gregorian):
// ticks to and from calendar parts, the Unix epoch, the local zone's offset (through ICU) and
// the round-trip ISO 8601 text. Date reading, JSON writing and uuid times build on it.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace Wendril::Core {

struct DateParts {
  int Year = 1;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  // Ticks below one second, 0 to 9,999,999.
  int64_t Fraction = 0;
};

namespace DateTicks {

constexpr int64_t kPerSecond = 10'000'000;
constexpr int64_t kPerMinute = 60 * kPerSecond;
constexpr int64_t kPerHour = 60 * kPerMinute;
constexpr int64_t kPerDay = 24 * kPerHour;
// 9999-12-31 23:59:59.9999999, the last tick a date-time holds.
constexpr int64_t kMax = 3'155'378'975'999'999'999;
// Ticks at 1970-01-01 00:00 UTC.
constexpr int64_t kUnixEpoch = 621'355'968'000'000'000;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// The ticks of a calendar date and time, or none when a part is out of range (2026-02-30).
std::optional<int64_t> FromParts(const DateParts& parts);
DateParts ToParts(int64_t ticks);
// 0 is Sunday.
int DayOfWeek(int64_t ticks);

// `ticks` moved by `seconds`, whole ticks with the rest dropped towards zero: false when the
// seconds or the moved date leave the calendar. Durations move dates by their seconds so.
inline bool MovedBySeconds(int64_t ticks, double seconds, int64_t& out) {
  // The calendar's whole span in seconds; a NaN is refused here too.
  if (!(std::fabs(seconds) <= 315537897599.0)) return false;
  const double whole = std::trunc(seconds);
  const int64_t shift = static_cast<int64_t>(whole) * kPerSecond +
                        static_cast<int64_t>((seconds - whole) * kPerSecond);
  const __int128 sum = static_cast<__int128>(ticks) + shift;
  if (sum < 0 || sum > kMax) return false;
  out = static_cast<int64_t>(sum);
  return true;
}

// The local zone's offset from UTC, in ticks, at a UTC instant and for a local wall time.
// A wall time in a daylight-saving gap or overlap takes the offset in force before the change.
int64_t LocalOffsetAtUtc(int64_t utc_ticks);
int64_t LocalOffsetAtLocal(int64_t local_ticks);

// Current time as UTC ticks.
int64_t NowUtc();

// "yyyy-MM-ddTHH:mm:ss.fffffff" with no zone part.
std::u16string IsoText(int64_t ticks);
// The zone part of the round-trip form for an offset: "+01:00".
std::u16string OffsetText(int64_t offset_ticks);

}  // namespace DateTicks

}  // namespace Wendril::Core
