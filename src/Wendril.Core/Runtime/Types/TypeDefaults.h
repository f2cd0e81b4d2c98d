// A project's type defaults: the "types" section of wendril.json, giving
// built-in types options for every use ("uuid": { "v": 4 }). Found from a
// module's folder, turned into rules, cached per folder and per module, and
// read again when the project file's write time changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Types/TypeRules.h"

namespace Wendril::Core {

class ITypeModule;

// What one project file said.
class TypeDefaultsEntry {
 public:
  using TypeMap = std::map<std::u16string, TypeRulesPtr>;

  TypeDefaultsEntry(std::optional<std::u16string> file, std::optional<std::int64_t> modified,
                    std::shared_ptr<const TypeMap> types, std::int64_t seen)
      : File(std::move(file)), Modified(modified), Types(std::move(types)), Seen(seen) {}

  // The project file found, or none.
  const std::optional<std::u16string> File;
  // Its last-write time when read.
  const std::optional<std::int64_t> Modified;
  // Type name to rules, or to null for options that did not build.
  const std::shared_ptr<const TypeMap> Types;
  // When the entry was made or last found fresh (steady milliseconds).
  std::atomic<std::int64_t> Seen;

  std::u16string ToString() const;
};

struct TypeDefaults {
  using Entry = TypeDefaultsEntry;

  // The project's rules for a type, or null when it sets none.
  static TypeRulesPtr For(const ITypeModule* module, std::u16string_view type_name);
  // True when it is known that the project sets no type defaults at all.
  static bool NoneNow(const ITypeModule* module);
  static bool Fresh(const Entry& entry);
  static std::shared_ptr<Entry> Load(const std::u16string& folder);
};

}  // namespace Wendril::Core
