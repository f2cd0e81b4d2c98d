// The one routine that matches and runs a catch clause, for a try statement, a function's own
// handlers and the handlers a record type shares with all its methods. A handler on a
// declaration replaces the error only when it returns a value; otherwise the error goes on.
#pragma once

#include <cstdint>
#include <string_view>

#include "Wendril.Core/Runtime/Interpreter/Names.h"
#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Interpreter;
class Module;
class Scope;
class WendrilException;
struct ElementPlan;

enum class CatchOutcome : std::uint8_t {
  // The clause does not take the error: the next one is asked.
  NoMatch,
  // The handler returned a value: the call ends with it.
  Returned,
  // The handler took the error but gave nothing back: the same error goes on.
  Rethrow
};

struct CatchClauses {
  // Whether the clause's types (none: every error) take the error, through its type chain.
  static bool Matches(const ElementPlan& clause, const WendrilException& error);
  // Refuses a clause that names an old built-in error type the script doesn't declare
  // itself, before the body it guards runs: it would never catch anything.
  static void RefuseRetired(Interpreter& interpreter, const ElementPlan& clause, Scope& scope,
                            Module& module);
  // Whether the clause names a type that was renamed (RefuseRetired may refuse it).
  static bool NamesRetired(const ElementPlan& clause);
  // The name the clause binds the error to: its `as` without the `$`, else `err`.
  static NameId BoundName(const ElementPlan& clause);
  // Runs the clause when it takes the error (its types and its when condition): true, with
  // `flow` saying how its statements ended (an error completion, its error waiting, when they
  // raised one). The error is the thread's handled one meanwhile, so a bare throw inside raises
  // it again.
  static bool Handle(Interpreter& interpreter, const ElementPlan& clause, Scope& scope,
                     Module& module, const WendrilException& error, Completion& flow);
  // A handler of a function or a type: `result` holds what it returned.
  static CatchOutcome HandleDeclaration(Interpreter& interpreter, const ElementPlan& clause,
                                        Scope& scope, Module& module, const WendrilException& error,
                                        Value& result);
};

}  // namespace Wendril::Core
