// Converts one value onto a type reference and collects everything that does
// not fit, with its path, instead of stopping at the first problem; then
// raises them together as one Shape error, or hands them back as data. One
// mapper per conversion, used by one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Shapes/ShapeProblem.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class IShapeEvaluator;
class ITypeScope;
class ITypeModule;
class RecordType;
class Record;
class RefinedType;
class UnionType;
class EnumType;
class FieldDefinition;
struct PathSegment;
struct MadeDefaults;

class ShapeMapper {
 public:
  // Values nested deeper than this are not walked.
  static constexpr std::int32_t kMaxDepth = 64;
  // ThrowIfAny lists at most this many problems in the message.
  static constexpr std::size_t kListedProblems = 20;

  ShapeMapper(IShapeEvaluator* evaluator, const ITypeScope* scope, const ITypeModule* module,
              bool normalizes = true, bool list_from_text = false);

  std::vector<ShapeProblem> Problems;
  const RefinedType* NoFactoryFor = nullptr;
  bool Normalizes;
  bool ListFromText;

  void Problem(std::u16string path, std::optional<std::u16string> field, std::u16string message);
  bool UnionTakesNull(const TypeRef& type) const;
  Value Convert(const Value& value, bool present, const TypeRefPtr& type,
                const std::u16string& path, const std::optional<std::u16string>& field,
                std::int32_t depth);
  Value MapUnion(const Value& value, const UnionType& type, const std::u16string& path,
                 const std::optional<std::u16string>& field, std::int32_t depth);
  Value MapRefined(const Value& value, const RefinedType& type, const std::u16string& path,
                   const std::optional<std::u16string>& field, std::int32_t depth, bool rates);
  // Gives the value of a field the data lacks (components fill their state
  // from attributes): the field, whether it is own state, whether private.
  using FieldFiller =
      std::function<Value(const FieldDefinition& field, bool own_state, bool is_private)>;
  Value MapRecord(const Value& value, const RecordType& type, const std::u16string& path,
                  std::int32_t depth, const FieldFiller* filler = nullptr);
  // Defaults already made for the first record this mapper maps, taken instead of evaluated.
  const MadeDefaults* Made = nullptr;
  // A record read from text by the type's pattern or parse expression, or null.
  Value ReadText(std::u16string_view text, const RecordType& type, const std::u16string& path);

  struct ReadResult {
    bool Found = false;
    Value Item;
    std::u16string PathText;
    std::optional<std::u16string> FirstKey;
  };
  static ReadResult TryRead(const Value& data, const std::vector<PathSegment>& path);

  using EmptyValue = std::function<Value()>;
  // A maker of a fresh empty value of the type (0, "", false, [], {}), or none.
  static std::optional<EmptyValue> Initializer(const TypeRef& type);
  // Runs the record type's construct blocks, bases' first.
  void Construct(Record& record);
  // Raises the collected problems as one Shape error naming `what` and the type.
  void ThrowIfAny(std::u16string_view what, const TypeRef& type);
  // The problems with the same path and message kept once, the first in order;
  // n log n. `comparisons`, when given, counts the comparisons made.
  static std::vector<ShapeProblem> Merged(const std::vector<ShapeProblem>& problems,
                                          std::size_t* comparisons = nullptr);
  // "a list of int", "a value", "an email", "a Repo".
  static std::u16string Article(const TypeRef& type);
  // ".name", or "['first-name']" for a key that isn't a plain name.
  static std::u16string Key(std::u16string_view key);

 private:
  Value ConvertBuiltIn(const Value& value, const TypeRefPtr& type, const std::u16string& path,
                       const std::optional<std::u16string>& field);
  Value MapEnum(const Value& value, const EnumType& type, const std::u16string& path,
                const std::optional<std::u16string>& field);
  Value MapFactory(const Value& value, const RefinedType& type, const std::u16string& path,
                   const std::optional<std::u16string>& field);
  Value Compute(const RefinedType& type, const Value& checked,
                const std::optional<std::u16string>& raw_text);

  IShapeEvaluator* evaluator_;
  const ITypeScope* scope_;
  const ITypeModule* module_;
};

}  // namespace Wendril::Core
