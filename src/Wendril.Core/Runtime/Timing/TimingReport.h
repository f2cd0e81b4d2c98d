// What `--timings` shows: the summary printed on the error stream when a
// timed command ends, and the file `--timings` names, whose ending chooses
// the form: a summary (.json), a trace-event timeline (.trace.json) or a
// speedscope profile (.speedscope.json). Made by the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"

namespace Wendril::Output {
class TextWriter;
}

namespace Wendril::Core {

enum class TimingFileFormat : std::uint8_t { Summary, ChromeTrace, Speedscope };

namespace TimingReport {

struct FileCheck {
  bool Ok = false;
  TimingFileFormat Format = TimingFileFormat::Summary;
  // Why the name is refused, when it is.
  std::u16string Message;
};

// The version written into report files: "dev" until the program sets its own.
const std::u16string& Version();
void SetVersion(std::u16string version);

FileCheck FormatOf(std::optional<std::u16string_view> path);
// Writes the file in the form its name chooses (folders made as needed); a
// refused name raises std::invalid_argument, a file that can't be written
// std::filesystem::filesystem_error.
void Write(const std::u16string& path, const TimingRecorder& recorder,
           const std::vector<std::u16string>& arguments);
void WriteSummary(Output::TextWriter& writer, const TimingRecorder& recorder,
                  std::optional<std::u16string_view> saved_path);

// The documents themselves, for tests and `Write`.
std::u16string SummaryJson(const TimingRecorder& recorder,
                           const std::vector<std::u16string>& arguments);
std::u16string ChromeTrace(const TimingRecorder& recorder,
                           const std::vector<std::u16string>& arguments);
std::u16string Speedscope(const TimingRecorder& recorder,
                          const std::vector<std::u16string>& arguments);

// Small formats, shared by the summary and the files. Spans are nanoseconds.
std::u16string Format(std::int64_t span);
std::u16string_view Kind(TimingKind kind);
std::u16string Count(std::int64_t number);
std::u16string Share(std::int64_t part, std::int64_t whole);
std::optional<std::u16string> Short(const std::optional<std::u16string>& path);
std::u16string EventName(const TimingEvent& event);
std::vector<TimingEvent> Slowest(const TimingRecorder& recorder, std::size_t count);

}  // namespace TimingReport
}  // namespace Wendril::Core
