/*
 * Writes a style out as readable text, with the word none in place of a module when the pointer is
 * null.
 */
#include "Wendril.Core/Runtime/Interpreter/ComponentStyle.h"

#include "Wendril.Core/Runtime/Interpreter/Module.h"

namespace Wendril::Core {

std::u16string ComponentStyle::ToString() const {
  return u"ComponentStyle(Text: '" + Text + u"', Language: '" + Language + u"', Module: " +
         (From ? From->DisplayName : u"none") + u")";
}

}  // namespace Wendril::Core
