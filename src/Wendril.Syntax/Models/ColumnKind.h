// The storage kind of a model's column: how its values are stored and which SQL type a table
// gives it. The models, the dialects and the checker name kinds with it.
#pragma once

#include <cstdint>

namespace Wendril::Syntax {

// Numbered from 0 in this order.
enum class ColumnKind : std::uint8_t {
  Text,
  Integer,
  Real,
  Bool,
  Date,
  Email,
  Handle,
  Uuid,
  Password,
  Enum,
  Json
};

}  // namespace Wendril::Syntax
