/*
 * Parses the body of a fenced html block as a page fragment, throws the first error at its place
 * in the script, and otherwise records the text, scope, module and position for the page renderer.
 * The check comes first, so Make gives no template for a body with errors.
 */
#include "Wendril.Core/Runtime/Interpreter/ComponentTemplate.h"

#include <algorithm>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Syntax/Markup/MarkupParser.h"

namespace Wendril::Core {

ComponentTemplate ComponentTemplate::Make(const Syntax::StringBlock& block, Core::Scope& scope,
                                          Module& module, const Syntax::DecodedText& value) {
  Check(block, module, value);
  return Checked(block, scope, module, value);
}

void ComponentTemplate::Check(const Syntax::StringBlock& block, Module& module,
                              const Syntax::DecodedText& value) {
  // The length is held at zero when the body's end lies before its start.
  const Syntax::TextSpan body(block.BodyStart, std::max(0, block.BodyEnd - block.BodyStart));
  const Syntax::MarkupDocument fragment =
      Syntax::MarkupParser::ParsePageFragment(module.Source, value, body);
  for (const Syntax::Diagnostic& d : fragment.Diagnostics) {
    // Diagnostics of any other severity do not stop the template from being made.
    if (d.Severity != Syntax::DiagnosticSeverity::Error) continue;
    WendrilException error(d.Message, u"Syntax");
    Interpreter::Located(error, module, d.Span.Start);
    throw error;
  }
}

ComponentTemplate ComponentTemplate::Checked(const Syntax::StringBlock& block, Core::Scope& scope,
                                             Module& module, const Syntax::DecodedText& value) {
  ComponentTemplate out;
  out.Html = block.Text;
  out.Scope = ScopeRef(&scope);
  out.From = &module;
  const auto [line, column] = module.PositionOf(value.ToSource(block.Start));
  out.Position = {line + 1, column - 1};
  return out;
}

}  // namespace Wendril::Core
