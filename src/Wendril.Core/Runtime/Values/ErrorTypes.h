// The registry of the built-in error types (the tree under Error), lookup by
// name ignoring case, the chain of an error's type names that catch matches
// against, and each thread's stack of the errors its catch handlers handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/ErrorType.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"

namespace Wendril::Core {

class MapObject;

struct ErrorTypes {
  // "The error type QueryError was renamed to Query." for a renamed name
  // (compared ordinally), else none.
  static std::optional<std::u16string> RenamedMessage(std::u16string_view name);
  // A variable of the scope chain holding an error type, else the registry
  // (ignoring case); null for an empty name.
  static ErrorType* Find(std::u16string_view name, const IErrorScope* scope = nullptr);
  // As Find, but a registry hit counts only when its name is exactly `name`.
  static ErrorType* FindExact(std::u16string_view name, const IErrorScope* scope = nullptr);
  // The scope chain's error type names, then the registry's, without repeats.
  static std::vector<std::u16string> Names(const IErrorScope* scope = nullptr);
  // The built-in types in registration order.
  static const std::vector<ErrorType*>& All();

  // The error's declared type, else the registry's type of its type name.
  static ErrorType* TypeOf(const WendrilException& error);
  // The type names from the error's type up to Error, nearest first.
  static std::vector<std::u16string> Chain(const WendrilException& error);
  // Whether `catch name` catches the error: a name of the chain equals the
  // trimmed name, ignoring case.
  static bool Matches(const WendrilException& error, std::u16string_view name);
  static std::optional<std::int32_t> StatusOf(const WendrilException& error);
  // An error map (as ToValue makes) back into an error.
  static WendrilException FromMap(const MapObject& map);

  // The error the current thread's innermost catch handler is handling, or null.
  static const WendrilException* Handling();
  // Pushes the error while a handler runs; destroying the result pops it.
  class Handled {
   public:
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    ~Handled();

   private:
    friend struct ErrorTypes;
    Handled() = default;
  };
  [[nodiscard]] static Handled Handle(const WendrilException& error);
};

}  // namespace Wendril::Core
