#include "Wendril/CommandTimings.h"

#include <unistd.h>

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
  std::ifstream system("/proc/stat");
  std::string line;
  long long boot = -1;
  while (std::getline(system, line)) {
    if (line.rfind("btime ", 0) == 0) {
      try {
        boot = std::stoll(line.substr(6));
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
  }
  const long per_second = sysconf(_SC_CLK_TCK);
  // A century is more than any machine has been up: anything past it is no start.
  constexpr unsigned long long kMaxSeconds = 100ULL * 366 * 24 * 3600;
  if (boot < 0 || per_second <= 0 || static_cast<unsigned long long>(boot) > kMaxSeconds * 20 ||
      ticks / static_cast<unsigned long long>(per_second) > kMaxSeconds) {
    return std::nullopt;
  }
  const auto per = static_cast<unsigned long long>(per_second);
  const auto since_boot = std::chrono::seconds(ticks / per) +
                          std::chrono::nanoseconds((ticks % per) * 1'000'000'000ULL / per);
  return TimingRecorder::SystemTime(std::chrono::seconds(boot)) +
         std::chrono::duration_cast<TimingRecorder::SystemTime::duration>(since_boot);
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
