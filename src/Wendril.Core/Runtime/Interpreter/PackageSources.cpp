// The scripts packages ship, declared into the modules that import them.
#include <filesystem>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

std::vector<std::u16string> Interpreter::ProjectModelFiles(const std::u16string& folder) {
  if (folder.empty()) return {};
  std::lock_guard<std::recursive_mutex> guard(project_lock_);
  // The lock is held from this lookup to the insertion, so two threads asking for one folder don't
  // both read its project file. An empty answer is stored as well, which spares folders without a
  // usable project a new search.
  if (auto found = model_files_.find(folder); found != model_files_.end()) return found->second;
  std::vector<std::u16string> files;
  try {
    if (std::optional<std::u16string> project = ProjectConfig::Find(folder)) {
      files = ProjectConfig::Load(*project).ModelFiles();
    }
  } catch (const std::exception&) {
    // No usable project file: no model files.
  }
  model_files_.emplace(folder, files);
  return files;
}

void Interpreter::DeclarePackageSources(Module& module, WendrilPackage& package, Scope& target) {
  package.EnsureRegistered();
  const std::vector<PackageSource>& sources = package.Sources();
  if (sources.empty()) return;
  // The package's own scripts don't get themselves.
  if (module.Path && PackageSource::IsSource(*module.Path) &&
      module.Path->starts_with(PackageSource::Root() + u"/" + package.Name)) {
    return;
  }
  const std::vector<std::u16string> models = ProjectModelFiles(module.Directory);
  if (module.Path) {
    const std::u16string full = ProjectConfig::FullPath(*module.Path);
    for (const PackageSource& source : sources) {
      // A project's copy of one of these models gets none of the package's scripts, not just not
      // itself. A source without a copy gives no value, which never equals a path.
      if (source.ProjectCopy(models) == full) return;
    }
  }
  for (const PackageSource& source : sources) {
    const std::optional<std::u16string> copy = source.ProjectCopy(models);
    const std::u16string& path = copy ? *copy : source.Path;
    Module* loaded = nullptr;
    // Modules are looked up by path first, so a script that is already loaded is shared instead of
    // being loaded again for this importer.
    if (auto found = modules_.find(path); found != modules_.end()) {
      loaded = found->second.get();
    } else if (copy) {
      loaded = &Load(*copy);
    } else {
      loaded = &LoadText(source.Text, source.Path);
    }
    // Points into the package's own source list, so that list must not change after registration.
    loaded->ShippedBy = &source;
    RunModule(*loaded);
    for (const auto& [name, value] : loaded->Exports) {
      const NameId id = Names::Intern(name);
      Value present;
      // An object already visible under this name is not declared twice, as when an outer scope
      // has the same export. Values that hold no object fail the test and are declared each time.
      if (target.TryGet(id, present) && present.Object() && present.Object() == value.Object()) {
        continue;
      }
      target.Declare(id, value);
    }
  }
}

}  // namespace Wendril::Core
