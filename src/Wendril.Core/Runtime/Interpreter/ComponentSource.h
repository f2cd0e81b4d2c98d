// The Markdown or LaTeX source a component's render returns for a document:
// the block's body with its script offsets, the { } values of a LaTeX body,
// and the scope and module they are worked out in when the document surface
// fills the source in.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Syntax/Code/ComponentScript.h"
#include "Wendril.Syntax/Markup/DecodedText.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Core {

class Interpreter;
class Module;

struct ComponentSource {
  // What a value's block holds: scanned once per value text and shared by
  // every source made from it, so a render that runs again scans nothing.
  struct Scan {
    Syntax::DecodedText Text;
    // The values of a LaTeX body; none for Markdown.
    std::optional<std::vector<Syntax::ComponentScript::LatexValue>> Values;
    bool IsLatex = false;
  };
  std::shared_ptr<const Scan> Body;
  ScopeRef Scope;
  Module* From = nullptr;

  const Syntax::DecodedText& Text() const { return Body->Text; }
  const std::optional<std::vector<Syntax::ComponentScript::LatexValue>>& Values() const {
    return Body->Values;
  }
  bool IsLatex() const { return Body->IsLatex; }

  // None when the value holds no usable source block (or its fence is open).
  static std::optional<ComponentSource> Make(const Syntax::MarkupElement& function,
                                             const Syntax::DecodedText& value, Core::Scope& scope,
                                             Module& module);
  // Converts a value's text for the target language; none writes nothing.
  using Escape = std::function<std::optional<std::u16string>(const std::u16string&)>;
  // Markdown is interpolated like any text; in LaTeX only the expression
  // between each value's braces is replaced, the braces stay.
  std::u16string Fill(Interpreter& interpreter, const Escape& escape) const;

  // The scans kept, process-wide; at most kCacheBound of them.
  static constexpr std::size_t kCacheBound = 1024;
  static std::size_t CacheSize();
};

}  // namespace Wendril::Core
