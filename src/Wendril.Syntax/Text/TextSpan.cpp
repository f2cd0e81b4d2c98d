#include "Wendril.Syntax/Text/TextSpan.h"

namespace Wendril::Syntax {

std::string TextSpan::ToString() const {
  return "[" + std::to_string(Start) + ".." + std::to_string(End()) + ")";
}

std::u16string TextSpan::ToU16String() const {
  std::string s = ToString();
  return std::u16string(s.begin(), s.end());
}

std::string LinePosition::ToString() const {
  return std::to_string(Line + 1) + ":" + std::to_string(Column + 1);
}

}  // namespace Wendril::Syntax
