// Fields of a record type made from a saved sample of the data (a type
// declared with path: 'data/repo.json'): objects become nested record types,
// and keys that only some list items have become optional.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Shapes/FieldDefinition.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"

namespace Wendril::Core {

class DeclarationRun;
class RecordType;

struct SampleTypes {
  // Samples nested deeper than this are typed map rather than walked.
  static constexpr int kMaxDepth = 7;

  // Reads the sample file named by `path` (inside the project folder only)
  // and fills the type from it.
  static void Load(const DeclarationRun& run, RecordType& type, std::u16string_view path);
  static void Fill(RecordType& type, const Value& sample, std::u16string_view path,
                   const DeclarationRun& run);
  static std::vector<FieldPtr> FieldsOf(const MapObject& map,
                                        const std::vector<std::u16string>& not_in_all,
                                        std::u16string_view prefix, const RecordType& declaring,
                                        int depth);
  static std::optional<std::u16string> FieldName(std::u16string_view key);
  static TypeRefPtr TypeOf(const Value& sample, std::u16string_view nested_name,
                           const RecordType& declaring, int depth);
  static Ref<RecordType> Nested(std::u16string_view name, const MapObject& map,
                                const std::vector<std::u16string>& not_in_all,
                                const RecordType& declaring, int depth);
  static Ref<MapObject> MergeMaps(const std::vector<Value>& maps);
  static std::vector<std::u16string> KeysNotInAll(const std::vector<Value>& maps);
};

}  // namespace Wendril::Core
