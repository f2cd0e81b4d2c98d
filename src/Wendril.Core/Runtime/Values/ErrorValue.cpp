/*
 * Constructs an error's keyed map, and lists for share-marking the map's contents plus the
 * unshared field maps of the error and its cause chain.
 */
#include "Wendril.Core/Runtime/Values/ErrorValue.h"

#include "Wendril.Core/Runtime/Values/MapObject.h"

namespace Wendril::Core {

Ref<ErrorValue> ErrorValue::MakeKeyed(WendrilException error, const Value* keys,
                                      std::size_t count) {
  return MapObject::MakeKeyed<ErrorValue>(
      keys, count, [&](void* memory, void* tail, std::size_t made) {
        // The error is moved out here, so MakeKeyed must run this maker at most once.
        return ::new (memory) ErrorValue(std::move(error), tail, made, Keyed{});
      });
}

void ErrorValue::ListUnshared(std::vector<HeapObject*>& out) const {
  MapObject::ListUnshared(out);
  for (const WendrilException* e = &error_; e != nullptr; e = e->CauseError()) {
    MapObject* fields = e->FieldsIfAny();
    if (fields && !fields->IsShared()) out.push_back(fields);
  }
}

}  // namespace Wendril::Core
