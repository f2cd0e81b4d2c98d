#include "Wendril/MemoryCeiling.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "Wendril.Core/Runtime/Values/SmallBlocks.h"

namespace Wendril {
namespace {

// A field of /proc/meminfo or /proc/self/status ("Name:   123 kB") in bytes.
std::optional<std::uint64_t> Field(std::string_view text, std::string_view name) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != ':') {
      continue;
    }
    std::size_t digits = line.find_first_of("0123456789", name.size());
    if (digits == std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [next, error] =
        std::from_chars(line.data() + digits, line.data() + line.size(), value);
    if (error != std::errc()) return std::nullopt;
    if (std::string_view(next, line.data() + line.size()).find("kB") != std::string_view::npos) {
      value *= 1024;
    }
    return value;
  }
  return std::nullopt;
}

// Only the builds without a sanitizer read it.
[[maybe_unused]] std::string ReadAll(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::uint64_t> MemoryCeiling::Compute(std::string_view meminfo,
                                                    std::uint64_t data_now) {
  const std::optional<std::uint64_t> total = Field(meminfo, "MemTotal");
  if (!total || *total == 0) return std::nullopt;
  // What the machine can still give, swap included; a machine busy at the
  // moment of start-up still leaves a long run half of its memory.
  std::uint64_t free =
      Field(meminfo, "MemAvailable").value_or(*total) + Field(meminfo, "SwapFree").value_or(0);
  if (free < *total / 2) free = *total / 2;
  return data_now + free + ThreadStacks();
}

std::uint64_t MemoryCeiling::ThreadStacks() {
  // A thread's stack counts as data from the moment it is reserved, long
  // before it is used: room for the interpreter's and for one request's or
  // spawned thread's per hardware thread.
  constexpr std::uint64_t kInterpreter = std::uint64_t{256} << 20;
  constexpr std::uint64_t kPerThread = std::uint64_t{64} << 20;
  const std::uint64_t threads = std::max(4u, std::thread::hardware_concurrency());
  return kInterpreter + kPerThread * threads;
}

void MemoryCeiling::Apply() {
  // The sanitizers reserve terabytes of shadow memory up front.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The range small values come from is reserved whole on first use: it is
  // reserved before measuring, so that it counts among what is already there.
  Core::SmallBlocks::Free(Core::SmallBlocks::Allocate(16), 16);
  const std::optional<std::uint64_t> data_now = Field(ReadAll("/proc/self/status"), "VmData");
  const std::optional<std::uint64_t> ceiling =
      Compute(ReadAll("/proc/meminfo"), data_now.value_or(0));
  rlimit limit{};
  if (!ceiling || getrlimit(RLIMIT_DATA, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= *ceiling) return;
  limit.rlim_cur = static_cast<rlim_t>(*ceiling);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
  }
  setrlimit(RLIMIT_DATA, &limit);
#endif
}

}  // namespace Wendril
