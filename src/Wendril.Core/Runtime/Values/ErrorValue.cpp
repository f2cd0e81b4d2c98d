#include "Wendril.Core/Runtime/Values/ErrorValue.h"

#include "Wendril.Core/Runtime/Values/MapObject.h"

namespace Wendril::Core {

void ErrorValue::ListUnshared(std::vector<HeapObject*>& out) const {
  MapObject::ListUnshared(out);
  for (const WendrilException* e = &error_; e != nullptr; e = e->CauseError()) {
    MapObject* fields = e->FieldsIfAny();
    if (fields && !fields->IsShared()) out.push_back(fields);
  }
}

}  // namespace Wendril::Core
