// A command-line mistake found while reading the global options. It is an
// invalid-argument failure that reports itself as a script error of type
// Argument, so the error report prints it as the host's argument errors are.
#pragma once

#include <stdexcept>
#include <string>

#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril {

class UsageError : public std::invalid_argument, public Core::IWendrilError {
 public:
  explicit UsageError(std::u16string message);
  const std::u16string& Message() const { return message_; }
  Core::WendrilException ToWendrilError() const override;

 private:
  std::u16string message_;
};

}  // namespace Wendril
