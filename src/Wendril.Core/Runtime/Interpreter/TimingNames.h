// What the interpreter tells the `--timings` recorder: the keys of its
// phases, scripts, function calls, methods and commands, named as the
// reports show them. Every helper gives an empty frame when timings are off,
// so a timed site costs one branch in normal runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Timing/TimingRecorder.h"

namespace Wendril::Core {

class Module;
class UserFunction;

namespace TimingNames {

// "app.wendril:2": the module's display name and the line of the offset.
std::optional<std::u16string> Where(const Module* module, std::int32_t offset);

// A frame of its own key: a phase ("read", "parse", "run") with the file it
// works on, a script by its display name, a command by "@name".
TimingRecorder::Frame Enter(TimingRecorder& recorder, TimingKind kind, std::u16string_view name,
                            std::optional<std::u16string_view> where = std::nullopt);
TimingRecorder::Frame Function(TimingRecorder& recorder, const UserFunction& function);
// "list->map"; a method of every value is "->name".
TimingRecorder::Frame Method(TimingRecorder& recorder, std::u16string_view type,
                             std::u16string_view name);

// An element by its name; "do" is named "statements".
TimingRecorder::Frame Element(TimingRecorder& recorder, std::u16string_view name);

inline TimingRecorder::Frame Phase(std::u16string_view name,
                                   const std::optional<std::u16string>& where) {
  TimingRecorder* recorder = TimingRecorder::Current();
  if (!recorder) return {};
  return Enter(*recorder, TimingKind::Phase, name,
               where ? std::optional<std::u16string_view>(*where) : std::nullopt);
}

}  // namespace TimingNames
}  // namespace Wendril::Core
