// What a script imported by path gives its importer: the values of its top-level declarations
// (functions, constants, enums, types, errors, models, jobs and events), collected once it ran,
// and declared into the importing scope, all of them or the names an import lists.
#pragma once

#include <optional>
#include <string_view>

namespace Wendril::Core {

class Module;
class Scope;

struct ScriptExports {
  // Fills the module's exports from its top-level declarations; nothing for a package-rooted
  // module.
  static void CollectExports(Module& module);
  // Declares the listed names (a name list, leading "@" and "$" dropped), or every export, into
  // the target. A name the module doesn't export is an Import error.
  static void DeclareExports(const Module& module, std::optional<std::u16string_view> names,
                             Scope& target);
};

}  // namespace Wendril::Core
