// The error a script's catch sees: a map (type, message, line, column, file,
// status, cause and the error's own fields) that also holds the exception it
// was made from, so rethrowing it or using it as a cause gives back that
// very error.
#pragma once

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

class ErrorValue final : public MapObject {
 public:
  explicit ErrorValue(WendrilException error) noexcept
      : MapObject(ValueKind::Error), error_(std::move(error)) {}
  // The map of `error` with its `count` entries `keys[i]` (different texts) made at once, in its
  // own block, each with a null item for its maker to fill in (FreshItem) before anything else
  // sees it: how a catch's error is built.
  static Ref<ErrorValue> MakeKeyed(WendrilException error, const Value* keys, std::size_t count);
  ErrorValue(WendrilException error, void* tail, std::size_t count, Keyed) noexcept
      : MapObject(ValueKind::Error, tail, count, Keyed{}), error_(std::move(error)) {}
  const WendrilException& Error() const noexcept { return error_; }
  // The error's own fields and those of its causes are reachable through it.
  void ListUnshared(std::vector<HeapObject*>& out) const override;

 private:
  const WendrilException error_;
};

}  // namespace Wendril::Core
