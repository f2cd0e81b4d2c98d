// What every declared type answers: its name, and where it was declared
// (the module and the offset of the declaration), for go-to-definition,
// dependency traces and messages.
#pragma once

#include <cstdint>
#include <string>

namespace Wendril::Core {

class ITypeModule;

class IDeclaredType {
 public:
  virtual ~IDeclaredType() = default;
  virtual std::u16string Name() const = 0;
};

class IDeclaredSource {
 public:
  virtual ~IDeclaredSource() = default;
  // The declaring module, or null when the place is unknown.
  virtual const ITypeModule* DeclaredIn() const = 0;
  virtual std::int32_t DeclaredAt() const = 0;
};

}  // namespace Wendril::Core
