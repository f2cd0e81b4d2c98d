// Reading the rows a DDL writer's catalogue query gave back (a list of maps).
#pragma once

#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Data::CatalogRows {

// The text of `field` in each row, in order; a missing field reads as empty text.
std::vector<std::u16string> Texts(const Core::Value& rows, std::u16string_view field);

}  // namespace Wendril::Data::CatalogRows
