// The rows, columns, align and header arguments of a table (the terminal
// table element, document tables) read into one checked shape: optional
// headings, rows of cells and the alignment asked for each column.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

class MapObject;

class TableArguments {
 public:
  // Given an argument name and a message, the error to raise.
  using ErrorMaker =
      std::function<WendrilException(std::u16string_view argument, std::u16string message)>;

  static TableArguments Read(const Value& rows, const std::optional<Value>& columns,
                             const std::optional<Value>& align, bool header,
                             const ErrorMaker& error);

  std::optional<std::vector<std::u16string>> Headings;
  std::vector<std::vector<Value>> Rows;
  // "left", "center" or "right"; may be shorter than the columns.
  std::vector<std::u16string> Aligns;

  std::size_t ColumnCount() const;
  std::u16string AlignOf(std::size_t column) const;
  // The map's value under the key, else the key followed through nested maps
  // by its dots; none when a step is missing.
  static std::optional<Value> Path(const MapObject& map, std::u16string_view key);
};

}  // namespace Wendril::Core
