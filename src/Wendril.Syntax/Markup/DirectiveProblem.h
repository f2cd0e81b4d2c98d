// One problem a directive reader found: a message and its span in the
// directive's argument text (not in the source).
#pragma once

#include <string>

#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

struct DirectiveProblem {
  std::u16string Message;
  TextSpan Span{};
};

}  // namespace Wendril::Syntax
