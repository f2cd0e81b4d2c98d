// Every process-wide hook of the libraries below the program, in one table:
// BuiltServices fills it for this build and Program::Main installs it once at
// start-up, before any thread starts. An entry left empty keeps what the
// library does without that subsystem. A subsystem joins the process by
// adding its entry here and filling it in BuiltServices; unit tests install
// into each library directly.
#pragma once

#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Types/DerivedTypes.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/StrictTypes.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/ErrorReport.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril {

namespace Core {
class IClock;
class IFileSystem;
struct NativeRules;
struct ErrorTypeServices;
struct NativeHooks;
class ProjectServices;
}  // namespace Core

struct ProcessServices {
  // -- The host. Empty: the disk and the system clocks.
  const Core::IFileSystem* Files = nullptr;
  const Core::IClock* Clock = nullptr;

  // -- Syntax.
  // The code form of messages (the script form converter).
  Syntax::CodeConverter CodeConverter = nullptr;
  // Fills the native type table on first use (the packages).
  Syntax::NativeTypes::Initializer NativeTypes = nullptr;

  // -- Values.
  // Native semantic types and passwords (the packages).
  const Core::NativeHooks* Natives = nullptr;
  // Locations and stack traces of error reports (the interpreter).
  const Core::ErrorReport::Hooks* ErrorReport = nullptr;
  // Fields and message templates of declared error types (the interpreter).
  const Core::ErrorTypeServices* ErrorTypes = nullptr;

  // -- The project file: checks it asks of the type layer.
  const Core::ProjectServices* Project = nullptr;

  // -- Types.
  // Rules of native types (the packages).
  const Core::NativeRules* NativeRules = nullptr;
  // The unique and exists rules (the database layer).
  Core::TypeRules::DatabaseHook DatabaseRule = nullptr;
  // Strict mode's type check (the analyzer).
  Core::StrictTypes::Checker StrictChecker;
  // Derived types and declared types behind type references (the shapes).
  Core::DerivedTypes::FieldResolver DerivedFields = nullptr;
  Core::DerivedTypes::TypeResolver DeclaredTypes = nullptr;
  // Refined types' check, neighbours and call arguments.
  Core::RefinedType::CheckHook RefinedCheck = nullptr;
  Core::RefinedType::NeighboursHook RefinedNeighbours = nullptr;
  Core::RefinedType::ArgumentReader RefinedArguments = nullptr;
  // An enum value written with a bare dot (the interpreter).
  Core::EnumType::BareDotReader EnumBareDot = nullptr;

  // -- Shapes: what a call context holds (the interpreter).
  Core::RecordType::EvaluatorReader RecordEvaluator = nullptr;
  Core::Shapes::CallReader ShapeCalls = nullptr;
  // The surface an element draws on by its package (the interpreter).
  Core::Shapes::ElementSurface ElementSurfaces = nullptr;

  // Hands every entry, empty ones too, to its library.
  void Install() const;
};

}  // namespace Wendril
