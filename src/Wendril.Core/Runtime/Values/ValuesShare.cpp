#include <vector>

#include "Wendril.Core/Runtime/Values/Values.h"

namespace Wendril::Core::Values {

void MarkShared(const Value& value) { MarkShared(value.Object()); }

void MarkShared(HeapObject* root) {
  if (root == nullptr || root->IsShared()) return;
  // A work list, not recursion: a value may nest as deep as memory allows.
  std::vector<HeapObject*> pending{root};
  while (!pending.empty()) {
    HeapObject* object = pending.back();
    pending.pop_back();
    // Reached twice before it was marked (held in two places).
    if (object->IsShared()) continue;
    object->SetShared();
    object->ListUnshared(pending);
  }
}

}  // namespace Wendril::Core::Values
