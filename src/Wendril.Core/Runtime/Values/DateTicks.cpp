/*
 * Converts between a single count of ticks and calendar parts, finds the local zone's offset
 * through ICU, and writes ISO text. FromParts checks its parts before DaysFromCivil counts the
 * days; ToParts splits off the time of day and goes back through CivilFromDays. Offsets come back
 * in ticks: subtract one from a local time to get UTC, add it to a UTC time to get local. Nothing
 * is kept between calls, so the default zone is fetched anew for each lookup.
 */
#include "Wendril.Core/Runtime/Values/DateTicks.h"

#include <algorithm>
#include <memory>

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Host/IClock.h"

namespace Wendril::Core::DateTicks {

namespace {

// Days since 0001-01-01 for a proleptic Gregorian date (Howard Hinnant's days_from_civil,
// shifted from the Unix epoch to year 1).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts a leap day last in its year and lets one formula give
  // the month starts. For 0001-01-01, y becomes 0 and doy 306, so the result is 306 - 719468 +
  // 719162 = 0.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to make the era round
  // down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468 + 719162;
}

void CivilFromDays(int64_t days, int& y, int& m, int& d) {
  int64_t z = days - 719162 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days before dividing by 365. On the last day of an era, doe =
  // 146096 gives (146096 - 100 + 4 - 1) / 365 = 399; a plain division would give year 400, which
  // does not exist in the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so they get one year added back.
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr double kMillisPerTick = 1.0 / 10'000;

double TicksToUnixMillis(int64_t ticks) {
  return static_cast<double>(ticks - kUnixEpoch) * kMillisPerTick;
}

void Two(int n, std::u16string& out) {
  out.push_back(static_cast<char16_t>(u'0' + n / 10));
  out.push_back(static_cast<char16_t>(u'0' + n % 10));
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<int64_t> FromParts(const DateParts& p) {
  // The month is tested before DaysInMonth is called, because that function indexes its table with
  // month - 1 unchecked.
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 ||
      p.Day > DaysInMonth(p.Year, p.Month) || p.Hour < 0 || p.Hour > 23 || p.Minute < 0 ||
      p.Minute > 59 || p.Second < 0 || p.Second > 59 || p.Fraction < 0 || p.Fraction >= kPerSecond)
    return std::nullopt;
  int64_t days =
      DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day));
  return days * kPerDay + p.Hour * kPerHour + p.Minute * kPerMinute + p.Second * kPerSecond +
         p.Fraction;
}

DateParts ToParts(int64_t ticks) {
  DateParts p;
  int64_t days = ticks / kPerDay;
  // Ticks must not be negative: the remainder takes the sign of the dividend, and the time parts
  // would turn negative with it.
  int64_t rest = ticks % kPerDay;
  CivilFromDays(days, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(rest / kPerHour);
  p.Minute = static_cast<int>(rest / kPerMinute % 60);
  p.Second = static_cast<int>(rest / kPerSecond % 60);
  p.Fraction = rest % kPerSecond;
  return p;
}

int DayOfWeek(int64_t ticks) {
  // 0001-01-01 was a Monday.
  return static_cast<int>((ticks / kPerDay + 1) % 7);
}

int64_t LocalOffsetAtUtc(int64_t utc_ticks) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false says that the given time is UTC, not local wall time.
  zone->getOffset(TicksToUnixMillis(utc_ticks), false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  // ICU answers in milliseconds: a raw offset of 3,600,000 with no daylight saving becomes
  // 36,000,000,000 ticks, one hour.
  return (static_cast<int64_t>(raw) + dst) * 10'000;
}

int64_t LocalOffsetAtLocal(int64_t local_ticks) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  if (auto* basic = dynamic_cast<icu::BasicTimeZone*>(zone.get())) {
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The first option covers wall times that a change skips, the second those it repeats.
    basic->getOffsetFromLocal(TicksToUnixMillis(local_ticks), UCAL_TZ_LOCAL_FORMER,
                              UCAL_TZ_LOCAL_FORMER, raw, dst, status);
    if (U_SUCCESS(status)) return (static_cast<int64_t>(raw) + dst) * 10'000;
  }
  // A zone without transition rules: guess with the offset at the wall time read as UTC, then
  // correct once.
  int64_t first = LocalOffsetAtUtc(local_ticks);
  int64_t second = LocalOffsetAtUtc(local_ticks - first);
  if (first == second) return first;
  int64_t third = LocalOffsetAtUtc(local_ticks - second);
  return third == second ? second : std::max(first, second);
}

int64_t NowUtc() { return kUnixEpoch + HostServices::Clock().UnixNanoseconds() / 100; }

std::u16string IsoText(int64_t ticks) {
  DateParts p = ToParts(ticks);
  std::u16string out;
  out.reserve(28);
  Two(p.Year / 100, out);
  Two(p.Year % 100, out);
  out.push_back(u'-');
  Two(p.Month, out);
  out.push_back(u'-');
  Two(p.Day, out);
  out.push_back(u'T');
  Two(p.Hour, out);
  out.push_back(u':');
  Two(p.Minute, out);
  out.push_back(u':');
  Two(p.Second, out);
  out.push_back(u'.');
  int64_t fraction = p.Fraction;
  char16_t digits[7];
  // Filled from the right so that leading zeros stay: a fraction of 1200 gives 0001200.
  for (int i = 6; i >= 0; --i) {
    digits[i] = static_cast<char16_t>(u'0' + fraction % 10);
    fraction /= 10;
  }
  out.append(digits, 7);
  return out;
}

std::u16string OffsetText(int64_t offset_ticks) {
  std::u16string out;
  out.push_back(offset_ticks < 0 ? u'-' : u'+');
  // The sign is already written, so the magnitude is split: minus five and a half hours is 330
  // minutes and gives -05:30.
  int64_t minutes = (offset_ticks < 0 ? -offset_ticks : offset_ticks) / kPerMinute;
  Two(static_cast<int>(minutes / 60), out);
  out.push_back(u':');
  Two(static_cast<int>(minutes % 60), out);
  return out;
}

}  // namespace Wendril::Core::DateTicks
