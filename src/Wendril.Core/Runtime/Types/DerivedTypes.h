// Types written in terms of other types: unions (asc|desc, int|uuid) and
// dotted names of fields (Post.fields, Post.title). Here: telling such names
// apart, their canonical text, and resolving unions. Resolving a dotted name
// needs the record types, which install the field resolver.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Wendril.Core/Runtime/Values/Value.h"

namespace Wendril::Core {

class TypeRef;
class ITypeScope;
class ITypeModule;

struct DerivedTypes {
  // Resolves a dotted derived reference (Post.fields, Post.title(max: 80));
  // installed by the record types. Raises Type errors for names that can't stand.
  using FieldResolver = Value (*)(const TypeRef& reference, const ITypeScope* scope,
                                  const ITypeModule* module);
  // Part of the type declarations: the declared type a reference names in a
  // scope, or null; raises script errors. Installed by the declarations.
  using TypeResolver = Value (*)(const TypeRef& reference, const ITypeScope* scope,
                                 const ITypeModule* module);

  static bool IsDerivedName(std::u16string_view name);
  static bool IsUnion(std::u16string_view name);
  // The canonical form of a derived or plain type name, or none.
  static std::optional<std::u16string> Canonical(std::optional<std::u16string_view> text);
  // The declared type a derived reference stands for; raises Type errors.
  static Value Resolve(const TypeRef& reference, const ITypeScope* scope,
                       const ITypeModule* module);
  // The declared type from the declarations' resolver, or null when it
  // raised a script error (or no resolver is installed).
  static Value SafeResolve(const TypeRef& reference, const ITypeScope* scope,
                           const ITypeModule* module);
  // The scope holds a record, enum or refined type under the name.
  static bool IsTypeName(std::u16string_view name, const ITypeScope* scope);
  // A UnionType when a member is a type, else an EnumType of the words.
  static Value Union(std::u16string_view text, const ITypeScope* scope, const ITypeModule* module);
  // "int, uuid or string".
  static std::u16string Or(const std::vector<std::u16string>& texts);

  static void SetFieldResolver(FieldResolver resolver) noexcept;
  static void SetTypeResolver(TypeResolver resolver) noexcept;
  static TypeResolver GetTypeResolver() noexcept;
};

}  // namespace Wendril::Core
