// The two type rules that ask the database: `unique: User.email` (no row holds the value yet)
// and `exists: User` (a row has it as its key, or in the named field). The data package installs
// the checker as the type rules' database hook when it registers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {
class ITypeInterpreter;
class ITypeModule;
class ITypeScope;
}  // namespace Wendril::Core

namespace Wendril::Data::RequestRules {

// The problem ("is already taken", "doesn't match any User"), or none when the rule passes.
std::optional<std::u16string> Check(Core::ITypeInterpreter* interpreter,
                                    const Core::ITypeScope* scope, const Core::ITypeModule* module,
                                    std::u16string_view rule, std::u16string_view argument,
                                    const Core::Value& value);

}  // namespace Wendril::Data::RequestRules
