// The base of the native semantic types (values that are text with a meaning)
// and `NativeText`, the immutable value most of them produce: the type's name,
// its canonical text and the named parts its parser kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Natives/NativeListMembers.h"
#include "Wendril.Core/Runtime/Natives/NativeMembers.h"
#include "Wendril.Core/Runtime/Natives/NativeValueContext.h"
#include "Wendril.Core/Runtime/Values/HeapObject.h"
#include "Wendril.Core/Runtime/Values/IWObject.h"
#include "Wendril.Core/Runtime/Values/NativeHooks.h"
#include "Wendril.Core/Runtime/Values/SmallBlocks.h"
#include "Wendril.Core/Runtime/Values/Value.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"

namespace Wendril::Core {

class NativeOperators;
class PackageBuilder;

class NativeType;

// The parsed numbers a type keeps beside its text, read without a lookup (a duration's months
// and seconds): what each slot means is the type's own business.
struct NativeFigures {
  double First = 0;
  double Second = 0;
};

class NativeText final : public HeapObject, public ISemanticText {
 public:
  NativeText(std::u16string type_name, std::u16string text,
             std::map<std::u16string, Value> parts = {},
             std::optional<std::u16string> display = std::nullopt);
  ~NativeText() override;

  static Value Make(std::u16string type_name, std::u16string text,
                    std::map<std::u16string, Value> parts = {},
                    std::optional<std::u16string> display = std::nullopt);
  // Reads one part from the text.
  using PartReader = Value (*)(std::u16string_view text);
  // A value with one part read from its text the first time it is asked for (a json value's
  // document: most json values are only written or read back as text).
  static Value MakeReading(std::u16string type_name, std::u16string text, std::u16string part,
                           PartReader reader);
  // Writes the canonical text of figures.
  using TextWriter = std::u16string (*)(const NativeFigures& figures);
  // A value of a registered type held as its figures, its text written the first time it is
  // asked for (most durations an operator makes are only used by the next operator).
  static Value MakeFigured(const NativeType& type, NativeFigures figures, TextWriter writer);

  // The named piece, or null when the type kept none of that name.
  const Value* Part(std::u16string_view name) const;
  const std::optional<std::u16string>& Display() const noexcept;
  const NativeFigures& Figures() const noexcept { return figures_; }
  // The registered type named by the type name, or null when none is; its number is the
  // value's native tag (a bare number marks a native text).
  const NativeType* Type() const noexcept { return type_; }
  // The native text of a value whose native tag is `type`'s own number, else null.
  static const NativeText* OfType(const Value& value, const NativeType& type);

  std::u16string TypeName() const override;
  bool TryGetMember(std::u16string_view, Value&) override { return false; }
  bool TryCallMethod(CallContext&, std::u16string_view, Value&) override { return false; }
  std::u16string ToText() const override { return Display() ? *Display() : Written(); }
  std::u16string Text() const override { return Written(); }
  const INativeType* OwnType() const override;
  // The text without a copy.
  std::u16string_view TextView() const { return Written(); }

  IWObject* AsWObject() noexcept override { return this; }
  ISemanticText* AsSemanticText() noexcept override { return this; }
  std::u16string OwnText() const override { return ToText(); }
  bool OwnEquals(const HeapObject& other) const override;
  std::size_t OwnHash() const override;
  std::u16string_view ClassName() const override;

  // Made and dropped by the million (a duration per operator), so from `SmallBlocks`.
  static void* operator new(std::size_t size) { return SmallBlocks::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { SmallBlocks::Free(p, size); }

 private:
  // What few values have: named parts, a display text, a part read on first use, the name of
  // a type that isn't registered.
  struct Extra;
  Extra& Extras();

  NativeText(const NativeType& type, NativeFigures figures, TextWriter writer);
  // The canonical text, written on first use for a figured value.
  const std::u16string& Written() const;
  static const NativeText* OfTypeSlow(const Value& value, const NativeType& type);

  const NativeType* type_ = nullptr;
  mutable std::u16string text_;
  NativeFigures figures_;
  TextWriter writer_ = nullptr;
  mutable std::once_flag written_once_;
  std::unique_ptr<Extra> extra_;
};

// How `==` treats a type: "text" (the general rule), "never" (an error) or
// "value" with the type's own test.
struct Equality {
  std::u16string Kind;
  std::function<bool(const Value&, const Value&)> Compare;
  static const Equality& Text();
  static const Equality& Never();
};

// How ordering treats a type: "none", "text" (ordinal text forms) or "value"
// with the type's own comparison.
struct Ordering {
  std::u16string Kind;
  // A plain function, so an operator site may keep it (`NativeRunTable`).
  NativeOrderRun Compare = nullptr;
  static const Ordering& None();
  static const Ordering& TextOrder();
};

// What <for> walks for a value: the item type and the walk, or none.
struct Iteration {
  std::optional<std::u16string> ItemType;
  std::function<std::vector<Value>(const Value&)> Walk;
  static const Iteration& None();
};

enum class RawTextForm { Word = 0, Handle = 1, Slash = 2 };

// One instance per type, made by the registry and kept for the process.
class NativeType : public INativeType {
 public:
  NativeType() = default;
  ~NativeType() override;
  NativeType(const NativeType&) = delete;
  NativeType& operator=(const NativeType&) = delete;

  std::u16string Name() const override = 0;
  virtual std::u16string Description() const = 0;
  virtual std::u16string Example() const = 0;
  // A value, or a problem phrase (lower case, no full stop).
  bool Parse(std::u16string_view text, Value& result,
             std::optional<std::u16string>& problem) const override = 0;
  virtual RawTextForm RawText() const { return RawTextForm::Word; }
  bool TakesNumbers() const override { return false; }
  virtual const Equality& GetEquality() const = 0;
  virtual const Ordering& GetOrdering() const = 0;
  virtual const Iteration& GetIteration() const { return Iteration::None(); }
  virtual void DeclareOperators(NativeOperators& operators) const = 0;
  // Properties and methods of a value; most types declare a few.
  virtual void DeclareMembers(NativeMembers& members) const { (void)members; }
  // Filters and methods of lists of its values; most types declare none.
  virtual void DeclareListMembers(NativeListMembers& members) const { (void)members; }
  // Commands the type adds to the package that registers it (slug: @slugify).
  virtual void DeclareCommands(PackageBuilder& builder) const { (void)builder; }
  virtual std::vector<std::u16string> Completions() const { return {}; }
  // Editor suggestions for a value being typed: the completions by default.
  virtual std::vector<NativeValueSuggestion> Suggest(const NativeValueContext& context) const;
  // The string methods a value answers as text; none means the default set.
  virtual std::optional<std::vector<std::u16string>> StringMethods() const { return std::nullopt; }
  std::optional<std::u16string> Article() const override { return std::nullopt; }
  virtual std::optional<std::u16string> JsonFormat() const { return std::nullopt; }
  bool Secret() const override { return false; }
  virtual bool TakesBareWords() const { return true; }
  virtual bool IgnoresCase() const { return false; }
  virtual bool HasLiteralForm() const { return false; }

  // Made on first use and cached.
  const NativeOperators& Operators() const;
  const NativeMembers& MemberTable() const;
  const NativeListMembers& ListMemberTable() const;
  const Syntax::NativeTypeInfo& Info() const;
  // The value as a value of this type, or unset when it can't be one.
  Value Coerce(const Value& value) const;
  // "a duration", "an email", "a uuid".
  std::u16string WithArticle() const;

  // The text without the Unicode white space around it.
  static std::u16string_view StripSpace(std::u16string_view text);

  // The type's place in the registry's order (from 1), 0 before it is registered; the
  // registry's operator table is indexed by it.
  std::uint8_t Index() const noexcept { return index_; }
  // `Name` made once and kept, for the values that name their type without a copy.
  const std::u16string& KeptName() const;

 private:
  friend class NativeTypeRegistry;
  std::uint8_t index_ = 0;
  mutable std::once_flag name_once_;
  mutable std::u16string name_;

  mutable std::once_flag operators_once_;
  mutable std::unique_ptr<NativeOperators> operators_;
  mutable std::once_flag members_once_;
  mutable std::unique_ptr<NativeMembers> members_;
  mutable std::once_flag list_members_once_;
  mutable std::unique_ptr<NativeListMembers> list_members_;
  mutable std::once_flag info_once_;
  mutable std::unique_ptr<Syntax::NativeTypeInfo> info_;
};

inline const NativeText* NativeText::OfType(const Value& value, const NativeType& type) {
  if (value.Kind() == ValueKind::Object && value.Object()->NativeTag() == type.Index()) {
    return static_cast<const NativeText*>(value.Object());
  }
  return OfTypeSlow(value, type);
}

}  // namespace Wendril::Core
