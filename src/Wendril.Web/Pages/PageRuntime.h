// The interpreter side of one page render: the interpreter that evaluates
// every expression, statement and import of the page's templates, the module
// of each template file, and the turning of script errors into page errors.
// Made by PageContext on first use; lives for one render on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Web/Pages/PageException.h"

namespace Wendril::Core {
class Interpreter;
class Module;
class Scope;
struct ExprPlan;
}  // namespace Wendril::Core

namespace Wendril::Web {

class PageContext;
struct PageElement;

class PageRuntime {
 public:
  // Escapes the text of one interpolated value; none leaves values as they are.
  using Escaper = std::function<std::u16string(const Core::Value& value, std::u16string text)>;

  explicit PageRuntime(PageContext& context);
  ~PageRuntime();

  Core::Interpreter& Interpreter() { return *interpreter_; }
  // The module of a template file, made once per render; `packages` are the
  // (package, alias) imports its top-level import elements name.
  Core::Module& ModuleFor(const std::u16string& site_path, const std::u16string& full_path,
                          const std::vector<std::pair<std::u16string, std::u16string>>& packages);
  // The scope a page's root scope hangs under: the module's top scope.
  Core::Scope& TopScope(Core::Module& module);

  Core::Value Evaluate(std::u16string_view text, Core::Scope& scope, Core::Module& module);
  Core::Value EvaluateList(std::u16string_view text, Core::Scope& scope, Core::Module& module);
  void Execute(std::u16string_view text, Core::Scope& scope, Core::Module& module, bool declare);
  std::u16string Interpolate(std::u16string_view text, Core::Scope& scope, Core::Module& module,
                             const Escaper& escape);
  Core::Value Call(const Core::Value& function, const Core::Value& argument, Core::Scope& scope,
                   Core::Module& module);
  // `op` is a compound operator such as "+=".
  Core::Value Combine(const Core::Value& target, std::u16string_view op, const Core::Value& value,
                      Core::Module& module);
  // A script `<import path=...>` of a template into the scope.
  void ImportScript(const PageElement& element, Core::Scope& scope,
                    const std::u16string& current_file);
  void ImportCompanion(const std::u16string& full_path, Core::Scope& scope);

  // A class component's render() for a page: its html block, the line it starts on, the scope
  // and module its values are worked out in, and its style() as CSS (empty without one).
  struct ClassComponent {
    std::u16string Html;
    std::int32_t Line = 1;
    Core::ScopeRef Scope;
    Core::Module* Module = nullptr;
    std::u16string Style;
    // The component's record and the names of its stored (not computed) fields.
    Core::Value Instance;
    std::vector<std::u16string> Fields;
    // The component file's module, where render() runs again.
    Core::Module* Script = nullptr;
  };
  ClassComponent RenderComponent(const std::u16string& file, const std::u16string& tag,
                                 const Core::Value& props);
  // render() once more for a record whose fields changed: the scope of the html block it gives.
  Core::ScopeRef RenderAgain(const Core::Value& instance, Core::Module& script);

  // The page's CSRF token, from the sign-in package's source; a page error without one.
  std::u16string CsrfToken();
  // Installed by the sign-in package: the CSRF token of the render's session.
  static std::function<std::u16string(PageRuntime& runtime)> CsrfSource;

  // Runs work and turns script errors into page errors.
  template <typename Work>
  auto Run(Core::Module& module, Work&& work) -> decltype(work()) {
    try {
      return work();
    } catch (const Core::WendrilException& error) {
      throw Converted(module, error);
    }
  }

 private:
  // `$component->render()` in the scope, which must give an html block.
  Core::Value RenderOf(const Core::Value& instance, Core::Scope& scope, Core::Module& script);
  PageException Converted(Core::Module& module, const Core::WendrilException& error) const;

  const Core::ExprPlan& PlanOf(std::u16string_view text, Core::Module& module);

  // One piece of an interpolated text: literal text, or an expression (raw or escaped).
  struct Piece {
    std::u16string Literal;
    const Core::ExprPlan* Plan = nullptr;
    bool Raw = false;
  };
  const std::vector<Piece>& PiecesOf(std::u16string_view text, Core::Module& module);

  // Texts of a render are mostly the same few texts of frozen trees asked again and again (a
  // loop's body): their plans and pieces are kept by where the text lies, the content compared
  // on every hit, so a text that moved or changed is simply lowered again.
  struct TextKey {
    const Core::Module* Module;
    const char16_t* Data;
    std::size_t Size;
    bool operator==(const TextKey&) const = default;
  };
  struct TextKeyHash {
    std::size_t operator()(const TextKey& k) const noexcept {
      return std::hash<const void*>()(k.Data) ^ (k.Size * 31) ^
             (std::hash<const void*>()(k.Module) << 1);
    }
  };
  template <typename T>
  struct Kept {
    std::u16string Text;
    T Item;
  };

  PageContext& context_;
  std::unique_ptr<Core::Interpreter> interpreter_;
  std::map<std::u16string, Core::Module*> modules_;
  std::unordered_map<TextKey, Kept<const Core::ExprPlan*>, TextKeyHash> plans_;
  std::unordered_map<TextKey, Kept<std::vector<Piece>>, TextKeyHash> pieces_;
};

}  // namespace Wendril::Web
