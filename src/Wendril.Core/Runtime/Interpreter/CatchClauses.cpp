/*
 * Decides whether a catch clause takes a raised error and, if it does, binds the error to a name
 * and runs the clause's statements. Matching and the check for retired names walk the clause's
 * type list through the same splitter. Handle tests the types first, then the condition, and runs
 * the body only when both pass. HandleDeclaration builds on Handle and turns the way the body
 * ended into an outcome, taking a returned value from the thread's run state.
 */
#include "Wendril.Core/Runtime/Interpreter/CatchClauses.h"

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/RunState.h"
#include "Wendril.Core/Runtime/Interpreter/Scope.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Values/ErrorTypes.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {
namespace {

// The result is a view into the caller's text, so it must not outlive that text.
std::u16string_view Trimmed(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Calls `each` with every type name a clause lists (split at commas and bars) until it answers
// true; true when one did.
template <class Each>
bool AnyTypeName(const ElementPlan& clause, Each each) {
  const AttributePlan* type = clause.Attribute(u"type");
  if (!type) return false;
  std::u16string_view names = type->Text;
  for (;;) {
    // For "A, B|C" the first cut is at 1 and leaves " B|C", then B is offered without its blank,
    // and C ends the walk because no separator follows it. A trailing comma yields one last empty
    // name.
    const std::size_t cut = names.find_first_of(u",|");
    if (each(Trimmed(names.substr(0, cut)))) return true;
    if (cut == std::u16string_view::npos) return false;
    names.remove_prefix(cut + 1);
  }
}

}  // namespace

bool CatchClauses::Matches(const ElementPlan& clause, const WendrilException& error) {
  const AttributePlan* type = clause.Attribute(u"type");
  if (!type || Trimmed(type->Text).empty()) return true;
  return AnyTypeName(clause, [&](std::u16string_view name) {
    // Stray separators give empty names, which must match nothing: a type of "," isn't blank, so
    // it gets past the catch-all test above and then takes no error.
    return !name.empty() && ErrorTypes::Matches(error, name);
  });
}

void CatchClauses::RefuseRetired(Interpreter& interpreter, const ElementPlan& clause, Scope& scope,
                                 Module& module) {
  AnyTypeName(clause, [&](std::u16string_view name) {
    if (auto renamed = ErrorTypes::RenamedMessage(name)) {
      // A type the script declares under the old name wins, so the name is refused only when the
      // lookup from this scope finds nothing.
      if (!ErrorTypes::Find(name, interpreter.Types().ScopeFor(scope).get())) {
        WendrilException error(*renamed, u"Retired");
        Interpreter::Located(error, module, clause.Offset);
        throw error;
      }
    }
    // Answering false keeps the walk going, so a retired name late in the list is found too.
    return false;
  });
}

bool CatchClauses::NamesRetired(const ElementPlan& clause) {
  return AnyTypeName(clause, [](std::u16string_view name) {
    return ErrorTypes::RenamedMessage(name).has_value();
  });
}

NameId CatchClauses::BoundName(const ElementPlan& clause) {
  std::u16string_view name = u"err";
  if (const AttributePlan* as = clause.Attribute(u"as")) {
    // Both " $e " and "$$e" bind e, while a lone "$" leaves nothing and falls back to err.
    std::u16string_view written = Trimmed(as->Text);
    while (!written.empty() && written.front() == u'$') written.remove_prefix(1);
    if (!written.empty()) name = written;
  }
  return Names::Intern(name);
}

bool CatchClauses::Handle(Interpreter& interpreter, const ElementPlan& clause, Scope& scope,
                          Module& module, const WendrilException& error, Completion& flow) {
  if (!Matches(clause, error)) return false;
  // The condition and the body share this child scope, so the error has to be declared before the
  // condition is evaluated.
  ScopeRef inner = Scope::Child(&scope);
  inner->Declare(BoundName(clause), error.ToValue());
  if (const AttributePlan* when = clause.Attribute(u"when"); when && when->Expression) {
    if (!Values::Truthy(interpreter.Evaluate(*when->Expression, *inner, EvalContext{&module}))) {
      // Leaving here keeps `flow` as the caller set it, and the error has not yet been marked as
      // handled.
      return false;
    }
  }
  // Not read again, but it has to stay alive until RunNodes is done, since the error counts as
  // handled for its lifetime.
  const ErrorTypes::Handled handled = ErrorTypes::Handle(error);
  flow = interpreter.RunNodes(clause.Children, *inner, module);
  return true;
}

CatchOutcome CatchClauses::HandleDeclaration(Interpreter& interpreter, const ElementPlan& clause,
                                             Scope& scope, Module& module,
                                             const WendrilException& error, Value& result) {
  Completion flow = Completion::Normal;
  if (!Handle(interpreter, clause, scope, module, error, flow)) return CatchOutcome::NoMatch;
  // What the clause raised goes on in place of the error it took.
  if (flow == Completion::Error) [[unlikely]]
    Interpreter::RaiseOn();
  if (flow != Completion::Return) return CatchOutcome::Rethrow;
  // Moving leaves the thread's slot empty for the next return.
  Value returned = std::move(RunState::Current().Returned);
  // Returning null counts as giving nothing back, so the error goes on. `result` is written only
  // when the outcome is Returned.
  if (Values::Unwrap(returned).IsNull()) return CatchOutcome::Rethrow;
  result = std::move(returned);
  return CatchOutcome::Returned;
}

}  // namespace Wendril::Core
