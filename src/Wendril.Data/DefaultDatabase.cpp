/*
 * Each call goes through Resolve, which asks Database::For for the handle and passes kept_ along,
 * so members, text, equality and hash are those of the resolved database.
 */
#include "Wendril.Data/DefaultDatabase.h"

#include "Wendril.Data/Database.h"

namespace Wendril::Data {

Database& DefaultDatabase::Resolve() const {
  return Database::For(kept_, host_, folder_, std::nullopt);
}

bool DefaultDatabase::TryGetMember(std::u16string_view name, Core::Value& result) {
  return Resolve().TryGetMember(name, result);
}

std::u16string DefaultDatabase::ToText() const { return Resolve().ToText(); }

bool DefaultDatabase::OwnEquals(const Core::HeapObject& other) const {
  const Database& mine = Resolve();
  // Two default values are equal when both resolve to the same handle.
  if (auto* default_db = dynamic_cast<const DefaultDatabase*>(&other)) {
    return &mine == &default_db->Resolve();
  }
  return &mine == &other;
}

std::size_t DefaultDatabase::OwnHash() const {
  return std::hash<const void*>()(static_cast<const Core::HeapObject*>(&Resolve()));
}

}  // namespace Wendril::Data
