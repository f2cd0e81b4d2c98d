#include "Wendril/CommandTimings.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Wendril.Core/Output/CliOutput.h"
#include "Wendril.Core/Output/TextWriter.h"
#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"
#include "Wendril.Core/Runtime/Timing/TimingReport.h"
#include "Wendril.Syntax/Text/Utf8.h"
#include "Wendril/CommandLine.h"
#include "Wendril/SelfUpdater.h"

namespace Wendril {
namespace {

using Core::TimingRecorder;

// When the process started: its start in clock ticks after boot, plus the
// boot time. None when the system doesn't say.
std::optional<TimingRecorder::SystemTime> ProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold spaces and brackets: fields count from the last ')'.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // The text after the name starts at field 3; field 22, the start, follows 19 others.
  for (int i = 0; i < 19 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  // The start counts from boot, as CLOCK_BOOTTIME does: the age of the process
  // is their difference (the boot time itself is kept only to the second).
  struct timespec boot {};
  if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return std::nullopt;
  const auto now = std::chrono::system_clock::now();
  const long per_second = sysconf(_SC_CLK_TCK);
  if (per_second <= 0) return std::nullopt;
  const auto per = static_cast<unsigned long long>(per_second);
  const std::chrono::nanoseconds up =
      std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
  // A start after now, or past any uptime, is no start.
  if (ticks / per > static_cast<unsigned long long>(boot.tv_sec)) return std::nullopt;
  const std::chrono::nanoseconds started =
      std::chrono::seconds(ticks / per) +
      std::chrono::nanoseconds((ticks % per) * 1'000'000'000ULL / per);
  if (started > up) return std::nullopt;
  return now - std::chrono::duration_cast<TimingRecorder::SystemTime::duration>(up - started);
}

}  // namespace

std::function<void(CommandLine&)> CommandTimings::Start(CommandLine& line,
                                                        const std::optional<std::u16string>& file) {
  // Kept for the whole process: frames a command left open still point at it.
  static std::shared_ptr<TimingRecorder> recorder;
  recorder = std::make_shared<TimingRecorder>(ProcessStart(), 1'000'000);
  Core::TimingReport::SetVersion(SelfUpdater::CurrentVersion());
  TimingRecorder::SetCurrent(recorder.get());
  return [file](CommandLine& done) {
    TimingRecorder::SetCurrent(nullptr);
    done.Out().Flush();
    std::optional<std::u16string> saved;
    if (file) {
      std::filesystem::path full(Syntax::Utf8::Encode(*file));
      if (full.is_relative())
        full = std::filesystem::path(Syntax::Utf8::Encode(done.StartFolder)) / full;
      try {
        Core::TimingReport::Write(Syntax::Utf8::Decode(full.lexically_normal().string()), *recorder,
                                  done.Arguments.value_or(std::vector<std::u16string>{}));
        saved = *file;
      } catch (const std::filesystem::filesystem_error& error) {
        std::error_code code = error.code();
        Output::CliOutput(&done.Error())
            .Error(u"Could not save the timings to " + *file + u": " +
                   Syntax::Utf8::Decode(code ? code.message() : std::string(error.what())));
      } catch (const std::exception& error) {
        Output::CliOutput(&done.Error())
            .Error(u"Could not save the timings to " + *file + u": " +
                   Syntax::Utf8::Decode(error.what()));
      }
    }
    Core::TimingReport::WriteSummary(done.Error(), *recorder, saved);
    done.Error().Flush();
  };
}

}  // namespace Wendril
