// A project's time zone: an immutable handle to an ICU zone, shared between
// copies of a ProjectConfig. ICU stays out of this header; callers that need
// the icu::TimeZone include ProjectTimeZoneIcu.h in their .cpp files.
#pragma once

#include <memory>
#include <string>

namespace Wendril::Core {

struct ProjectTimeZoneData;

class ProjectTimeZone {
 public:
  ProjectTimeZone() = default;
  explicit ProjectTimeZone(std::shared_ptr<const ProjectTimeZoneData> data);

  bool IsSet() const { return data_ != nullptr; }
  std::u16string Id() const;
  const ProjectTimeZoneData* Data() const { return data_.get(); }

 private:
  std::shared_ptr<const ProjectTimeZoneData> data_;
};

}  // namespace Wendril::Core
