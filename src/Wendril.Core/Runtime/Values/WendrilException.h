// A script error: the one C++ exception every failure inside a script or a
// built-in raises. It is a handle to shared error state (type name, message
// in both forms, cause, fields, location), so the error value a catch sees
// and a rethrow of it are the very same error.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Syntax/Text/Wording.h"

namespace Wendril::Core {

class MapObject;
class ErrorValue;
class ErrorType;
// The interpreter's loaded script; errors only keep a pointer to it.
class Module;

// The call argument an error points at; compared by value.
// An error's message in both script forms. (The earlier name of the type;
// new code writes Syntax::Wording.)
using WordingPtr = Syntax::Wording;

struct ArgumentPlace {
  std::u16string Name;
  std::int32_t Position = 0;
  bool AtName = false;
  bool operator==(const ArgumentPlace&) const = default;
};

class WendrilException : public std::exception {
 public:
  // A null wording or empty type name are allowed: the type becomes "Error".
  // `cause` may hold a WendrilException or any host exception.
  WendrilException(Syntax::Wording words, std::u16string_view type,
                   std::exception_ptr cause = nullptr);
  // A message that reads the same in both forms.
  WendrilException(std::u16string message, std::u16string_view type,
                   std::exception_ptr cause = nullptr);
  WendrilException(const char16_t* message, std::u16string_view type,
                   std::exception_ptr cause = nullptr)
      : WendrilException(std::u16string(message), type, std::move(cause)) {}

  // The markup-form message, UTF-8.
  const char* what() const noexcept override;

  // The code-form wording when the file is known to be in the code form,
  // else the markup-form wording.
  std::u16string Message() const;
  // The wording; a plain one of the base message when none was given.
  Syntax::Wording Words() const;
  const std::u16string& Type() const noexcept;

  const std::optional<std::u16string>& File() const noexcept;
  void SetFile(std::optional<std::u16string> file);
  const std::optional<std::int32_t>& Offset() const noexcept;
  void SetOffset(std::optional<std::int32_t> offset);
  const Module* OffsetModule() const noexcept;
  void SetOffsetModule(const Module* module);
  const std::optional<ArgumentPlace>& Argument() const noexcept;
  void SetArgument(std::optional<ArgumentPlace> place);
  // Sets the argument place unless one is set already.
  WendrilException& AtArgument(std::u16string name, std::int32_t position, bool at_name);

  std::int32_t Line() const noexcept;
  void SetLine(std::int32_t line);
  std::int32_t Column() const noexcept;
  void SetColumn(std::int32_t column);
  bool HasLocation() const noexcept { return Line() > 0; }

  // The first call with a known form records whether the file is in the code
  // form (the interpreter passes `Module::IsCode`); later calls and calls with
  // none change nothing.
  void InFile(std::optional<bool> is_code);
  bool FormRecorded() const noexcept;
  bool IsCodeForm() const noexcept;

  // The error type a script called to make this error, or null.
  ErrorType* Declared() const noexcept;
  void SetDeclared(Ref<ErrorType> type);
  // The error's own fields, filled in place; made on first use.
  MapObject& Fields() const;
  // The fields when any were asked for, else null; makes nothing.
  MapObject* FieldsIfAny() const noexcept;

  // The cause as an exception, or null.
  std::exception_ptr Cause() const noexcept;
  // The cause when it is a script error.
  const WendrilException* CauseError() const noexcept;

  // "app.wendril:2:11", "script:4", or none.
  std::optional<std::u16string> Location() const;
  // Location, ": ", type, ": ", message (without a location, type first).
  std::u16string ToString() const;
  // The error as a script sees it in a catch: a map holding this error.
  Value ToValue() const;

  // True when both handles share one error.
  bool SameError(const WendrilException& other) const noexcept { return state_ == other.state_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Host exceptions of other subsystems that can turn themselves into a script error.
class IWendrilError {
 public:
  virtual ~IWendrilError() = default;
  virtual WendrilException ToWendrilError() const = 0;
};

}  // namespace Wendril::Core
