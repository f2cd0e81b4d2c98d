// The `queue` section of a project: connections and their drivers, the queues
// a worker checks, failed-job keeping and the worker. The job queue reads it
// (and makes a default one when there is no project).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Projects/CaseMap.h"

namespace Wendril::Core {

struct QueueSettings {
  struct Connection {
    std::u16string Name;
    std::optional<std::u16string> Driver;
    std::optional<std::u16string> Path;
    std::optional<std::u16string> Database;
    std::optional<std::u16string> UrlEnv;
    std::u16string JobsTable = u"wendril_jobs";
    std::u16string FailedTable = u"wendril_failed_jobs";
    std::u16string LocksTable = u"wendril_job_locks";
    std::u16string BatchesTable = u"wendril_job_batches";
    bool AutoCreate = true;
    bool operator==(const Connection&) const = default;
  };

  QueueSettings();

  std::u16string Default = u"file";
  CaseMap<std::u16string> DefaultByEnvironment;
  CaseMap<Connection> Connections;
  std::vector<std::u16string> Queues{u"default"};
  bool QueuesGiven = false;
  double FailedKeep = 604800;
  double WorkerSleep = 1;
  int32_t WorkerConcurrency = 1;

  std::u16string DefaultFor(const std::optional<std::u16string>& environment) const;

  // "sync", "memory", "file", "database".
  static const std::vector<std::u16string>& Drivers();
};

}  // namespace Wendril::Core
