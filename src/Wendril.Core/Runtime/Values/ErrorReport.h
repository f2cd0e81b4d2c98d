// Reports whatever stops a command (a script error, a host exception, an escaped control
// signal) the same way: as a script error with location, type and message, its chain of causes,
// host details on request, labelled ERROR on the error stream. The command line, the servers
// and the process's last-resort handler write through it.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Output {
class TextWriter;
}

namespace Wendril::Core {

// Host exceptions with a fixed report: work stopped on request, and the interpreter's stack
// guard tripping.
class WorkCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "The work was stopped."; }
};
class RecursionTooDeep : public std::exception {
 public:
  const char* what() const noexcept override { return "too much recursion"; }
};

class ErrorReport {
 public:
  // Services of later subsystems, installed at start-up; absent ones do nothing.
  struct Hooks {
    // The interpreter's mapping of host failures (files, access, I/O, network, time-outs,
    // formats, arguments, platform) to script errors; none for others.
    std::optional<WendrilException> (*Wrap)(std::exception_ptr error) = nullptr;
    // The error for a working folder that no longer exists.
    std::optional<WendrilException> (*WorkingFolderMissing)(std::exception_ptr error) = nullptr;
  };
  static void Install(const Hooks* hooks) noexcept;

  // An error located by "file:line" or "file:line:column" text (else the text is the file).
  static WendrilException At(std::optional<std::u16string> message, std::u16string_view type,
                             std::optional<std::u16string_view> location,
                             const std::exception_ptr& cause = nullptr);
  // Whether an environment switch is on: off for none, empty and the words that read as no.
  static bool IsOn(std::optional<std::u16string_view> text);
  // The script error that stands for any exception; never fails.
  static WendrilException ToWendril(const std::exception_ptr& error);
  // The whole report text; `stack_trace` overrides the process switch.
  static std::u16string Format(const std::exception_ptr& error,
                               std::optional<bool> stack_trace = std::nullopt);
  // The host's own description of an exception chain.
  static std::u16string HostDetails(std::exception_ptr error);

  static void Write(Output::TextWriter& writer, const std::exception_ptr& error,
                    std::optional<bool> colour = std::nullopt);
  static void Write(Output::TextWriter& writer, std::u16string_view heading,
                    const std::exception_ptr& error, std::optional<bool> colour = std::nullopt);
  static void WriteMessage(Output::TextWriter& writer, std::u16string_view text,
                           std::optional<bool> colour = std::nullopt);

  // The process-wide stack-trace switch: read once from WENDRIL_STACK_TRACE, turned on by
  // --stack-trace, never turned off.
  static bool StackTrace() noexcept;
  static void EnableStackTrace() noexcept;
};

}  // namespace Wendril::Core
