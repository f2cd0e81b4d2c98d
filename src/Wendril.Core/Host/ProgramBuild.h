// The running program's full version text: the version number, a plus sign and a revision of
// this build. Caches kept between runs (checks, test selection) compare it, so a rebuilt
// program never reuses answers an older one gave.
#pragma once

#include <string>

namespace Wendril::Core {

class ProgramBuild {
 public:
  // Computed once per process; the version alone when the program file can't be read.
  static const std::u16string& Current();
};

}  // namespace Wendril::Core
