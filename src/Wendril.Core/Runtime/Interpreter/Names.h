// Interned names: every variable, parameter and member name a module uses is
// turned into a small number when the module loads, so that scope lookups at
// run time compare integers. The table is process-wide and only grows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Wendril::Core {

using NameId = std::uint32_t;

struct Names {
  // The same number for the same text, from any thread.
  static NameId Intern(std::u16string_view text);
  // The text of an interned name; the reference stays valid for the process.
  static const std::u16string& Text(NameId id);
};

}  // namespace Wendril::Core
