// The elements of migration files (Migration, CreateTable, Field, AddField, Sql, Run, Down,
// ...): their descriptions for the checker and the editor, and handlers that add steps to the
// plan of the file being read. Nothing here touches the database.
#pragma once

#include <string>
#include <vector>

#include "Wendril.Core/Runtime/Interpreter/PackageRegistry.h"
#include "Wendril.Data/Migrations/MigrationPlan.h"

namespace Wendril::Core {
class ElementRun;
}

namespace Wendril::Data::MigrationElements {

void Register(Core::PackageBuilder& builder);
// Whether a `values:` text names an enum (NoteColor, Shop.Size) rather than listing words.
bool IsEnumName(std::u16string_view text);
std::vector<std::u16string> ColumnWords(Core::ElementRun& run);
ColumnSpec Column(Core::ElementRun& run);
MigrationPlan& Plan(Core::ElementRun& run);

}  // namespace Wendril::Data::MigrationElements
