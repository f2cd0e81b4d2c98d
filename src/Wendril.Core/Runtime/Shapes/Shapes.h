// The type system's front door: reading `type` declarations into record and
// refined types, resolving type names to declared types, every conversion of
// a value to a type, and JSON Schema documents of declared types.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Types/TypeContext.h"
#include "Wendril.Core/Runtime/Types/TypeRef.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Core/Runtime/Values/WendrilException.h"
#include "Wendril.Syntax/Metadata/Signature.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Core {

class IShapeEvaluator;
class ITypeScope;
class ITypeModule;
class RecordType;
class RefinedType;
class FieldDefinition;
class Record;
class CallContext;
struct MadeDefaults;

// The run of one declaring element: the element, where it runs and who
// evaluates its expressions. Errors it makes are placed at an attribute's
// value, else at the element.
class DeclarationRun final : public ITypeElementRun {
 public:
  DeclarationRun(const Syntax::MarkupElement* node, const ITypeScope* scope,
                 const ITypeModule* module, IShapeEvaluator* evaluator, bool is_code)
      : Node(node), Scope(scope), ModuleRef(module), Evaluator(evaluator), IsCode(is_code) {}

  const Syntax::MarkupElement* Node;
  const ITypeScope* Scope;
  const ITypeModule* ModuleRef;
  IShapeEvaluator* Evaluator;
  // The script is in the code form.
  bool IsCode;

  WendrilException Error(std::u16string message, std::optional<std::u16string_view> attribute,
                         std::u16string_view type) const;
  // The attribute's decoded text, or none.
  std::optional<std::u16string> Raw(std::u16string_view attribute) const;
  // The same run for another element.
  DeclarationRun For(const Syntax::MarkupElement* node) const {
    return DeclarationRun(node, Scope, ModuleRef, Evaluator, IsCode);
  }

  const Syntax::MarkupElement& Element() const override { return *Node; }
  const ITypeModule* Module() const override { return ModuleRef; }
  WendrilException Error(const Syntax::MarkupElement& element, const Syntax::Wording& message,
                         std::optional<std::u16string_view> attribute,
                         std::u16string_view type) const override;
  WendrilException Located(const WendrilException& error, std::int32_t offset) const override;
};

struct Shapes {
  // -- Declarations -----------------------------------------------------------

  // A field filter of data models: whether a joined base's field is taken.
  using FieldFilter = bool (*)(const FieldDefinition& field);
  // Reads a `type` element into a RecordType or a RefinedType (not declared).
  static Value Declare(const DeclarationRun& run,
                       const std::optional<std::vector<std::u16string>>& bases = std::nullopt,
                       FieldFilter filter = nullptr, bool allow_no_fields = false);
  // Reads `fields` and the body; with `full_body` clear only field children.
  static std::vector<std::u16string> AddFields(const DeclarationRun& run, RecordType& type,
                                               bool full_body);
  static std::vector<std::u16string> TypeNames(std::optional<std::u16string_view> text);
  static bool IsRefinable(std::u16string_view base, const ITypeScope* scope);
  // The declarable built-in names, then KnownTypes: what "Did you mean" searches.
  static std::vector<std::u16string> NearTypeNames(const ITypeScope* scope);
  // Names of declared types visible from the scope, innermost first.
  static std::vector<std::u16string> KnownTypes(const ITypeScope* scope);
  static Value Resolve(const TypeRef& type, const ITypeScope* scope, const ITypeModule* module);
  static Value TryResolve(const TypeRef& type, const ITypeScope* scope, const ITypeModule* module);
  static Value ResolveNamed(std::u16string_view text, const ITypeScope* scope,
                            const ITypeModule* module);
  static std::optional<std::u16string> RawTextKind(const TypeRefPtr& type, const ITypeScope* scope,
                                                   const ITypeModule* module);

  // -- Conversions ------------------------------------------------------------

  static Value Convert(IShapeEvaluator* evaluator, const Value& value, std::u16string_view type,
                       std::u16string_view what, const ITypeScope* scope,
                       const ITypeModule* module);
  // `made`: defaults already made for the record the value becomes (see MadeDefaults).
  static Value Convert(IShapeEvaluator* evaluator, const Value& value, const TypeRefPtr& type,
                       std::u16string_view what, const ITypeScope* scope, const ITypeModule* module,
                       bool normalize, const MadeDefaults* made = nullptr);
  static Value ConvertRequest(IShapeEvaluator* evaluator, const Value& value,
                              std::u16string_view type, std::u16string_view what,
                              const ITypeScope* scope, const ITypeModule* module);
  // What a built-in call passes, as the interpreter reads it from its call context.
  struct CallParts {
    std::vector<Value> Positional;
    Ref<MapObject> Named;
    IShapeEvaluator* Evaluator = nullptr;
    const ITypeScope* Scope = nullptr;
    const ITypeModule* Module = nullptr;
  };
  using CallReader = CallParts (*)(CallContext& context);
  // Installed by the interpreter, which defines the call context.
  static void SetCallReader(CallReader reader) noexcept;
  // The surface an element draws on by its package (the package catalogue's
  // answer), which tells a component's render methods apart; until it is
  // installed only echo (the terminal) and the render's own marks are known.
  using ElementSurface = std::optional<std::u16string> (*)(std::u16string_view element);
  static void SetElementSurfaces(ElementSurface lookup) noexcept;
  // The lookup installed, or null (the checker reads renders with it too).
  static ElementSurface ElementSurfaces() noexcept;
  // The `as:` argument of a built-in call (positional at `position`, else
  // named `as`); an error without a place is put on the `as` argument.
  static Value MapAsArgument(CallContext& context, const Value& value, std::size_t position,
                             std::u16string_view what);
  static Value MapAs(IShapeEvaluator* evaluator, const Value& value, const Value& type,
                     std::u16string_view what, const ITypeScope* scope, const ITypeModule* module);
  // The problems of a value against a record type, as maps; never raises for data.
  static std::vector<Value> Problems(IShapeEvaluator* evaluator, const Value& value,
                                     const RecordType& type);
  static std::vector<Value> Problems(IShapeEvaluator* evaluator, const Value& value,
                                     const TypeRefPtr& type, const ITypeScope* scope,
                                     const ITypeModule* module);
  static void CheckText(const Value& value, const TypeRef& type, std::u16string_view what);
  // A number or a flag: what CheckText refuses where text is declared.
  static bool NotText(const Value& value);
  static Value ParseIfText(const Value& value);
  static std::vector<std::u16string> Failures(IShapeEvaluator* evaluator, const Record& record);
  static std::optional<std::u16string> RequestNumberProblem(std::u16string_view type,
                                                            const Value& value);
  // A type given as a value; the scope and module may change to the type's own.
  static TypeRefPtr TypeArgument(const Value& type, const ITypeScope*& scope,
                                 const ITypeModule*& module);
  // Enforces a type-naming parameter's constraint; raises Type on refusal.
  static void CheckTypeArgument(Syntax::TypeArgumentConstraint constraint,
                                std::u16string_view parameter, const Value& type,
                                const ITypeScope* scope, const ITypeModule* module);
  static std::u16string TypeName(const Value& value);
  static std::u16string RuntimeTypeName(const Value& value);
  static std::u16string ListElementType(const Value& list);

  // -- JSON Schema ------------------------------------------------------------

  // The dialect of every document.
  static constexpr std::u16string_view kDialect = u"https://json-schema.org/draft/2020-12/schema";
  static constexpr std::u16string_view kDefsPrefix = u"#/$defs/";

  static Ref<MapObject> Schema(const RecordType& type);
  static Ref<MapObject> SchemaOf(const TypeRefPtr& type, const ITypeScope* scope,
                                 const ITypeModule* module, const RecordType* root,
                                 MapObject& definitions, std::u16string_view prefix,
                                 bool unknown_is_null);
  static Ref<MapObject> ObjectSchema(const RecordType& type, const RecordType* root,
                                     MapObject& definitions, std::u16string_view prefix);
  static Ref<MapObject> RecordSchema(const RecordType& type, const RecordType* root,
                                     MapObject& definitions, std::u16string_view prefix);
  static Ref<MapObject> RefinedSchema(const RefinedType& type, const RecordType* root,
                                      MapObject& definitions, std::u16string_view prefix);
  static Ref<MapObject> WithListDepth(Ref<MapObject> schema, std::int32_t count);
};

}  // namespace Wendril::Core
