// Pattern literals outside a typed place: a bare word ($key = passkey_login)
// or a compound one ($u = SKU-44) that the pattern of exactly one refined
// type in reach matches whole is a value of that type. Asked only where the
// word would otherwise be unknown, so reading names stays as fast as before.
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Types/PatternLiterals.h"
#include "Wendril.Syntax/Text/CharClass.h"

namespace Wendril::Core {

namespace {

// Every bare name inside a compound word may be read as part of the word.
bool NamesMayBeLiteral(const ExprPlan* plan, Scope& scope, const Module* module) {
  if (!plan) return true;
  if (plan->Op == ExprOp::Identifier) return Interpreter::CanBeLiteral(plan->Text, &scope, module);
  return NamesMayBeLiteral(plan->A, scope, module) && NamesMayBeLiteral(plan->B, scope, module);
}

}  // namespace

bool Interpreter::PatternLiteralValue(std::u16string_view word, Scope& scope,
                                      const EvalContext& context, Value& out) {
  // The types visible here: the outermost scope's first, each inner one's
  // declarations hiding or adding to them.
  std::vector<const Scope*> chain;
  for (const Scope* at = &scope; at; at = at->Parent()) chain.push_back(at);
  std::shared_ptr<const PatternLiteralScope> types = PatternLiteralScope::Empty();
  PatternLiteralScope::Declarations declarations;
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    declarations.clear();
    for (auto& [name, value] : (*at)->OwnVariables()) {
      declarations.emplace_back(Names::Text(name), std::move(value));
    }
    types = types->With(declarations);
  }
  if (types->Types.empty()) return false;
  const std::shared_ptr<const PatternLiteral> literal = types->Resolve(word);
  if (!literal) return false;
  out = literal->Convert([&](const TypeRefPtr&, const Value& text) {
    return ConvertTo(text, literal->Type->Name(), u"The value", scope, context.From);
  });
  return true;
}

bool Interpreter::CompoundLiteral(const ExprPlan& node, Scope& scope, const EvalContext& context,
                                  Value& out) {
  const std::u16string_view word = node.Source;
  if (word.empty()) return false;
  for (const char16_t c : word) {
    if (Syntax::CharClass::IsWhiteSpace(c)) return false;
  }
  if (!NamesMayBeLiteral(&node, scope, context.From)) return false;
  return PatternLiteralValue(word, scope, context, out);
}

}  // namespace Wendril::Core
