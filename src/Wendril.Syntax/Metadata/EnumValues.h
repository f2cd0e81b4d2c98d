// The values of an enum declaration, each checked, with the messages for bad,
// repeated and missing values. Shared by the interpreter, the checker and the
// converter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Syntax {

struct EnumValues {
  struct Written {
    std::u16string Name;
    int32_t Start = 0;
    Wording Problem;
    bool operator==(const Written& other) const {
      return Name == other.Name && Start == other.Start && Problem.Xml() == other.Problem.Xml() &&
             Problem.Code() == other.Problem.Code();
    }
  };

  static std::vector<Written> Check(std::u16string_view text);
  static std::vector<std::u16string> Read(std::u16string_view text);
  // The first problem, Missing when there are no values, or null.
  static Wording Problem(std::u16string_view enum_name, std::u16string_view text);
  static Wording Missing(std::u16string_view enum_name);
  static Wording BadWord(std::u16string_view word);
  static Wording Twice(std::u16string_view word);
  static std::u16string OnePerLine(std::u16string_view text);
};

}  // namespace Wendril::Syntax
