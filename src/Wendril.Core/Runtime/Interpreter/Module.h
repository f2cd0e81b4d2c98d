// One loaded script: its source and parsed tree, the packages and scripts it
// imports, the plans of its elements and expressions, and, once it ran, its
// top scope and exports. Made by Interpreter::Load; read-only while it runs,
// except for the run-state flags and the scope.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Syntax/Expressions/ParseResult.h"
#include "Wendril.Syntax/Markup/MarkupDocument.h"

namespace Wendril::Core {

class Interpreter;
class ITypeModule;
class WendrilPackage;

class Module {
 public:
  Interpreter* Owner = nullptr;
  // Full path, or none for a script given as text.
  std::optional<std::u16string> Path;
  std::u16string Directory;
  std::u16string DisplayName = u"script";
  std::shared_ptr<const Syntax::SourceText> Source;
  // Shared with the script cache and the other modules made from it.
  std::shared_ptr<Syntax::MarkupDocument> Document;
  const Syntax::MarkupElement* Root = nullptr;
  bool IsCode = false;
  bool PackageRooted = false;
  bool Ran = false;
  bool Running = false;
  ScopeRef TopScope;
  std::map<std::u16string, Value> Exports;

  // Imported packages in import order (the core package first).
  std::vector<WendrilPackage*> Packages;
  // Alias name (exact) to an imported package or module.
  std::map<std::u16string, WendrilPackage*> PackageAliases;
  std::map<std::u16string, Module*> ModuleAliases;
  // Modules of <import path> elements, by element.
  std::unordered_map<const Syntax::MarkupElement*, Module*> ImportModules;
  bool ImportsScripts = false;

  ElementPlan* RootPlan = nullptr;

  // Plans of texts lowered while the module runs (event handlers and their
  // parts), by text and first source offset, so a handler that runs again
  // reuses them; lowered and read under the lock.
  std::mutex RunPlansLock;
  std::map<std::pair<std::u16string, std::int32_t>, std::vector<const ExprPlan*>> RunPlans;
  // Elements written as calls in such texts, by the call's node.
  std::map<const void*, const ElementPlan*> RunElements;
  // The plan of each element, for what reads elements back (type methods,
  // construct blocks); filled at load.
  std::unordered_map<const Syntax::MarkupElement*, ElementPlan*> Plans;
  // Methods its extend blocks (and the scripts it imports) add, by
  // "receiver:name"; the count lets a method call skip the lock when empty.
  std::map<std::u16string, std::shared_ptr<const struct ExtensionMethod>> ExtensionTable;
  mutable std::mutex ExtensionLock;
  std::atomic<std::size_t> ExtensionCount{0};
  // The extension set of the module's project, taken when it runs; null outside a project.
  struct ProjectExtensionSet* Project = nullptr;
  // The package script the module was made from; null for any other.
  const struct PackageSource* ShippedBy = nullptr;

  // The owner's type-system view of the module, published once
  // (ScriptTypes::ModuleFor), so a typed conversion finds it without a lock.
  std::atomic<const ITypeModule*> TypeModule{nullptr};

  // The body compiler, published once (Interpreter::CompilerFor).
  std::atomic<BodyCompiler*> Compiler{nullptr};
  std::unique_ptr<BodyCompiler> OwnedCompiler;

  // Lives exactly as long as the module: a weak reference to it tells whether what its plans
  // hold (the shape a lambda borrows) is still the one seen before at the same address.
  const std::shared_ptr<const void> Life = std::make_shared<char>(0);

  // "import Wendril.X" in the code form, <import package="Wendril.X" /> else.
  std::u16string ImportHint(std::u16string_view package) const;
  // "name" in the code form, "<name>" else.
  std::u16string ElementHint(std::u16string_view name) const;
  const ElementDefinition* FindElement(std::u16string_view name) const;
  const CommandDefinition* FindCommand(std::u16string_view name) const;
  const VariableDefinition* FindVariable(std::u16string_view name) const;
  // 1-based line and column of a source offset.
  std::pair<std::int32_t, std::int32_t> PositionOf(std::int32_t offset) const;
  std::u16string ToString() const { return DisplayName; }

  // The texts of map-literal keys and member names in the module's plans, one object per text,
  // so that a map a literal built and a member read of the same name share the key object (a
  // read then decides by a pointer); mostly the process's immortal `NameTable` texts. Filled as
  // plans are lowered, under its own lock: texts lowered while the module runs may come from more
  // than one thread.
  std::unordered_map<std::u16string, Value> NameTexts;
  std::mutex NameTextsLock;

  // Plans live as long as the module; their addresses never move.
  ExprPlan& NewExpr() { return exprs_.emplace_back(); }
  ElementPlan& NewElement() { return elements_.emplace_back(); }
  // Keeps a parse alive for the plans that view its text.
  const Syntax::ParseResult& Keep(Syntax::ParseResult parse) {
    return parses_.emplace_back(std::move(parse));
  }
  void KeepAlive(std::shared_ptr<const void> object) { kept_.push_back(std::move(object)); }
  std::shared_ptr<FunctionShape> NewShape() { return std::make_shared<FunctionShape>(); }

 private:
  std::deque<ExprPlan> exprs_;
  std::deque<ElementPlan> elements_;
  std::deque<Syntax::ParseResult> parses_;
  std::vector<std::shared_ptr<const void>> kept_;
};

}  // namespace Wendril::Core
