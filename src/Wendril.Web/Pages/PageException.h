// The page error: a message, the script error that caused it (if any) and the
// template location the renderer adds as the error passes through a node.
// Raised by the template parser, the renderer and the page runtime; the page
// server turns it into an error page.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Web/Pages/PageResult.h"

namespace Wendril::Web {

class PageException : public std::exception, public Core::IWendrilError {
 public:
  explicit PageException(std::u16string message) : Message(std::move(message)) {}
  PageException(std::u16string message, const Core::WendrilException& inner)
      : Message(std::move(message)), Inner(std::make_shared<Core::WendrilException>(inner)) {}

  std::u16string Message;
  std::shared_ptr<Core::WendrilException> Inner;
  // "template path:line", set by the innermost node an error passes.
  std::optional<std::u16string> Location;

  const char* what() const noexcept override { return "page error"; }
  // The error as scripts and the error page see it.
  Core::WendrilException ToWendrilError() const override;
  // "location: message", or the message alone.
  std::u16string Report() const { return Location ? *Location + u": " + Message : Message; }
};

// Ends a render at once with a finished answer (respond).
struct PageResponseSignal : std::exception {
  explicit PageResponseSignal(PageResult result) : Result(std::move(result)) {}
  PageResult Result;
  const char* what() const noexcept override { return "response"; }
};

}  // namespace Wendril::Web
