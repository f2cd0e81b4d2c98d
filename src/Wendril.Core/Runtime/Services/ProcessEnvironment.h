// The process environment, read once: the first use copies every variable,
// and all later reads (from any thread) see that copy. `Export` is the one
// writer and may only run while the process has a single thread (start-up,
// before the interpreter or any request thread starts), since `setenv` races
// with every other reader of the real environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Wendril::Core::ProcessEnvironment {

std::optional<std::u16string> Get(std::u16string_view name);
// Every variable, in the order the process holds them.
std::vector<std::pair<std::u16string, std::u16string>> Pairs();
// Sets a variable in the process and in the copy. Single-threaded start-up only.
void Export(const std::u16string& name, const std::u16string& value);
// Takes a variable out again, under the same rule as Export.
void Remove(const std::u16string& name);

}  // namespace Wendril::Core::ProcessEnvironment
