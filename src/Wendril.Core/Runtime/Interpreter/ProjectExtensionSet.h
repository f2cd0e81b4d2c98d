// The extension files and native-type files a project's wendril.json names, loaded once per
// interpreter: every module of the project runs under the scope that holds the native files'
// types and sees the extension files' methods. Made by Interpreter::ProjectExtensionsFor.
#pragma once

#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"

namespace Wendril::Core {

class Module;

struct ProjectExtensionSet {
  // The modules of the extension files, in the project file's order.
  std::vector<Module*> Modules;
  // The modules of the native-type files, in running order (bases first).
  std::vector<Module*> Natives;
  // Holds the types the native files declare; the parent of every project module's scope.
  ScopeRef Scope;

  bool IsExtension(const Module* module) const;
  // The native modules in running order: a module that composes a type another declares runs
  // after it.
  static std::vector<Module*> BasesFirst(const std::vector<Module*>& natives);
};

}  // namespace Wendril::Core
