// Standards: shareable lint and format settings a project starts from. Two
// are built in ("wendril:recommended", "wendril:strict"); any other is a JSON
// file named by a path. Applying them to a ProjectConfig is done by
// ProjectConfig::ApplyStandards; this resolves references to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Projects/ProjectConfig.h"

namespace Wendril::Core::Standards {

// The canonical built-in name, or the full path of a standard file. Throws
// ProjectConfigException.
std::u16string Resolve(std::u16string_view reference, const std::optional<std::u16string>& base,
                       const ProjectConfig::FileExists& file_exists);
bool IsBuiltInName(const std::optional<std::u16string>& text);
// The JSON text of a built-in standard (by its canonical name), or none.
std::optional<std::u16string_view> BuiltInText(std::u16string_view name);
// The built-in names, in table order.
const std::vector<std::u16string>& BuiltInNames();

}  // namespace Wendril::Core::Standards
