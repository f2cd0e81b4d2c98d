/*
 * Joins the ICU-free ProjectTimeZone handle to the ICU zone behind it: MakeProjectTimeZone moves
 * the zone into shared data, which copies of the handle then share.
 */
#include "Wendril.Core/Projects/ProjectTimeZone.h"

#include <unicode/unistr.h>

#include "Wendril.Core/Projects/ProjectTimeZoneIcu.h"

namespace Wendril::Core {

ProjectTimeZone::ProjectTimeZone(std::shared_ptr<const ProjectTimeZoneData> data)
    : data_(std::move(data)) {}

std::u16string ProjectTimeZone::Id() const {
  // A default handle has no data, and one made from a null zone has data without a zone.
  if (!data_ || !data_->Zone) return {};
  icu::UnicodeString id;
  data_->Zone->getID(id);
  return std::u16string(id.getBuffer(), static_cast<size_t>(id.length()));
}

ProjectTimeZone MakeProjectTimeZone(std::unique_ptr<icu::TimeZone> zone) {
  auto data = std::make_shared<ProjectTimeZoneData>();
  data->Zone = std::move(zone);
  return ProjectTimeZone(std::move(data));
}

}  // namespace Wendril::Core
