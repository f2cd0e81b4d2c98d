/*
 * Keeps one table of model types per interpreter, stored as that interpreter's package state, and
 * answers lookups from it under the table's mutex. Add writes to both the name map and the list of
 * kept types, while Find and DeclaredBy read only the map and turn a type into its ModelInfo.
 */
#include "Wendril.Data/ModelRegistry.h"

#include <map>
#include <memory>
#include <mutex>

#include "Wendril.Core/Runtime/Interpreter/Interpreter.h"
#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Data/ModelInfo.h"

namespace Wendril::Data::ModelRegistry {
namespace {

struct Models {
  std::mutex Lock;
  // The transparent std::less<> lets Find search with a string view without building a string, and
  // the map's order makes DeclaredBy return models sorted by name.
  std::map<std::u16string, Core::Ref<Core::RecordType>, std::less<>> ByName;
  // Every type declared, replaced or not: relations of older declarations still point at them.
  std::vector<Core::Ref<Core::RecordType>> Kept;
};

Models& Of(Core::Interpreter& interpreter) {
  auto state = interpreter.PackageState(u"Wendril.Data.Models", [] {
    return std::static_pointer_cast<void>(std::make_shared<Models>());
  });
  return *std::static_pointer_cast<Models>(state);
}

}  // namespace

void Add(Core::Interpreter& interpreter, Core::RecordType& type) {
  Models& models = Of(interpreter);
  std::lock_guard guard(models.Lock);
  models.ByName[type.TypeNameText] = Core::Ref<Core::RecordType>(&type);
  models.Kept.emplace_back(&type);
}

ModelInfo* Find(Core::Interpreter& interpreter, std::u16string_view name) {
  Models& models = Of(interpreter);
  std::lock_guard guard(models.Lock);
  auto found = models.ByName.find(name);
  return found == models.ByName.end() ? nullptr : ModelInfo::OfType(*found->second);
}

std::vector<ModelInfo*> DeclaredBy(Core::Interpreter& interpreter) {
  Models& models = Of(interpreter);
  std::lock_guard guard(models.Lock);
  std::vector<ModelInfo*> out;
  for (const auto& [name, type] : models.ByName) out.push_back(ModelInfo::OfType(*type));
  return out;
}

}  // namespace Wendril::Data::ModelRegistry
