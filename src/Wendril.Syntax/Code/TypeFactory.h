// Messages about a type's factory function. So far the one the code form
// reports for the retired variants list.
#pragma once

#include <string>
#include <string_view>

namespace Wendril::Syntax {

struct TypeFactory {
  // "variants was replaced by factory: write factory(value) => try each $value |> ...".
  static std::u16string VariantsRetired(std::u16string_view written);
};

}  // namespace Wendril::Syntax
