// The native types the checker asks about, per thread and without the
// table's lock: inference asks for the same few names (number, string, an
// operand's type) thousands of times per analysis. The answers are the
// table's own, dropped whenever a registration moves its version on.
#pragma once

#include <string_view>

#include "Wendril.Syntax/Metadata/NativeTypes.h"

namespace Wendril::Language {

class NativeTypeCache {
 public:
  // What NativeTypes::Get answers for the name (null when none).
  static Syntax::NativeTypePtr Get(std::u16string_view name) { return Find(name); }
  static bool Has(std::u16string_view name) { return Find(name) != nullptr; }
  // True while no native type bears one of the checker's own type words (any, null, number,
  // string, bool, list, map, date), as a rule always: the operators then need not ask about an
  // operand of those types.
  static bool NoneBearsOwnWords();

 private:
  // Valid until the next call on this thread.
  static const Syntax::NativeTypePtr& Find(std::u16string_view name);
};

}  // namespace Wendril::Language
