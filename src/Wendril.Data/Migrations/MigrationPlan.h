// What reading one migration file produces: its steps in file order and the steps of its Down
// block. The migrator puts the plan in the host's items while the file's code runs, and the
// migration elements add their steps to it.
#pragma once

#include <optional>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/WendrilHost.h"
#include "Wendril.Data/Migrations/Step.h"

namespace Wendril::Data {

struct MigrationPlan final : Core::HostItem {
  std::vector<StepPtr> Steps;
  std::optional<std::vector<StepPtr>> Down;
  // The table whose CreateTable body is running.
  std::optional<TableSpec> Table;
  bool InDown = false;

  void Add(StepPtr step) {
    if (InDown) {
      Down->push_back(std::move(step));
    } else {
      Steps.push_back(std::move(step));
    }
  }
};

// The host item keys of a migration being read and of a Run block executing.
inline constexpr std::u16string_view kMigrationItem = u"Wendril.Data.Migration";
inline constexpr std::u16string_view kMigrationRunningItem = u"Wendril.Data.MigrationRunning";

}  // namespace Wendril::Data
