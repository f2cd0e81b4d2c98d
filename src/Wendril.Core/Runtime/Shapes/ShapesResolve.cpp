// The name resolution of Shapes: the bases of a with list, the declared
// types a type reference names in a scope, the names visible for near-miss
// suggestions, and what kind of bare text a type reads.
#include <algorithm>

#include "Wendril.Core/Runtime/Shapes/RecordType.h"
#include "Wendril.Core/Runtime/Shapes/Shapes.h"
#include "Wendril.Core/Runtime/Shapes/TypeScope.h"
#include "Wendril.Core/Runtime/Types/EnumType.h"
#include "Wendril.Core/Runtime/Types/RefinedType.h"
#include "Wendril.Core/Runtime/Types/UnionType.h"
#include "Wendril.Core/Runtime/Values/Values.h"
#include "Wendril.Syntax/Metadata/NativeTypes.h"
#include "Wendril.Syntax/Text/Spelling.h"
#include "Wendril.Syntax/Text/TextCase.h"
#include "Wendril.Syntax/Text/TopLevel.h"
#include "Wendril.Syntax/Text/Trimming.h"

namespace Wendril::Core {

using Syntax::Trimming::Trim;

namespace {

constexpr std::u16string_view kQuote = u"\"";

// Decides what counts as a named type for both Resolve and KnownTypes. UnionType is not among the
// tests. A dynamic_cast on a null pointer yields null, so a missing object simply gives false.
bool IsDeclaredType(const Value& value) {
  HeapObject* object = value.Object();
  return dynamic_cast<RecordType*>(object) || dynamic_cast<EnumType*>(object) ||
         dynamic_cast<RefinedType*>(object);
}

}  // namespace

// The built-in declarable names come first, then those the scope can see. The list is neither
// sorted nor freed of duplicates here, and a null scope leaves just the built-in names.
std::vector<std::u16string> Shapes::NearTypeNames(const ITypeScope* scope) {
  std::vector<std::u16string> names = Values::DeclarableTypes();
  for (std::u16string& name : KnownTypes(scope)) names.push_back(std::move(name));
  return names;
}

std::vector<std::u16string> Shapes::TypeNames(std::optional<std::u16string_view> given) {
  // Both an absent argument and an empty text end in an empty list. The view still points at the
  // caller's characters, so names are copied out below.
  std::u16string_view text = Trim(given.value_or(u""));
  // The size test must come first, because front() and back() are undefined on an empty view. For
  // example, ['A', "B",] loses its brackets, splits at the commas and gives A and B, the empty
  // last piece being dropped.
  if (text.size() >= 2 && text.front() == u'[' && text.back() == u']')
    text = text.substr(1, text.size() - 2);
  std::vector<std::u16string> names;
  for (const std::u16string& piece : Syntax::TopLevel::Split(text, u',')) {
    std::u16string_view name = Trim(piece);
    while (!name.empty() && (name.front() == u'\'' || name.front() == u'"')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == u'\'' || name.back() == u'"')) name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

bool Shapes::IsRefinable(std::u16string_view base, const ITypeScope* scope) {
  TypeRefPtr type = TypeRef::Parse(base);
  if (!type) return false;
  // A reference with options is judged by the type it narrows, not by the narrowed form.
  if (type->Options && type->Base) type = type->Base;
  // A list is accepted whatever its item name is; that name is not looked up here.
  if (type->IsBuiltIn() || type->ListDepth > 0) return true;
  return Held<RefinedType>(scope, type->Name) || Held<EnumType>(scope, type->Name);
}

std::vector<std::u16string> Shapes::KnownTypes(const ITypeScope* scope) {
  std::vector<std::u16string> names;
  if (!scope) return names;
  std::vector<std::pair<std::u16string, Value>> visible;
  scope->ListNames(visible);
  // Moving the names out is fine because visible is local and is dropped on return.
  for (auto& [name, value] : visible)
    if (IsDeclaredType(value)) names.push_back(std::move(name));
  return names;
}

// Tries the cheapest source first: a declaration the reference already carries, then a derived
// form, then the name in scope. If none applies it throws a WendrilException instead of returning
// null; callers that need a null go through TryResolve.
Value Shapes::Resolve(const TypeRef& type, const ITypeScope* scope, const ITypeModule* module) {
  if (type.Declared.IsHeap()) return type.Declared;
  if (type.IsDerived()) return type.Derived(scope, module);
  Value held;
  // A name that holds an ordinary value falls through to the same error as a name that is not held
  // at all.
  if (IsHeld(scope, type.Name, held) && IsDeclaredType(held)) return held;
  std::u16string message = u"Unknown type '" + type.Name + u"'.";
  if (auto near = Syntax::Spelling::Closest(type.Name, NearTypeNames(scope)))
    message += u" Did you mean " + *near + u"?";
  // For the name Foo this part reads: Declare it with <type name="Foo" fields="..." /> or <enum
  // name="Foo" values="..." />, or use one of: and then the declarable names, separated by commas.
  std::u16string q(kQuote);
  message += u" Declare it with <type name=" + q + type.Name + q + u" fields=" + q + u"..." + q +
             u" /> or <enum name=" + q + type.Name + q + u" values=" + q + u"..." + q +
             u" />, or use one of: ";
  std::vector<std::u16string> declarable = Values::DeclarableTypes();
  for (std::size_t i = 0; i < declarable.size(); ++i) message += (i ? u", " : u"") + declarable[i];
  throw WendrilException(message + u".", u"Type");
}

Value Shapes::TryResolve(const TypeRef& type, const ITypeScope* scope, const ITypeModule* module) {
  // Without a scope nothing is looked up, and the reference's own Declared value is returned as it
  // is.
  if (!scope) return type.Declared;
  try {
    return Resolve(type, scope, module);
  } catch (const WendrilException&) {
    return Value();
  }
}

// A null result covers three cases alike: text that does not parse, a built-in name, and a name
// that TryResolve cannot find.
Value Shapes::ResolveNamed(std::u16string_view text, const ITypeScope* scope,
                           const ITypeModule* module) {
  TypeRefPtr type = TypeRef::Parse(text);
  if (!type || type->IsBuiltIn()) return Value();
  return TryResolve(*type, scope, module);
}

std::optional<std::u16string> Shapes::RawTextKind(const TypeRefPtr& type, const ITypeScope* scope,
                                                  const ITypeModule* module) {
  static const std::vector<std::u16string_view> kRawWordTypes = {u"string", u"email", u"handle",
                                                                 u"uuid",   u"regex", u"password"};
  auto is_raw_word = [](std::u16string_view name) {
    for (std::u16string_view word : kRawWordTypes)
      if (Syntax::TextCase::EqualsIgnoringCase(word, name)) return true;
    return false;
  };
  if (!type || type->ListDepth > 0) return std::nullopt;
  if (type->Options && type->Base) {
    // The base's own answer wins. Only when it has none does a raw word name or a native type
    // count as a word, so adding options can give a kind to a base that has none alone.
    if (auto kind = RawTextKind(type->Base, scope, module)) return kind;
    if (is_raw_word(type->Base->Name) || (Syntax::NativeTypes::Get(type->Base->Name) != nullptr))
      return u"word";
    return std::nullopt;
  }
  // A built-in name that carries a declared object skips this branch and is judged by that object
  // below.
  if (type->IsBuiltIn() && !type->Declared.IsHeap()) {
    if (auto native = Syntax::NativeTypes::Get(type->Name)) return native->RawText;
    // The exact spelling is tried before the lower-case one, so a differently cased entry is found
    // only as a fallback.
    if (auto native = Syntax::NativeTypes::Get(Syntax::TextCase::ToLowerInvariant(type->Name)))
      return native->RawText;
    return std::nullopt;
  }
  // A name that fails to resolve does not throw here; no type test below matches, and the answer
  // is nullopt.
  Value declared = TryResolve(*type, scope, module);
  HeapObject* object = declared.Object();
  if (dynamic_cast<EnumType*>(object)) return u"word";
  if (auto* union_type = dynamic_cast<UnionType*>(object)) {
    if (!union_type->Words.empty()) return u"word";
    // Members are read in the union's own scope and module, not the caller's, since their names
    // belong to where the union was declared. One member that reads a word is enough; other kinds
    // are ignored.
    for (const TypeRefPtr& member : union_type->Types)
      if (RawTextKind(member, union_type->Scope, union_type->Module) == u"word") return u"word";
    return std::nullopt;
  }
  // The optional is spelled out because a string literal and nullopt have no common type for the
  // conditional.
  if (RecordType* record = AsRecordType(declared))
    return record->ReadsText() ? std::optional<std::u16string>(u"word") : std::nullopt;
  if (auto* refined = dynamic_cast<RefinedType*>(object)) {
    std::u16string root = refined->Root();
    if (auto native = Syntax::NativeTypes::Get(root)) return native->RawText;
    if (is_raw_word(root)) return u"word";
  }
  return std::nullopt;
}

}  // namespace Wendril::Core
