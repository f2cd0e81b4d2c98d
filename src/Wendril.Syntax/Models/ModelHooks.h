// The six methods a model may declare to run around saves and deletes, with the texts the
// editor shows for them. The models run them; the checker and the declaration check them.
#pragma once

#include <string>
#include <string_view>

namespace Wendril::Syntax {

struct ModelHooks {
  struct Hook {
    std::u16string_view Name;
    std::u16string_view Description;
  };
  // saving, saved, creating, created, deleting, deleted.
  static const Hook (&All())[6];
  static bool IsHook(std::u16string_view name);
  // Whether the hook runs after the write (so the write and it share a transaction).
  static bool IsAfterHook(std::u16string_view name);
  static std::u16string TakesNothing(std::u16string_view name);
};

}  // namespace Wendril::Syntax
