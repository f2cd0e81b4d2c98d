/*
 * Carries values from one script's top scope to another's in two steps. CollectExports walks the
 * plans of a module's top-level elements and copies the value of each named, exportable one into
 * the module's Exports under its bare name. DeclareExports later reads only that map to fill an
 * importer's scope. A name without a value in the top scope is skipped silently while collecting,
 * so collecting too early surfaces later as an Import error.
 */
#include "Wendril.Core/Runtime/Interpreter/ScriptExports.h"

#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Module.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Plans.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/NameList.h"
#include "Wendril.Syntax/Text/FlagText.h"
#include "Wendril.Syntax/Text/Spelling.h"

namespace Wendril::Core {
namespace {

constexpr std::u16string_view kExportable[] = {u"fn",    u"const", u"enum", u"type",
                                               u"error", u"model", u"job",  u"event"};

bool Exportable(const ElementPlan& element) {
  for (std::u16string_view name : kExportable) {
    if (element.Name == name) return true;
  }
  if (element.Name != u"let") return false;
  // A let counts only when its const attribute reads as true; without the attribute, or with a
  // text that can't be read as a flag, it stays private.
  const AttributePlan* constant = element.Attribute(u"const");
  return constant && Syntax::FlagText::Read(constant->Text).value_or(false);
}

std::u16string_view Trimmed(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string FileName(const Module& module) {
  if (!module.Path) return u"script";
  const std::u16string& path = *module.Path;
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void ScriptExports::CollectExports(Module& module) {
  if (module.PackageRooted || !module.RootPlan || !module.TopScope) return;
  for (const ElementPlan* element : module.RootPlan->Children) {
    const AttributePlan* name = element->Attribute(u"name");
    if (!name) continue;
    // Blanks go first, then each leading "$", so " $total " is exported as "total"; a name of only
    // "$" ends up empty and is skipped.
    std::u16string_view text = Trimmed(name->Text);
    while (!text.empty() && text.front() == u'$') text.remove_prefix(1);
    if (text.empty() || !Exportable(*element)) continue;
    Value value;
    if (module.TopScope->TryGet(Names::Intern(text), value)) {
      module.Exports[std::u16string(text)] = value;
    }
  }
}

void ScriptExports::DeclareExports(const Module& module, std::optional<std::u16string_view> names,
                                   Scope& target) {
  std::vector<std::u16string> wanted;
  if (names) {
    for (std::u16string& name : Syntax::NameList::Names(*names)) {
      std::size_t skip = 0;
      while (skip < name.size() && (name[skip] == u'@' || name[skip] == u'$')) ++skip;
      if (skip < name.size()) wanted.push_back(name.substr(skip));
    }
  } else {
    for (const auto& [name, value] : module.Exports) wanted.push_back(name);
  }
  // Names are declared one by one, so when a later one is missing, those before it are already in
  // the target.
  for (const std::u16string& name : wanted) {
    auto found = module.Exports.find(name);
    if (found == module.Exports.end()) {
      std::vector<std::u16string_view> known;
      for (const auto& [exported, value] : module.Exports) known.push_back(exported);
      std::u16string message = FileName(module) + u" doesn't export '" + name + u"'.";
      if (auto closest = Syntax::Spelling::Closest(name, known)) {
        message += u" Did you mean " + *closest + u"?";
      }
      message +=
          u" Scripts export their top-level <fn> functions, <const> values, <enum>s, <type>s, "
          u"<error>s, <model>s and <job>s.";
      throw WendrilException(message, u"Import");
    }
    const Value& value = found->second;
    const NameId id = Names::Intern(name);
    Value present;
    // The same object already visible from the target, even in an enclosing scope, is not declared
    // again; a second Declare would raise a Const error where the target holds it as a constant.
    // Values without an object go on to Declare.
    if (target.TryGet(id, present) && present.Object() && present.Object() == value.Object()) {
      continue;
    }
    // Constness is taken from the exporter's scope, but functions and declared types are passed on
    // as not constant.
    const bool constant = !value.IsFunction() && !IsDeclaredType(value) && module.TopScope &&
                          module.TopScope->IsConst(id);
    target.Declare(id, value, constant);
  }
}

}  // namespace Wendril::Core
