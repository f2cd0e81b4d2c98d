/*
 * Converts clock times between the computer's zone and the project's, with ICU giving the offsets.
 * Move goes by way of UTC, and ToStored and FromStored use it in opposite directions. The project
 * zone sits in a thread-local slot, so SetZone has to run on the thread that later converts.
 */
#include "Wendril.Data/StoredDates.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include "Wendril.Core/Runtime/Values/DateTicks.h"

namespace Wendril::Data {

class StoredZone {
 public:
  // Takes ownership of `zone`, which must not be null because its id is read at once.
  explicit StoredZone(icu::TimeZone* zone) : zone_(zone) {
    icu::UnicodeString id;
    zone_->getID(id);
    id_ = std::u16string(id.getBuffer(), static_cast<std::size_t>(id.length()));
  }
  const std::u16string& Id() const { return id_; }
  // The offset in milliseconds at a UTC instant.
  std::int64_t OffsetAtUtc(double utc_ms) const {
    std::int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone_->getOffset(utc_ms, false, raw, dst, status);
    return raw + dst;
  }
  // The offset of a wall time: a time in a gap reads with the offset before it (so 01:30 in
  // London's spring gap is 02:30 summer time), a time that comes twice with standard time.
  std::int64_t OffsetAtLocal(double local_ms) const {
    std::int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Only BasicTimeZone lets the caller choose how gaps and repeated times are read; another kind
    // of zone falls back to ICU's own choice.
    if (auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone_.get())) {
      basic->getOffsetFromLocal(local_ms, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_STANDARD_FORMER, raw,
                                dst, status);
    } else {
      zone_->getOffset(local_ms, true, raw, dst, status);
    }
    return raw + dst;
  }
  bool Same(const StoredZone& other) const {
    // The rules are compared last, so two ids for one zone, such as GB and Europe/London, also
    // count as the same.
    return this == &other || id_ == other.id_ || zone_->hasSameRules(*other.zone_);
  }

 private:
  std::unique_ptr<icu::TimeZone> zone_;
  std::u16string id_;
};

namespace StoredDates {
namespace {

constexpr std::int64_t kTicksPerMs = 10'000;

double Ms(std::int64_t ticks) {
  // The division drops anything below a millisecond, but the result serves only to look up
  // offsets; the ticks being converted keep their fraction.
  return static_cast<double>((ticks - Core::DateTicks::kUnixEpoch) / kTicksPerMs);
}

std::shared_ptr<const StoredZone>& Current() {
  thread_local std::shared_ptr<const StoredZone> zone;
  return zone;
}

}  // namespace

std::shared_ptr<const StoredZone> ZoneNamed(std::u16string_view id) {
  icu::TimeZone* zone =
      icu::TimeZone::createTimeZone(icu::UnicodeString(id.data(), static_cast<int32_t>(id.size())));
  // ICU answers an unknown id with its "unknown" zone, not null, and the caller owns that object
  // too, hence the delete.
  if (*zone == icu::TimeZone::getUnknown()) {
    delete zone;
    zone = icu::TimeZone::createTimeZone("Europe/London");
  }
  return std::make_shared<const StoredZone>(zone);
}

std::shared_ptr<const StoredZone> Zone() {
  // The thread's slot stays empty here, so setting a null zone brings back London.
  if (!Current()) {
    static const std::shared_ptr<const StoredZone> london = ZoneNamed(u"Europe/London");
    return london;
  }
  return Current();
}

void SetZone(std::shared_ptr<const StoredZone> zone) { Current() = std::move(zone); }

const StoredZone& Computer() {
  // Detected once per process; a later change of the computer's zone isn't noticed.
  static const StoredZone computer(icu::TimeZone::detectHostTimeZone());
  return computer;
}

std::int64_t Move(std::int64_t ticks, const StoredZone& from, const StoredZone& to) {
  // More than a shortcut: 01:30 in London's spring gap would come back from the trip through UTC
  // as 02:30. Between different zones, noon in Paris in July is 10:00 UTC and so 11:00 in London.
  if (from.Same(to)) return ticks;
  const std::int64_t from_offset = from.OffsetAtLocal(Ms(ticks));
  const std::int64_t utc = ticks - from_offset * kTicksPerMs;
  return utc + to.OffsetAtUtc(Ms(utc)) * kTicksPerMs;
}

std::int64_t ToStored(std::int64_t ticks, Core::DateKind kind) {
  const auto project = Zone();
  // UTC ticks are already an instant and need only the project's offset; other kinds are read as
  // the computer's clock time.
  if (kind == Core::DateKind::Utc) {
    return ticks + project->OffsetAtUtc(Ms(ticks)) * kTicksPerMs;
  }
  return Move(ticks, Computer(), *project);
}

Core::Value FromStored(std::int64_t ticks) {
  return Core::Value::Date(Move(ticks, *Zone(), Computer()), Core::DateKind::Local);
}

}  // namespace StoredDates

namespace DataClock {
Core::Value Now() {
  const std::int64_t utc = Core::DateTicks::NowUtc();
  std::int64_t local = utc + Core::DateTicks::LocalOffsetAtUtc(utc);
  // Ten ticks make a microsecond, so ticks ending in 1237 are cut to 1230.
  local -= local % 10;
  return Core::Value::Date(local, Core::DateKind::Local);
}
}  // namespace DataClock

}  // namespace Wendril::Data
