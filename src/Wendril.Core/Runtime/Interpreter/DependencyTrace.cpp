/*
 * Turns module loads, file reads and calls into (file, part) entries in the set current on the
 * calling thread. The slot is thread-local, while the flag behind Ever is shared by the process. A
 * report with no current set is dropped, and so is one about a package source. Reached for a type
 * finds its module and offset, then goes on to Reached for a module.
 */
#include "Wendril.Core/Runtime/Interpreter/DependencyTrace.h"

#include <filesystem>

#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/PackageSource.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Interpreter/SourceFingerprint.h"
#include "Wendril.Core/Runtime/Types/DeclaredType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Text/Utf8.h"

namespace Wendril::Core {

namespace {

thread_local DependencyTrace::SetRef t_current;

// Normalizing is textual: "/a/b/../c" becomes "/a/c" without following symbolic links. If no
// absolute path can be made, the path comes back unchanged.
std::u16string FullPath(std::u16string_view path) {
  std::error_code error;
  const std::filesystem::path full =
      std::filesystem::absolute(std::filesystem::path(Syntax::Utf8::Encode(path)), error);
  if (error) return std::u16string(path);
  return Syntax::Utf8::Decode(full.lexically_normal().string());
}

}  // namespace

std::atomic<bool> DependencyTrace::ever_{false};

DependencyTrace::SetRef DependencyTrace::Current() { return t_current; }

void DependencyTrace::Current(SetRef set) {
  // Relaxed order is enough, as the flag guards no other data. Storing null clears the slot but
  // leaves the flag up.
  if (set) ever_.store(true, std::memory_order_relaxed);
  t_current = std::move(set);
}

bool DependencyTrace::IsPackageSource(std::u16string_view path) {
  return PackageSource::IsSource(path);
}

void DependencyTrace::Loaded(const Module& module) {
  if (!t_current || !module.Path || IsPackageSource(*module.Path)) return;
  t_current->Add(*module.Path, u"*");
}

void DependencyTrace::Read(std::u16string_view path) {
  if (!t_current || path.empty()) return;
  const std::u16string full = FullPath(path);
  if (!IsPackageSource(full)) t_current->Add(full, u"*");
}

void DependencyTrace::Reached(const Module* module, std::int32_t offset) {
  if (!Ever() || !t_current || !module || !module->Path || !module->Root) return;
  if (IsPackageSource(*module->Path)) return;
  // An offset for which no declaration key is found adds nothing.
  if (auto key = SourceFingerprint::DeclarationAt(*module->Root, offset)) {
    t_current->Add(*module->Path, *key);
  }
}

void DependencyTrace::Reached(const Value& type) {
  if (!Ever() || !t_current) return;
  const auto* source = dynamic_cast<const IDeclaredSource*>(Values::Unwrap(type).Object());
  if (!source || !source->DeclaredIn()) return;
  Reached(ScriptTypes::ModuleOf(source->DeclaredIn()), source->DeclaredAt());
}

}  // namespace Wendril::Core
