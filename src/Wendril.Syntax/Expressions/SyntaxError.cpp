/*
 * Builds the readable forms of a parse problem and its fix.
 */
#include "Wendril.Syntax/Expressions/SyntaxError.h"

namespace Wendril::Syntax {

std::u16string SyntaxFix::ToString() const {
  return u"SyntaxFix { Title = " + Title + u", Text = " + Text + u" }";
}

std::u16string SyntaxError::Message() const { return std::u16string(Wording.Xml()); }

std::u16string SyntaxError::ToString() const {
  auto span = Span.ToString();
  // The span's characters are converted one by one, without decoding, to join the UTF-16 message.
  return std::u16string(span.begin(), span.end()) + u": " + Message();
}

}  // namespace Wendril::Syntax
