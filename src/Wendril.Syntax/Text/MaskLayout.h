// The layout text of a mask type read into layers of rows of cells. A cell
// is one user-perceived character (a base with its combining marks, or a
// surrogate pair); a blank line separates layers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Syntax::MaskLayout {

using Row = std::vector<std::u16string>;
using Layer = std::vector<Row>;

std::vector<Layer> Layers(std::u16string_view layout, bool keep_indentation);

// The fewest leading spaces and tabs among the lines that are not blank.
int Shared(const std::vector<std::u16string_view>& lines);

}  // namespace Wendril::Syntax::MaskLayout
