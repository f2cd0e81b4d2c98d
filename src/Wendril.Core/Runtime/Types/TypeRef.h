// A type as written where it is used (int[]?, string(min: 1), set(of: email),
// (draft|live)[], Post.title): the one currency in which the interpreter, the
// shape mapper, declarations, JSON Schema and the analyzer say "a value of
// this type". Immutable but for two per-reference caches; parses are cached
// process-wide.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Wendril.Core/Runtime/Values/MapObject.h"
#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class ITypeScope;
class ITypeModule;
class RefinedType;
class TypeRef;
using TypeRefPtr = std::shared_ptr<const TypeRef>;

// Always held by a shared pointer (the factories below make one), since
// copies may hand back the same object.
class TypeRef : public std::enable_shared_from_this<TypeRef> {
 public:
  TypeRef() = default;
  // A copy of the fields with empty caches (and SkipsDefaults cleared).
  TypeRef(const TypeRef& other);
  TypeRef& operator=(const TypeRef&) = delete;

  std::u16string Name;
  // The declared type pointed at directly, or null.
  Value Declared;
  TypeRefPtr Base;
  TypeRefPtr SetItem;
  // The options in brackets (plain values, ordinal keys), or null.
  Ref<MapObject> Options;
  std::optional<std::u16string> OptionsText;
  std::int32_t ListDepth = 0;
  bool Optional = false;
  bool SkipsDefaults = false;

  static TypeRefPtr Named(std::u16string name, std::int32_t list_depth = 0, bool optional = false);
  // A reference to a declared type under its name.
  static TypeRefPtr To(Value declared, std::u16string name);

  bool IsBuiltIn() const;
  bool IsSimple() const { return ListDepth == 0 && !Optional; }
  bool IsDerived() const;
  TypeRefPtr Item() const;
  TypeRefPtr WithOptional(bool optional) const;
  TypeRefPtr ListOf() const;
  TypeRefPtr WithoutDefaults() const;
  static TypeRefPtr Any(bool optional);
  static TypeRefPtr WithArgs(const TypeRefPtr& base, Ref<MapObject> options,
                             std::u16string_view options_text);

  // Brackets in a type text nest at most this deep, and a type is a list of
  // lists at most this deep: the expression parser's own limit, as the options
  // inside brackets are read by it. Deeper texts do not read, so reading a
  // type never runs deeper than this.
  static constexpr std::int32_t kMaxNesting = 128;
  // Whether the text's brackets (outside quotes) or its runs of [] go past
  // kMaxNesting; one pass.
  static bool NestsTooDeeply(std::u16string_view text);
  // Cached parse of type text; null when the text does not read.
  static TypeRefPtr Parse(std::optional<std::u16string_view> text);
  static TypeRefPtr ParseText(std::optional<std::u16string_view> text);
  // The options inside a bracket, or null when they are not plain.
  static Ref<MapObject> ParseArgs(std::u16string_view inside);

  // The built-in name at the bottom of the reference.
  std::u16string Root(const ITypeScope* scope) const;
  // The value-kind name of its values at run time (number, string, any[], Repo[]).
  std::u16string RuntimeName(const ITypeScope* scope) const;
  // The refined type the options stand for; raises Type errors.
  Ref<RefinedType> Refined(const ITypeScope* scope, const ITypeModule* module) const;
  // The declared type a derived reference stands for, cached for one scope.
  Value Derived(const ITypeScope* scope, const ITypeModule* module) const;
  // Null without a scope or when resolving raised a script error.
  Value TryDerived(const ITypeScope* scope) const;

  std::u16string ToItemString() const;
  std::u16string ToString() const;

  // Entries of the parse cache (for tests).
  static std::size_t CacheSize();

 private:
  struct RefinedCache;
  struct DerivedCache;
  mutable std::atomic<std::shared_ptr<const RefinedCache>> refined_{};
  mutable std::atomic<std::shared_ptr<const DerivedCache>> derived_{};
};

}  // namespace Wendril::Core
