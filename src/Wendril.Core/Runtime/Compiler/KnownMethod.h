// A call site's memory of the record method its direct call ran last, kept alike by the region
// tier's and the trees' method calls.
#pragma once

#include <atomic>
#include <cstdint>

#include "Wendril.Core/Runtime/Compiler/FastBlocks.h"
#include "Wendril.Core/Runtime/Interpreter/ScriptTypes.h"
#include "Wendril.Core/Runtime/Shapes/Record.h"

namespace Wendril::Core {

// Written only while no thread runs.
struct KnownMethod {
  const RecordType* Type = nullptr;
  ScriptTypes::DirectMethod* Direct = nullptr;
  std::uint64_t Generation = 0;
  // A private method, guarded on each call.
  bool Guarded = false;

  // The entry, when the target is a record of its type and no entry was let go since (which
  // keeps the type alive), with nothing that could answer first (an extend block) and no thread
  // running; else null.
  [[gnu::always_inline]] ScriptTypes::DirectMethod* At(const FastBlocks& blocks,
                                                       const Value& target, Record*& record) const {
    if (target.Kind() != ValueKind::Record || !Direct) return nullptr;
    Interpreter& owner = blocks.Owner();
    if (owner.ThreadedFlag()->load(std::memory_order_relaxed) ||
        blocks.From().ExtensionCount.load(std::memory_order_relaxed) != 0) {
      return nullptr;
    }
    // Only a record has the record kind.
    record = static_cast<Record*>(target.Object());
    if (&record->Type() != Type || owner.Types().DirectGeneration() != Generation) return nullptr;
    return Direct;
  }
};

}  // namespace Wendril::Core
