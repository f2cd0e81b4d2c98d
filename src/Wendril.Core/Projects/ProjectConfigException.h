// The failure of a project file that can't be used (bad JSON, a retired key,
// a broken standard, agents or library section). It carries only its message;
// the command line prints it and exits 2, scripts see a "Config" error.
#pragma once

#include <stdexcept>
#include <string>

#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

class ProjectConfigException : public std::runtime_error, public IWendrilError {
 public:
  explicit ProjectConfigException(std::u16string message);

  // A "Config" error whose message reads the same in both script forms and
  // whose cause is this exception.
  WendrilException ToWendrilError() const override;

  const std::u16string& Message() const { return message_; }
  // The error type scripts see.
  static constexpr const char16_t* ErrorType = u"Config";

 private:
  std::u16string message_;
};

}  // namespace Wendril::Core
