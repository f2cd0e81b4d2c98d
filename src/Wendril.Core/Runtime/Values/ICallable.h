// The interface of function values: user functions, lambdas and built-ins.
// The interpreter implements them; the value layer only tells them apart.
#pragma once

#include <string>

namespace Wendril::Core {

class Value;
class CallContext;

class ICallable {
 public:
  virtual ~ICallable() = default;
  virtual std::u16string Name() const = 0;
  virtual Value Call(CallContext& context) = 0;
};

}  // namespace Wendril::Core
