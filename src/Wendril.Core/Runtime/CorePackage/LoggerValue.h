// `$log` as scripts see it: a logger with a category and the fields every
// entry it writes starts with, writing to its host's log hub. Loggers never
// change; `named` and `with` make new ones. The `<log>` element and services
// that log for scripts write through `Log`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Services/LogEntry.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class Interpreter;
class Module;
class LogHub;

class LoggerValue final : public HeapObject, public IWObject {
 public:
  // `fields` is a map with exact keys, or null for none.
  LoggerValue(Interpreter& interpreter, Module* module, std::optional<std::u16string> category,
              Value fields);

  // The host's hub, configured from the `logging` settings on first use.
  static LogHub& Hub(Interpreter& interpreter, Module* module);
  LogHub& Hub() const { return Hub(interpreter_, module_); }
  // Adds a provider from its settings map to the host's hub (function
  // providers call back into this interpreter).
  static void AddProvider(Interpreter& interpreter, Module* module, const Value& map,
                          std::u16string_view label);
  // Writes one entry, unless its level is below what the hub lets through
  // (then no fields map is even built).
  void Log(LogLevel level, std::u16string message, const Value& fields,
           std::optional<std::int32_t> line = std::nullopt) const;
  // Whether a map is an error value: type, message, line, column and file all present.
  static bool IsError(const Value& map);
  // An entry as the map `$log->entries()` and function providers see.
  static Value ToMap(const LogEntry& entry);

  std::u16string TypeName() const override { return u"logger"; }
  bool TryGetMember(std::u16string_view name, Value& result) override;
  bool TryCallMethod(CallContext& context, std::u16string_view name, Value& result) override;
  std::u16string ToText() const override;

  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  std::u16string_view ClassName() const override { return u"logger"; }
  void ListUnshared(std::vector<HeapObject*>& out) const override;

 private:
  Interpreter& interpreter_;
  Module* module_;
  const std::optional<std::u16string> category_;
  const Value fields_;
};

}  // namespace Wendril::Core
