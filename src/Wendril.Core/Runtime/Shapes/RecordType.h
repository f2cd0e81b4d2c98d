// The run-time form of a declared type with fields (a type declaration, the
// fields of an error, a data model, a sample file's nested types): its fields
// in order, bases, validators, methods and how it reads text. Built once by
// the declaration, then only read. Scripts see it as a type value.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "Wendril.Core/Runtime/Shapes/FieldDefinition.h"
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"
#include "Wendril.Core/Runtime/Types/DeclaredType.h"
#include "Wendril.Core/Runtime/Types/TypeRules.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/RegexValue.h"

namespace Wendril::Syntax {
class MarkupElement;
}

namespace Wendril::Core {

class Record;
class RecordPlan;
struct MadeDefaults;

class RecordType;
class Interpreter;

// What a record type knows of a data model; the models subsystem implements
// it (its model description). The members the value layer calls:
class IRecordKind {
 public:
  virtual ~IRecordKind() = default;
  // Finishes the model's tables on first use; before its fields are walked.
  virtual void Ready(const RecordType& type) = 0;
  // After a record's field was set: may remove it again and raise, or drop a
  // loaded related record whose key no longer matches.
  virtual void FieldSet(Record& record, std::u16string_view name, const Value& value) = 0;
  // A type method of the model (its query scopes): true with the result.
  virtual bool TryCallTypeMethod(CallContext& context, const RecordType& type,
                                 std::u16string_view name, Value& result) = 0;
  // The fields the model's schema lists, each with the record type it refers to or null.
  virtual std::vector<std::pair<const FieldDefinition*, const RecordType*>> SchemaFields(
      const RecordType& type) = 0;
  // Adjusts the finished object schema of the model's type in place.
  virtual void DescribeSchema(const RecordType& type, MapObject& schema) = 0;
  // A member the record doesn't hold (a relation not loaded yet): true with its value.
  virtual bool TryGetMember(Interpreter& interpreter, Record& record, std::u16string_view name,
                            Value& result) {
    (void)interpreter, (void)record, (void)name, (void)result;
    return false;
  }
  // Whether the record answers a method its type doesn't declare (a relation as a query).
  virtual bool HasMethod(std::u16string_view name) {
    (void)name;
    return false;
  }
  // Calls such a method.
  virtual bool TryCallMethod(CallContext& context, Record& record, std::u16string_view name,
                             Value& result) {
    (void)context, (void)record, (void)name, (void)result;
    return false;
  }
  // The record a route's path parameter names by its key: true with it, or raises the
  // not-found error; false when the type keeps no records.
  virtual bool TryFind(CallContext& context, const RecordType& type, const Value& key,
                       Value& record) {
    (void)context, (void)type, (void)key, (void)record;
    return false;
  }
  // The JSON Schema of a path parameter holding a key (a map), or null.
  virtual Value KeySchema() { return Value(); }
};

// What happens to keys of the data that the type has no field for.
enum class ExtraPolicy : std::uint8_t { Drop = 0, Keep = 1, Error = 2 };

// One validate rule (a test over the record's fields and its message), shared
// by identity with the types that join it.
using RecordValidator = Validator;
using ValidatorPtr = std::shared_ptr<const Validator>;

// One construct block: the element that holds it and the type that declared it.
struct ConstructBlock {
  const Syntax::MarkupElement* Element = nullptr;
  const class RecordType* Owner = nullptr;
  bool operator==(const ConstructBlock&) const = default;
};

class RecordType final : public HeapObject,
                         public IWObject,
                         public IDeclaredType,
                         public IDeclaredSource {
 public:
  // `scope` is the scope the declaration runs in: the type makes its own
  // child scope of it, which answers Self with the type.
  RecordType(std::u16string name, std::optional<std::u16string> description, ExtraPolicy extra,
             const ITypeScope* scope, const ITypeModule* module);

  static Ref<RecordType> Make(std::u16string name, std::optional<std::u16string> description,
                              ExtraPolicy extra, const ITypeScope* scope,
                              const ITypeModule* module) {
    return MakeRef<RecordType>(std::move(name), std::move(description), extra, scope, module);
  }

  const std::u16string TypeNameText;
  const std::optional<std::u16string> Description;
  const ExtraPolicy Extra;

  // The type's own scope (a child of the declaring scope).
  const ITypeScope* Scope() const { return scope_.get(); }
  TypeScope& OwnScope() { return *scope_; }
  const ITypeModule* Module() const { return module_; }

  const std::vector<FieldPtr>& Fields() const { return fields_; }
  std::vector<Ref<RecordType>> Bases;
  std::vector<ValidatorPtr> Validators;
  std::vector<ConstructBlock> ConstructBlocks;
  // Method name to its declaring element (ordinal keys, declared order).
  std::vector<std::pair<std::u16string, const Syntax::MarkupElement*>> Methods;
  // Method name to the text of its signature, for methods without a body.
  std::vector<std::pair<std::u16string, std::u16string>> Signatures;
  // The catch clauses its methods share: its own in element order, then those of each type it
  // is made from, each with the type that declared it (whose scope and module it runs in).
  std::vector<std::pair<const Syntax::MarkupElement*, const RecordType*>> Catches;
  Ref<RegexValue> Pattern;
  std::optional<std::u16string> Parse;
  std::optional<std::u16string> KindName;
  IRecordKind* RecordKind = nullptr;
  // Keeps the kind alive as long as the type (the kind points back without a count).
  std::shared_ptr<IRecordKind> OwnedKind;
  bool IsMask = false;
  bool IsComponent = false;
  std::optional<std::set<std::u16string>> UnlistedNames;

  bool ReadsText() const { return Pattern || Parse; }
  void SetDeclared(const ITypeModule* module, std::int32_t offset) {
    declared_in_ = module;
    declared_at_ = offset;
    located_ = true;
  }
  bool IsLocated() const { return located_; }

  const FieldDefinition* Field(std::u16string_view name) const;
  // The fields SetField and InsertField looked at (tests keep declaring linear).
  std::size_t SetSteps() const { return set_steps_; }
  void SetField(FieldPtr field);
  void InsertField(std::size_t position, FieldPtr field);
  const Syntax::MarkupElement* Method(std::u16string_view name) const;

  bool IsA(const RecordType& other) const;
  bool SameDeclaration(const RecordType& other) const;
  // Field names left out of JSON and the schema: the unlisted and private ones.
  std::optional<std::set<std::u16string>> Unlisted() const;
  // "name: ..., stars: ..." for messages.
  std::u16string Example() const;
  // One map per field: name, type, optional, from, computed, description.
  Value FieldList() const;
  // The default of a field, or the empty value of its type; false when the
  // field is missing or computed.
  bool TryDefault(IShapeEvaluator* evaluator, std::u16string_view name, Value& value) const;
  // The default in its stored form (for data models): false unless it is
  // written out and converts without a problem.
  bool TryStoredDefault(IShapeEvaluator* evaluator, std::u16string_view name, Value& value) const;
  // The type that owns a private member, or null when it is not private.
  const RecordType* PrivateOwner(std::u16string_view name, bool is_method) const;
  // Whether any field or method is private: only then do reads, stores and calls from
  // outside need the owner check, so the fast paths skip it for every other type.
  bool HasPrivate() const { return has_private_; }
  // Notes a method element added to Methods (private ones set HasPrivate).
  void NoteMethod(const Syntax::MarkupElement* element);
  // A record (or a list of them) from a call of the type: one positional
  // argument with the data, or the fields by name (`made`: defaults already made for them).
  Value Construct(IShapeEvaluator* evaluator, const std::vector<Value>& positional,
                  const MapObject& named, const MadeDefaults* made = nullptr) const;
  // How records of the type are built from fields by name; made on first use,
  // again after a field changed.
  std::shared_ptr<const RecordPlan> Plan() const;
  // The same plan without a shared pointer's atomic copy, for the paths that build records and
  // store fields: every plan the type made stays with it, so the reference lives as it does.
  // Inline: every field store, method call and construction asks; made on the first ask.
  const RecordPlan& CurrentPlan() const {
    if (const RecordPlan* plan = current_.load(std::memory_order_acquire)) return *plan;
    return MakeCurrentPlan();
  }
  // The data map made from fields passed by name, following from paths.
  Ref<MapObject> NamedFields(const MapObject& named) const;
  const RecordType* ValidatorOwner(const RecordValidator* validator) const;
  const RecordType* MethodOwner(std::u16string_view name,
                                const Syntax::MarkupElement* element) const;

  // The interpreter behind a call, for the type's check method; installed by
  // the interpreter, which defines the call context.
  using EvaluatorReader = IShapeEvaluator* (*)(CallContext& context);
  static void SetEvaluatorReader(EvaluatorReader reader) noexcept;
  static EvaluatorReader GetEvaluatorReader() noexcept;

  std::u16string Name() const override { return TypeNameText; }
  const ITypeModule* DeclaredIn() const override { return located_ ? declared_in_ : nullptr; }
  std::int32_t DeclaredAt() const override { return declared_at_; }

  std::u16string TypeName() const override { return KindName ? *KindName : u"type"; }
  bool TryGetMember(std::u16string_view name, Value& result) override;
  bool TryCallMethod(CallContext& context, std::u16string_view name, Value& result) override;
  std::u16string ToText() const override { return TypeNameText; }
  IWObject* AsWObject() noexcept override { return this; }
  std::u16string OwnText() const override { return TypeNameText; }
  std::u16string_view ClassName() const override { return u"type"; }

 private:
  std::unique_ptr<TypeScope> scope_;
  const ITypeModule* module_;
  std::vector<FieldPtr> fields_;
  // Past a few fields, each field's position by name: a type declared with
  // thousands of fields adds and finds each without a scan. Filled while the
  // type is declared, read only afterwards.
  static constexpr std::size_t kScannedFields = 16;
  // The keys view the fields' own names.
  std::unordered_map<std::u16string_view, std::size_t> index_;
  std::size_t set_steps_ = 0;
  std::ptrdiff_t FieldIndex(std::u16string_view name) const;
  void Reindex();
  mutable std::atomic<std::shared_ptr<const RecordPlan>> plan_{};
  mutable std::atomic<const RecordPlan*> current_{nullptr};
  const RecordPlan& MakeCurrentPlan() const;
  mutable std::mutex made_lock_;
  mutable std::vector<std::shared_ptr<const RecordPlan>> made_;
  const ITypeModule* declared_in_ = nullptr;
  std::int32_t declared_at_ = 0;
  bool located_ = false;
  bool has_private_ = false;
};

// The record type a value is, or null. Inline: every construction and field check asks.
inline RecordType* AsRecordType(const Value& value) {
  // The class is final: its exact type is the whole test, without a cast's walk of the bases.
  HeapObject* object = value.Kind() == ValueKind::Object ? value.Object() : nullptr;
  return object && typeid(*object) == typeid(RecordType) ? static_cast<RecordType*>(object)
                                                         : nullptr;
}

}  // namespace Wendril::Core
