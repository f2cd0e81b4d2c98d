// A parameter list of a built-in command or method, written by its package as
// short text ("by: fn(value, key?), order?: asc|desc") and parsed once at
// registration. The binder, the checker, the editor and the docs read the
// parsed form; labels write it back as it was written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Syntax/Expressions/ParameterList.h"
#include "Wendril.Syntax/Metadata/Deprecation.h"

namespace Wendril::Syntax {

class Signature;
struct BindingSlot;

// What kind of type a type-naming parameter must name.
enum class TypeArgumentConstraint : uint8_t {
  None = 0,
  DeclaredRecord = 1,
  Array = 2,
  Iterable = 3,
  Mappable = 4
};

// The basic types of value, as a call's quick path tests a parameter: every value is one of
// them, and only a parameter of type `any` plainly takes an `Other`.
enum class BasicType : uint8_t { Number, Text, Bool, List, Map, Other };

// What a parameter asks of a call's value, as bits per basic type: what the binder would find
// to check or convert, worked out once, so a call tests a bit instead of comparing type names.
struct PlainTakes {
  static constexpr uint8_t Bit(BasicType type) { return uint8_t(1U << uint8_t(type)); }
  // The basic types its declared type names ("number", "string?"; "any" names `Other`).
  uint8_t Named = 0;
  // The types it takes, given, with nothing to check or convert: untyped, a rest parameter or
  // the ones named, when no type constraint, callback or words ask more.
  uint8_t Given = 0;
  // Left out between given values, or after the last, it asks for nothing.
  bool LeftOut = false;
  bool Absent = false;
};

// One parameter. Packages, the interpreter and the checker build them field
// by field (a record parameter fills `Fields`), so every special member is
// defined out of line, where the private cache type is complete.
class ParameterInfo {
 public:
  ParameterInfo();
  explicit ParameterInfo(std::u16string name);
  ParameterInfo(const ParameterInfo& other);
  ParameterInfo& operator=(const ParameterInfo& other);
  ParameterInfo(ParameterInfo&&) noexcept;
  ParameterInfo& operator=(ParameterInfo&&) noexcept;
  ~ParameterInfo();

  std::u16string Name;
  std::optional<std::u16string> Description;
  std::optional<std::u16string> Type;
  std::vector<std::u16string> Words;
  std::vector<ParameterInfo> Fields;
  std::shared_ptr<const Signature> Callback;
  std::optional<std::u16string> TypeTarget;
  std::optional<std::u16string> Default;
  std::optional<std::u16string> Example;
  std::optional<Deprecation> Deprecated;
  TypeArgumentConstraint TypeConstraint = TypeArgumentConstraint::None;
  int32_t Group = -1;
  bool Optional = false;
  bool Rest = false;
  bool PositionalOnly = false;
  bool GroupOptional = false;

  std::u16string Label() const;
  bool IsFlag() const { return Type && *Type == u"bool"; }
  bool IsNonEmptyText() const;
  // Read at calls, when the fields are set.
  PlainTakes Plain() const {
    const uint32_t packed = plain_.packed.load(std::memory_order_relaxed);
    if ((packed & PlainCache::kKnown) == 0) [[unlikely]]
      return WorkOutPlain();
    return PlainTakes{uint8_t(packed), uint8_t(packed >> 8), (packed >> 16 & 1) != 0,
                      (packed >> 17 & 1) != 0};
  }
  bool AcceptsModel() const { return Type && (*Type == u"model" || *Type == u"model|string"); }
  // How a bare word written for this parameter is taken as text: "word",
  // "handle", "slash", or nothing. Follows the native type table's version.
  std::optional<std::u16string> RawText() const;

  static bool FitsCallback(const Signature& a, const Signature& b);

 private:
  struct Cache;
  // Plain() packed, bit 31 set once known; a copy or a move works it out again.
  struct PlainCache {
    static constexpr uint32_t kKnown = 1U << 31;
    std::atomic<uint32_t> packed{0};
    PlainCache() = default;
    PlainCache(const PlainCache&) noexcept {}
    PlainCache& operator=(const PlainCache&) noexcept {
      packed.store(0, std::memory_order_relaxed);
      return *this;
    }
  };
  PlainTakes WorkOutPlain() const;
  std::unique_ptr<Cache> cache_;
  mutable PlainCache plain_;
};

class Signature {
 public:
  Signature();
  explicit Signature(std::vector<ParameterInfo> parameters);
  Signature(const Signature& other);
  Signature& operator=(const Signature& other);
  Signature(Signature&&) noexcept;
  Signature& operator=(Signature&&) noexcept;
  ~Signature();

  static Signature Parse(std::u16string_view text);

  std::vector<ParameterInfo> Parameters;

  int32_t MinArgs() const;
  int32_t MaxArgs() const;
  const std::vector<std::u16string>& ParameterNames() const;
  bool HasWordsOrGroups() const;
  bool IsCallback() const;
  const std::vector<std::vector<const ParameterInfo*>>& Groups() const;
  // One slot per parameter; rebuilt when the native type table has changed.
  const std::vector<BindingSlot>& BindingSlots() const;
  std::u16string Label() const;
  std::u16string FunctionLabel() const { return u"fn(" + Label() + u")"; }
  // What the callback messages read of it.
  SignatureView View() const;
  bool AcceptsPositionalCall(const Signature& other) const;
  // Whether a function of `count` parameters written as names alone (no
  // type, none optional: a lambda's) fits where this callback is expected,
  // as the signature of those names would answer, without building it.
  bool TakesNamesOnly(std::size_t count) const;

 private:
  struct Cache;
  std::unique_ptr<Cache> cache_;
};

// The checker's help text for the value a declared type's value: rule works out.
struct ComputedValues {
  static std::u16string ReadValue(std::u16string_view shape) {
    return u"The value as it reads: the " + std::u16string(shape) + u" that value: gave.";
  }
};

}  // namespace Wendril::Syntax
