// The answers type rules need from native values (emails, handles, passwords,
// money and every type's own options), as one table. The registry installs it
// when it starts; the program's services point at it too.
#pragma once

namespace Wendril::Core {

struct NativeRules;

const NativeRules& NativeRuleTable();

}  // namespace Wendril::Core
