// The element handlers and load-time preparers of the core package, shared
// between the registration table and the files that implement them.
#pragma once

#include "Wendril.Core/Runtime/Interpreter/ElementRun.h"
#include "Wendril.Core/Runtime/Interpreter/Lowering.h"

namespace Wendril::Core::CoreHandlers {

ElementResult Root(ElementRun& run);
ElementResult Let(ElementRun& run);
ElementResult Set(ElementRun& run);
ElementResult Const(ElementRun& run);
ElementResult Do(ElementRun& run);
ElementResult Echo(ElementRun& run);
ElementResult If(ElementRun& run);
ElementResult Elif(ElementRun& run);
ElementResult Else(ElementRun& run);
ElementResult Guard(ElementRun& run);
ElementResult For(ElementRun& run);
ElementResult While(ElementRun& run);
ElementResult Break(ElementRun& run);
ElementResult Continue(ElementRun& run);
ElementResult Match(ElementRun& run);
ElementResult Fn(ElementRun& run);
ElementResult Return(ElementRun& run);
ElementResult CallElement(ElementRun& run);
ElementResult Spawn(ElementRun& run);
ElementResult Try(ElementRun& run);
ElementResult Nothing(ElementRun& run);
ElementResult Throw(ElementRun& run);
// The error a throw element raises, placed as its run places it; a throw that can't make one
// raises that problem instead.
WendrilException Thrown(ElementRun& run);
ElementResult Import(ElementRun& run);
ElementResult Exit(ElementRun& run);
ElementResult Wait(ElementRun& run);
ElementResult Collection(ElementRun& run);
ElementResult OnlyInParent(ElementRun& run);
ElementResult NotBuilt(ElementRun& run);
ElementResult DeclareEnum(ElementRun& run);
ElementResult DeclareType(ElementRun& run);
ElementResult DeclareError(ElementRun& run);

void PrepareFn(ElementPlan& plan, Lowering& lowering);
void PrepareReturn(ElementPlan& plan, Lowering& lowering);
void PrepareFor(ElementPlan& plan, Lowering& lowering);
void PrepareMatch(ElementPlan& plan, Lowering& lowering);
void PrepareTry(ElementPlan& plan, Lowering& lowering);

}  // namespace Wendril::Core::CoreHandlers
