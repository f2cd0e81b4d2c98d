// The interface of package objects whose text format conversions may read,
// such as a response body, with a phrase naming the object in messages.
#pragma once

#include <string>

namespace Wendril::Core {

class IConvertibleText {
 public:
  virtual ~IConvertibleText() = default;
  // The text that conversions read from the object.
  virtual std::u16string Text() const = 0;
  // A phrase naming the object in messages, such as "The response from ...".
  virtual std::u16string Described() const = 0;
};

}  // namespace Wendril::Core
