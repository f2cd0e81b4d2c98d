// One field of a record type: its name, declared type, where its value is
// read from in the data (a from path), its default or computed expression and
// its flags. Made by type declarations and sample files; read by the shape
// mapper, records and JSON Schema.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class RecordType;
class IShapeEvaluator;
class TypeScope;

// One step of a from path: a key, or a list index when `IsIndex`.
struct PathSegment {
  std::u16string Key;
  std::int32_t Index = 0;
  bool IsIndex = false;
  bool operator==(const PathSegment&) const = default;
};
using FromPath = std::vector<PathSegment>;

class FieldDefinition;
using FieldPtr = std::shared_ptr<FieldDefinition>;

class FieldDefinition {
 public:
  FieldDefinition(std::u16string name, TypeRefPtr type, std::optional<std::u16string> from,
                  std::optional<FromPath> from_path, std::optional<std::u16string> default_text,
                  std::optional<std::u16string> computed, std::optional<std::u16string> description,
                  bool optional);

  const std::u16string Name;
  const TypeRefPtr Type;
  const std::optional<std::u16string> From;
  const std::optional<FromPath> Path;
  // The default as expression source (inline defaults were checked to parse).
  const std::optional<std::u16string> DefaultText;
  const std::optional<std::u16string> Computed;
  const std::optional<std::u16string> Description;
  // `?` on the name, an optional type, or a default.
  const bool Optional;
  // The record type that declared it; set once when it is first added.
  const RecordType* Owner = nullptr;
  bool ConstructInput = false;
  bool Private = false;

  bool HasDefault() const { return DefaultText.has_value(); }
  bool IsComputed() const { return Computed.has_value(); }
  // A copy with another type and explicit optional flag; flags and owner kept.
  FieldPtr WithType(TypeRefPtr type, bool optional) const;
  // The default evaluated in a new child of the evaluating type's scope (the
  // owner, else `type`); `prepare` may declare more names first.
  Value EvaluateDefault(IShapeEvaluator* evaluator, const RecordType& type,
                        void (*prepare)(TypeScope&, const void*) = nullptr,
                        const void* prepare_data = nullptr) const;
  // Whether the default is a constant written out in the declaration.
  bool DefaultIsWrittenOut() const;

  // items[0].name -> items, 0, name; none for a text that isn't a path.
  static std::optional<FromPath> ParsePath(std::optional<std::u16string_view> text);

 private:
  const bool explicit_optional_;
};

}  // namespace Wendril::Core
