/*
 * Finds the project file that governs a module's folder and builds, once per project file and
 * interpreter, the set of native types and extension modules that project's code runs with. The
 * folder leads to a project file and the project file to a cached set, both lookups under one
 * lock. A new set is cached first, then filled: its files are loaded, the native modules are
 * sorted so that bases come first and run in that order, and their exported types go into the
 * set's root scope. Extension modules run last, when those types are already declared.
 */
#include "Wendril.Core/Runtime/Interpreter/ProjectExtensionSet.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "Wendril.Core/Projects/ProjectConfig.h"
#include "Wendril.Core/Runtime/Interpreter/Extensions.h"
#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {
namespace {

std::u16string Trimmed(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

// A type name as written in a with list, without its options or list brackets.
std::u16string BareTypeName(std::u16string_view written) {
  // For example " Shape[] " gives "Shape". Text that starts with one of the cut characters gives
  // an empty name, which matches no declaration because empty names are never recorded.
  std::u16string name = Trimmed(written);
  const std::size_t cut = name.find_first_of(u"([<?");
  if (cut != std::u16string::npos) name.resize(cut);
  return Trimmed(name);
}

bool DeclaresTypes(const ElementPlan& element) {
  return element.Name == u"type" || element.Name == u"enum";
}

// A value with no heap object behind it is never a type, so plain numbers or flags among a
// module's exports are turned down here.
bool IsProjectType(const Value& value) {
  HeapObject* object = value.Object();
  if (!object) return false;
  return dynamic_cast<RefinedType*>(object) || dynamic_cast<RecordType*>(object) ||
         dynamic_cast<EnumType*>(object);
}

}  // namespace

bool ProjectExtensionSet::IsExtension(const Module* module) const {
  return std::find(Modules.begin(), Modules.end(), module) != Modules.end();
}

// A depth-first walk that places a module once every base it names is placed or already on the
// stack. If A's type is written with B and C, natives A, B, C come out as B, C, A.
std::vector<Module*> ProjectExtensionSet::BasesFirst(const std::vector<Module*>& natives) {
  std::map<std::u16string, Module*> declared_by;
  for (Module* module : natives) {
    if (!module->RootPlan) continue;
    for (const ElementPlan* element : module->RootPlan->Children) {
      if (!DeclaresTypes(*element)) continue;
      const AttributePlan* name = element->Attribute(u"name");
      if (!name) continue;
      const std::u16string text = Trimmed(name->Text);
      // emplace keeps the first module when two declare the same name, so the order of the natives
      // decides which one counts as the base.
      if (!text.empty()) declared_by.emplace(text, module);
    }
  }
  std::vector<Module*> placed;
  std::set<const Module*> seen;
  // An explicit stack of (module, next child to look at), so a long chain can't run deep.
  for (Module* start : natives) {
    if (seen.count(start)) continue;
    std::vector<std::pair<Module*, std::size_t>> stack{{start, 0}};
    seen.insert(start);
    while (!stack.empty()) {
      auto& [module, next] = stack.back();
      Module* visit = nullptr;
      static const StatementList kNone;
      const StatementList& children = module->RootPlan ? module->RootPlan->Children : kNone;
      while (!visit && next < children.size()) {
        const ElementPlan& element = *children[next++];
        if (element.Name != u"type") continue;
        const AttributePlan* with = element.Attribute(u"with");
        if (!with) continue;
        for (const std::u16string& written : Shapes::TypeNames(with->Text)) {
          auto base = declared_by.find(BareTypeName(written));
          // Modules are marked seen when pushed, not when placed, so a cycle ends here: with A and
          // B naming each other, B is placed before A. A module's own types are skipped the same
          // way.
          if (base == declared_by.end() || seen.count(base->second)) continue;
          visit = base->second;
          // Come back to this element: it may name more than one base.
          --next;
          break;
        }
      }
      if (visit) {
        seen.insert(visit);
        stack.emplace_back(visit, 0);
        continue;
      }
      placed.push_back(module);
      stack.pop_back();
    }
  }
  return placed;
}

ProjectExtensionSet* Interpreter::ProjectExtensionsFor(Module& module) {
  if (!options_.ProjectExtensions) return nullptr;
  std::u16string folder = module.Directory;
  if (module.Path) {
    folder = Syntax::Utf8::Decode(
        std::filesystem::path(Syntax::Utf8::Encode(*module.Path)).parent_path().string());
  }
  if (folder.empty()) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(project_lock_);
  auto known = project_files_.find(folder);
  if (known == project_files_.end()) {
    std::optional<std::u16string> file;
    try {
      file = ProjectConfig::Find(folder);
    } catch (const std::exception&) {
      // A folder that can't be read has no project file.
    }
    // A folder without a project file is remembered too, as an empty optional, so the search isn't
    // repeated for it.
    known = project_files_.emplace(folder, std::move(file)).first;
  }
  if (!known->second) return nullptr;
  const std::u16string project_file = *known->second;
  if (auto found = project_sets_.find(project_file); found != project_sets_.end()) {
    return found->second.get();
  }
  // Cached before it is built, so the project's own files loaded meanwhile see it.
  auto made = std::make_unique<ProjectExtensionSet>();
  // The map takes over the pointer below, but the set itself doesn't move, so this reference stays
  // good.
  ProjectExtensionSet& set = *made;
  set.Scope = Scope::Root(&threaded_);
  project_sets_.emplace(project_file, std::move(made));
  std::vector<std::u16string> natives;
  std::vector<std::u16string> extensions;
  try {
    const ProjectConfig config = ProjectConfig::Load(project_file);
    natives = config.NativeFiles();
    extensions = config.ExtensionFiles();
  } catch (const std::exception&) {
    // A broken project file never stops a run: the set stays empty.
    return &set;
  }
  auto load = [&](const std::u16string& path) -> Module& {
    if (auto loaded = modules_.find(path); loaded != modules_.end()) return *loaded->second;
    return Load(path);
  };
  std::vector<Module*> native_modules;
  native_modules.reserve(natives.size());
  set.Modules.reserve(extensions.size());
  for (const std::u16string& path : natives) native_modules.push_back(&load(path));
  for (const std::u16string& path : extensions) set.Modules.push_back(&load(path));
  set.Natives = ProjectExtensionSet::BasesFirst(native_modules);
  for (Module* native : set.Natives) {
    RunModule(*native);
    for (const auto& [name, value] : native->Exports) {
      // Declared before the next native runs, so a later module can find its bases by name. Other
      // exports stay out of the shared scope.
      if (IsProjectType(value)) set.Scope->Declare(Names::Intern(name), value);
    }
  }
  for (Module* extension : set.Modules) RunModule(*extension);
  return &set;
}

}  // namespace Wendril::Core
