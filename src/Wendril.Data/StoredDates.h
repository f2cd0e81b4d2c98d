// Dates between the computer's zone and the project's: a stored row holds the clock time of
// the project zone, so it means the same moment wherever it is read. The project zone is held
// per thread and set by `Database::For`; the data clock gives the times the layer writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Data {

class StoredZone;

namespace StoredDates {

// The project zone of this thread: the one last set, else Europe/London.
std::shared_ptr<const StoredZone> Zone();
void SetZone(std::shared_ptr<const StoredZone> zone);
// The zone of an identifier (Europe/London when the identifier names none).
std::shared_ptr<const StoredZone> ZoneNamed(std::u16string_view id);
// The clock time to store for a date (local or UTC ticks), in the project zone.
std::int64_t ToStored(std::int64_t ticks, Core::DateKind kind);
// The moment of a stored clock time, as a local date-time.
Core::Value FromStored(std::int64_t ticks);
// The clock time `ticks` of zone `from` as a clock time of zone `to`.
std::int64_t Move(std::int64_t ticks, const StoredZone& from, const StoredZone& to);
// The computer's own zone.
const StoredZone& Computer();

}  // namespace StoredDates

namespace DataClock {
// The local date-time now, cut to a whole microsecond.
Core::Value Now();
}  // namespace DataClock

}  // namespace Wendril::Data
