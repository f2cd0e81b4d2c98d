// The models each interpreter declared, by name: what relations find a model by when its
// name isn't in the declaring scope, and what keeps the model types (which point at each
// other without counts) alive as long as the interpreter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Wendril::Core {
class Interpreter;
class RecordType;
}  // namespace Wendril::Core

namespace Wendril::Data {

class ModelInfo;

namespace ModelRegistry {

// A later declaration of the same name replaces the earlier one.
void Add(Core::Interpreter& interpreter, Core::RecordType& type);
ModelInfo* Find(Core::Interpreter& interpreter, std::u16string_view name);
std::vector<ModelInfo*> DeclaredBy(Core::Interpreter& interpreter);

}  // namespace ModelRegistry

}  // namespace Wendril::Data
