// A host's log hub: drops entries below their category's level and hands the
// rest to its providers, each with a minimum level of its own. Registrations
// are copy-on-write, so writers on any number of threads read one immutable
// list without a lock and never wait for each other or for a registration.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Wendril.Core/Runtime/Services/LogEntry.h"
#include "Wendril.Syntax/Text/TextCase.h"

namespace Wendril::Core {

class ILogProvider {
 public:
  virtual ~ILogProvider() = default;
  // May be called from several threads at once.
  virtual void Write(const LogEntry& entry) = 0;
  virtual void Flush() = 0;
};

class MemoryLogProvider;

class LogHub {
 public:
  // `report` receives each registration's first failure as text.
  explicit LogHub(std::function<void(const std::u16string&)> report = nullptr);
  // `report` receives each registration's first failure: the heading that
  // names the provider and the failure itself, for the host's error report.
  using FailureReport = std::function<void(const std::u16string& heading, std::exception_ptr)>;
  explicit LogHub(FailureReport report);

  // A provider from a provider settings map (type, level, name and its own
  // options); `folder` resolves relative file paths; `write_line` is where the
  // console provider writes (the host's error writer unless stream: stdout
  // picks `write_out`).
  struct Context {
    std::u16string Folder;
    std::function<void(const std::u16string&)> WriteError;
    std::function<void(const std::u16string&)> WriteOut;
    bool Interactive = false;
    // Makes the provider of the type "fn" (a script function) from the
    // provider's options; none where no interpreter is at hand.
    std::function<std::shared_ptr<ILogProvider>(const Value& options, const std::u16string& label)>
        MakeFunction;
  };

  void AddProvider(std::shared_ptr<ILogProvider> provider, LogLevel level,
                   std::optional<std::u16string> name = std::nullopt);
  void ClearProviders();
  void SetCategoryLevel(std::u16string_view category, LogLevel level);
  LogLevel LevelFor(std::optional<std::u16string_view> category) const;
  bool IsConfigured() const { return configured_.load(std::memory_order_acquire); }
  // Marks the hub configured; true only for the one caller that found it not
  // configured yet (it then reads the settings; a failure is not retried).
  bool BeginConfigure() { return !configured_.exchange(true, std::memory_order_acq_rel); }

  // The `logging` section of the settings (null for none).
  void Configure(const Value& section, const Context& context);
  std::shared_ptr<ILogProvider> Add(const Value& map, const Context& context,
                                    std::u16string_view label);

  void Write(const LogEntry& entry);
  void Flush();
  // The entries of every memory provider, merged by time.
  std::vector<LogEntry> Entries() const;

 private:
  struct Registration {
    std::u16string Name;
    std::shared_ptr<ILogProvider> Provider;
    LogLevel Level = LogLevel::Trace;
    std::atomic<bool> Failed{false};
  };
  using List = std::vector<std::shared_ptr<Registration>>;

  std::shared_ptr<const List> Snapshot() const;
  void Report(Registration& registration, const std::exception_ptr& error);

  std::function<void(const std::u16string&)> report_;
  FailureReport failure_report_;
  mutable std::mutex lock_;
  std::shared_ptr<const List> registrations_;
  std::unordered_map<std::u16string, LogLevel, Syntax::TextCase::IgnoringCaseHash,
                     Syntax::TextCase::IgnoringCaseEqual>
      levels_;
  LogLevel default_level_ = LogLevel::Info;
  std::atomic<bool> configured_{false};
};

// Keeps every entry, in the order written (for tests and $log->entries()).
class MemoryLogProvider : public ILogProvider {
 public:
  void Write(const LogEntry& entry) override;
  void Flush() override {}
  std::vector<LogEntry> Entries() const;

 private:
  mutable std::mutex lock_;
  std::vector<LogEntry> entries_;
};

// Lines to a writer: text (optionally coloured by level) or JSON.
class ConsoleLogProvider : public ILogProvider {
 public:
  ConsoleLogProvider(std::function<void(const std::u16string&)> write_line, bool json, bool color,
                     std::u16string time_pattern)
      : write_line_(std::move(write_line)),
        json_(json),
        color_(color),
        time_pattern_(std::move(time_pattern)) {}
  void Write(const LogEntry& entry) override;
  void Flush() override {}

 private:
  std::function<void(const std::u16string&)> write_line_;
  bool json_;
  bool color_;
  std::u16string time_pattern_;
};

// Appends each entry as one whole line to a file opened for that entry alone
// (O_APPEND, so lines from several processes never interleave; mode 0640,
// since logs may hold what others should not read).
class FileLogProvider : public ILogProvider {
 public:
  FileLogProvider(std::u16string path, bool json, bool daily)
      : path_(std::move(path)), json_(json), daily_(daily) {}
  void Write(const LogEntry& entry) override;
  void Flush() override {}
  std::u16string PathFor(const LogEntry& entry) const;

 private:
  std::u16string path_;
  bool json_;
  bool daily_;
  std::mutex lock_;
};

}  // namespace Wendril::Core
