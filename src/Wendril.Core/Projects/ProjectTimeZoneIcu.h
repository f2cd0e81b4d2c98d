// The ICU side of ProjectTimeZone, for .cpp files only (it includes ICU).
#pragma once

#include <memory>

#include <unicode/timezone.h>

#include "Wendril.Core/Projects/ProjectTimeZone.h"

namespace Wendril::Core {

struct ProjectTimeZoneData {
  std::unique_ptr<const icu::TimeZone> Zone;
};

inline const icu::TimeZone* IcuZone(const ProjectTimeZone& zone) {
  return zone.Data() ? zone.Data()->Zone.get() : nullptr;
}

ProjectTimeZone MakeProjectTimeZone(std::unique_ptr<icu::TimeZone> zone);

}  // namespace Wendril::Core
