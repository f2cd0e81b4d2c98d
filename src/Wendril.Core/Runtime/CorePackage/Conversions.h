// Text in a data format to values and values to text in a format, for ->convert(from:, to:),
// ->from(type:) and ->to(type:). Owns the two fixed lists of format names and the registry of
// writers that document packages add (`AddWriter`); JSON, YAML and CSV are built in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class CallContext;
class PackageBuilder;

struct Conversions {
  // A writer gives the value written in its format, or null to leave it to the next one.
  using Writer = std::function<Value(CallContext&, const Value&)>;

  // The formats that can be read, and those that can be written, in their fixed order.
  static const std::vector<std::u16string>& From();
  static const std::vector<std::u16string>& To();
  // 'json'|'yaml'|... for a parameter text.
  static std::u16string Words(const std::vector<std::u16string>& formats);
  // "Markdown", "LaTeX", else the format in capitals.
  static std::u16string Display(std::u16string_view format);

  // Replaces the package's writer for the format; a format outside `To` is a fault of the
  // registering package (std::logic_error).
  static void AddWriter(std::u16string package, std::u16string format, Writer writer,
                        std::int32_t priority);

  // The text a value can be read from, or none.
  static std::optional<std::u16string> TextOf(const Value& value);

  static void Register(PackageBuilder& builder);
};

}  // namespace Wendril::Core
