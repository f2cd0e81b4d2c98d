// Feeds arbitrary bytes to the project file reader as a wendril.json: every
// input must end in a ProjectConfig or a ProjectConfigException, never a crash
// or another exception. Standard files are never read from disk here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Syntax/Text/Utf8.h"

// Project files are small; larger inputs only slow the search down.
constexpr size_t kMaxInput = 64 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::u16string text =
      Wendril::Syntax::Utf8::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  auto no_file = [](const std::u16string&) { return false; };
  auto no_text = [](const std::u16string&) -> std::u16string { return u"{}"; };
  try {
    Wendril::Core::ProjectConfig config =
        Wendril::Core::ProjectConfig::Parse(text, u"/fuzz/wendril.json", no_file, no_text);
    // The file sets and lookups must hold for whatever the file set.
    (void)config.IsIncluded(u"/fuzz/a/b.wendril");
    (void)config.SeverityFor(u"WD6001");
    (void)config.PathFor(u"models");
  } catch (const Wendril::Core::ProjectConfigException&) {
  }
  return 0;
}
