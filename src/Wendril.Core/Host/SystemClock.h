// The system's clocks behind IClock; the default of HostServices::Clock().
#pragma once

#include "Wendril.Core/Host/IClock.h"

namespace Wendril::Core {

class SystemClock final : public IClock {
 public:
  int64_t UnixNanoseconds() const override;
  int64_t SteadyNanoseconds() const override;
};

}  // namespace Wendril::Core
