// One stored column as the data layer writes and reads it: its name, storage kind and the few
// facts (nullable, key, maximum, enum words, default) that decide its SQL type and the form of
// the values sent to it. Models describe their columns with it; table queries have none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Syntax/Models/ColumnKind.h"

namespace Wendril::Data {

using Syntax::ColumnKind;

struct Column {
  std::u16string Name;
  // The field it stores (the same as the name unless a relation renames it).
  std::u16string Field;
  ColumnKind Kind = ColumnKind::Text;
  bool Nullable = true;
  bool IsKey = false;
  bool AutoKey = false;
  bool HasMax = false;
  std::int32_t Max = 0;
  std::vector<std::u16string> EnumWords;
  std::optional<Core::Value> Default;
  // The field's type as declared ("Role" for an enum field), for messages.
  std::u16string TypeName;
};

}  // namespace Wendril::Data
