/*
 * Hands the table's entries to the static setters of the syntax and core libraries, so afterwards
 * the state lives in those libraries and not in the table. The table frees nothing it points to;
 * ownership stays with whoever filled it. A new entry in the header also needs its call in
 * Install, or its library never receives it.
 */
#include "Wendril/ProcessServices.h"

#include "Wendril.Core/Host/HostServices.h"
#include "Wendril.Core/Projects/ProjectServices.h"
#include "Wendril.Core/Runtime/Types/NativeRules.h"
#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"

namespace Wendril {

void ProcessServices::Install() const {
  // File system and clock travel in one call, so a table that sets just one of them passes null
  // for the other.
  Core::HostServices::Install(Files, Clock);
  Syntax::Wording::SetCodeConverter(CodeConverter);
  Syntax::NativeTypes::SetInitializer(NativeTypes);
  Core::NativeHooks::Install(Natives);
  Core::ErrorReport::Install(ErrorReport);
  Core::ErrorTypeServices::Install(ErrorTypes);
  Core::ProjectServices::Install(Project);
  Core::NativeRules::Install(NativeRules);
  Core::TypeRules::SetDatabaseRule(DatabaseRule);
  Core::StrictTypes::InstallChecker(StrictChecker);
  Core::DerivedTypes::SetFieldResolver(DerivedFields);
  Core::DerivedTypes::SetTypeResolver(DeclaredTypes);
  Core::RefinedType::SetCheckHook(RefinedCheck);
  Core::RefinedType::SetNeighboursHook(RefinedNeighbours);
  Core::RefinedType::SetArgumentReader(RefinedArguments);
  Core::EnumType::SetBareDotReader(EnumBareDot);
  Core::RecordType::SetEvaluatorReader(RecordEvaluator);
  Core::Shapes::SetCallReader(ShapeCalls);
  Core::Shapes::SetElementSurfaces(ElementSurfaces);
}

}  // namespace Wendril
