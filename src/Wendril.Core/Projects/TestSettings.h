// The `test` settings of a project: which files `wendril test` runs, the
// time limit, extra packages, environment and database of the tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Wendril::Core {

struct TestSettings {
  std::vector<std::u16string> Include = DefaultInclude();
  std::vector<std::u16string> Exclude = DefaultExclude();
  // Seconds one test may run; 0 means no limit.
  double Timeout = 10;
  std::vector<std::u16string> Packages;
  std::optional<std::u16string> Env;
  std::u16string Database = u"memory";

  // "memory", "config".
  static const std::vector<std::u16string>& Databases();
  static const std::vector<std::u16string>& DefaultInclude();
  static const std::vector<std::u16string>& DefaultExclude();
};

}  // namespace Wendril::Core
